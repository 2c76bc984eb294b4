// The EGA art pack: themes directories, EGATILES files, the theme list and the --ega check.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/fs.h"
#include "files/tiles_ega.h"
#include "machine/ctx.h"
#include "machine/tiles.h"

namespace {

constexpr size_t SEARCH_PATH_MAX = 511; // a themes directory's composed path in the search
constexpr size_t OPEN_PATH_MAX = 599;   // the same for one named directory
constexpr int THEME_NAME_MAX = 15;      // a theme name is cut to this when it forms a path
constexpr int LISTED_NAME_MAX = 23;     // and to this when it comes from a directory entry
constexpr int THEMES_MAX = 32;
constexpr size_t LOOKED_MAX = 255;

const char *const FALLBACK_DIRS[] = {"../references/krupgrade", "references/krupgrade"};

bool is_default(const char *theme) {
    return !theme || !*theme || std::strcmp(theme, "default") == 0;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool starts_nocase(const char *s, const char *prefix) {
    for (; *prefix; ++s, ++prefix)
        if (upper(*s) != *prefix) return false;
    return true;
}

bool equals_nocase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (upper(*a) != upper(*b)) return false;
    return *a == *b;
}

// "EGATILES" or "EGATHEME.<NAME>" with the name upper-cased and cut to 15 characters.
void theme_subdir(const char *theme, char out[32]) {
    std::memcpy(out, "EGATHEME.", 10);
    int n = 9;
    for (int i = 0; i < THEME_NAME_MAX && theme[i]; ++i)
        out[n++] = upper(theme[i]);
    out[n] = 0;
}

// The theme's tile file in dir: path receives the name as formed (upper case), or the entry as
// it is spelled on disk when only a case-blind match exists. -1 when longer than limit.
int theme_file(const char *dir, const char *theme, char *path, size_t limit) {
    char sub[32];
    int n = 0;
    if (is_default(theme))
        n = std::snprintf(path, limit + 1, "%s/EGATILES", dir);
    else {
        theme_subdir(theme, sub);
        n = std::snprintf(path, limit + 1, "%s/%s/EGATILES", dir, sub);
    }
    if (n < 0 || static_cast<size_t>(n) > limit) return -1;
    char found[OPEN_PATH_MAX + 1], subdir[OPEN_PATH_MAX + 1];
    if (is_default(theme)) {
        if (kr_fs_find_nocase(dir, "EGATILES", found, sizeof found) == 0 &&
            std::strlen(found) <= limit)
            std::memcpy(path, found, std::strlen(found) + 1);
        return 0;
    }
    if (kr_fs_find_nocase(dir, sub, subdir, sizeof subdir) == 0 &&
        kr_fs_find_nocase(subdir, "EGATILES", found, sizeof found) == 0 &&
        std::strlen(found) <= limit)
        std::memcpy(path, found, std::strlen(found) + 1);
    return 0;
}

// The themes directories in search order; returns their count.
int themes_dirs(const kr_ctx *ctx, const char *dirs[3]) {
    if (ctx && ctx->opt.ega_theme_dir && *ctx->opt.ega_theme_dir) {
        dirs[0] = ctx->opt.ega_theme_dir;
        return 1;
    }
    int n = 0;
    if (ctx && ctx->opt.data_dir && *ctx->opt.data_dir) dirs[n++] = ctx->opt.data_dir;
    for (const char *d : FALLBACK_DIRS)
        dirs[n++] = d;
    return n;
}

void set_text(char *dst, size_t size, const char *src) {
    std::snprintf(dst, size, "%s", src);
}

int say(char *msg, size_t size, int code, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
int say(char *msg, size_t size, int code, const char *format, ...) {
    if (msg && size) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(msg, size, format, args);
        va_end(args);
    }
    return code;
}

struct theme_list {
    const char *dir;
    char names[THEMES_MAX][32];
    int count;
};

bool loadable(const char *dir, const char *theme) {
    char path[OPEN_PATH_MAX + 1];
    if (theme_file(dir, theme, path, OPEN_PATH_MAX) != 0) return false;
    kr_fs_status st = kr_fs_stat(path);
    return st.kind == KR_FS_REGULAR && st.size >= KR_EGA_FILE_BYTES;
}

int collect_theme(void *arg, const char *entry) {
    auto *list = static_cast<theme_list *>(arg);
    if (list->count == THEMES_MAX) return 1;
    char name[32];
    if (equals_nocase(entry, "EGATILES"))
        set_text(name, sizeof name, "default");
    else if (starts_nocase(entry, "EGATHEME.") && entry[9]) {
        int n = 0;
        for (const char *p = entry + 9; *p && n < LISTED_NAME_MAX; ++p)
            name[n++] = lower(*p);
        name[n] = 0;
        // MEND: a subdirectory EGATHEME.DEFAULT is listed as "DEFAULT", the spelling that opens
        // it; "default" names the top-level EGATILES, so the subdirectory was never offered.
        if (std::strcmp(name, "default") == 0) set_text(name, sizeof name, "DEFAULT");
    } else
        return 0;
    // MEND: only a theme that would load is listed, and each name once. Listing every entry
    // would take theme directories without a tile file, names too long to form a path and the
    // same name in two spellings; Ctrl-T would then stick at that entry for good, because a
    // failed step keeps the current theme and asks for the same next one again.
    if (!loadable(list->dir, name)) return 0;
    for (int i = 0; i < list->count; ++i)
        if (std::strcmp(list->names[i], name) == 0) return 0;
    std::memcpy(list->names[list->count++], name, sizeof name);
    return 0;
}

int by_bytes(const void *a, const void *b) {
    return std::strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

} // namespace

int kr_tiles_ega_read_file(kr_ega_tiles *set, const char *path, const char *dir) {
    if (!set || !path || !dir) return KR_EGA_IO;
    // MEND: only a regular file is read; a directory or device is no tile file, and opening a
    // named pipe would block the run for good.
    kr_fs_status st = kr_fs_stat(path);
    if (st.kind != KR_FS_REGULAR) return KR_EGA_MISSING;
    FILE *in = kr_fs_open_read(path);
    if (!in) return KR_EGA_MISSING;
    uint8_t pixels[KR_EGA_FILE_BYTES];
    size_t n = st.size >= KR_EGA_FILE_BYTES ? std::fread(pixels, 1, sizeof pixels, in) : 0;
    std::fclose(in);
    if (n < sizeof pixels) return KR_EGA_WRONG_SIZE;
    std::memcpy(set->pixels, pixels, sizeof pixels);
    set_text(set->path, sizeof set->path, path);
    set_text(set->dir, sizeof set->dir, dir);
    set->loaded = 1;
    return KR_EGA_OK;
}

int kr_tiles_ega_open_in(kr_ctx *, kr_ega_tiles *set, const char *dir, const char *theme) {
    if (!set || !dir) return KR_EGA_IO;
    char path[OPEN_PATH_MAX + 1];
    if (theme_file(dir, theme, path, OPEN_PATH_MAX) != 0) return KR_EGA_IO;
    return kr_tiles_ega_read_file(set, path, dir);
}

int kr_tiles_ega_open(kr_ctx *ctx, kr_ega_tiles *set, const char *theme) {
    if (!set) return KR_EGA_IO;
    set->loaded = 0;
    set->path[0] = 0;
    const char *dirs[3];
    int result = KR_EGA_MISSING;
    for (int i = 0, n = themes_dirs(ctx, dirs); i < n; ++i) {
        char path[SEARCH_PATH_MAX + 1];
        if (theme_file(dirs[i], theme, path, SEARCH_PATH_MAX) != 0) continue;
        result = kr_tiles_ega_read_file(set, path, dirs[i]);
        // A tile file that is there but too short ends the search.
        if (result == KR_EGA_OK || result == KR_EGA_WRONG_SIZE) break;
    }
    return result;
}

void kr_tiles_ega_listed_name(const char *theme, char *out, size_t size) {
    if (!out || size == 0) return;
    if (is_default(theme)) return set_text(out, size, "default");
    char name[THEME_NAME_MAX + 1];
    int n = 0;
    for (; n < THEME_NAME_MAX && theme[n]; ++n)
        name[n] = lower(theme[n]);
    name[n] = 0;
    set_text(out, size, std::strcmp(name, "default") == 0 ? "DEFAULT" : name);
}

int kr_tiles_ega_next_theme(const char *dir, const char *current, char *name, size_t size) {
    if (!dir || !name || size == 0) return 0;
    theme_list list{dir, {}, 0};
    if (kr_fs_list(dir, collect_theme, &list) != 0 || list.count == 0) return 0;
    std::qsort(list.names, static_cast<size_t>(list.count), sizeof list.names[0], by_bytes);
    // MEND: the current theme is compared as the listing spells it, whatever case was typed
    // ("ALT" is listed as "alt"); compared as typed, Ctrl-T after --ega-theme ALT chose ALT again.
    char listed[32] = "";
    if (current) kr_tiles_ega_listed_name(current, listed, sizeof listed);
    int next = 0;
    for (int i = 0; current && i < list.count; ++i)
        if (std::strcmp(list.names[i], listed) == 0) next = (i + 1) % list.count;
    set_text(name, size, list.names[next]);
    return list.count;
}

int kr_tiles_ega_validate(const kr_ctx *ctx, char *msg, size_t size) {
    const char *theme =
        ctx && ctx->opt.ega_theme && *ctx->opt.ega_theme ? ctx->opt.ega_theme : "default";
    if (ctx && ctx->opt.ega_theme_dir && *ctx->opt.ega_theme_dir &&
        !kr_fs_is_dir(ctx->opt.ega_theme_dir))
        return say(msg, size, KR_EGA_MISSING, "themes dir does not exist: %s",
                   ctx->opt.ega_theme_dir);
    const char *dirs[3];
    char looked[LOOKED_MAX + 1] = "";
    size_t used = 0;
    bool some_dir = false;
    for (int i = 0, n = themes_dirs(ctx, dirs); i < n; ++i) {
        if (used < LOOKED_MAX) {
            int w = std::snprintf(looked + used, sizeof looked - used, "%s%s", used ? ", " : "",
                                  dirs[i]);
            used = w < 0 ? used : std::min(used + static_cast<size_t>(w), LOOKED_MAX);
        }
        if (!kr_fs_is_dir(dirs[i])) continue;
        some_dir = true;
        char path[SEARCH_PATH_MAX + 1];
        if (theme_file(dirs[i], theme, path, SEARCH_PATH_MAX) != 0) continue;
        kr_fs_status st = kr_fs_stat(path);
        if (st.kind != KR_FS_REGULAR) continue;
        if (st.size >= KR_EGA_FILE_BYTES) return KR_EGA_OK;
        return say(msg, size, KR_EGA_WRONG_SIZE, "EGATILES present but wrong size (%ld B): %s",
                   static_cast<long>(st.size), path);
    }
    if (some_dir)
        return say(msg, size, KR_EGA_MISSING, "theme '%s' not found (looked in: %s)", theme,
                   looked);
    return say(msg, size, KR_EGA_MISSING, "no EGA themes directory found (looked in: %s)", looked);
}

const char *kr_tiles_ega_result_text(int code) {
    switch (code) {
    case KR_EGA_OK:
        return "ok";
    case KR_EGA_MISSING:
        return "no EGATILES in any themes dir";
    case KR_EGA_WRONG_SIZE:
        return "EGATILES present but wrong size";
    case KR_EGA_IO:
        return "I/O error";
    default:
        return "unknown";
    }
}
