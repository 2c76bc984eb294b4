// The file-system operations of core/fsys.h on a POSIX system.
#include "fsys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The directory part of path ("." when it has none), for syncing a renamed entry.
void parent_of(const char *path, char *dir, size_t size) {
    const char *slash = std::strrchr(path, '/');
    if (!slash) {
        std::snprintf(dir, size, ".");
    } else if (slash == path) {
        std::snprintf(dir, size, "/");
    } else {
        std::snprintf(dir, size, "%.*s", static_cast<int>(slash - path), path);
    }
}

} // namespace

int kr_fsys_stat(const char *path, kr_fstat *st) {
    *st = kr_fstat{};
    struct stat s{};
    if (!path || ::stat(path, &s) != 0) return -1;
    st->exists = 1;
    st->is_dir = S_ISDIR(s.st_mode) ? 1 : 0;
    st->is_regular = S_ISREG(s.st_mode) ? 1 : 0;
    st->size = static_cast<int64_t>(s.st_size);
    return 0;
}

int kr_fsys_mkdir(const char *path) {
    if (::mkdir(path, 0777) == 0) return 0;
    return errno == EEXIST ? 1 : -1;
}

int kr_fsys_dir_allows(const char *path, int write) {
    struct stat s{};
    if (::stat(path, &s) != 0 || !S_ISDIR(s.st_mode)) return 0;
    return ::access(path, (write ? W_OK : R_OK) | X_OK) == 0 ? 1 : 0;
}

int kr_fsys_file_writable(const char *path) { return ::access(path, W_OK) == 0 ? 1 : 0; }

int64_t kr_fsys_size(FILE *f) {
    struct stat s{};
    if (!f || ::fstat(::fileno(f), &s) != 0 || !S_ISREG(s.st_mode)) return -1;
    return static_cast<int64_t>(s.st_size);
}

int kr_fsys_sync(FILE *f) {
    if (std::fflush(f) != 0) return -1;
    return ::fsync(::fileno(f)) == 0 ? 0 : -1;
}

int kr_fsys_replace(const char *from, const char *to) {
    if (::rename(from, to) != 0) return -1;
    // The rename itself is done; a directory that cannot be synced only weakens durability.
    char dir[1024];
    parent_of(to, dir, sizeof dir);
    int fd = ::open(dir, O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
    return 0;
}
