// Scratch copies of the directories a run reads, with the size and SHA-256 of every file.
#pragma once

#include <string>
#include <vector>

struct vfy_file_digest {
    std::string name; // "data/..." or "save/...": the label, then the path inside the directory
    long long size = 0;
    std::string sha256;
};

// Bounds of a copy: a data directory larger than this is refused (give --data-dir).
inline constexpr int VFY_TREE_MAX_DEPTH = 8;
inline constexpr long VFY_TREE_MAX_FILES = 20000;
inline constexpr long long VFY_TREE_MAX_BYTES = 512LL << 20;

// Copies the directory from (when it exists) into to, which must not exist yet, and digests
// every regular file copied; the names in files are sorted. true, or false with the reason.
bool vfy_copy_tree(const std::string &from, const std::string &to, const std::string &label,
                   std::vector<vfy_file_digest> *files, std::string *error);
