// Reads a text file one line at a time, without a limit on the number of lines and with a bound
// on the length of one.
#pragma once

#include <cstdio>
#include <string>

inline constexpr size_t VFY_MAX_LINE = 64u << 20;

class vfy_lines {
  public:
    vfy_lines() = default;
    ~vfy_lines();
    vfy_lines(const vfy_lines &) = delete;
    vfy_lines &operator=(const vfy_lines &) = delete;

    bool open(const std::string &path);
    // From a stream the caller keeps (for the fuzz target and tests).
    void attach(FILE *stream);
    // 1 and the line without its newline, 0 at the end, -1 when a line is longer than
    // VFY_MAX_LINE or the file cannot be read.
    int next(std::string *line);
    long number() const { return number_; } // the line last read, from 1

  private:
    FILE *file_ = nullptr;
    bool owned_ = false;
    char buf_[65536];
    size_t pos_ = 0, len_ = 0;
    long number_ = 0;
};
