// Small worlds made by the tests: sector maps, creature files and PLAYER records written into
// temporary directories, and an overworld opened on them in-process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/overworld.h"
#include "game_support.h"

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
    int hp() const;          // the BCD hit points as a number
    unsigned food() const;   // the six BCD food digits as a number (hundredths)
    std::string text() const; // rows 20..23, left of the status panel, one a line
};

} // namespace kr_test
