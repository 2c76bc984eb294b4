#include "files/safe_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/fs.h"

namespace {

constexpr size_t PATH_SIZE = 2048;
constexpr long long IN_PLACE_MAX = 1
                                   << 20; // the most of an old file kept to undo an in-place write

// Appends the part of target beyond its first skip bytes to out, in 512-byte chunks.
// MEND: a target that is there but cannot be read fails the store instead of losing its tail.
bool copy_tail(const char *target, size_t skip, FILE *out) {
    FILE *in = kr_fs_open_read(target);
    if (!in) return false;
    bool ok = std::fseek(in, static_cast<long>(skip), SEEK_SET) == 0;
    uint8_t chunk[512];
    while (ok) {
        size_t got = std::fread(chunk, 1, sizeof chunk, in);
        if (got > 0 && kr_fs_write(out, chunk, got) != got) ok = false;
        if (got < sizeof chunk) {
            if (std::ferror(in)) ok = false;
            break;
        }
    }
    std::fclose(in);
    return ok;
}

bool write_at_start(FILE *f, const uint8_t *data, size_t n) {
    return std::fseek(f, 0, SEEK_SET) == 0 && kr_fs_write(f, data, n) == n;
}

// The directory takes no temporary: the file itself is rewritten, and on a failure the bytes it
// had are put back. Only a file small enough to keep a copy of is rewritten so.
kr_replace_result rewrite_in_place(const char *path, const uint8_t *data, size_t n, int keep_tail) {
    kr_fs_status st = kr_fs_stat(path);
    long long keep =
        keep_tail ? (st.size < static_cast<long long>(n) ? st.size : static_cast<long long>(n))
                  : st.size;
    if (st.kind != KR_FS_REGULAR || keep > IN_PLACE_MAX) return KR_REPLACE_OPEN_FAILED;
    auto *old = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(keep) + 1));
    if (!old) return KR_REPLACE_OPEN_FAILED;
    size_t had = 0;
    if (FILE *in = kr_fs_open_read(path)) {
        had = std::fread(old, 1, static_cast<size_t>(keep), in);
        std::fclose(in);
    }
    FILE *f = had == static_cast<size_t>(keep) ? kr_fs_open_in_place(path) : nullptr;
    if (!f) {
        std::free(old);
        return KR_REPLACE_OPEN_FAILED;
    }
    long long new_size =
        keep_tail && st.size > static_cast<long long>(n) ? st.size : static_cast<long long>(n);
    bool ok = write_at_start(f, data, n) && kr_fs_truncate(f, new_size) == 0 && kr_fs_sync(f) == 0;
    if (!ok) {
        std::clearerr(f);
        write_at_start(f, old, had);
        kr_fs_truncate(f, st.size);
        kr_fs_sync(f);
    }
    if (kr_fs_close(f) != 0) ok = false;
    std::free(old);
    if (!ok) return KR_REPLACE_IO_FAILED;
    std::fprintf(stderr,
                 "kr: %s was rewritten in place: its directory takes no temporary file, so the "
                 "save was not atomic\n",
                 path);
    return KR_REPLACE_OK;
}

} // namespace

kr_replace_result kr_replace_file(const char *target, const uint8_t *data, size_t n,
                                  int keep_tail) {
    // MEND: a link is followed to the file it names, which is replaced there; the link stays.
    char path[PATH_SIZE];
    if (kr_fs_resolve(target, path, sizeof path) != 0) return KR_REPLACE_REFUSED;
    kr_fs_status st = kr_fs_stat(path);
    bool exists = st.kind != KR_FS_NONE;
    // MEND: what is not a regular file, or is read-only by its own mode, is never replaced.
    if (exists && (st.kind != KR_FS_REGULAR || !kr_fs_may_rewrite(path))) {
        errno = EACCES;
        return KR_REPLACE_REFUSED;
    }
    char temp[PATH_SIZE + 32];
    FILE *out = kr_fs_create_temp(path, temp, sizeof temp);
    if (!out) {
        // Only a directory that refuses the temporary lets the file be rewritten in place; a
        // full disk or a failing one is a failed store, with the file as it was.
        bool refused = errno == EACCES || errno == EPERM || errno == EROFS;
        bool no_dir = errno == ENOENT || errno == ENOTDIR;
        if (no_dir) return KR_REPLACE_OPEN_FAILED;
        if (!refused) return KR_REPLACE_IO_FAILED;
        return exists ? rewrite_in_place(path, data, n, keep_tail) : KR_REPLACE_OPEN_FAILED;
    }
    // The first failure's errno is the one the caller reports (a full disk, not the close).
    int error = 0;
    auto step = [&error](bool done) {
        if (!done && !error) error = errno ? errno : EIO;
        return done;
    };
    errno = 0;
    bool ok = step(kr_fs_write(out, data, n) == n);
    if (ok && keep_tail && exists) ok = step(copy_tail(path, n, out));
    if (exists) kr_fs_copy_mode(out, path);
    if (ok) ok = step(kr_fs_sync(out) == 0);
    if (!step(kr_fs_close(out) == 0)) ok = false;
    int renamed = ok ? kr_fs_rename_over(temp, path) : -1;
    if (renamed == 0) return KR_REPLACE_OK;
    if (ok) step(false);
    // MEND: a rename whose directory could not be forced to the disk is reported as a failed
    // store (the caller keeps its data to write again), though the new file stands in place.
    if (renamed != KR_FS_RENAMED_UNSYNCED) std::remove(temp);
    errno = error;
    return KR_REPLACE_IO_FAILED;
}
