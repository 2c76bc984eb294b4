// The parts of the file-system interface that are the same on every system: the writes through
// the fault hook, the search regardless of case, and the names of temporaries.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "files/fs.h"
#include "files/fs_parts.h"

namespace {

#ifdef _WIN32
bool is_separator(char c) {
    return c == '/' || c == '\\';
}
#else
bool is_separator(char c) {
    return c == '/';
}
#endif

// Null when path has no separator, which the callers read as a bare file name.
const char *last_separator(const char *path) {
    const char *last = nullptr;
    for (const char *p = path; *p; ++p)
        if (is_separator(*p)) last = p;
    return last;
}

// ASCII letters compared without case, as the game's DOS names are.
bool same_nocase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
        if (x != y) return false;
    }
    // True only when both end together: "MAPX" against "mapx30" stops with '3' left over and is no
    // match.
    return *a == *b;
}

// An empty found means no match yet, so it must start zeroed.
struct nocase_search {
    const char *name;
    char found[256];
};

int match_nocase(void *arg, const char *entry) {
    auto *s = static_cast<nocase_search *>(arg);
    // An entry too long for found is passed over, so the copy below has room for its terminator.
    if (!same_nocase(entry, s->name) || std::strlen(entry) >= sizeof s->found) return 0;
    bool exact = std::strcmp(entry, s->name) == 0;
    // Looking for "PLAYER" in a listing of "player", "Player", "PLAYER": the first is stored, the
    // second ignored, the third replaces it and ends the walk.
    if (!s->found[0] || exact) std::memcpy(s->found, entry, std::strlen(entry) + 1);
    return exact ? 1 : 0; // the first spelling found, unless the exact one is there too
}

struct sweep_walk {
    const char *dir;
    const char *base;
};

int sweep_entry(void *arg, const char *entry) {
    auto *w = static_cast<sweep_walk *>(arg);
    long pid = kr_fs_temp_owner(entry, w->base);
    // A temporary of this process may still be in use, and an id that is running again, even as
    // another program, keeps its file.
    if (pid == 0 || pid == kr_fs_process_id() || !kr_fs_process_gone(pid)) return 0;
    char path[1200];
    if (kr_fs_compose(path, sizeof path, w->dir, entry)) kr_fs_remove_regular(path);
    return 0;
}

} // namespace

bool kr_fs_compose(char *out, size_t size, const char *dir, const char *name) {
    // snprintf answers the full length without the terminator: "a/b" gives 3 and needs a size of
    // 4, so n equal to size is already cut short.
    int n = std::snprintf(out, size, "%s/%s", dir, name);
    return n >= 0 && static_cast<size_t>(n) < size;
}

bool kr_fs_dir_of(const char *path, char *out, size_t size) {
    const char *slash = last_separator(path);
    // A separator at the very start is kept as the root: "/PLAYER" gives "/", where the general
    // case would give an empty string.
    int n = !slash ? std::snprintf(out, size, ".")
            : slash == path
                ? std::snprintf(out, size, "/")
                : std::snprintf(out, size, "%.*s", static_cast<int>(slash - path), path);
    return n >= 0 && static_cast<size_t>(n) < size;
}

const char *kr_fs_base_name(const char *path) {
    const char *slash = last_separator(path);
    return slash ? slash + 1 : path;
}

bool kr_fs_faulted(kr_fs_op op) {
    int e = kr_fs_fault(op);
    // KR_FS_SKIP is negative and so counts as "make the call" here; kr_fs_sync handles it itself.
    if (e <= 0) return false;
    errno = e;
    return true;
}

long kr_fs_temp_owner(const char *entry, const char *base) {
    size_t n = std::strlen(base);
    if (std::strncmp(entry, base, n) != 0) return 0;
    const char *p = entry + n;
    bool cache_form = std::strncmp(p, ".tmp.", 5) == 0;
    if (std::strncmp(p, ".krtmp.", 7) == 0)
        p += 7;
    else if (cache_form)
        p += 5;
    else
        return 0;
    char *end = nullptr;
    // strtol reports overflow only through errno, so an older value must not remain.
    errno = 0;
    long pid = std::strtol(p, &end, 10);
    // strtol also takes leading blanks and a sign; the test of the first character turns those
    // names away.
    if (end == p || errno != 0 || pid <= 0 || *p < '0' || *p > '9') return 0;
    // With base "PLAYER", "PLAYER.krtmp.412.3" gives 412, while "PLAYER.tmp.412.3" keeps its ".3"
    // and gives 0 below.
    if (*end == '.' && !cache_form) {
        const char *q = end + 1;
        if (*q < '0' || *q > '9') return 0;
        while (*q >= '0' && *q <= '9')
            ++q;
        end = const_cast<char *>(q);
    }
    return *end ? 0 : pid;
}

// Must keep to the form kr_fs_temp_owner parses, or leftovers would no longer be swept.
bool kr_fs_temp_name(char *out, size_t size, const char *target, long pid, int n) {
    int len = n == 0 ? std::snprintf(out, size, "%s.krtmp.%ld", target, pid)
                     : std::snprintf(out, size, "%s.krtmp.%ld.%d", target, pid, n);
    return len >= 0 && static_cast<size_t>(len) < size;
}

bool kr_fs_is_dir(const char *path) {
    return kr_fs_stat(path).kind == KR_FS_DIR;
}

int kr_fs_sync(FILE *f) {
    // The stream's own buffer has to reach the system first, since kr_fs_force covers only what
    // the system already holds.
    if (!f || std::fflush(f) != 0) return -1;
    int hook = kr_fs_fault(KR_FS_OP_FSYNC);
    if (hook == KR_FS_SKIP) return 0;
    if (hook > 0) {
        errno = hook;
        return -1;
    }
    return kr_fs_force(f);
}

size_t kr_fs_write(FILE *f, const void *data, size_t n) {
    if (!f || kr_fs_faulted(KR_FS_OP_WRITE)) return 0;
    // The bytes may stay in the stream's buffer, so a full disk can show only at the flush, sync
    // or close.
    return std::fwrite(data, 1, n, f);
}

int kr_fs_flush(FILE *f) {
    if (!f || kr_fs_faulted(KR_FS_OP_WRITE)) return -1;
    return std::fflush(f) == 0 ? 0 : -1;
}

int kr_fs_close(FILE *f) {
    if (!f) return -1;
    int hook = kr_fs_fault(KR_FS_OP_CLOSE);
    // Closed whatever the hook answered, so an injected failure leaks no stream; errno is set
    // afterwards because fclose may change it.
    int rc = std::fclose(f);
    if (hook > 0) {
        errno = hook;
        return -1;
    }
    return rc == 0 ? 0 : -1;
}

int kr_fs_find_nocase(const char *dir, const char *name, char *out, size_t size) {
    if (!kr_fs_compose(out, size, dir, name)) return -1;
    nocase_search s{name, {}};
    bool exact = kr_fs_stat(out).kind != KR_FS_NONE;
#ifndef _WIN32
    if (exact) return 0;
#endif
    // On a file system that ignores case the exact name opens any spelling: the listing says
    // how the file is spelt on disk.
    if (kr_fs_list(dir, match_nocase, &s) != 0 || !s.found[0]) return exact ? 0 : 1;
    return kr_fs_compose(out, size, dir, s.found) ? 0 : -1;
}

void kr_fs_utc_stamp(char *out, size_t size) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
    // MEND: a colon cannot stand in a Windows file name; the run folder would not be made.
    const char *format = "%Y-%m-%dT%H-%M-%SZ";
#else
    gmtime_r(&now, &utc);
    const char *format = "%Y-%m-%dT%H:%M:%SZ";
#endif
    // The stamp takes 20 characters and a terminator; when it does not fit, strftime leaves out
    // undefined, hence the empty string.
    if (size == 0 || std::strftime(out, size, format, &utc) == 0) {
        if (size) out[0] = 0;
    }
}

const char *kr_fs_temp_dir() {
#ifdef _WIN32
    const char *t = std::getenv("TEMP");
    return t && t[0] ? t : ".";
#else
    return "/tmp";
#endif
}

void kr_fs_sweep_temps(const char *target) {
    char dir[1024];
    if (!target || !kr_fs_dir_of(target, dir, sizeof dir)) return;
    sweep_walk w{dir, kr_fs_base_name(target)};
    // A target ending in a separator has no base name, and an empty one would match temporaries by
    // their suffix alone.
    if (!w.base[0]) return;
    kr_fs_list(dir, sweep_entry, &w);
}

FILE *kr_fs_create_temp(const char *target, char *name, size_t size) {
    if (!target || !name || size == 0) return nullptr;
    kr_fs_sweep_temps(target);
    if (kr_fs_faulted(KR_FS_OP_OPEN)) return nullptr;
    long pid = kr_fs_process_id();
    // Tries "<pid>", then "<pid>.1" to "<pid>.99"; only a taken name leads to the next, and any
    // other error ends the search with its errno.
    for (int n = 0; n < 100; ++n) {
        if (!kr_fs_temp_name(name, size, target, pid, n)) {
            errno = ENAMETOOLONG;
            return nullptr;
        }
        if (FILE *f = kr_fs_create_new(name)) return f;
        if (errno != EEXIST) return nullptr;
    }
    errno = EEXIST;
    return nullptr;
}

kr_input_result kr_fs_input_start(kr_fs_input_buffer *b) {
    b->used = 0;
    b->cap = 4096;
    // cap counts the bytes that may be read; the one beyond it is for the terminator.
    b->data = static_cast<char *>(std::malloc(b->cap + 1));
    if (b->data) return KR_INPUT_OK;
    errno = ENOMEM;
    return KR_INPUT_READ;
}

kr_input_result kr_fs_input_room(kr_fs_input_buffer *b, size_t max) {
    if (b->used < b->cap) return KR_INPUT_OK;
    if (b->cap > max) return KR_INPUT_TOO_LARGE;
    // Growth stops one byte past max, so that exactly max bytes can be told from too many: with
    // max 10000, cap goes 4096, 8192, 10001, and a full buffer then is too large.
    size_t grown = b->cap * 2 > max + 1 ? max + 1 : b->cap * 2;
    char *more = static_cast<char *>(std::realloc(b->data, grown + 1));
    // A failed realloc leaves the old block in b->data, for kr_fs_input_finish to free.
    if (!more) {
        errno = ENOMEM;
        return KR_INPUT_READ;
    }
    b->data = more;
    b->cap = grown;
    return KR_INPUT_OK;
}

kr_input_result kr_fs_input_finish(kr_fs_input_buffer *b, kr_input_result rc, char **data,
                                   size_t *size) {
    // On failure data and size are not touched; a null buffer from a failed start is fine to free.
    if (rc != KR_INPUT_OK) {
        int e = errno;
        std::free(b->data);
        errno = e;
        return rc;
    }
    b->data[b->used] = 0;
    *data = b->data;
    *size = b->used;
    return KR_INPUT_OK;
}
