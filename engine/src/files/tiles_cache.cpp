// The CGA tiles from the player's game executable, and their cache file tiles.krtl.
#include <cstdio>
#include <cstring>

#include "files/fs.h"
#include "files/safe_file.h"
#include "files/tiles_cache.h"
#include "machine/ctx.h"
#include "machine/sha256.h"
#include "machine/tiles.h"

namespace {

constexpr size_t PATH_MAX_OPEN = 512; // the opener's own path buffers

// Cache header, offsets 0..15: magic, version 1, 64 tiles of 16 by 16, 64 bytes a bitmap,
// then 4 reserved bytes (written 0, ignored on reading).
constexpr uint8_t CACHE_HEADER[12] = {'K', 'R', 'T', 'L', 1, 64, 16, 16, 64, 0, 0, 0};
// The digest takes bytes 16..47, the two header bytes of each of the 64 tiles take 48..175, and
// the bitmaps run from 176 to the end of the file.
constexpr size_t CACHE_DIGEST = 16, CACHE_HEADERS = 48, CACHE_BITMAPS = 176;
// Parse and store copy whole arrays by their sizeof, so a change to the tile set's layout must
// stop the build here rather than overrun the file image.
static_assert(CACHE_BITMAPS + sizeof(kr_tileset::bitmaps) == KR_TILE_CACHE_SIZE);

// Without the ".", a null or empty directory would turn "%s/name" into a path at the root.
const char *dir_or_dot(const char *dir) {
    return dir && *dir ? dir : ".";
}

void set_text(char *dst, size_t size, const char *src) {
    std::snprintf(dst, size, "%s", src ? src : "");
}

// Takes what snprintf returns, the length wanted without the closing zero, so n equal to size is
// already cut: 512 characters do not fit a 512-byte buffer.
bool fits(int n, size_t size) {
    return n >= 0 && static_cast<size_t>(n) < size;
}

// The executable read once, whole: its digest and the bytes that hold the tiles.
struct exe_image {
    // Only the start of the file is kept, up to the end of the tile images; later bytes pass
    // through the digest alone, so a large executable needs no more memory.
    uint8_t head[KR_EXE_TILES_END];
    size_t size; // of the whole file
    uint8_t sha256[32];
};

// Digest and tiles come from the same single pass, so they describe the same bytes. On -1 the
// image may be half filled and must not be used.
int read_exe(const char *path, exe_image *img) {
    FILE *in = kr_fs_open_read(path);
    if (!in) return -1;
    kr_sha256 sha;
    kr_sha256_init(&sha);
    img->size = std::fread(img->head, 1, sizeof img->head, in);
    kr_sha256_update(&sha, img->head, img->size);
    uint8_t chunk[16384];
    // A zero count means either the end of the file or a read error, which is why ferror is asked
    // afterwards; a digest of a part-read file would match no cache.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
        kr_sha256_update(&sha, chunk, n);
        img->size += n;
    }
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) return -1;
    kr_sha256_final(&sha, img->sha256);
    return 0;
}

// Low byte first: 0x34, 0x12 gives 0x1234.
unsigned le16(const uint8_t *p) {
    return p[0] | p[1] << 8;
}

// These are the same two bytes that extraction demands before each image and then leaves out of
// the bitmap.
void set_headers(kr_tileset *set) {
    for (auto &h : set->headers) {
        h[0] = 0x04;
        h[1] = 0x10;
    }
}

// The cache goes beside the save directory's other files; create that directory (one level)
// when it is not there yet. Errors are left to the store.
void make_cache_dir(const char *cache_path) {
    const char *slash = std::strrchr(cache_path, '/');
    // A bare name lies in the current directory and "/name" in the root, so neither needs a
    // directory made. For "saves/tiles.krtl" the length below is 5, giving "saves".
    if (!slash || slash == cache_path) return;
    size_t n = static_cast<size_t>(slash - cache_path);
    if (n >= 600) return;
    char dir[600];
    std::memcpy(dir, cache_path, n);
    dir[n] = 0;
    if (!kr_fs_writable(dir)) kr_fs_mkdir(dir);
}

} // namespace

// Tried in this order. kr_tiles_explain names the three entries one by one, so a new spelling must
// be added to its message too.
const char *const KR_EXE_SPELLINGS[KR_EXE_SPELLING_COUNT] = {"morvania.exe", "MORVANIA.EXE",
                                                             "Morvania.exe"};

int kr_tiles_cache_path(const kr_ctx *ctx, char *out, size_t size) {
    int n =
        std::snprintf(out, size, "%s/tiles.krtl", dir_or_dot(ctx ? ctx->opt.save_dir : nullptr));
    return fits(n, size) ? 0 : KR_TILES_IO;
}

// Returns 0 with the path of the first spelling that opens, 1 when none does, or KR_TILES_IO when
// a path does not fit. Both failures leave the path empty, and kr_tiles_open tests that instead of
// the result.
int kr_tiles_find_exe(char *path, size_t size, const kr_ctx *ctx) {
    if (!path || size == 0) return KR_TILES_IO;
    const char *dir = dir_or_dot(ctx ? ctx->opt.data_dir : nullptr);
    for (const char *name : KR_EXE_SPELLINGS) {
        if (!fits(std::snprintf(path, size, "%s/%s", dir, name), size)) {
            path[0] = 0;
            return KR_TILES_IO;
        }
        if (kr_fs_stat(path).kind == KR_FS_NONE) continue;
        // Only a regular file counts; anything else of the name is said and passed over.
        if (FILE *f = kr_fs_open_read(path)) {
            // The open only proves that the file can be read; the caller gets the path and opens
            // it again.
            std::fclose(f);
            return 0;
        }
    }
    path[0] = 0;
    return 1;
}

// Everything is checked before the first copy, so a refused executable leaves the set untouched.
int kr_tiles_extract_from_memory(const uint8_t *exe, size_t size, kr_tileset *set) {
    if (!exe || !set || size < static_cast<size_t>(KR_EXE_TILES_END)) return -1;
    const uint8_t *table = exe + KR_EXE_TILE_TABLE;
    unsigned first = le16(table);
    // The offsets must rise by exactly one image each. The sum is not cut to 16 bits, so a table
    // that wraps past 65535 is refused as well.
    for (int i = 1; i < KR_TILE_COUNT; ++i)
        if (le16(table + 2 * i) != le16(table + 2 * (i - 1)) + KR_EXE_IMAGE_BYTES) return -1;
    // Keeps the unsigned subtraction below from wrapping.
    if (first > KR_EXE_TILE_IMAGES) return -1;
    for (int i = 0; i < KR_TILE_COUNT; ++i) {
        // Table entries count from a base of their own, and subtracting the first one moves them
        // to file offsets: with entries starting at 100, tile 0 lands on KR_EXE_TILE_IMAGES and
        // tile 1 one image further.
        size_t at = KR_EXE_TILE_IMAGES - first + le16(table + 2 * i);
        if (at + KR_EXE_IMAGE_BYTES > size) return -1;
        if (exe[at] != 0x04 || exe[at + 1] != 0x10) return -1;
    }
    for (int i = 0; i < KR_TILE_COUNT; ++i) {
        size_t at = KR_EXE_TILE_IMAGES - first + le16(table + 2 * i);
        std::memcpy(set->bitmaps + i * KR_TILE_BYTES, exe + at + 2, KR_TILE_BYTES);
    }
    set_headers(set);
    return 0;
}

// Returns 1 for no bytes at all, as for an absent cache, and KR_TILES_BAD_CACHE for a wrong size
// or header; the set is written only after both checks. The digest is copied, not judged:
// comparing it with the executable is left to kr_tiles_open.
int kr_tiles_cache_parse(const uint8_t *bytes, size_t size, kr_tileset *set) {
    if (!set) return KR_TILES_IO;
    if (!bytes || size == 0) return 1;
    if (size != static_cast<size_t>(KR_TILE_CACHE_SIZE) ||
        std::memcmp(bytes, CACHE_HEADER, sizeof CACHE_HEADER) != 0)
        return KR_TILES_BAD_CACHE;
    std::memcpy(set->exe_sha256, bytes + CACHE_DIGEST, sizeof set->exe_sha256);
    std::memcpy(set->headers, bytes + CACHE_HEADERS, sizeof set->headers);
    std::memcpy(set->bitmaps, bytes + CACHE_BITMAPS, sizeof set->bitmaps);
    set->from_cache = 1;
    // Loading resets this flag and the source text, so kr_tiles_open sets them after the load, not
    // before.
    set->unverified = 0;
    set->source[0] = 0;
    return 0;
}

// A file that cannot be opened or fails while being read gives 1, the same answer as an empty one.
int kr_tiles_cache_load(const char *path, kr_tileset *set) {
    if (!path || !set) return KR_TILES_IO;
    // MEND: only a regular file is read as the cache; a named pipe would block the run.
    FILE *in = kr_fs_open_read(path);
    if (!in) return 1;
    uint8_t image[KR_TILE_CACHE_SIZE + 1]; // one byte more tells a longer file
    size_t n = std::fread(image, 1, sizeof image, in);
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) return 1;
    return kr_tiles_cache_parse(image, n, set);
}

int kr_tiles_cache_store(const char *path, const kr_tileset *set) {
    if (!path || !set) return KR_TILES_IO;
    // The zero fill also supplies the reserved bytes 12..15.
    uint8_t image[KR_TILE_CACHE_SIZE] = {};
    std::memcpy(image, CACHE_HEADER, sizeof CACHE_HEADER);
    std::memcpy(image + CACHE_DIGEST, set->exe_sha256, sizeof set->exe_sha256);
    std::memcpy(image + CACHE_HEADERS, set->headers, sizeof set->headers);
    std::memcpy(image + CACHE_BITMAPS, set->bitmaps, sizeof set->bitmaps);
    // The same safe rewrite as PLAYER: an exclusive temporary named after the run beside the
    // cache (two engines that store at once stay apart), the cache's mode kept, a link followed.
    return kr_replace_file(path, image, sizeof image, 0) == KR_REPLACE_OK ? 0 : KR_TILES_IO;
}

const char *kr_tiles_result_text(int code) {
    switch (code) {
    case KR_TILES_OK:
        return "ok";
    case KR_TILES_MISSING:
        return "no executable and no cached tiles: point --data-dir at your Morvania directory";
    case KR_TILES_BAD_EXE:
        return "executable does not match the expected tile layout: not a supported Morvania "
               "binary";
    case KR_TILES_BAD_CACHE:
        return "tile cache is corrupt or from another executable";
    case KR_TILES_IO:
        return "tile I/O error";
    default:
        return "unknown";
    }
}

// A path passed in non-empty is used as given; otherwise it is looked up. The executable decides
// when there is one: its digest must match the cache, or the tiles are extracted anew and the
// cache rewritten. The set may be used only when 0 is returned, since a cache that did not match
// has already been loaded into it.
int kr_tiles_open(kr_ctx *ctx, kr_tileset *set, char *exe_path, size_t exe_size, char *cache_path,
                  size_t cache_size) {
    if (!set) return KR_TILES_IO;
    char exe[PATH_MAX_OPEN] = "", cache[PATH_MAX_OPEN];
    if (exe_path && exe_size && exe_path[0])
        set_text(exe, sizeof exe, exe_path);
    else
        kr_tiles_find_exe(exe, sizeof exe, ctx); // not finding one is no error yet
    if (cache_path && cache_size && cache_path[0])
        set_text(cache, sizeof cache, cache_path);
    else if (kr_tiles_cache_path(ctx, cache, sizeof cache) != 0)
        return KR_TILES_IO;
    // The paths are handed back before anything is read, so the caller has them for its messages
    // even when the open fails further on.
    if (exe_path && exe_size) set_text(exe_path, exe_size, exe);
    if (cache_path && cache_size) set_text(cache_path, cache_size, cache);
    // MEND: temporaries that runs killed during a store left behind go once their run is gone.
    kr_fs_sweep_temps(cache);

    // With no executable there is no digest to compare, so the cache is accepted on its form alone
    // and marked unverified. A corrupt cache also ends as KR_TILES_MISSING here.
    if (!exe[0]) {
        if (kr_tiles_cache_load(cache, set) != 0) return KR_TILES_MISSING;
        set->unverified = 1;
        set_text(set->source, sizeof set->source, cache);
        return 0;
    }
    exe_image img;
    // An executable that was found or named but cannot be read ends the open; the cache is not
    // tried in its place.
    if (read_exe(exe, &img) != 0) return KR_TILES_MISSING;
    if (kr_tiles_cache_load(cache, set) == 0 &&
        std::memcmp(set->exe_sha256, img.sha256, sizeof img.sha256) == 0) {
        set_text(set->source, sizeof set->source, cache);
        return 0;
    }
    if (kr_tiles_extract_from_memory(img.head, img.size, set) != 0) return KR_TILES_BAD_EXE;
    // Extraction fills only bitmaps and headers, and a cache that loaded but did not match has
    // left its own flags and digest behind.
    set->from_cache = 0;
    set->unverified = 0;
    // Must come before the store, which writes this digest into the cache; the next run's
    // comparison depends on it.
    std::memcpy(set->exe_sha256, img.sha256, sizeof img.sha256);
    set_text(set->source, sizeof set->source, exe);
    // The store puts its temporary beside the cache, so the directory has to exist first.
    make_cache_dir(cache);
    // The run goes on with the extracted tiles either way. MEND: but it says so.
    if (kr_tiles_cache_store(cache, set) != 0)
        std::fprintf(stderr,
                     "kr: could not write the tile cache '%s'; this run uses the tiles from the "
                     "executable in memory\n",
                     cache);
    return 0;
}

// Looks in the same order as kr_tiles_open, executable before cache, but loads nothing: a cache
// counts here if it is a regular file, whatever it holds. Returns the full length wanted, so a
// result of size or more means the text was cut.
int kr_tiles_source_text(const kr_ctx *ctx, char *buf, size_t size) {
    if (!buf || size == 0) return 0;
    char exe[PATH_MAX_OPEN], cache[PATH_MAX_OPEN];
    if (kr_tiles_find_exe(exe, sizeof exe, ctx) == 0)
        return std::snprintf(buf, size, "original tiles extracted from the user's copy (%s)", exe);
    const char *dir = dir_or_dot(ctx ? ctx->opt.data_dir : nullptr);
    if (kr_tiles_cache_path(ctx, cache, sizeof cache) == 0 &&
        kr_fs_stat(cache).kind == KR_FS_REGULAR)
        return std::snprintf(buf, size,
                             "original tiles from the tile cache '%s' (no game executable in '%s')",
                             cache, dir);
    return std::snprintf(buf, size,
                         "none found: no game executable in '%s' and no tile cache; --cleanroom "
                         "draws with the engine's own tiles",
                         dir);
}

int kr_tiles_explain(const kr_ctx *ctx, int code, char *buf, size_t size) {
    if (!buf || size == 0) return 0;
    char exe[PATH_MAX_OPEN], cache[PATH_MAX_OPEN];
    if (kr_tiles_cache_path(ctx, cache, sizeof cache) != 0) cache[0] = 0;
    if (code == KR_TILES_MISSING) {
        // KR_TILES_MISSING covers both an absent cache and one that would not load, so the file is
        // looked at again to tell them apart.
        const char *state =
            kr_fs_stat(cache).kind == KR_FS_NONE ? "no tile cache at" : "an unusable tile cache at";
        return std::snprintf(buf, size,
                             "no game executable in '%s' (looked for %s, %s and %s) and %s '%s': "
                             "point --data-dir at your Morvania directory",
                             dir_or_dot(ctx ? ctx->opt.data_dir : nullptr), KR_EXE_SPELLINGS[0],
                             KR_EXE_SPELLINGS[1], KR_EXE_SPELLINGS[2], state, cache);
    }
    if (code == KR_TILES_BAD_EXE && kr_tiles_find_exe(exe, sizeof exe, ctx) == 0)
        return std::snprintf(buf, size, "%s: %s", exe, kr_tiles_result_text(code));
    return std::snprintf(buf, size, "%s", kr_tiles_result_text(code));
}
