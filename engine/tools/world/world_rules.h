// The world as parsed, and the game's rules that every sector of it must keep: fixed cells that
// must be open ground, gates and entrances that must be reachable, creatures standing on their
// own tile codes, counters with their merchants, doors that can be unlocked, ladders with their
// partner levels.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "world_source.h"

struct kr_wg_sector {
    const kr_wg_sector_decl *decl = nullptr;
    const kr_wg_map *map = nullptr;             // surfaces, plain sites, towns, castles
    const kr_wg_levels *levels = nullptr;       // towers and dungeons
    const kr_wg_creatures *creatures = nullptr; // null for "-"
    const kr_wg_talk *talk = nullptr;           // null for "-"
};

struct kr_wg_sources {
    std::string dir;
    kr_wg_world world;
    kr_wg_legend legend;
    kr_wg_sprites sprites;
    std::vector<kr_wg_sector> sectors;
    std::vector<std::pair<const kr_wg_picture_decl *, const kr_wg_picture *>> pictures;
    // Parsed files, each parsed once however many sectors use it.
    std::map<std::string, std::unique_ptr<kr_wg_map>> maps;
    std::map<std::string, std::unique_ptr<kr_wg_levels>> levels;
    std::map<std::string, std::unique_ptr<kr_wg_creatures>> creatures;
    std::map<std::string, std::unique_ptr<kr_wg_talk>> talks;
    std::map<std::string, std::unique_ptr<kr_wg_picture>> picture_files;
};

// Terrain rules of the overworld, on one terrain byte.
bool kr_wg_walkable(uint8_t byte);     // the on-foot set of half values
bool kr_wg_open_ground(uint8_t byte);  // walkable, harmless, no entrance and no conveyance
int kr_wg_entrance_site(uint8_t byte); // site kind 1..5 of an entrance, else 0
bool kr_wg_landing(uint8_t byte);      // a rocket or plane comes down on it
const char *kr_wg_conveyance_name(uint8_t byte); // "horse" for 0x44 ... "rocket", else null

// The fixed cells and tables the world is checked against.
struct kr_wg_cell {
    int col, row;
};
kr_wg_cell kr_wg_gate(int era, int slot);
kr_wg_cell kr_wg_descent(int step); // the rocket's position after `step` descent steps
inline constexpr int KR_WG_DESCENT_STEPS = 32;
inline constexpr kr_wg_cell KR_WG_FRESH_START = {33, 23}; // era 3 surface
inline constexpr kr_wg_cell KR_WG_NEW_RECORD = {20, 20};  // era 2, as a new character is saved
inline constexpr kr_wg_cell KR_WG_SITE_ENTRY = {31, 62};
inline constexpr kr_wg_cell KR_WG_LEVEL_ENTRY = {5, 5};

// The declaration whose files the engine would open for (planet, era, site), following the
// order of spellings it searches: on Earth "mapx" then "mapg", on a planet the other way round.
const kr_wg_sector *kr_wg_resolve(const kr_wg_sources *s, int on_planet, int era, int site);

// Checks every rule; every fault goes into `d` with its source position.
void kr_wg_check(const kr_wg_sources *s, kr_wg_diag *d);
