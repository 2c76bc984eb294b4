// An in-process headless game context for the tests of screens and persistence: the null
// renderer and audio, the script clock, keys from a key script, the call trace captured.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "machine/ctx.h"
#include "support.h"

namespace kr_test {

class GameCtx {
  public:
    GameCtx();
    ~GameCtx();
    GameCtx(const GameCtx &) = delete;
    GameCtx &operator=(const GameCtx &) = delete;

    // Writes the key tokens as a script and starts the script input on it.
    void keys(const std::vector<std::string> &tokens);
    // Row r of the text grid without trailing spaces; the whole grid, one row a line.
    std::string row(int r) const;
    std::string screen() const;
    // The call trace written so far.
    std::string trace() const;
    // The save and content directories (created on first use), inside dir.
    std::string saves();
    std::string data();

    kr_ctx ctx;
    TempDir dir;

  private:
    FILE *trace_ = nullptr;
    std::string script_;
    std::string saves_, data_;
};

// A renderer that can present frames (and shows nothing); frames_presented counts the calls.
extern const kr_renderer_ops frames_renderer;
extern int frames_presented;

// The number of times part occurs in s.
int count_of(const std::string &s, const std::string &part);

// Runs fn in a child process without root's right to ignore file permissions (as the user
// nobody when this process is root); returns fn's result, or -1 when that is not possible.
int run_unprivileged(const std::function<int()> &fn);

// Writes bytes as the file at path (the directories must exist).
void write_bytes(const std::string &path, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> read_bytes(const std::string &path);

} // namespace kr_test
