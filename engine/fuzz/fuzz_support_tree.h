// A folder laid out from fuzz bytes: entries separated by zero bytes, each a kind byte, a name
// up to the first '/', then its content. 'f' a file, 'd' a folder, 'l' a symbolic link to the
// content (a name in the folder, or a path), 'p' a named pipe. Names are kept to the folder:
// nothing containing '/' or "..", nothing empty. Returns the count of entries laid.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fuzz_support.h"

namespace kr_fuzz {

inline int lay_tree(const std::string &dir, const uint8_t *data, size_t size,
                    size_t max_entries = 64) {
    std::error_code ec;
    clear_dir(dir);
    int laid = 0;
    size_t at = 0;
    while (at < size && static_cast<size_t>(laid) < max_entries) {
        size_t end = at;
        while (end < size && data[end] != 0)
            ++end;
        const uint8_t *e = data + at;
        size_t len = end - at;
        at = end + 1;
        if (len < 2) continue;
        char kind = static_cast<char>(e[0]);
        size_t slash = 1;
        while (slash < len && e[slash] != '/')
            ++slash;
        std::string name(reinterpret_cast<const char *>(e + 1), slash - 1);
        if (name.empty() || name == "." || name == ".." || name.size() > 255) continue;
        const uint8_t *body = slash < len ? e + slash + 1 : e + len;
        size_t body_len = static_cast<size_t>(e + len - body);
        std::string path = dir + "/" + name;
        // A name given twice is made anew: writing a file through an earlier pipe or a link to
        // one would wait for a reader for ever.
        std::filesystem::remove_all(path, ec);
        switch (kind) {
        case 'd':
            std::filesystem::create_directory(path, ec);
            break;
        case 'l': {
            std::string to(reinterpret_cast<const char *>(body), body_len);
            if (to.find("..") == std::string::npos && (to.empty() || to[0] != '/'))
                std::filesystem::create_symlink(to.empty() ? "missing" : to, path, ec);
            break;
        }
        case 'p':
            mkfifo(path.c_str(), 0644);
            break;
        default:
            put(path, body, body_len);
            break;
        }
        ++laid;
    }
    return laid;
}

} // namespace kr_fuzz
