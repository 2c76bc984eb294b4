// What the fuzz targets share: a scratch directory of the process, whole files written there,
// and standard error kept quiet while a reader runs. The scratch directory is in memory
// (/dev/shm, or $KR_FUZZ_TMP) where it can be: on a disk file system every rewrite of a file
// that was truncated waits for its blocks, which made the targets that write files about ten
// times slower. Every target links the test file system
// (engine/tests/fs_fault.cpp) with its syncs answered without the disk, so a store in a target
// costs no fsync.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kr_fuzz {

// Any bytes as a command line: the program's name, then the words between zero bytes (at most
// limit words in all), and the argv over them (their last entry null).
struct command_line {
    std::vector<std::string> words;
    std::vector<char *> argv;
    int argc() const { return static_cast<int>(words.size()); }
};
inline void words_of(command_line *c, const char *program, const uint8_t *data, size_t size,
                     size_t limit) {
    c->words.assign(1, program);
    c->words.emplace_back();
    for (size_t i = 0; i < size && c->words.size() < limit; ++i) {
        if (data[i] == 0)
            c->words.emplace_back();
        else
            c->words.back() += static_cast<char>(data[i]);
    }
    c->argv.clear();
    for (std::string &w : c->words)
        c->argv.push_back(w.data());
    c->argv.push_back(nullptr);
}

inline const std::string &scratch(const char *name) {
    static std::string dir = [name] {
        const char *roots[] = {getenv("KR_FUZZ_TMP"), "/dev/shm", "/tmp"};
        for (const char *root : roots) {
            if (!root || !*root) continue;
            std::string t = std::string(root) + "/kr-fuzz-" + name + "-XXXXXX";
            if (mkdtemp(t.data())) return t;
        }
        return std::string("/tmp");
    }();
    return dir;
}

inline void put(const std::string &path, const uint8_t *data, size_t size) {
    if (FILE *out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
}

// Standard error into /dev/null for the scope.
class Quiet {
  public:
    Quiet() : saved_(stderr), null_(std::fopen("/dev/null", "w")) {
        if (null_) stderr = null_;
    }
    ~Quiet() {
        stderr = saved_;
        if (null_) std::fclose(null_);
    }
    Quiet(const Quiet &) = delete;
    Quiet &operator=(const Quiet &) = delete;

  private:
    FILE *saved_, *null_;
};

} // namespace kr_fuzz
