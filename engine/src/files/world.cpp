#include "files/world.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/fs.h"
#include "files/safe_file.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"

namespace {

constexpr size_t PATH_SIZE = 1024;
constexpr uint8_t PLANET_EARTH = 0;
constexpr uint8_t PLANET_DEEP_SPACE = 10;

struct candidate {
    const char *path_part;
    const char *label;
};

// The spellings of one kind of sector file. Away from Earth the four planet candidates
// (the updated/ override first) come before the four plain ones.
struct file_kind {
    candidate planet[4];
    const char *plain[4]; // x, X, g, G: each its own label
    size_t size;
};

constexpr file_kind MAP_FILES = {
    {{"updated/MAPG", "MAPG"}, {"updated/mapg", "mapg"}, {"MAPG", "MAPG"}, {"mapg", "mapg"}},
    {"mapx", "MAPX", "mapg", "MAPG"},
    KR_SECTOR_MAP_SIZE,
};
constexpr file_kind MONX_FILES = {
    {{"updated/MONG", "MONG"}, {"updated/mong", "mong"}, {"MONG", "MONG"}, {"mong", "mong"}},
    {"monx", "MONX", "mong", "MONG"},
    KR_SECTOR_MONX_SIZE,
};
constexpr file_kind TLKX_FILES = {
    {{"updated/TLKG", "TLKG"}, {"updated/tlkg", "tlkg"}, {"TLKG", "TLKG"}, {"tlkg", "tlkg"}},
    {"tlkx", "TLKX", "tlkg", "TLKG"},
    KR_SECTOR_TLKX_SIZE,
};

// The members of the sector record that belong to the map or to the creature file.
struct sector_slot {
    const file_kind *kind;
    uint8_t *buffer;
    uint16_t *sector;
    int32_t *loaded;
    int32_t *dirty;
    const char **label;
};

sector_slot slot_of(kr_sector *ow, int is_map) {
    if (is_map)
        return {&MAP_FILES,      ow->map,        &ow->map_sector,
                &ow->map_loaded, &ow->map_dirty, &ow->map_label};
    return {&MONX_FILES,      ow->monx,        &ow->monx_sector,
            &ow->monx_loaded, &ow->monx_dirty, &ow->monx_label};
}

// Reads exactly n bytes from the start of path: KR_WORLD_OK, KR_WORLD_MISSING when it does not
// open, KR_WORLD_SHORT when fewer bytes could be read.
int read_exact(const char *path, uint8_t *dest, size_t n) {
    // MEND: only a regular file is read (a named pipe would block the run for good); anything
    // else standing there is said and ends the search as an I/O error.
    // MEND: a file that is there but cannot be opened (no read permission) or read (an I/O
    // error) ends the search as an I/O error; the DOS search moved on to the next spelling.
    errno = 0;
    FILE *in = kr_fs_open_read(path);
    if (!in) return errno == ENOENT || errno == ENOTDIR ? KR_WORLD_MISSING : KR_WORLD_IO;
    // MEND: a file far larger than any the game writes (a sparse one of gigabytes) is no sector
    // file; a store would copy all of it.
    long long size = kr_fs_file_size(in);
    if (size > KR_SECTOR_FILE_MAX) {
        std::fclose(in);
        std::fprintf(stderr,
                     "kr: '%s' is %lld bytes, larger than any sector file (%lld); not read\n", path,
                     size, KR_SECTOR_FILE_MAX);
        return KR_WORLD_TOO_LARGE;
    }
    size_t got = std::fread(dest, 1, n, in);
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) return KR_WORLD_IO;
    return got == n ? KR_WORLD_OK : KR_WORLD_SHORT;
}

const file_kind &kind_of(kr_world_kind kind) {
    return kind == KR_WORLD_KIND_MAP    ? MAP_FILES
           : kind == KR_WORLD_KIND_MONX ? MONX_FILES
                                        : TLKX_FILES;
}

// The candidates in the order a load tries them.
// MEND: Earth (and deep space) reads only the "x" spellings, a planet only the "g" ones. The
// DOS list went on from a planet's four to the plain four and from Earth's "x" to the "g" ones,
// so an Earth sector whose file was missing or misspelt (MapX30) opened planet 3's mapg30,
// played it as Earth and stored it back over the planet's file; a planet without its file
// opened an Earth era's.
int spellings(const file_kind &kind, uint8_t planet, candidate list[8]) {
    int count = 0;
    if (planet != PLANET_EARTH && planet != PLANET_DEEP_SPACE) {
        for (const candidate &c : kind.planet)
            list[count++] = c;
    } else {
        for (int i = 0; i < 2; ++i)
            list[count++] = {kind.plain[i], kind.plain[i]};
    }
    return count;
}

// Opens the candidates in order; the first that opens is read, and only a failure to open moves
// on. On success dest holds the kind's bytes and label the candidate's label; on a short read
// dest is untouched.
int load_kind(const kr_ctx *ctx, const file_kind &kind, uint16_t sector, uint8_t *dest,
              const char **label) {
    candidate list[8];
    int count = spellings(kind, ctx->ds[KR_DS_PLANET], list);
    uint8_t buf[KR_SECTOR_MAP_SIZE];
    for (int i = 0; i < count; ++i) {
        char path[PATH_SIZE];
        // MEND: a path cut short by its buffer would name another file; it counts as missing.
        int len = kr_world_path(path, sizeof path, ctx, list[i].path_part, sector);
        if (len < 0 || static_cast<size_t>(len) >= sizeof path) continue;
        int r = read_exact(path, buf, kind.size);
        if (r == KR_WORLD_MISSING) continue;
        if (r != KR_WORLD_OK) return r;
        std::memcpy(dest, buf, kind.size);
        *label = list[i].label;
        return KR_WORLD_OK;
    }
    return KR_WORLD_MISSING;
}

} // namespace

int kr_world_spellings(kr_world_kind kind, uint8_t planet, const char *parts[8]) {
    candidate list[8];
    int count = spellings(kind_of(kind), planet, list);
    for (int i = 0; i < count; ++i)
        parts[i] = list[i].path_part;
    return count;
}

size_t kr_world_kind_size(kr_world_kind kind) {
    return kind_of(kind).size;
}

const char *kr_world_dir(const kr_ctx *ctx) {
    return ctx->opt.data_dir && ctx->opt.data_dir[0] ? ctx->opt.data_dir : ".";
}

int kr_world_open(const kr_ctx *ctx) {
    return kr_fs_dir_allows(kr_world_dir(ctx), false) ? KR_WORLD_OK : KR_WORLD_NO_DIR;
}

int kr_world_path(char *buffer, size_t size, const kr_ctx *ctx, const char *prefix,
                  uint16_t sector) {
    unsigned era = sector & 0x0F, site = (sector >> 8) & 0x0F;
    return std::snprintf(buffer, size, "%s/%s%u%u", kr_world_dir(ctx), prefix ? prefix : "mapx",
                         era, site);
}

int kr_world_load(kr_ctx *ctx, kr_sector *ow, int is_map, uint16_t sector) {
    sector_slot slot = slot_of(ow, is_map);
    const char *label = nullptr;
    int r = load_kind(ctx, *slot.kind, sector, slot.buffer, &label);
    if (r != KR_WORLD_OK) return r;
    *slot.loaded = 1;
    *slot.dirty = 0;
    *slot.label = label;
    *slot.sector = sector;
    if (is_map) std::memcpy(ow->map_base, ow->map, sizeof ow->map);
    return KR_WORLD_OK;
}

int kr_world_load_tlkx(kr_ctx *ctx, kr_sector *ow, uint16_t sector) {
    const char *label = nullptr;
    int r = load_kind(ctx, TLKX_FILES, sector, ow->tlkx, &label);
    if (r == KR_WORLD_OK) ow->tlkx_loaded = 1;
    return r;
}

int kr_world_tlkx_record(const kr_sector *ow, int n, char *buffer, size_t length) {
    if (!buffer || length == 0 || !ow) return -1;
    buffer[0] = 0;
    if (!ow->tlkx_loaded || n < 1) return -1;
    int zeros = 0;
    size_t p = 0;
    for (; p < sizeof ow->tlkx; ++p)
        if (ow->tlkx[p] == 0 && ++zeros == n) break;
    if (p >= sizeof ow->tlkx || p == sizeof ow->tlkx - 1) return -1;
    size_t len = 0;
    for (size_t i = p + 1; i < sizeof ow->tlkx && ow->tlkx[i] != 0 && len < length - 1; ++i)
        buffer[len++] = static_cast<char>(ow->tlkx[i] & 0x7F);
    buffer[len] = 0;
    return static_cast<int>(len);
}

int kr_world_load_strokes(kr_ctx *ctx, kr_sector *ow) {
    char path[PATH_SIZE];
    int len = std::snprintf(path, sizeof path, "%s/monsters", kr_world_dir(ctx));
    if (len < 0 || static_cast<size_t>(len) >= sizeof path) return KR_WORLD_MISSING;
    uint8_t buf[KR_STROKES_SIZE];
    int r = read_exact(path, buf, sizeof buf);
    if (r != KR_WORLD_OK) return r;
    std::memcpy(ow->strokes, buf, sizeof buf);
    ow->strokes_loaded = 1;
    return KR_WORLD_OK;
}

int kr_world_store(kr_ctx *ctx, kr_sector *ow, int is_map) {
    sector_slot slot = slot_of(ow, is_map);
    const file_kind &kind = *slot.kind;
    if (!*slot.loaded) return KR_WORLD_IO;
    const char *label = *slot.label, *prefix = nullptr;
    for (const char *p : kind.plain)
        if (!label ? p == kind.plain[0] : std::strcmp(label, p) == 0) prefix = p;
    if (!prefix) return KR_WORLD_IO;
    char target[PATH_SIZE];
    int len = kr_world_path(target, sizeof target, ctx, prefix, *slot.sector);
    if (len < 0 || static_cast<size_t>(len) >= sizeof target) return KR_WORLD_IO;
    // MEND: a file grown past the bound since it was read is not copied into a new one.
    kr_fs_status now = kr_fs_stat(target);
    if (now.kind == KR_FS_REGULAR && now.size > KR_SECTOR_FILE_MAX) {
        std::fprintf(stderr,
                     "kr: '%s' is %lld bytes, larger than any sector file (%lld); not saved\n",
                     target, now.size, KR_SECTOR_FILE_MAX);
        kr_ctx_note_store(ctx, target, false);
        return KR_WORLD_TOO_LARGE;
    }
    // A target longer than the engine's read keeps its tail after the rewritten bytes. A
    // directory that takes no temporary still lets a writable sector file be rewritten in place.
    kr_replace_result r = kr_fs_dir_allows(kr_world_dir(ctx), false)
                              ? kr_replace_file(target, slot.buffer, kind.size, 1)
                              : KR_REPLACE_OPEN_FAILED;
    int error = errno; // why it failed, for the caller's message
    kr_ctx_note_store(ctx, target, r == KR_REPLACE_OK);
    errno = error;
    if (r == KR_REPLACE_OPEN_FAILED) return KR_WORLD_NO_DIR;
    if (r != KR_REPLACE_OK) return KR_WORLD_IO;
    *slot.dirty = 0;
    return KR_WORLD_OK;
}

const char *kr_world_result_text(int code) {
    switch (code) {
    case KR_WORLD_OK:
        return "ok";
    case KR_WORLD_NO_DIR:
        return "content directory is missing or not writable";
    case KR_WORLD_MISSING:
        return "no such sector file";
    case KR_WORLD_SHORT:
        return "sector file is shorter than the original's read";
    case KR_WORLD_IO:
        return "I/O error";
    case KR_WORLD_TOO_LARGE:
        return "file is larger than any sector file";
    default:
        return "unknown";
    }
}
