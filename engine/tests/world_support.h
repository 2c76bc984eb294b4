// Small worlds made by the tests: sector maps, creature files and PLAYER records written into
// temporary directories, and an overworld opened on them in-process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/overworld.h"
#include "game_support.h"
#include "machine/backends.h"
#include "machine/frame.h"
#include "support.h"

namespace kr_test {

// A 64 by 64 terrain map, every cell the fill byte until set.
struct SectorMap {
    std::vector<uint8_t> bytes;
    explicit SectorMap(uint8_t fill = 0x08) : bytes(4096, fill) {}
    SectorMap &set(int col, int row, uint8_t b) {
        bytes[static_cast<size_t>(row * 64 + col)] = b;
        return *this;
    }
    uint8_t at(int col, int row) const { return bytes[static_cast<size_t>(row * 64 + col)]; }
};

// One creature slot of a creature file.
struct Creature {
    int slot, x, y, hp, type, kind = 0, role = 0;
};

// "<dir>/mapx<era><site>" and "<dir>/monx<era><site>".
void write_map(const std::string &dir, int era, int site, const SectorMap &map);
void write_monx(const std::string &dir, int era, int site, const std::vector<Creature> &creatures);
SectorMap read_map(const std::string &dir, int era, int site);

// A character in the DS mirror: the name, 400 hit points, food and gold, on foot at the cell.
void put_character(kr_ctx &ctx, int era, int site, int col, int row);
// The same record as a PLAYER file in the save directory.
void write_player(kr_ctx &ctx, const std::string &saves);

// A headless game with the engine's own tiles, a content and a save directory, and an
// overworld record opened on them from the DS record.
struct World {
    GameCtx g;
    kr_ctx &ctx = g.ctx;
    std::unique_ptr<kr_overworld> ow = std::make_unique<kr_overworld>();
    World();
    std::string data() { return g.data(); }
    std::string saves() { return g.saves(); }
    // Opens the record from the DS record; the init's result.
    int open();
    // Runs the loop on the key tokens until the script ends.
    void play(const std::vector<std::string> &keys);
    uint8_t &ds(int offset) { return ctx.ds[offset]; }
    int hp() const;           // the BCD hit points as a number
    unsigned food() const;    // the six BCD food digits as a number (hundredths)
    std::string text() const; // rows 20..23, left of the status panel, one a line
};

// Fills every free slot 1..31 with a rat walled into mountains in rows 56..63, so that no
// creature arrives (an arrival needs a free slot) and the fillers never draw.
void fill_free_slots(SectorMap &map, std::vector<Creature> &creatures);

// What a run of the real kr left: its result, the roll trace (one site name a draw), the state
// JSON and the screen rows of --dump-state.
struct Played {
    RunResult run;
    std::vector<std::string> rolls;
    std::string json;
    std::vector<std::string> screen; // rows 0..24, trailing blanks kept out
    // The text window (rows 20..23, left of the status panel), one row a line.
    std::string text() const;
    // A panel row: "H.P.=0399" and the like (rows 20..23).
    std::string panel(int row) const;
    // The value after "key": in the JSON, up to the next comma or closing bracket at its level.
    std::string field(const std::string &key) const;
    // The first number the JSON gives under the key ("hp": 396, not the raw "03 96").
    std::string number(const std::string &key) const;
};

// A run of the real kr with the screen rows and state JSON its --dump-state printed.
Played read_played(RunResult run);

// A small world for the real kr: the sector map and creatures of one sector and a PLAYER
// record (ROWAN of put_character, changed through ds) at a cell of it, played with --play-map.
struct SmallWorld {
    TempDir dir;
    kr_ctx record;
    SectorMap map;
    std::vector<Creature> creatures;
    int era = 3, site = 0;
    SmallWorld(int era_, int site_, int col, int row);
    uint8_t &ds(int offset) { return record.ds[offset]; }
    void fill_free_slots() { kr_test::fill_free_slots(map, creatures); }
    // Writes the files and runs kr headless on the keys, with the roll trace and the state.
    Played play(const std::vector<std::string> &keys, const std::vector<std::string> &extra = {});
    std::string data() const { return dir.file("data"); }
};

// The twelve hex digits of a generator register whose next draws satisfy the tests in order
// (found by trying registers through the engine's own generator); "" when none was found.
std::string register_for(const std::vector<bool (*)(unsigned)> &draws);
inline bool any_draw(unsigned) {
    return true;
}
template <unsigned N> bool draw_is(unsigned v) {
    return v == N;
}
template <unsigned N> bool draw_below(unsigned v) {
    return v < N;
}
template <unsigned N> bool draw_from(unsigned v) {
    return v >= N;
}

// A renderer that keeps every frame it is handed, in order, in kept_frames().
extern const kr_renderer_ops KEEPING_RENDERER;
std::vector<kr_frame> &kept_frames();
// The view cells (column, row) flashed among the frames, one for each flash: a frame that
// differs from the one before by exactly the ring of one cell names it, unless that frame was
// itself the ring of the same cell (the restore of a ring presented alone).
std::vector<std::pair<int, int>> ringed_cells(const std::vector<kr_frame> &frames);

} // namespace kr_test
