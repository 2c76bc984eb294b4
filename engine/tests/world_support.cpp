/*
 * Builds sector maps, creature files and a player record, then plays a game on them in one of two
 * ways. World keeps the game in-process: put_character and the file writers come first, then open,
 * then play, and the results are read from DS memory and the screen. SmallWorld writes the same
 * kinds of files into a temporary directory, runs kr as a separate process and has read_played
 * sort its output into a Played. The remaining helpers search for a generator register that yields
 * wanted draws, and recognise cursor rings in frames recorded through KEEPING_RENDERER.
 */
#include "world_support.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#include "files/save.h"
#include "game/loop.h"
#include "machine/bcd.h"
#include "machine/ds_map.h"
#include "machine/flash.h"
#include "machine/rng.h"
#include "machine/state.h"

namespace kr_test {

namespace {
// The two numbers follow the prefix with nothing between them: era 3, site 0 gives "mapx30".
std::string sector_file(const std::string &dir, const char *prefix, int era, int site) {
    return dir + "/" + prefix + std::to_string(era) + std::to_string(site);
}
} // namespace

void write_map(const std::string &dir, int era, int site, const SectorMap &map) {
    write_bytes(sector_file(dir, "mapx", era, site), map.bytes);
}

void write_monx(const std::string &dir, int era, int site, const std::vector<Creature> &creatures) {
    std::vector<uint8_t> file(256, 0);
    for (const Creature &c : creatures) {
        const int v[6] = {c.x, c.y, c.hp, c.type, c.kind, c.role};
        for (int a = 0; a < 6; ++a)
            file[static_cast<size_t>(a * 32 + c.slot)] = static_cast<uint8_t>(v[a]);
    }
    write_bytes(sector_file(dir, "monx", era, site), file);
}

SectorMap read_map(const std::string &dir, int era, int site) {
    SectorMap m;
    m.bytes = read_bytes(sector_file(dir, "mapx", era, site));
    // SectorMap indexes up to 4095, so a shorter file is padded with zeros and a longer one cut.
    m.bytes.resize(4096);
    return m;
}

void put_character(kr_ctx &ctx, int era, int site, int col, int row) {
    uint8_t *ds = ctx.ds;
    std::memcpy(ds + KR_DS_PLAYER_NAME, "ROWAN", 5);
    ds[KR_DS_PLAYER_SEX] = 'F';
    ds[KR_DS_ERA] = static_cast<uint8_t>(era);
    ds[KR_DS_SITE] = static_cast<uint8_t>(site);
    // These are the high BCD bytes, hence 04 00 for 400; the lower bytes keep what ctx already
    // held, so the state must be initialised first.
    ds[KR_DS_HP] = 0x04;
    ds[KR_DS_FOOD] = 0x04;
    ds[KR_DS_GOLD] = 0x04;
    ds[KR_DS_PLAYER_XY] = static_cast<uint8_t>(col);
    ds[KR_DS_PLAYER_XY + 1] = static_cast<uint8_t>(row);
}

void write_player(kr_ctx &ctx, const std::string &saves) {
    std::vector<uint8_t> file(384, 0);
    file[256] = 0x1A;
    std::memcpy(file.data(), ctx.ds + KR_DS_PLAYER_RECORD, KR_PLAYER_RECORD_SIZE);
    write_bytes(saves + "/PLAYER", file);
}

World::World() {
    ctx.opt.cleanroom = 1;
    g.data();
    g.saves();
}

// Reads the character from ctx.ds, so put_character and the sector files have to be in place
// before this call.
int World::open() {
    return kr_overworld_init_state(&ctx, ow.get());
}

void World::play(const std::vector<std::string> &keys) {
    g.keys(keys);
    kr_overworld_loop(&ctx, ow.get());
}

int World::hp() const {
    return kr_bcd16(ctx.ds[KR_DS_HP], ctx.ds[KR_DS_HP + 1]);
}

// Two digits a byte, highest first: 03 99 57 gives 399 * 100 + 5 * 10 + 7 = 39957.
unsigned World::food() const {
    const uint8_t *f = ctx.ds + KR_DS_FOOD;
    return static_cast<unsigned>(kr_bcd16(f[0], f[1])) * 100u + (f[2] >> 4) * 10u + (f[2] & 15u);
}

std::string World::text() const {
    std::string s;
    for (int r = 20; r <= 23; ++r)
        s += g.row(r).substr(0, 30) + "\n";
    // Trailing blanks of the text window, left of the panel, carry nothing.
    std::string out;
    for (size_t start = 0; start < s.size();) {
        size_t end = s.find('\n', start);
        std::string line = s.substr(start, end - start);
        // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
        // is erased and an empty one remains.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
        start = end + 1;
    }
    return out;
}

// A row the run did not print counts as empty, so the result has four lines whatever the screen
// holds and compares directly with World::text.
std::string Played::text() const {
    std::string out;
    for (int r = 20; r <= 23; ++r) {
        std::string line = screen.size() > static_cast<size_t>(r) ? screen[r].substr(0, 30) : "";
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

std::string Played::panel(int row) const {
    // Stored rows have lost their trailing blanks, so one with an empty panel may be shorter than
    // 30, where substr(30) would throw.
    if (screen.size() <= static_cast<size_t>(row) || screen[row].size() < 30) return "";
    std::string p = screen[row].substr(30);
    p.erase(p.find_last_not_of(' ') + 1);
    return p;
}

std::string Played::field(const std::string &key) const {
    size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos) return "";
    // The 3 covers the two quotes and the colon around the key.
    size_t start = at + key.size() + 3, end = start;
    // With "pos":[3,4],"hp":396 the comma inside the brackets is at depth 1 and is passed over;
    // the one after the closing bracket is at depth 0 and ends the value, giving [3,4]. A closing
    // bracket met at depth 0 belongs to the enclosing object and ends the value too.
    for (int depth = 0; end < json.size(); ++end) {
        char c = json[end];
        if (c == '[' || c == '{') ++depth;
        if ((c == ']' || c == '}') && depth-- == 0) break;
        if (c == ',' && depth == 0) break;
    }
    return json.substr(start, end - start);
}

std::string Played::number(const std::string &key) const {
    std::string tag = "\"" + key + "\":";
    for (size_t at = json.find(tag); at != std::string::npos; at = json.find(tag, at + 1)) {
        size_t start = at + tag.size(), end = start;
        while (end < json.size() &&
               (std::isdigit(static_cast<unsigned char>(json[end])) || json[end] == '-'))
            ++end;
        // An empty span means the value opens with something else, such as a quote, so the search
        // moves on to the next use of the key.
        if (end > start) return json.substr(start, end - start);
    }
    return "";
}

SmallWorld::SmallWorld(int era_, int site_, int col, int row) : era(era_), site(site_) {
    kr_ctx_reset(&record);
    kr_state_init(record.ds);
    put_character(record, era, site, col, row);
    std::filesystem::create_directories(dir.file("data"));
    std::filesystem::create_directories(dir.file("saves"));
}

// Call it after the test's own creatures are listed, since it fills the slots they leave, and
// before terrain is set in rows 56..63, which it overwrites. The filler of slot s stands at column
// 2 * s of row 60, from (2, 60) to (62, 60), so a mountain cell separates each two neighbours.
void fill_free_slots(SectorMap &map, std::vector<Creature> &creatures) {
    for (int r = 56; r < 64; ++r)
        for (int c = 0; c < 64; ++c)
            map.set(c, r, 0x10);
    std::vector<bool> used(32, false);
    for (const Creature &c : creatures)
        used[static_cast<size_t>(c.slot)] = true;
    for (int s = 1; s < 32; ++s)
        if (!used[static_cast<size_t>(s)]) creatures.push_back({s, 2 * s, 60, 50, 0x30});
}

Played SmallWorld::play(const std::vector<std::string> &keys,
                        const std::vector<std::string> &extra) {
    // The files are written anew on each call, so changes to map, creatures or record made between
    // two plays take effect.
    write_map(data(), era, site, map);
    write_monx(data(), era, site, creatures);
    write_player(record, dir.file("saves"));
    std::string script;
    for (const std::string &k : keys)
        script += k + "\n";
    write_file(dir.file("keys"), script);
    std::vector<std::string> args = {
        "--headless",     "--cleanroom",   "--play-map",      "--data-dir",
        data(),           "--save-dir",    dir.file("saves"), "--script",
        dir.file("keys"), "--trace-rolls", dir.file("rolls"), "--dump-state"};
    args.insert(args.end(), extra.begin(), extra.end());
    Played p = read_played(run_kr(args));
    // Drops the first word of each trace line and keeps the rest; a line without a space is kept
    // whole, as npos + 1 is 0.
    for (const std::string &line : split_lines(read_file(dir.file("rolls"))))
        p.rolls.push_back(line.substr(line.find(' ') + 1));
    return p;
}

Played read_played(RunResult run) {
    Played p;
    p.run = std::move(run);
    for (const std::string &line : split_lines(p.run.out)) {
        // A screen row is printed as 40 characters between two border characters, 42 in all. Rows
        // are numbered by their order, so each matching line counts as the next row.
        if (line.size() == 42 && line[0] == '|') {
            std::string row = line.substr(1, 40);
            row.erase(row.find_last_not_of(' ') + 1);
            p.screen.push_back(row);
        } else if (!line.empty() && line[0] == '{') {
            p.json = line;
        }
    }
    return p;
}

// The fixed seed makes the search repeatable: the same tests give the same register on each run.
// Each draw advances the scratch generator, so the tests see consecutive draws, and the first miss
// abandons the register.
std::string register_for(const std::vector<bool (*)(unsigned)> &draws) {
    std::mt19937 pick(12345);
    kr_ctx scratch;
    kr_ctx_reset(&scratch);
    for (int tries = 0; tries < 2000000; ++tries) {
        uint8_t reg[6];
        for (uint8_t &b : reg)
            b = static_cast<uint8_t>(pick());
        kr_rng_load(&scratch, reg);
        bool all = true;
        for (auto want : draws)
            if (!want(kr_rand_byte_at(&scratch, "find"))) {
                all = false;
                break;
            }
        if (!all) continue;
        char hex[13];
        // Each call writes two digits and a terminator that the next call overwrites; the last
        // terminator fills hex[12].
        for (int i = 0; i < 6; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", reg[i]);
        return hex;
    }
    return "";
}

namespace {

// Stores a copy, so the frame stays as it was presented even if the caller reuses its buffer.
int keep_frame(kr_ctx *, const kr_frame *f) {
    kept_frames().push_back(*f);
    return 0;
}

// True when b is a with the ring exclusive-ored into view cell (col, row) and nothing else.
bool ring_between(const kr_frame &a, const kr_frame &b, int col, int row) {
    for (int y = 0; y < KR_FRAME_H; ++y)
        for (int x = 0; x < KR_FRAME_W; ++x) {
            // i and k are the pixel's place inside the cell; outside it v stays 0, so the frames
            // must agree there. The mask packs four pixels a byte, leftmost highest: i = 5 reads
            // the second byte of the row, shifted by 4.
            int i = x - col * 16, k = y - row * 16, v = 0;
            if (i >= 0 && i < 16 && k >= 0 && k < 16)
                v = (KR_RING_XOR[k * 4 + i / 4] >> (6 - 2 * (i % 4))) & 3;
            if ((a.pixels[y * KR_FRAME_W + x] ^ b.pixels[y * KR_FRAME_W + x]) != v) return false;
        }
    return true;
}

} // namespace

const kr_renderer_ops KEEPING_RENDERER = {
    .name = "keeping",
    .init = nullptr,
    .cell = nullptr,
    .cursor = nullptr,
    .flush = nullptr,
    .shutdown = nullptr,
    .present_frame = keep_frame,
    .no_text = 0,
};

// One list is shared by the renderer and the tests, and it keeps growing until a caller clears it.
std::vector<kr_frame> &kept_frames() {
    static std::vector<kr_frame> frames;
    return frames;
}

// Drawing and removing a ring are the same exclusive-or, so both look alike between two frames.
// For plain, ringed, plain, the first change reports the cell and the second is taken as its
// restore.
std::vector<std::pair<int, int>> ringed_cells(const std::vector<kr_frame> &frames) {
    std::vector<std::pair<int, int>> cells;
    std::pair<int, int> last{-1, -1}; // the cell the frame before rang, if it did
    for (size_t f = 1; f < frames.size(); ++f) {
        const kr_frame &a = frames[f - 1], &b = frames[f];
        int first = -1;
        for (int i = 0; i < KR_FRAME_W * KR_FRAME_H && first < 0; ++i)
            if (a.pixels[i] != b.pixels[i]) first = i;
        std::pair<int, int> now{-1, -1};
        if (first >= 0) {
            // The first differing pixel lies in the top rows of the ringed cell.
            int col = first % KR_FRAME_W / 16, row = first / KR_FRAME_W / 16;
            if (ring_between(a, b, col, row)) now = {col, row};
        }
        if (now.first >= 0 && now != last) cells.push_back(now);
        // Forgetting the cell after a restore lets a later flash of the same cell count again.
        last = now.first >= 0 && now != last ? now : std::pair<int, int>{-1, -1};
    }
    return cells;
}

} // namespace kr_test
