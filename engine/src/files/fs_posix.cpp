#include "files/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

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

// Makes a completed rename survive a crash too; a directory that cannot be opened is no error.
void sync_parent(const char *path) {
    char dir[1024];
    const char *slash = std::strrchr(path, '/');
    if (!slash) std::snprintf(dir, sizeof dir, ".");
    else if (slash == path) std::snprintf(dir, sizeof dir, "/");
    else if (static_cast<size_t>(slash - path) < sizeof dir)
        std::snprintf(dir, sizeof dir, "%.*s", static_cast<int>(slash - path), path);
    else return;
    int fd = open(dir, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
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
    return fsync(fileno(f)) == 0 ? 0 : -1;
}

int kr_fs_rename_over(const char *from, const char *to) {
    if (!from || !to || std::rename(from, to) != 0) return -1;
    sync_parent(to);
    return 0;
}

int kr_fs_mkdir(const char *path) { return path && mkdir(path, 0777) == 0 ? 0 : -1; }

long kr_fs_pid() { return static_cast<long>(getpid()); }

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

int kr_fs_replace(const char *path, const char *tmp_path, const void *bytes, size_t size) {
    if (!path || !tmp_path || (!bytes && size)) return -1;
    FILE *out = std::fopen(tmp_path, "wb");
    if (!out) return -1;
    bool ok = std::fwrite(bytes, 1, size, out) == size;
    ok = kr_fs_sync(out) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (ok && kr_fs_rename_over(tmp_path, path) == 0) return 0;
    std::remove(tmp_path);
    return -1;
}
