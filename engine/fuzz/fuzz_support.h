// What the fuzz targets share: a scratch directory of the process, whole files written there,
// and standard error kept quiet while a reader runs. The scratch directory is in memory
// (/dev/shm, or $KR_FUZZ_TMP) where it can be: on a disk file system every rewrite of a file
// that was truncated waits for its blocks, which made the targets that write files about ten
// times slower. Every target links the test file system
// (engine/tests/fs_fault.cpp) with its syncs answered without the disk, so a store in a target
// costs no fsync.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

// The scratch directory is removed when the process exits; a root that refuses it (full, or out
// of inodes) is said once on standard error, as the next one is far slower.
inline std::string &scratch_made() {
    static std::string dir;
    return dir;
}
inline void remove_scratch() {
    std::error_code ec;
    std::filesystem::remove_all(scratch_made(), ec);
}
inline const std::string &scratch(const char *name) {
    static std::string dir = [name] {
        const char *roots[] = {getenv("KR_FUZZ_TMP"), "/dev/shm", "/tmp"};
        for (const char *root : roots) {
            if (!root || !*root) continue;
            std::string t = std::string(root) + "/kr-fuzz-" + name + "-XXXXXX";
            if (mkdtemp(t.data())) {
                scratch_made() = t;
                std::atexit(remove_scratch);
                return t;
            }
            std::fprintf(stderr, "kr-fuzz: no scratch directory in %s: %s\n", root,
                         std::strerror(errno));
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

// Empties dir, making it when it is not there. The folder itself is kept where it can be: the
// file system keeps what it learnt of the names looked up in it (hundreds a unit, for the folder
// check, of names that are not there), which a folder made anew forgets.
inline void clear_dir(const std::string &dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(dir, ec))) {
        std::vector<fs::path> entries;
        for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            entries.push_back(it->path());
        for (const fs::path &e : entries)
            fs::remove_all(e, ec);
        if (fs::is_empty(dir, ec) && !ec) return;
    }
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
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
