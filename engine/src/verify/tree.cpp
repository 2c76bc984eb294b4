/*
 * Copies a directory tree file by file and hashes the bytes on the way, so that each digest
 * describes what was read for the copy. One copier carries the running totals and the error
 * through the recursion, and the first failure unwinds it with false. What was already copied
 * stays on disk, and its digests stay in files.
 */
#include "verify/tree.h"

#include <algorithm>
#include <cstdio>

#include "files/fs.h"
#include "machine/sha256.h"

namespace {

// The totals belong to one vfy_copy_tree call, so the limits hold for each tree on its own even
// when two calls share one files list.
struct copier {
    std::vector<vfy_file_digest> *files;
    std::string *error;
    long count = 0;
    long long bytes = 0;

    bool fail(const std::string &why) {
        *error = why;
        return false;
    }

    bool copy_file(const std::string &from, const std::string &to, const std::string &name) {
        FILE *in = std::fopen(from.c_str(), "rb");
        if (!in) return fail("cannot read '" + from + "'");
        FILE *out = std::fopen(to.c_str(), "wb");
        if (!out) {
            std::fclose(in);
            return fail("cannot write '" + to + "'");
        }
        kr_sha256 sha;
        kr_sha256_init(&sha);
        char buf[65536];
        long long size = 0;
        bool ok = true;
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
            kr_sha256_update(&sha, buf, n);
            size += static_cast<long long>(n);
            // The total is raised before the write, so the block that crosses the limit is not
            // written.
            if ((bytes += static_cast<long long>(n)) > VFY_TREE_MAX_BYTES) ok = false;
            if (!ok || std::fwrite(buf, 1, n, out) != n) break;
        }
        if (std::ferror(in)) ok = false;
        std::fclose(in);
        // Buffered data may reach the disk only at the close, so a full disk can first show here.
        if (std::fclose(out) != 0) ok = false;
        // Tested before ok, which the limit also clears; otherwise the general message would hide
        // the reason.
        if (bytes > VFY_TREE_MAX_BYTES)
            return fail("the directories hold more than 512 MB; name a smaller --data-dir");
        if (!ok) return fail("cannot copy '" + from + "'");
        uint8_t digest[32];
        kr_sha256_final(&sha, digest);
        char hex[65];
        kr_hex_digest(digest, hex);
        files->push_back({name, size, hex});
        return true;
    }

    bool copy_dir(const std::string &from, const std::string &to, const std::string &name,
                  int depth) {
        if (kr_fs_mkdir(to.c_str()) != 0) return fail("cannot make '" + to + "'");
        std::vector<std::string> entries;
        auto visit = [](void *arg, const char *entry) {
            static_cast<std::vector<std::string> *>(arg)->emplace_back(entry);
            return 0;
        };
        if (kr_fs_list(from.c_str(), visit, &entries) != 0)
            return fail("cannot list '" + from + "'");
        // Sorting makes the copy order, and so the entry at which a limit strikes, independent of
        // the listing order.
        std::sort(entries.begin(), entries.end());
        for (const std::string &e : entries) {
            // Directories and entries that are then skipped count too; entry 20000 passes and the
            // next one fails.
            if (++count > VFY_TREE_MAX_FILES)
                return fail(
                    "the directories hold more than 20000 entries; name a smaller --data-dir");
            std::string src = from + "/" + e, dst = to + "/" + e, sub = name + "/" + e;
            kr_fs_status st = kr_fs_stat(src.c_str());
            // Anything that is neither a regular file nor a directory is passed over without an
            // error. The top directory has depth 0, so files at depth 8 are copied but directories
            // inside that level are not.
            if (st.kind == KR_FS_REGULAR) {
                if (!copy_file(src, dst, sub)) return false;
            } else if (st.kind == KR_FS_DIR && depth < VFY_TREE_MAX_DEPTH) {
                if (!copy_dir(src, dst, sub, depth + 1)) return false;
            }
        }
        return true;
    }
};

} // namespace

bool vfy_copy_tree(const std::string &from, const std::string &to, const std::string &label,
                   std::vector<vfy_file_digest> *files, std::string *error) {
    kr_fs_status st = kr_fs_stat(from.c_str());
    if (st.kind == KR_FS_NONE) return true; // nothing to copy: the run sees no such directory
    if (st.kind != KR_FS_DIR) {
        *error = "'" + from + "' is not a directory";
        return false;
    }
    copier c{files, error};
    if (!c.copy_dir(from, to, label, 0)) return false;
    // The walk's order is not the order of full names: it visits directory a before a.txt, yet
    // "a.txt" sorts before "a/x" because '.' is less than '/'.
    std::sort(files->begin(), files->end(),
              [](const vfy_file_digest &a, const vfy_file_digest &b) { return a.name < b.name; });
    return true;
}
