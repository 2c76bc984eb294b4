#include "files/fs.h"
#include "files/fs_parts.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace {

#if defined(__EMSCRIPTEN__)
// In the browser the files live in memory until the page writes them into its storage
// (IndexedDB, engine/assets/web/kr-page.js): a store counts as done once they are written there.
EM_JS(int, web_persist_start, (), { return Module.krPage ? Module.krPage.persistStart() : 0; });
EM_JS(int, web_persist_state, (), { return Module.krPage ? Module.krPage.persistState() : 0; });

// 0 once the page's storage holds the files (or there is no page: a run under node writes the
// real disk), -1 with errno set when the page could not write them.
int persisted() {
    if (!web_persist_start()) return 0;
    int state;
    while ((state = web_persist_state()) == 1)
        emscripten_sleep(5); // 1: still writing
    if (state == 0) return 0;
    errno = EIO;
    return -1;
}
#else
int persisted() {
    return 0;
}
#endif

// Makes a completed rename survive a crash too: 0, or -1 when the directory's fsync failed. A
// directory that cannot be opened, or a file system that cannot sync one, is no error.
int sync_parent(const char *path) {
    char dir[1024];
    const char *slash = std::strrchr(path, '/');
    if (!slash)
        std::snprintf(dir, sizeof dir, ".");
    else if (slash == path)
        std::snprintf(dir, sizeof dir, "/");
    else if (static_cast<size_t>(slash - path) < sizeof dir)
        std::snprintf(dir, sizeof dir, "%.*s", static_cast<int>(slash - path), path);
    else
        return 0;
    int hook = kr_fs_fault(KR_FS_OP_DIRSYNC);
    if (hook == KR_FS_SKIP) return 0;
    if (hook > 0) {
        errno = hook;
        return -1;
    }
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return persisted();
    int rc = fsync(fd);
    int e = errno;
    close(fd);
    if (rc == 0 || e == EINVAL || e == ENOTSUP || e == EROFS) return persisted();
    errno = e;
    return -1;
}

const char *kind_text(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// MEND: a link is followed only where no other user could have planted it: it is this user's
// own, or the folder holding it may be written by no one but this user and root (its owner is
// one of the two and it has no group or other write bit). This is stricter than the kernel's
// protected-symlinks rule, which guards only sticky world-writable folders: a save folder that
// another user owns or may write is shared in the same way. owner receives the link's owner.
bool link_trusted(const char *link_path, long *owner) {
    struct stat lst, dst;
    char dir[2048];
    if (lstat(link_path, &lst) != 0) return false;
    *owner = static_cast<long>(lst.st_uid);
    uid_t me = geteuid();
    if (lst.st_uid == me) return true;
    if (!kr_fs_dir_of(link_path, dir, sizeof dir) || stat(dir, &dst) != 0) return false;
    bool owner_trusted = dst.st_uid == me || dst.st_uid == 0;
    return owner_trusted && (dst.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

kr_fs_status kr_fs_stat(const char *path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return {KR_FS_NONE, 0};
    kr_fs_kind kind = S_ISREG(st.st_mode)   ? KR_FS_REGULAR
                      : S_ISDIR(st.st_mode) ? KR_FS_DIR
                                            : KR_FS_OTHER;
    return {kind, static_cast<long long>(st.st_size)};
}

bool kr_fs_writable(const char *path) {
    return path && access(path, W_OK) == 0;
}

bool kr_fs_dir_allows(const char *path, bool write) {
    return kr_fs_is_dir(path) && access(path, (write ? W_OK : R_OK) | X_OK) == 0;
}

long long kr_fs_file_size(FILE *f) {
    struct stat st;
    if (!f || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

int kr_fs_force(FILE *f) {
    return fsync(fileno(f)) == 0 ? 0 : -1;
}

int kr_fs_rename_over(const char *from, const char *to) {
    if (!from || !to || kr_fs_faulted(KR_FS_OP_RENAME) || std::rename(from, to) != 0) return -1;
    return sync_parent(to) == 0 ? 0 : KR_FS_RENAMED_UNSYNCED;
}

int kr_fs_mkdir(const char *path) {
    return path && mkdir(path, 0777) == 0 ? 0 : -1;
}

int kr_fs_program_path(char *out, size_t size) {
    if (!out || size == 0) return -1;
    ssize_t n = readlink("/proc/self/exe", out, size - 1);
    if (n <= 0 || static_cast<size_t>(n) >= size - 1) return -1;
    out[n] = 0;
    return 0;
}

void kr_fs_binary_io() {}

FILE *kr_fs_fopen(const char *path, const char *mode) {
    return path ? std::fopen(path, mode) : nullptr;
}

FILE *kr_fs_create_new(const char *path) {
    int fd = path ? open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666) : -1;
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, "wb");
    if (!f) {
        int e = errno;
        close(fd);
        unlink(path);
        errno = e;
    }
    return f;
}

long kr_fs_process_id() {
    return static_cast<long>(getpid());
}

// Only a process that does not exist any more is proved gone; one we may not signal lives.
bool kr_fs_process_gone(long pid) {
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void kr_fs_remove_regular(const char *path) {
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISREG(st.st_mode)) unlink(path);
}

int kr_fs_list(const char *dir, int (*visit)(void *arg, const char *name), void *arg) {
    DIR *d = dir ? opendir(dir) : nullptr;
    if (!d) return -1;
    while (const dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (visit(arg, e->d_name) != 0) break;
    }
    closedir(d);
    return 0;
}

FILE *kr_fs_open_read(const char *path) {
    if (!path || kr_fs_faulted(KR_FS_OP_OPEN)) return nullptr;
    // O_NONBLOCK: opening a named pipe for reading waits for a writer otherwise.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "kr: '%s' is %s, not a file; not read\n", path, kind_text(st.st_mode));
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *f = fdopen(fd, "rb");
    if (!f) close(fd);
    return f;
}

int kr_fs_resolve(const char *path, char *out, size_t size) {
    if (!path || !out || size == 0) return -1;
    char cur[2048];
    if (std::snprintf(cur, sizeof cur, "%s", path) >= static_cast<int>(sizeof cur)) return -1;
    for (int hops = 0; hops < 32; ++hops) {
        char link[2048];
        ssize_t n = readlink(cur, link, sizeof link - 1);
        if (n < 0) {
            int len = std::snprintf(out, size, "%s", cur);
            return len >= 0 && static_cast<size_t>(len) < size ? 0 : -1;
        }
        link[n] = 0;
        long owner = 0;
        if (!link_trusted(cur, &owner)) {
            std::fprintf(stderr,
                         "kr: '%s' is a link of another user (uid %ld) in a folder others may "
                         "write; not followed, nothing written through it\n",
                         cur, owner);
            errno = EPERM;
            return -1;
        }
        char next[2048], dir[2048];
        if (link[0] == '/' || !std::strchr(cur, '/')) {
            if (std::snprintf(next, sizeof next, "%s", link) >= static_cast<int>(sizeof next))
                return -1;
        } else if (!kr_fs_dir_of(cur, dir, sizeof dir) ||
                   !kr_fs_compose(next, sizeof next, dir, link)) {
            return -1;
        }
        std::memcpy(cur, next, std::strlen(next) + 1);
    }
    errno = ELOOP;
    return -1;
}

bool kr_fs_may_rewrite(const char *path) {
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return (st.st_mode & 0222) != 0 && access(path, W_OK) == 0;
}

void kr_fs_copy_mode(FILE *f, const char *like) {
    struct stat st;
    if (!f || !like || stat(like, &st) != 0) return;
    int fd = fileno(f);
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
        // Not ours to give away: the file stays this user's, with the old permission bits.
    }
    fchmod(fd, st.st_mode & 07777);
}

FILE *kr_fs_open_in_place(const char *path) {
    if (!path || kr_fs_faulted(KR_FS_OP_OPEN)) return nullptr;
    int fd = open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *f = fdopen(fd, "wb");
    if (!f) close(fd);
    return f;
}

int kr_fs_truncate(FILE *f, long long size) {
    if (!f || std::fflush(f) != 0) return -1;
    return ftruncate(fileno(f), static_cast<off_t>(size)) == 0 ? 0 : -1;
}

FILE *kr_fs_open_direct(const char *path) {
    if (!path || kr_fs_faulted(KR_FS_OP_OPEN)) return nullptr;
    int fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *f = fdopen(fd, "w");
    if (!f) close(fd);
    return f;
}

kr_input_result kr_fs_read_input(const char *path, size_t max, bool pipes, int idle_ms, char **data,
                                 size_t *size) {
    *data = nullptr;
    *size = 0;
    if (!path) {
        errno = ENOENT;
        return KR_INPUT_OPEN;
    }
    // O_NONBLOCK: opening a named pipe waits for a writer otherwise.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return KR_INPUT_OPEN;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int e = errno;
        close(fd);
        errno = e;
        return KR_INPUT_OPEN;
    }
    bool pipe = S_ISFIFO(st.st_mode);
    if (S_ISDIR(st.st_mode) || S_ISSOCK(st.st_mode) || (pipe && !pipes)) {
        close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return KR_INPUT_KIND;
    }
    if (S_ISREG(st.st_mode) && st.st_size > static_cast<long long>(max)) {
        close(fd);
        return KR_INPUT_TOO_LARGE;
    }
    // A pipe stays non-blocking and is waited on with poll; anything else reads as it comes.
    if (!pipe) {
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    kr_fs_input_buffer b;
    kr_input_result rc = kr_fs_input_start(&b);
    while (rc == KR_INPUT_OK) {
        if (pipe) {
            // A FIFO no program ever opened for writing reports nothing to poll: that is the
            // idle wait running out, not an end of input.
            pollfd p{fd, POLLIN, 0};
            int ready = poll(&p, 1, idle_ms);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) {
                rc = KR_INPUT_READ;
                break;
            }
            if (ready == 0) {
                rc = KR_INPUT_IDLE;
                break;
            }
        }
        if ((rc = kr_fs_input_room(&b, max)) != KR_INPUT_OK) break;
        ssize_t got = read(fd, b.data + b.used, b.cap - b.used);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) {
            rc = KR_INPUT_READ;
            break;
        }
        if (got == 0) break;
        b.used += static_cast<size_t>(got);
        if (b.used > max) rc = KR_INPUT_TOO_LARGE;
    }
    int e = errno;
    close(fd);
    errno = e;
    return kr_fs_input_finish(&b, rc, data, size);
}

int kr_fs_make_temp_dir(char *out, size_t size) {
    const char *base = std::getenv("TMPDIR");
    if (!base || !base[0]) base = "/tmp";
    int n = std::snprintf(out, size, "%s/kr-demo.XXXXXX", base);
    if (n < 0 || static_cast<size_t>(n) >= size) return -1;
    return mkdtemp(out) ? 0 : -1;
}

namespace {

int remove_entry(void *arg, const char *name) {
    char path[4096];
    int n = std::snprintf(path, sizeof path, "%s/%s", static_cast<const char *>(arg), name);
    if (n > 0 && static_cast<size_t>(n) < sizeof path) std::remove(path);
    return 0;
}

} // namespace

void kr_fs_remove_flat(const char *dir) {
    kr_fs_list(dir, remove_entry, const_cast<char *>(dir));
    std::remove(dir);
}
