// kr --check-data: what the engine would find in a game folder, item by item. Each check
// follows the reader it stands for (the spellings, the order they are tried in, the sizes read)
// but looks before it opens: a named pipe is reported, never opened.
#include "files/data_check.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <algorithm>
#include <memory>

#include "files/fs.h"
#include "files/pictures.h"
#include "files/save.h"
#include "files/tiles_cache.h"
#include "files/tiles_ega.h"
#include "files/world.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/sha256.h"

namespace {

// Runs a series of checks over the game folder and the save folder, turning what they find into
// lines that go to the caller's callback and into a running summary. A checker carries the
// context, callback, summary and folder listing from check to check. look classifies a path, say
// counts and emits the result, and lack and lack_sector note what the game will miss. The listing
// is filled before the checks that give rename hints, and the executable is read before the tile
// cache, which is compared with its digest. finish_lacks rebuilds the summary's list last, and
// only faults make the return value 1.
constexpr size_t PATH_SIZE = 1024;
constexpr size_t DETAIL_SIZE = 640;
constexpr int LISTING_MAX = 4096; // directory entries remembered for the spelling hints
// Counts the end byte, so names of up to 63 characters are kept and longer ones are left out
// whole.
constexpr size_t NAME_MAX_KEPT = 64;
// Indexed by site number, so the order must follow KR_SITE_SURFACE to KR_SITE_DUNGEON.
constexpr const char *SITE_NAMES[] = {"surface", "plain site", "town",
                                      "castle",  "tower",      "dungeon"};

// The names in the content directory, for the hints on files the engine would not see.
struct listing {
    // Rows of NAME_MAX_KEPT bytes, allocated and freed by kr_check_data. While this is null count
    // stays 0, so find_near_miss has nothing to search and no hint is given.
    char (*names)[NAME_MAX_KEPT];
    int count;
};

// The callback given to kr_fs_list, with the listing to fill in arg. Once LISTING_MAX names are
// held it returns 1 before storing, which keeps the writes inside the array; a name that is too
// long is skipped and still returns 0.
int remember(void *arg, const char *name) {
    auto *l = static_cast<listing *>(arg);
    if (l->count >= LISTING_MAX) return 1;
    if (std::strlen(name) < NAME_MAX_KEPT)
        std::snprintf(l->names[l->count++], NAME_MAX_KEPT, "%s", name);
    return 0;
}

// How an entry spelt like the wanted one in another case, or with an extension, looks.
bool near_miss(const char *entry, const char *wanted) {
    size_t n = std::strlen(wanted);
    // The comparison covers the whole of wanted, so a match means that entry has at least n
    // characters and entry[n] may be read.
    if (strncasecmp(entry, wanted, n) != 0) return false;
    // For wanted mapx30, n is 6: MAPX30 ends at index 6 and differs in case, so it counts, and
    // mapx30.bin has a dot there, so it counts too. mapx30 itself and mapx301 do not.
    return entry[n] == 0 ? std::strcmp(entry, wanted) != 0 : entry[n] == '.';
}

// The first entry that is a near miss of one of the spellings (and is none of them), with in
// *suggest the spelling to rename it to: the one whose letters match it, the same case first.
const char *find_near_miss(const listing &l, const char *const *spellings, int n, int *suggest) {
    // Entries are taken in listing order and the first that qualifies is returned, even if a later
    // one is closer. The result points into the listing and is valid only until that is freed.
    for (int i = 0; i < l.count; ++i) {
        const char *e = l.names[i];
        // Indexes into spellings, -1 while unset. near is the first near miss, and same_case the
        // first one whose leading letters also agree in case.
        int exact = -1, near = -1, same_case = -1;
        for (int k = 0; k < n; ++k) {
            if (std::strcmp(e, spellings[k]) == 0) exact = k;
            if (!near_miss(e, spellings[k])) continue;
            if (near < 0) near = k;
            if (same_case < 0 && std::strncmp(e, spellings[k], std::strlen(spellings[k])) == 0)
                same_case = k;
        }
        // An entry equal to one spelling is passed over even when it is a near miss of another: it
        // already bears a name that is looked for.
        if (exact >= 0 || near < 0) continue;
        // With the spellings Ab and ab, the entry ab.bin gives near = 0 and same_case = 1, so 1 is
        // suggested and only the extension has to go.
        if (suggest) *suggest = same_case >= 0 ? same_case : near;
        return e;
    }
    return nullptr;
}

constexpr int SECTOR_NAMES_SHOWN = 6;

// count goes on rising after names is full; finish_lacks turns the difference into the "and N
// more" at the end.
struct sector_lack {
    char names[SECTOR_NAMES_SHOWN][32];
    int count;
};

// The state that the checks of one run share. It owns nothing: the summary and the listing's
// memory belong to the function that made the checker and must outlast it.
struct checker {
    const kr_ctx *ctx;
    kr_check_emit emit;
    void *arg;
    kr_check_summary *sum;
    listing files;
    // Indexed directly by kr_world_kind, so the three kinds must have the values 0 to 2, in the
    // order of heads in finish_lacks.
    sector_lack lacking[3]; // by kind of sector file
};

// A checker whose lines are summed into summary, or into local without one.
checker begin_check(const kr_ctx *ctx, kr_check_emit emit, void *arg, kr_check_summary *summary,
                    kr_check_summary *local) {
    // local lives in the caller's frame, not here, because the returned checker goes on pointing
    // to it.
    kr_check_summary *sum = summary ? summary : local;
    // Zeroing also makes the lacking text an empty string, which lack relies on when it measures
    // it with strlen.
    std::memset(sum, 0, sizeof *sum);
    return checker{ctx, emit, arg, sum, {nullptr, 0}, {}};
}

// Every line of the report passes through here, so the totals agree with what was emitted, even
// without a callback. The verdict says what was found and the weight how much it matters: a FINE
// line adds to neither lacks nor faults. The detail is cut to fit DETAIL_SIZE and lives on this
// stack frame, so a callback that keeps it must copy it.
__attribute__((format(printf, 5, 6))) void say(checker &c, kr_check_verdict v, kr_check_weight w,
                                               const char *item, const char *fmt, ...) {
    char detail[DETAIL_SIZE];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(detail, sizeof detail, fmt, ap);
    va_end(ap);
    kr_check_line line{v, w, item, detail};
    c.sum->items++;
    c.sum->count[v]++;
    if (w == KR_CHECK_LACK) c.sum->lacks++;
    if (w == KR_CHECK_FAULT) c.sum->faults++;
    if (c.emit) c.emit(c.arg, &line);
}

// Adds "what" to the summary's list of what the game will lack.
void lack(checker &c, const char *what) {
    char *out = c.sum->lacking;
    size_t used = std::strlen(out);
    // With no room for even one more character the item is dropped. Otherwise snprintf cuts it to
    // the space left and keeps the end byte.
    if (used + 1 >= KR_CHECK_LACKS_MAX) return;
    std::snprintf(out + used, KR_CHECK_LACKS_MAX - used, "%s%s", used ? "; " : "", what);
}

// What the engine finds at one path when it opens the file to read it.
struct probe {
    kr_check_verdict verdict; // PRESENT (size fits), LONG, SHORT, NOT_REGULAR, UNREADABLE, MISSING
    long long size;
    const char *why; // for UNREADABLE and NOT_REGULAR
};

// wanted is the number of bytes the reader takes. With wanted 100, a file of 99 bytes is SHORT,
// one of 100 PRESENT and one of 101 LONG. The kinds are told apart before fopen, so the open is
// tried only on what is left after folders, pipes, sockets and devices.
probe look(const char *path, long long wanted) {
    kr_fs_status st = kr_fs_stat(path);
    if (st.kind == KR_FS_NONE) return {KR_CHECK_MISSING, 0, nullptr};
    if (st.kind == KR_FS_DIR) return {KR_CHECK_NOT_REGULAR, 0, "a folder"};
    if (st.kind == KR_FS_OTHER) return {KR_CHECK_NOT_REGULAR, 0, "a named pipe, socket or device"};
    // Opened only to learn whether reading is permitted, and closed at once; the size comes from
    // the stat above.
    FILE *in = std::fopen(path, "rb");
    if (!in) return {KR_CHECK_UNREADABLE, st.size, std::strerror(errno)};
    std::fclose(in);
    if (st.size < wanted) return {KR_CHECK_SHORT, st.size, nullptr};
    return {st.size > wanted ? KR_CHECK_LONG : KR_CHECK_PRESENT, st.size, nullptr};
}

// For a planet, era carries the planet's number and site is not used.
void describe_sector(char *out, size_t size, int era, int site, bool planet) {
    if (planet)
        std::snprintf(out, size, "planet %d surface", era);
    else
        std::snprintf(out, size, "Earth era %d %s", era, SITE_NAMES[site]);
}

const char *kind_noun(kr_world_kind kind) {
    return kind == KR_WORLD_KIND_MAP    ? "terrain map"
           : kind == KR_WORLD_KIND_MONX ? "creature file"
                                        : "talk file";
}

// What the game lacks without one sector file of a kind.
const char *loss(kr_world_kind kind, int site, bool planet) {
    // Creature and talk files cost the same wherever they belong, so the place matters only for
    // terrain maps.
    if (kind == KR_WORLD_KIND_MONX) return "no creatures there";
    if (kind == KR_WORLD_KIND_TLKX) return "nobody talks there";
    if (planet) return "the rocket cannot land there";
    return site == 0 ? "this era cannot be played" : "it cannot be entered";
}

// The sector files of one kind that the game will lack: the first few by name, then a count.
void lack_sector(checker &c, kr_world_kind kind, const char *name) {
    sector_lack &l = c.lacking[kind];
    // count - 1 is the slot just claimed: the sixth file fills names[5], while the seventh only
    // raises the count.
    if (l.count++ < SECTOR_NAMES_SHOWN &&
        std::snprintf(l.names[l.count - 1], sizeof l.names[0], "%s", name) < 0)
        l.names[l.count - 1][0] = 0;
}

// The summary's list: the sector files first, kind by kind, then what was noted on the way.
void finish_lacks(checker &c, const char *others) {
    static const char *const heads[] = {"terrain of ", "creatures of ", "talk of "};
    char *out = c.sum->lacking;
    // The list is rebuilt in place, so others must be a copy and not point into it.
    out[0] = 0;
    for (int k = 0; k < 3; ++k) {
        const sector_lack &l = c.lacking[k];
        if (!l.count) continue;
        // A name takes at most 31 characters and its separator two, so six need no more than 198
        // of these 236 bytes. used therefore stays below the size, and the subtraction from it
        // cannot wrap round.
        char names[SECTOR_NAMES_SHOWN * 34 + 32] = ""; // room for every name shown
        size_t used = 0;
        for (int i = 0; i < l.count && i < SECTOR_NAMES_SHOWN; ++i)
            used += static_cast<size_t>(std::snprintf(names + used, sizeof names - used, "%s%s",
                                                      i ? ", " : "", l.names[i]));
        // With eight files noted, six are named and " and 2 more" follows.
        if (l.count > SECTOR_NAMES_SHOWN)
            std::snprintf(names + used, sizeof names - used, " and %d more",
                          l.count - SECTOR_NAMES_SHOWN);
        size_t at = std::strlen(out);
        std::snprintf(out + at, KR_CHECK_LACKS_MAX - at, "%s%s%s", at ? "; " : "", heads[k], names);
    }
    if (*others) {
        size_t at = std::strlen(out);
        std::snprintf(out + at, KR_CHECK_LACKS_MAX - at, "%s%s", at ? "; " : "", others);
    }
}

// Reports one sector file in exactly one line. The spellings are tried in the engine's order and
// the first one that exists decides the outcome, even if a later spelling would be a good file.
// For a planet, era is the planet's number and site is 0.
void check_sector(checker &c, kr_world_kind kind, int era, int site, bool planet) {
    const char *parts[8];
    // n must be from 2 to 8: the arrays here have eight places, and the messages for a missing
    // file use names[n - 2].
    int n = kr_world_spellings(kind, planet ? static_cast<uint8_t>(era) : 0, parts);
    long long wanted = static_cast<long long>(kr_world_kind_size(kind));
    char what[48], names[8][32] = {};
    describe_sector(what, sizeof what, era, site, planet);
    const char *spelt[8] = {};
    for (int i = 0; i < n; ++i) {
        // The stem, the era and the site make the name: mapx, 3 and 0 give mapx30.
        std::snprintf(names[i], sizeof names[i], "%s%d%d", parts[i], era, site);
        spelt[i] = names[i];
    }
    bool needed = kind == KR_WORLD_KIND_MAP;
    // Without its terrain map a place cannot be used, so that is a fault. A missing creature or
    // talk file is only a lack and leaves the return value alone.
    kr_check_weight missing_weight = needed ? KR_CHECK_FAULT : KR_CHECK_LACK;
    const char *skipped = nullptr, *skipped_why = nullptr;
    for (int i = 0; i < n; ++i) {
        char path[PATH_SIZE];
        int len = std::snprintf(path, sizeof path, "%s/%s", kr_world_dir(c.ctx), names[i]);
        // A path that does not fit is passed over, because the cut text would name some other
        // file.
        if (len < 0 || static_cast<size_t>(len) >= sizeof path) continue;
        probe p = look(path, wanted);
        if (p.verdict == KR_CHECK_MISSING) continue;
        if (p.verdict == KR_CHECK_UNREADABLE) { // the engine's search stops there
            skipped = names[i];
            skipped_why = p.why;
            break;
        }
        switch (p.verdict) {
        case KR_CHECK_PRESENT:
            say(c, p.verdict, KR_CHECK_FINE, names[i], "%lld bytes, %s of %s", p.size,
                kind_noun(kind), what);
            return;
        case KR_CHECK_LONG:
            say(c, p.verdict, KR_CHECK_FINE, names[i],
                "%lld bytes, %s of %s: the first %lld are read, the rest is kept", p.size,
                kind_noun(kind), what, wanted);
            return;
        // Too few bytes are a fault for each kind, creature and talk files included, although
        // their absence is only a lack.
        case KR_CHECK_SHORT:
            say(c, p.verdict, KR_CHECK_FAULT, names[i],
                "%lld bytes, the engine reads %lld: the %s of %s fails to load (%s)", p.size,
                wanted, kind_noun(kind), what, loss(kind, site, planet));
            lack_sector(c, kind, names[i]);
            return;
        default: // NOT_REGULAR
            say(c, p.verdict, KR_CHECK_FAULT, names[i],
                "%s where the %s of %s belongs: the engine %s; put the file there", p.why,
                kind_noun(kind), what,
                std::strcmp(p.why, "a folder") == 0 ? "fails to read it"
                                                    : "would wait on it for ever");
            lack_sector(c, kind, names[i]);
            return;
        }
    }
    // Only the break on an unreadable file leads here; the other verdicts on an existing path have
    // returned from the switch.
    if (skipped) {
        say(c, KR_CHECK_UNREADABLE, KR_CHECK_FAULT, skipped,
            "%s, %s of %s: the engine cannot open it (%s); give the file read permission",
            skipped_why, kind_noun(kind), what, loss(kind, site, planet));
        lack_sector(c, kind, skipped);
        return;
    }
    const char *shown = names[n - 1 - (planet ? 0 : 1)]; // mapx30 on Earth, mapg40 on a planet
    int to = 0;
    // spelt[i] points at names[i], so the index put in to can pick the name to suggest from names.
    if (const char *miss = find_near_miss(c.files, spelt, n, &to)) {
        say(c, KR_CHECK_MISSING, missing_weight, shown,
            "%s of %s: found '%s', which the engine does not read: rename it to %s (%s)",
            kind_noun(kind), what, miss, names[to], loss(kind, site, planet));
    } else {
        say(c, KR_CHECK_MISSING, missing_weight, shown, "no %s of %s (looked for %s, %s%s): %s",
            kind_noun(kind), what, names[n - 2], names[n - 1], planet ? " and updated/" : "",
            loss(kind, site, planet));
    }
    lack_sector(c, kind, shown);
}

// Goes kind by kind, so the report groups all terrain maps before the creature files and the talk
// files. With six sites, a kind has 5 x 6 = 30 Earth sectors and 9 planets, which makes 39 lines a
// kind and 117 in all.
void check_sectors(checker &c) {
    for (int kind = KR_WORLD_KIND_MAP; kind <= KR_WORLD_KIND_TLKX; ++kind) {
        for (int era = 0; era <= 4; ++era)
            for (int site = KR_SITE_SURFACE; site <= KR_SITE_DUNGEON; ++site)
                check_sector(c, static_cast<kr_world_kind>(kind), era, site, false);
        for (int planet = 1; planet <= 9; ++planet)
            check_sector(c, static_cast<kr_world_kind>(kind), planet, 0, true);
    }
}

// The executable's tile table, read as the opener reads it, and its digest for the cache.
struct exe_facts {
    // Set as soon as a path is found, before the file is opened. tiles_ok and sha256 are filled in
    // later and stay zero when there is no file to read.
    bool found;
    bool tiles_ok;
    uint8_t sha256[32];
};

// A tile cache that loads: the tiles of a run without the executable come from it.
bool cache_usable(const kr_ctx *ctx, char *path, size_t size, kr_tileset *set) {
    // A true result leaves the cache's path in path and its tiles in set. Looking first means that
    // the loader is called only for a regular file that opens and has at least the full size.
    if (kr_tiles_cache_path(ctx, path, size) != 0) return false;
    probe p = look(path, KR_TILE_CACHE_SIZE);
    return (p.verdict == KR_CHECK_PRESENT || p.verdict == KR_CHECK_LONG) &&
           kr_tiles_cache_load(path, set) == 0;
}

exe_facts check_executable(checker &c) {
    exe_facts f{};
    const char *dir = kr_world_dir(c.ctx);
    bool cleanroom = c.ctx->opt.cleanroom != 0;
    char cache[PATH_SIZE];
    // Only the success of this load matters here; check_tile_cache loads the cache again when it
    // needs the digest stored in it.
    auto cached = std::make_unique<kr_tileset>();
    bool from_cache = cache_usable(c.ctx, cache, sizeof cache, cached.get());
    // Without the executable the tiles come from the cache (unverified), or --cleanroom draws
    // the engine's own: only without both is it needed.
    kr_check_weight missing = cleanroom || from_cache ? KR_CHECK_FINE : KR_CHECK_FAULT;
    char path[PATH_SIZE];
    if (kr_tiles_find_exe(path, sizeof path, c.ctx) != 0) {
        // Say why each spelling the engine tries was passed over.
        for (const char *name : KR_EXE_SPELLINGS) {
            std::snprintf(path, sizeof path, "%s/%s", dir, name);
            // The wanted size is 0 because only the kind of the entry and the right to read it
            // matter here, not its length.
            probe p = look(path, 0);
            if (p.verdict == KR_CHECK_NOT_REGULAR || p.verdict == KR_CHECK_UNREADABLE) {
                say(c, p.verdict, missing, name, "%s: the engine passes it over%s", p.why,
                    cleanroom ? " (not needed with --cleanroom)" : "; the tiles come from it");
                // The first spelling that is blocked gets the line and ends the check, so the
                // report names one thing to put right.
                return f;
            }
        }
        int to = 0;
        const char *miss = find_near_miss(c.files, KR_EXE_SPELLINGS, KR_EXE_SPELLING_COUNT, &to);
        if (miss)
            say(c, KR_CHECK_MISSING, missing, "executable",
                "found '%s', which the engine does not read: rename it to %s%s", miss,
                KR_EXE_SPELLINGS[to], cleanroom ? " (not needed with --cleanroom)" : "");
        else
            say(c, KR_CHECK_MISSING, missing, "executable", "no %s, %s or %s in %s%s",
                KR_EXE_SPELLINGS[0], KR_EXE_SPELLINGS[1], KR_EXE_SPELLINGS[2], dir,
                cleanroom    ? " (not needed with --cleanroom: the engine's own tiles)"
                : from_cache ? ": the tiles come from the tile cache instead, unverified"
                             : ": the map tiles come from it (or from a tile cache; --cleanroom "
                               "draws the engine's own)");
        // Both found and tiles_ok are still false, which sends check_tile_cache to its cases for a
        // run without an executable.
        return f;
    }
    f.found = true;
    FILE *in = std::fopen(path, "rb");
    if (!in) return f;
    // Holds the file's start up to the end of the tile table, so the tiles can be taken from
    // memory while the remainder is only hashed.
    auto head = std::make_unique<uint8_t[]>(KR_EXE_TILES_END);
    size_t got = std::fread(head.get(), 1, KR_EXE_TILES_END, in);
    kr_sha256 sha;
    kr_sha256_init(&sha);
    kr_sha256_update(&sha, head.get(), got);
    // The size is counted from the bytes read, the head and then the chunks, so it matches what
    // the digest covers.
    long long size = static_cast<long long>(got);
    uint8_t chunk[16384];
    // Goes on where the head ended. The digest has to take in the bytes in file order and without
    // a gap, or it would not equal the one stored in a tile cache made from the same executable.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;
         size += static_cast<long long>(n))
        kr_sha256_update(&sha, chunk, n);
    std::fclose(in);
    kr_sha256_final(&sha, f.sha256);
    const char *name = std::strrchr(path, '/') ? std::strrchr(path, '/') + 1 : path;
    say(c, KR_CHECK_PRESENT, KR_CHECK_FINE, "executable", "%s, %lld bytes, in %s", name, size, dir);
    auto set = std::make_unique<kr_tileset>();
    // got is smaller than KR_EXE_TILES_END for a short file, so the real count is passed and not
    // the size of the buffer.
    f.tiles_ok = kr_tiles_extract_from_memory(head.get(), got, set.get()) == 0;
    if (f.tiles_ok)
        say(c, KR_CHECK_PRESENT, KR_CHECK_FINE, "tile table",
            "64 tiles at offset 0x7BC0 of %s, where the engine expects them", name);
    else
        say(c, KR_CHECK_UNUSABLE, cleanroom ? KR_CHECK_FINE : KR_CHECK_FAULT, "tile table",
            "no tile table at offset 0x7BC0 of %s (%lld bytes): not a supported Morvania "
            "binary%s",
            name, size, cleanroom ? " (not needed with --cleanroom)" : "");
    return f;
}

// Emits one line, chosen by where the tiles would come from: --cleanroom first, then an executable
// with tiles, then one without them, and last the cache on its own.
void check_tile_cache(checker &c, const exe_facts &exe) {
    char path[PATH_SIZE];
    auto set = std::make_unique<kr_tileset>();
    bool usable = cache_usable(c.ctx, path, sizeof path, set.get());
    if (c.ctx->opt.cleanroom) {
        say(c, KR_CHECK_PRESENT, KR_CHECK_FINE, "tile cache",
            "not used with --cleanroom: the engine draws its own tiles");
        return;
    }
    probe p = look(path, KR_TILE_CACHE_SIZE);
    // With the tiles at hand in the executable, a missing, foreign or damaged cache is FINE,
    // because it can be made again. Something at its path that is not a regular file is the one
    // fault here, since it stands where the cache has to be written.
    if (exe.found && exe.tiles_ok) {
        if (p.verdict == KR_CHECK_MISSING)
            say(c, KR_CHECK_MISSING, KR_CHECK_FINE, "tile cache",
                "%s is made from the executable on the first run", path);
        else if (usable && std::memcmp(set->exe_sha256, exe.sha256, 32) == 0)
            say(c, KR_CHECK_PRESENT, KR_CHECK_FINE, "tile cache", "%s, made from this executable",
                path);
        else if (p.verdict == KR_CHECK_NOT_REGULAR)
            say(c, p.verdict, KR_CHECK_FAULT, "tile cache",
                "%s is %s: the engine cannot store its "
                "tiles there",
                path, p.why);
        else
            say(c, usable ? KR_CHECK_PRESENT : KR_CHECK_UNUSABLE, KR_CHECK_FINE, "tile cache",
                "%s %s: the engine extracts the tiles again and replaces it", path,
                usable ? "is from another executable" : "is damaged");
        return;
    }
    if (exe.found) { // an executable without the tile table: the cache is not consulted alone
        say(c, p.verdict == KR_CHECK_MISSING ? KR_CHECK_MISSING : KR_CHECK_PRESENT, KR_CHECK_FINE,
            "tile cache", "%s is not used while the executable has no tile table", path);
        return;
    }
    if (usable) {
        say(c, KR_CHECK_PRESENT, KR_CHECK_FINE, "tile cache",
            "%s: the tiles come from it, unverified (no executable to compare it with)", path);
        return;
    }
    // The executable's line carries the fault: one missing source of tiles, one line to fix.
    say(c,
        p.verdict == KR_CHECK_PRESENT || p.verdict == KR_CHECK_LONG ? KR_CHECK_UNUSABLE : p.verdict,
        KR_CHECK_FINE, "tile cache", "%s %s, so without the executable the overworld has no tiles",
        path, p.verdict == KR_CHECK_MISSING ? "does not exist" : "is unusable");
}

// A missing table is a lack, while one that is short, unreadable or not a regular file is a fault.
// All of these go on to the lack call at the end; a usable table returns before it.
void check_strokes(checker &c) {
    char path[PATH_SIZE];
    std::snprintf(path, sizeof path, "%s/monsters", kr_world_dir(c.ctx));
    probe p = look(path, KR_STROKES_SIZE);
    const char *use = "the creature sprites of towers and dungeons";
    if (p.verdict == KR_CHECK_PRESENT || p.verdict == KR_CHECK_LONG) {
        say(c, p.verdict, KR_CHECK_FINE, "monsters", "%lld bytes, the stroke table of %s", p.size,
            use);
        return;
    }
    if (p.verdict == KR_CHECK_MISSING) {
        const char *spelt[] = {"monsters"};
        // There is one spelling only, so the index of the suggestion is not asked for.
        const char *miss = find_near_miss(c.files, spelt, 1, nullptr);
        if (miss)
            say(c, KR_CHECK_MISSING, KR_CHECK_LACK, "monsters",
                "found '%s', which the engine does "
                "not read: rename it to monsters (%s)",
                miss, use);
        else
            say(c, KR_CHECK_MISSING, KR_CHECK_LACK, "monsters",
                "no stroke table: towers and dungeons are drawn without creature sprites");
    } else if (p.verdict == KR_CHECK_SHORT) {
        say(c, p.verdict, KR_CHECK_FAULT, "monsters", "%lld bytes, the engine reads %d: %s are off",
            p.size, KR_STROKES_SIZE, use);
    } else {
        say(c, p.verdict, KR_CHECK_FAULT, "monsters", "%s where the stroke table of %s belongs",
            p.why, use);
    }
    lack(c, "creature sprites (monsters)");
}

// The title's pictures, by the spellings the picture reader tries.
void check_pictures(checker &c) {
    for (const char *name : KR_PIC_TITLE_PICTURES) {
        char spellings[KR_PIC_CGA_SPELLINGS][32];
        kr_pic_cga_spellings(name, spellings);
        // Two pointers are listed by hand, while find_near_miss below is told to read
        // KR_PIC_CGA_SPELLINGS of them, so the two numbers must agree.
        const char *spelt[] = {spellings[0], spellings[1]};
        // These values stand when no spelling exists: the picture is then reported as missing
        // under its plain name.
        probe found{KR_CHECK_MISSING, 0, nullptr};
        const char *at = name;
        for (const char *s : spelt) {
            char path[PATH_SIZE];
            std::snprintf(path, sizeof path, "%s/%s", kr_world_dir(c.ctx), s);
            probe p = look(path, KR_PIC_CGA_BYTES);
            if (p.verdict == KR_CHECK_MISSING) continue;
            // An unreadable first spelling is remembered while the second is tried. If the second
            // is missing, the report stays with the first; if it exists, it takes the first one's
            // place.
            found = p;
            at = s;
            if (p.verdict != KR_CHECK_UNREADABLE)
                break; // the title tries the next on a failed open
        }
        char what[64];
        std::snprintf(what, sizeof what, "title picture %s", name);
        int to = 0;
        switch (found.verdict) {
        case KR_CHECK_PRESENT:
        case KR_CHECK_LONG:
            say(c, found.verdict, KR_CHECK_FINE, at, "%lld bytes, the %s", found.size, what);
            // Moves on to the next picture. The cases below use break, which only leaves the
            // switch, so that they reach the lack call after it.
            continue;
        case KR_CHECK_MISSING:
            if (const char *miss = find_near_miss(c.files, spelt, KR_PIC_CGA_SPELLINGS, &to))
                say(c, KR_CHECK_MISSING, KR_CHECK_LACK, at,
                    "found '%s', which the engine does not "
                    "read: rename it to %s (the %s)",
                    miss, spelt[to], what);
            else
                say(c, KR_CHECK_MISSING, KR_CHECK_LACK, at, "no %s: the title shows none", what);
            break;
        // Unlike a short sector file this is only a lack, for the title merely goes without the
        // picture.
        case KR_CHECK_SHORT:
            say(c, found.verdict, KR_CHECK_LACK, at,
                "%lld bytes, the engine reads %d: the title "
                "shows no %s",
                found.size, KR_PIC_CGA_BYTES, what);
            break;
        case KR_CHECK_UNREADABLE:
            say(c, found.verdict, KR_CHECK_FAULT, at,
                "the %s cannot be opened (%s): give it read "
                "permission",
                what, found.why);
            break;
        default:
            say(c, found.verdict, KR_CHECK_FAULT, at, "%s where the %s belongs", found.why, what);
            break;
        }
        lack(c, what);
    }
}

void check_ega(checker &c) {
    bool wanted = c.ctx->opt.ega == 1;
    char why[512];
    int r = kr_tiles_ega_validate(c.ctx, why, sizeof why);
    const char *theme =
        c.ctx->opt.ega_theme && *c.ctx->opt.ega_theme ? c.ctx->opt.ega_theme : "default";
    if (r == KR_EGA_OK) {
        say(c, KR_CHECK_PRESENT, KR_CHECK_FINE, "EGA themes", "the theme '%s' loads%s", theme,
            wanted ? "" : " (only --ega draws with it)");
        return;
    }
    // Without --ega a failure is FINE, whatever its cause. Only a wrong size is given as SHORT;
    // any other failure counts as MISSING, and the validator's own text in why tells them apart.
    say(c, r == KR_EGA_WRONG_SIZE ? KR_CHECK_SHORT : KR_CHECK_MISSING,
        wanted ? KR_CHECK_FAULT : KR_CHECK_FINE, "EGA themes", "%s%s", why,
        wanted ? ": --ega is refused" : " (optional: only --ega needs them)");
}

// Why a player record with a name cannot be a character the game made (its bytes are the
// record's, from DS:0036), or null when it can: the name's printable characters then zeros,
// the sex M or F, a class and a race of the four, and decimal digits in the attributes and the
// hit points, food, experience and gold.
const char *record_fault(const uint8_t *r) {
    // Turns a data segment address into an index into the record, whose byte 0 is at
    // KR_DS_PLAYER_RECORD.
    auto at = [&](int ds) { return r[ds - KR_DS_PLAYER_RECORD]; };
    bool ended = false;
    // After the first zero only zeros may follow: the letters AB, a zero and then C fail at i = 3.
    // A name that fills all 16 bytes without a zero passes.
    for (int i = 0; i < 16; ++i) {
        uint8_t b = r[i];
        if (b == 0)
            ended = true;
        else if (ended || b < 0x20 || b > 0x7E)
            return "its name holds bytes no name has";
    }
    if (at(KR_DS_PLAYER_SEX) != 'M' && at(KR_DS_PLAYER_SEX) != 'F')
        return "its sex is neither M nor F";
    if (at(KR_DS_PLAYER_CLASS) > 3 || at(KR_DS_PLAYER_RACE) > 3)
        return "its type or race is none of the four";
    // Pairs of a field's first address and its length in bytes, with two digits to a byte.
    static constexpr int DECIMAL[][2] = {
        {KR_DS_PLAYER_STATS, 6}, {KR_DS_HP, 2}, {KR_DS_FOOD, 3}, {KR_DS_EXP, 2}, {KR_DS_GOLD, 2}};
    for (const auto &d : DECIMAL)
        for (int i = 0; i < d[1]; ++i) {
            uint8_t b = at(d[0] + i);
            // Each half of the byte must be a digit: 0x42 passes as 4 and 2, while 0x1A fails
            // because its low half is 10.
            if ((b >> 4) > 9 || (b & 15) > 9) return "its numbers are not decimal digits";
        }
    return nullptr;
}

// The save folder and the PLAYER file in it, as creation, the title and the save command use them.
void check_saves(checker &c) {
    char player[PATH_SIZE];
    int n = kr_save_path(c.ctx, player, sizeof player);
    // A length equal to the buffer's size is already too long, as the end byte would not fit.
    if (n < 0 || static_cast<size_t>(n) >= sizeof player) {
        say(c, KR_CHECK_UNUSABLE, KR_CHECK_FAULT, "save folder", "the path is too long");
        return;
    }
    char dir[PATH_SIZE];
    // A path of 20 characters, for example, keeps its first 13.
    std::snprintf(dir, sizeof dir, "%.*s", n - 7, player); // without "/PLAYER"
    kr_fs_status st = kr_fs_stat(dir);
    // Each answer that settles the matter returns, so PLAYER is looked at only in a folder that
    // exists and can be written to. A folder that is not there yet is FINE because it is made when
    // needed.
    if (st.kind == KR_FS_NONE) {
        say(c, KR_CHECK_MISSING, KR_CHECK_FINE, "save folder",
            "%s does not exist yet: creating a character makes it", dir);
        return;
    }
    if (st.kind != KR_FS_DIR) {
        say(c, KR_CHECK_NOT_REGULAR, KR_CHECK_FAULT, "save folder",
            "%s is not a folder: no character can be saved; move it away or give --save-dir", dir);
        return;
    }
    if (!kr_fs_dir_allows(dir, true)) {
        say(c, KR_CHECK_UNREADABLE, KR_CHECK_FAULT, "save folder",
            "%s is not writable: no character can be saved; give --save-dir", dir);
        return;
    }
    say(c, KR_CHECK_PRESENT, KR_CHECK_FINE, "save folder", "%s, writable", dir);
    probe p = look(player, KR_PLAYER_RECORD_SIZE);
    switch (p.verdict) {
    case KR_CHECK_MISSING:
        say(c, p.verdict, KR_CHECK_FINE, "PLAYER",
            "no character yet: press C at the title to create one");
        return;
    case KR_CHECK_PRESENT:
    case KR_CHECK_LONG: {
        // LONG was measured against the player record alone, so sizes from there up to
        // KR_SAVE_FILE_SIZE are accepted and only a larger file is a fault.
        if (p.size > KR_SAVE_FILE_SIZE) {
            say(c, KR_CHECK_LONG, KR_CHECK_FAULT, "PLAYER",
                "%lld bytes, more than the %d of a "
                "player file: the title answers (INSERT PLAYER DISK)",
                p.size, KR_SAVE_FILE_SIZE);
            return;
        }
        // Starts as zeros, so bytes that could not be read count as blank and never as leftover
        // memory.
        uint8_t record[KR_PLAYER_RECORD_SIZE] = {0};
        if (FILE *in = std::fopen(player, "rb")) {
            size_t got = std::fread(record, 1, sizeof record, in);
            std::fclose(in);
            if (got < sizeof record) std::memset(record + got, 0, sizeof record - got);
        }
        // The seventeenth byte stays zero, so a name that fills all 16 bytes still ends.
        char name[17] = "";
        std::memcpy(name, record, 16);
        // Replaces whatever could upset the terminal before the name is printed. Bytes from 0x80
        // up are caught whether char is signed or not: they are either negative and below 0x20, or
        // above 0x7E.
        for (char *q = name; *q; ++q)
            if (*q < 0x20 || *q > 0x7E) *q = '?';
        bool writable = kr_fs_writable(player);
        // The raw record is judged, not the cleaned name, so the question marks put in above
        // cannot hide a bad byte.
        const char *fault = name[0] ? record_fault(record) : nullptr;
        // The hit points are two bytes of decimal digits, so they are 0 only when both bytes are.
        bool dead = !fault && name[0] && record[KR_DS_HP - KR_DS_PLAYER_RECORD] == 0 &&
                    record[KR_DS_HP + 1 - KR_DS_PLAYER_RECORD] == 0;
        // The order matters: a first byte of zero means blank whatever follows, damage is told
        // before death because the hit points of a damaged record mean nothing, and only what is
        // left is a living character.
        if (!name[0])
            say(c, KR_CHECK_PRESENT, writable ? KR_CHECK_FINE : KR_CHECK_FAULT, "PLAYER",
                "%lld bytes, blank: no character yet%s", p.size, writable ? "" : "; read-only");
        // MEND: a record of random bytes was named as a character ("ok ... the character
        // ???U???^"), and a dead one as any other; both are said for what they are.
        else if (fault)
            say(c, KR_CHECK_PRESENT, KR_CHECK_FAULT, "PLAYER",
                "%lld bytes, damaged: %s, so it is no character the game made; press C at the "
                "title to create one",
                p.size, fault);
        else if (dead)
            say(c, KR_CHECK_PRESENT, writable ? KR_CHECK_FINE : KR_CHECK_FAULT, "PLAYER",
                "%lld bytes, the character %s, dead (0 hit points): press C at the title to "
                "create another%s",
                p.size, name, writable ? "" : "; read-only: saving fails");
        else
            say(c, KR_CHECK_PRESENT, writable ? KR_CHECK_FINE : KR_CHECK_FAULT, "PLAYER",
                "%lld bytes, the character %s%s", p.size, name,
                writable ? "" : "; read-only: saving fails");
        return;
    }
    case KR_CHECK_SHORT:
        say(c, p.verdict, KR_CHECK_FAULT, "PLAYER",
            "%lld bytes, fewer than the %d of a player "
            "record: the title answers (INSERT PLAYER DISK)",
            p.size, KR_PLAYER_RECORD_SIZE);
        return;
    default:
        say(c, p.verdict, KR_CHECK_FAULT, "PLAYER", "%s: no character can be loaded or saved",
            p.why);
        return;
    }
}

// Appends a word as the shell reads it back: quoted when it holds anything but plain path
// characters.
void shell_word(char *buf, size_t size, size_t *used, const char *option, const char *word) {
    // Appends as much as fits. snprintf returns the length it wanted, so used is held to size - 1,
    // where the end byte is, and later calls then add nothing.
    auto put = [&](const char *text) {
        if (*used + 1 >= size) return;
        int n = std::snprintf(buf + *used, size - *used, "%s", text);
        *used = n < 0 ? *used : std::min(size - 1, *used + static_cast<size_t>(n));
    };
    put(option);
    // An empty word is not plain: it must come out as '' or the shell would drop the argument.
    bool plain = *word != 0;
    for (const char *p = word; *p; ++p)
        plain = plain && (std::strchr("/._-+,:=@%", *p) || (*p >= '0' && *p <= '9') ||
                          (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'));
    if (plain) return put(word);
    put("'");
    for (const char *p = word; *p; ++p) {
        char one[2] = {*p, 0};
        // A quote cannot stand inside single quotes, so the quoted part is closed, an escaped
        // quote added and a new part opened: it's becomes 'it'\''s'.
        put(*p == '\'' ? "'\\''" : one);
    }
    put("'");
}

} // namespace

// Builds the command that repeats this run's folders and drawing options with --check-data. The
// result is the length written without the end byte; a line that does not fit is cut, with nothing
// to tell the caller so.
int kr_check_data_hint(const kr_ctx *ctx, char *buf, size_t size) {
    if (!buf || size == 0) return 0;
    buf[0] = 0;
    size_t used = 0;
    // The text in the option place is copied as it stands and only the word after it is quoted, so
    // values from the user must be passed as the word.
    shell_word(buf, size, &used, "kr: to see what the game folder has and lacks, run: ", "kr");
    shell_word(buf, size, &used, " ", "--check-data");
    const kr_options &o = ctx->opt;
    if (o.data_dir && *o.data_dir) shell_word(buf, size, &used, " --data-dir ", o.data_dir);
    if (o.save_dir && *o.save_dir) shell_word(buf, size, &used, " --save-dir ", o.save_dir);
    if (o.cleanroom) shell_word(buf, size, &used, " ", "--cleanroom");
    if (o.ega) shell_word(buf, size, &used, " ", "--ega");
    if (o.ega_theme && *o.ega_theme) shell_word(buf, size, &used, " --ega-theme ", o.ega_theme);
    if (o.ega_theme_dir && *o.ega_theme_dir)
        shell_word(buf, size, &used, " --ega-theme-dir ", o.ega_theme_dir);
    return static_cast<int>(used);
}

const char *kr_check_verdict_text(kr_check_verdict verdict) {
    switch (verdict) {
    case KR_CHECK_PRESENT:
        return "present";
    case KR_CHECK_LONG:
        return "long";
    case KR_CHECK_MISSING:
        return "missing";
    case KR_CHECK_SHORT:
        return "short";
    case KR_CHECK_NOT_REGULAR:
        return "not a regular file";
    case KR_CHECK_UNREADABLE:
        return "unreadable";
    case KR_CHECK_UNUSABLE:
        return "unusable";
    default:
        return "?";
    }
}

// Returns 1 when there is a fault and 0 otherwise, lacks included. summary may be null, and then a
// local one does the counting.
int kr_check_data(const kr_ctx *ctx, kr_check_emit emit, void *arg, kr_check_summary *summary) {
    kr_check_summary local;
    checker c = begin_check(ctx, emit, arg, summary, &local);
    kr_check_summary *sum = c.sum;
    const char *dir = kr_world_dir(ctx);
    kr_fs_status st = kr_fs_stat(dir);
    // Without a readable folder the other checks would only repeat the same fault, so just the
    // save folder, which may lie elsewhere, is still checked. finish_lacks is not run, and the
    // list stays "the whole game".
    if (st.kind != KR_FS_DIR || kr_world_open(ctx) != 0) {
        say(c,
            st.kind == KR_FS_NONE  ? KR_CHECK_MISSING
            : st.kind == KR_FS_DIR ? KR_CHECK_UNREADABLE
                                   : KR_CHECK_NOT_REGULAR,
            KR_CHECK_FAULT, "game folder", "%s %s: point --data-dir at your Morvania folder", dir,
            st.kind == KR_FS_NONE  ? "does not exist"
            : st.kind == KR_FS_DIR ? "cannot be read"
                                   : "is not a folder");
        lack(c, "the whole game");
        check_saves(c);
        return 1;
    }
    say(c, KR_CHECK_PRESENT, KR_CHECK_FINE, "game folder", "%s", dir);
    // If this allocation fails the checks still run, only without rename hints.
    c.files.names = static_cast<char(*)[NAME_MAX_KEPT]>(std::calloc(LISTING_MAX, NAME_MAX_KEPT));
    if (c.files.names) kr_fs_list(dir, remember, &c.files);
    // Has to come before check_tile_cache, which needs its facts to judge the cache.
    exe_facts exe = check_executable(c);
    check_tile_cache(c, exe);
    check_sectors(c);
    check_strokes(c);
    check_pictures(c);
    check_ega(c);
    check_saves(c);
    // Freed only after the last check, because the names in the hints point into this memory until
    // their lines are emitted.
    std::free(c.files.names);
    char others[KR_CHECK_LACKS_MAX];
    // finish_lacks empties sum->lacking before it writes, so what the checks noted there is copied
    // out first and then added after the sector files.
    std::snprintf(others, sizeof others, "%s", sum->lacking);
    finish_lacks(c, others);
    return sum->faults ? 1 : 0;
}

// Checks the save folder alone. No listing is made, as check_saves gives no rename hints, and the
// summary's list of lacks stays empty.
int kr_check_saves(const kr_ctx *ctx, kr_check_emit emit, void *arg, kr_check_summary *summary) {
    kr_check_summary local;
    checker c = begin_check(ctx, emit, arg, summary, &local);
    check_saves(c);
    return c.sum->faults ? 1 : 0;
}
