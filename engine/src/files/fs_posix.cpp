#include "files/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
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
    while ((state = web_persist_state()) == 1) emscripten_sleep(5); // 1: still writing
    if (state == 0) return 0;
    errno = EIO;
    return -1;
}
#else
int persisted() { return 0; }
#endif

bool compose(char *out, size_t size, const char *dir, const char *name) {
    int n = std::snprintf(out, size, "%s/%s", dir, name);
    return n >= 0 && static_cast<size_t>(n) < size;
}

struct nocase_search {
    const char *name;
    char found[256];
};

int match_nocase(void *arg, const char *entry) {
    auto *s = static_cast<nocase_search *>(arg);
    if (strcasecmp(entry, s->name) != 0 || std::strlen(entry) >= sizeof s->found) return 0;
    std::memcpy(s->found, entry, std::strlen(entry) + 1);
    return 1;
}

// Fails the call when the hook says so: true with errno set.
bool faulted(kr_fs_op op) {
    int e = kr_fs_fault(op);
    if (e <= 0) return false;
    errno = e;
    return true;
}

// Makes a completed rename survive a crash too: 0, or -1 when the directory's fsync failed. A
// directory that cannot be opened, or a file system that cannot sync one, is no error.
int sync_parent(const char *path) {
    char dir[1024];
    const char *slash = std::strrchr(path, '/');
    if (!slash) std::snprintf(dir, sizeof dir, ".");
    else if (slash == path) std::snprintf(dir, sizeof dir, "/");
    else if (static_cast<size_t>(slash - path) < sizeof dir)
        std::snprintf(dir, sizeof dir, "%.*s", static_cast<int>(slash - path), path);
    else return 0;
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

// The directory part of path ("." without one) into out; false when it does not fit.
bool dir_of(const char *path, char *out, size_t size) {
    const char *slash = std::strrchr(path, '/');
    int n = !slash ? std::snprintf(out, size, ".")
            : slash == path ? std::snprintf(out, size, "/")
                            : std::snprintf(out, size, "%.*s", static_cast<int>(slash - path), path);
    return n >= 0 && static_cast<size_t>(n) < size;
}

// A temporary name "<base>.krtmp.<pid>[.<n>]" or "<base>.tmp.<pid>": the process id, else 0.
long temp_owner(const char *entry, const char *base) {
    size_t n = std::strlen(base);
    if (std::strncmp(entry, base, n) != 0) return 0;
    const char *p = entry + n;
    bool cache_form = std::strncmp(p, ".tmp.", 5) == 0;
    if (std::strncmp(p, ".krtmp.", 7) == 0) p += 7;
    else if (cache_form) p += 5;
    else return 0;
    char *end = nullptr;
    errno = 0;
    long pid = std::strtol(p, &end, 10);
    if (end == p || errno != 0 || pid <= 0 || *p < '0' || *p > '9') return 0;
    if (*end == '.' && !cache_form) {
        const char *q = end + 1;
        if (*q < '0' || *q > '9') return 0;
        while (*q >= '0' && *q <= '9') ++q;
        end = const_cast<char *>(q);
    }
    return *end ? 0 : pid;
}

struct sweep_walk {
    const char *dir;
    const char *base;
};

int sweep_entry(void *arg, const char *entry) {
    auto *w = static_cast<sweep_walk *>(arg);
    long pid = temp_owner(entry, w->base);
    if (pid == 0 || pid == static_cast<long>(getpid())) return 0;
    // Only a process that does not exist any more is proved gone; one we may not signal lives.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return 0;
    char path[1200];
    if (!compose(path, sizeof path, w->dir, entry)) return 0;
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISREG(st.st_mode)) unlink(path);
    return 0;
}

} // namespace

kr_fs_status kr_fs_stat(const char *path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return {KR_FS_NONE, 0};
    kr_fs_kind kind = S_ISREG(st.st_mode) ? KR_FS_REGULAR : S_ISDIR(st.st_mode) ? KR_FS_DIR
                                                                                : KR_FS_OTHER;
    return {kind, static_cast<long long>(st.st_size)};
}

bool kr_fs_is_dir(const char *path) { return kr_fs_stat(path).kind == KR_FS_DIR; }

bool kr_fs_writable(const char *path) { return path && access(path, W_OK) == 0; }

bool kr_fs_dir_allows(const char *path, bool write) {
    return kr_fs_is_dir(path) && access(path, (write ? W_OK : R_OK) | X_OK) == 0;
}

long long kr_fs_file_size(FILE *f) {
    struct stat st;
    if (!f || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

int kr_fs_sync(FILE *f) {
    if (!f || std::fflush(f) != 0) return -1;
    int hook = kr_fs_fault(KR_FS_OP_FSYNC);
    if (hook == KR_FS_SKIP) return 0;
    if (hook > 0) {
        errno = hook;
        return -1;
    }
    return fsync(fileno(f)) == 0 ? 0 : -1;
}

size_t kr_fs_write(FILE *f, const void *data, size_t n) {
    if (!f || faulted(KR_FS_OP_WRITE)) return 0;
    return std::fwrite(data, 1, n, f);
}

int kr_fs_flush(FILE *f) {
    if (!f || faulted(KR_FS_OP_WRITE)) return -1;
    return std::fflush(f) == 0 ? 0 : -1;
}

int kr_fs_close(FILE *f) {
    if (!f) return -1;
    int hook = kr_fs_fault(KR_FS_OP_CLOSE);
    int rc = std::fclose(f);
    if (hook > 0) {
        errno = hook;
        return -1;
    }
    return rc == 0 ? 0 : -1;
}

int kr_fs_rename_over(const char *from, const char *to) {
    if (!from || !to || faulted(KR_FS_OP_RENAME) || std::rename(from, to) != 0) return -1;
    return sync_parent(to) == 0 ? 0 : KR_FS_RENAMED_UNSYNCED;
}

int kr_fs_mkdir(const char *path) { return path && mkdir(path, 0777) == 0 ? 0 : -1; }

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

int kr_fs_find_nocase(const char *dir, const char *name, char *out, size_t size) {
    if (!compose(out, size, dir, name)) return -1;
    if (kr_fs_stat(out).kind != KR_FS_NONE) return 0;
    nocase_search s{name, {}};
    if (kr_fs_list(dir, match_nocase, &s) != 0 || !s.found[0]) return 1;
    return compose(out, size, dir, s.found) ? 0 : -1;
}

FILE *kr_fs_open_read(const char *path) {
    if (!path || faulted(KR_FS_OP_OPEN)) return nullptr;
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
        char next[2048], dir[2048];
        if (link[0] == '/' || !std::strchr(cur, '/')) {
            if (std::snprintf(next, sizeof next, "%s", link) >= static_cast<int>(sizeof next))
                return -1;
        } else if (!dir_of(cur, dir, sizeof dir) || !compose(next, sizeof next, dir, link)) {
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

void kr_fs_sweep_temps(const char *target) {
    char dir[1024];
    if (!target || !dir_of(target, dir, sizeof dir)) return;
    const char *slash = std::strrchr(target, '/');
    sweep_walk w{dir, slash ? slash + 1 : target};
    if (!w.base[0]) return;
    kr_fs_list(dir, sweep_entry, &w);
}

FILE *kr_fs_create_temp(const char *target, char *name, size_t size) {
    if (!target || !name || size == 0) return nullptr;
    kr_fs_sweep_temps(target);
    if (faulted(KR_FS_OP_OPEN)) return nullptr;
    long pid = static_cast<long>(getpid());
    for (int n = 0; n < 100; ++n) {
        int len = n == 0 ? std::snprintf(name, size, "%s.krtmp.%ld", target, pid)
                         : std::snprintf(name, size, "%s.krtmp.%ld.%d", target, pid, n);
        if (len < 0 || static_cast<size_t>(len) >= size) {
            errno = ENAMETOOLONG;
            return nullptr;
        }
        int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        FILE *f = fdopen(fd, "wb");
        if (!f) {
            int e = errno;
            close(fd);
            unlink(name);
            errno = e;
        }
        return f;
    }
    errno = EEXIST;
    return nullptr;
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
    if (!path || faulted(KR_FS_OP_OPEN)) return nullptr;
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
    if (!path || faulted(KR_FS_OP_OPEN)) return nullptr;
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
