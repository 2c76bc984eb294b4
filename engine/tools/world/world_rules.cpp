/*
 * Checks the parsed world sources against the rules of the game and reports each violation as a
 * fault with a file, line and column. kr_wg_check sends a sector with a map to check_surface or
 * check_site, and one with levels to check_levels, then looks for missing surfaces. The two map
 * checks must run check_creatures first: it fills the cleared map and the occupant table that the
 * later tests read. From that cleared map, flood works out which cells can be walked to, and most
 * placement rules are questions put to its result. Checking goes on after a fault, so one run can
 * report many.
 */
#include "world_rules.h"

#include <cstdarg>
#include <cstdio>
#include <deque>

namespace {

constexpr int kSide = KR_WG_MAP_SIDE;
constexpr int kCells = KR_WG_MAP_BYTES;
constexpr uint8_t kFloor = 0x70;      // what clearing a creature's start cell leaves behind
constexpr uint8_t kSwamp = 0x04;      // the one byte that costs hit points
constexpr uint8_t kField = 0x5C;      // force field: 1000 hit points without the ring
constexpr uint8_t kCounter = 0x7C;    // shop counter
constexpr uint8_t kMerchant = 0x68;   // the merchant two cells behind a counter
constexpr uint8_t kLockedDoor = 0xA0; // opened with a key from the west or east
constexpr uint8_t kFrigate = 0x48;

// Indexed by era, then slot, each entry being column, row. check_surface indexes it directly with
// the declared era, so an Earth surface must have an era of 0..4 by the time it gets there;
// kr_wg_gate tests the range itself.
constexpr kr_wg_cell kGates[5][4] = {
    {{29, 56}, {31, 56}, {33, 56}, {35, 56}}, {{34, 8}, {47, 28}, {36, 56}, {20, 37}},
    {{16, 16}, {48, 24}, {42, 24}, {19, 52}}, {{56, 52}, {28, 12}, {33, 23}, {20, 52}},
    {{18, 23}, {50, 34}, {52, 24}, {8, 11}},
};

// Bundles the sources and the fault list so that helpers take one argument. It owns neither; both
// must outlive the check.
struct Check {
    const kr_wg_sources *s;
    kr_wg_diag *d;
};

std::string vformat(const char *format, va_list ap) {
    // A message longer than 511 characters is cut off, not overrun: vsnprintf stops at the buffer
    // size and still ends the text with a zero.
    char buf[512];
    std::vsnprintf(buf, sizeof buf, format, ap);
    return buf;
}

// The attribute makes the compiler match arguments against the format: parameter 5 is the format,
// 6 the first value. It sits on a separate declaration because GCC does not accept it in this
// place on a definition.
void fault_cell(const Check &k, const kr_wg_map *m, int col, int row, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
void fault_cell(const Check &k, const kr_wg_map *m, int col, int row, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string msg = vformat(format, ap);
    va_end(ap);
    // The finished text goes through "%s" because it may quote a map character; a '%' in it would
    // otherwise be read as a conversion. Cells count from 0 and reported columns from 1, hence col
    // + 1.
    kr_wg_fault(k.d, m->file, kr_wg_map_line(row), col + 1, "%s", msg.c_str());
}

void fault_level(const Check &k, const kr_wg_levels *l, int level, int col, int row,
                 const char *format, ...) __attribute__((format(printf, 6, 7)));
// As fault_cell, but for a 16 by 16 level: the line depends on the level as well as the row, since
// one file holds all the levels.
void fault_level(const Check &k, const kr_wg_levels *l, int level, int col, int row,
                 const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string msg = vformat(format, ap);
    va_end(ap);
    kr_wg_fault(k.d, l->file, kr_wg_level_line(l, level, row), col + 1, "%s", msg.c_str());
}

void fault_decl(const Check &k, const kr_wg_sector_decl *decl, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// For faults that belong to a whole sector and have no single cell to point at, such as a town
// lacking a shop; they point at the sector's declaration in the world file.
void fault_decl(const Check &k, const kr_wg_sector_decl *decl, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string msg = vformat(format, ap);
    va_end(ap);
    kr_wg_fault(k.d, k.s->world.file, decl->line, decl->col_map, "%s", msg.c_str());
}

std::string sector_name(const kr_wg_sector_decl *decl) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %d %s", decl->planet ? "planet" : "era", decl->era,
                  kr_wg_site_name(decl->site));
    return buf;
}

// "'~' (water, 0x00)": a map cell as the author wrote it.
std::string shown_cell(const Check &k, const kr_wg_map *m, int i) {
    char buf[160];
    // The cast keeps a character above 127 from becoming a negative index where char is signed;
    // such a character is shown with the name "?".
    auto ch = static_cast<unsigned char>(m->chars[i]);
    const char *name = ch < 128 ? k.s->legend.map[ch].name.c_str() : "?";
    std::snprintf(buf, sizeof buf, "'%c' (%s, 0x%02X)", m->chars[i], name, m->cells[i]);
    return buf;
}

int at(int col, int row) {
    return row * kSide + col;
}

bool in_map(int col, int row) {
    return col >= 0 && col < kSide && row >= 0 && row < kSide;
}

// Cells reachable on foot from `start` over `base`, never crossing a force field; the surface
// wraps at its edges, a site does not.
std::vector<uint8_t> flood(const uint8_t *base, kr_wg_cell start, bool wrap) {
    std::vector<uint8_t> seen(kCells, 0);
    auto passable = [&](int i) { return kr_wg_walkable(base[i]) && base[i] != kField; };
    // A blocked start gives an empty result, so every later reachability test fails as well; one
    // bad start cell can bring a run of follow-up faults.
    if (!passable(at(start.col, start.row))) return seen;
    std::deque<int> todo{at(start.col, start.row)};
    seen[todo.front()] = 1;
    static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    while (!todo.empty()) {
        int i = todo.front();
        todo.pop_front();
        for (int k = 0; k < 4; ++k) {
            int c = i % kSide + dx[k], r = i / kSide + dy[k];
            if (wrap) {
                // Adding kSide first keeps the remainder from going negative: column -1 becomes
                // 63, and column 64 becomes 0.
                c = (c + kSide) % kSide;
                r = (r + kSide) % kSide;
            } else if (!in_map(c, r)) {
                continue;
            }
            int j = at(c, r);
            if (seen[j] || !passable(j)) continue;
            // Marked when queued, not when taken out, so that no cell enters the queue twice.
            seen[j] = 1;
            todo.push_back(j);
        }
    }
    return seen;
}

// The creatures of a 64 by 64 sector: every row stands on a cell showing its own tile code,
// every creature mark of the map has its row. Fills the map as it is once the start cells are
// cleared, and which slot starts on each cell (-1 for none).
void check_creatures(const Check &k, const kr_wg_sector &sec, uint8_t *base, int *occupant) {
    const kr_wg_map *m = sec.map;
    for (int i = 0; i < kCells; ++i) {
        base[i] = m->cells[i];
        occupant[i] = -1;
    }
    // Line of the row that first claimed each slot, 0 while free. Slots index this directly, so
    // they must already be within 0..31.
    int slot_line[32] = {};
    const kr_wg_creatures *cr = sec.creatures;
    // Both branches of the conditional yield a temporary, and binding it to a const reference
    // keeps it alive to the end of the function.
    const std::string &cf = cr ? cr->file : std::string();
    if (cr) {
        for (size_t n = 0; n < cr->rows.size(); ++n) {
            const kr_wg_creature &c = cr->rows[n];
            if (slot_line[c.slot]) {
                kr_wg_fault(k.d, cf, c.line, c.field_col[KR_WG_SLOT],
                            "slot %d is already used on line %d", c.slot, slot_line[c.slot]);
                continue;
            }
            // Claimed before the position is tested, so a second row with the same slot is caught
            // even when this one turns out to be misplaced.
            slot_line[c.slot] = c.line;
            if (c.col == 0 && c.row == 0) {
                kr_wg_fault(k.d, cf, c.line, c.field_col[KR_WG_COL],
                            "column 0, row 0 means \"no position\": the creature would never be "
                            "placed");
                continue;
            }
            int i = at(c.col, c.row);
            if (occupant[i] >= 0) {
                kr_wg_fault(k.d, cf, c.line, c.field_col[KR_WG_COL],
                            "%d, %d is already the start cell of the creature on line %d", c.col,
                            c.row, cr->rows[occupant[i]].line);
                continue;
            }
            if (m->cells[i] != c.tile) {
                kr_wg_fault(k.d, cf, c.line, c.field_col[KR_WG_COL],
                            "%s shows %s at %d, %d; a creature starts on a cell holding its own "
                            "tile code 0x%02X",
                            m->file.c_str(), shown_cell(k, m, i).c_str(), c.col, c.row, c.tile);
                continue;
            }
            if (c.role == KR_WG_ROLE_TALK) {
                kr_wg_fault(k.d, cf, c.line, c.field_col[KR_WG_ROLE],
                            "role 0x80 would be talk text 0, which never exists; use talk:1 "
                            "or higher");
            } else if (c.role > KR_WG_ROLE_TALK) {
                // A talk role is 0x80 plus the text number, counted from 1: role 0x83 asks for
                // text 3, which needs at least three texts in the talk file. A bad talk number is
                // reported, but the creature is still placed, so the map tests after it see the
                // right cells.
                int n = c.role - KR_WG_ROLE_TALK;
                int have = sec.talk ? static_cast<int>(sec.talk->texts.size()) : 0;
                if (n > have)
                    kr_wg_fault(k.d, cf, c.line, c.field_col[KR_WG_ROLE],
                                "talk:%d needs text %d, but %s has %d", n, n,
                                sec.talk ? sec.talk->file.c_str() : "this sector (no talk file)",
                                have);
            }
            // The value stored is the row's index in cr->rows, which is how the duplicate message
            // above and check_site find the creature again.
            occupant[i] = static_cast<int>(n);
            // Makes the start cell count as ground: a merchant's 0x68 is not walkable, but 0x70
            // is, so a creature never blocks the flood.
            base[i] = kFloor;
        }
    }
    // The other direction of the match: a map character that the legend calls a creature must have
    // been claimed by a row above.
    for (int i = 0; i < kCells; ++i) {
        auto ch = static_cast<unsigned char>(m->chars[i]);
        if (ch < 128 && k.s->legend.map[ch].creature && occupant[i] < 0)
            fault_cell(k, m, i % kSide, i / kSide,
                       "%s marks a creature's start cell, but %s starts no creature at %d, %d",
                       shown_cell(k, m, i).c_str(), cr ? cf.c_str() : "the sector (no creatures)",
                       i % kSide, i / kSide);
    }
}

void check_fixed_cell(const Check &k, const kr_wg_map *m, const uint8_t *base, const int *occupant,
                      kr_wg_cell c, const char *what) {
    int i = at(c.col, c.row);
    // The occupant needs its own test, because a creature's cell was cleared to 0x70 in base and
    // would pass as open ground.
    if (!kr_wg_open_ground(base[i]) || occupant[i] >= 0)
        fault_cell(k, m, c.col, c.row,
                   "%s is at %d, %d and must be open ground (walkable, no swamp, force field, "
                   "entrance, conveyance or creature), not %s",
                   what, c.col, c.row, shown_cell(k, m, i).c_str());
}

// seen must come from a flood that started at `from`; that cell and its description only serve the
// message.
void check_reached(const Check &k, const kr_wg_map *m, const std::vector<uint8_t> &seen,
                   kr_wg_cell c, const char *what, kr_wg_cell from, const char *from_what) {
    if (seen[at(c.col, c.row)]) return;
    fault_cell(k, m, c.col, c.row,
               "%s at %d, %d cannot be reached on foot from %d, %d (%s) without crossing a force "
               "field",
               what, c.col, c.row, from.col, from.row, from_what);
}

// What stands on a cell that must be reachable: "the horse", "the town's entrance".
std::string thing_name(uint8_t byte) {
    if (const char *c = kr_wg_conveyance_name(byte)) return std::string("the ") + c;
    // Any other byte gives an empty string, which check_surface takes to mean that the cell need
    // not be reachable.
    if (int site = kr_wg_entrance_site(byte))
        return std::string("the ") + (site == KR_WG_PLAIN ? "plain site" : kr_wg_site_name(site)) +
               "'s entrance";
    return "";
}

// Picks the cell where the player is taken to begin, floods from it, and requires the gates,
// pilot, entrances and conveyances to lie within the flood.
void check_surface(const Check &k, const kr_wg_sector &sec) {
    const kr_wg_map *m = sec.map;
    const kr_wg_sector_decl *decl = sec.decl;
    std::vector<uint8_t> base(kCells);
    std::vector<int> occupant(kCells);
    check_creatures(k, sec, base.data(), occupant.data());

    // The start for planets: step 1 of the descent is column 0, row 2. Earth eras replace it
    // below.
    kr_wg_cell home = kr_wg_descent(1);
    const char *home_what = "the first landing cell";
    if (!decl->planet) {
        char what[64];
        for (int slot = 0; slot < 4; ++slot) {
            std::snprintf(what, sizeof what, "time gate slot %d of era %d", slot, decl->era);
            check_fixed_cell(k, m, base.data(), occupant.data(), kGates[decl->era][slot], what);
        }
        // Eras 0 and 4 keep this start, slot 0: column 29, row 56 for era 0. Eras 1, 2 and 3
        // override it with the cell where the player is expected to arrive.
        home = kGates[decl->era][0];
        home_what = "time gate slot 0";
        if (decl->era == 3) {
            home = KR_WG_FRESH_START;
            home_what = "the fresh start";
            check_fixed_cell(k, m, base.data(), occupant.data(), home, "the fresh start");
        } else if (decl->era == 2) {
            home = KR_WG_NEW_RECORD;
            home_what = "a new character's saved position";
            check_fixed_cell(k, m, base.data(), occupant.data(), home, home_what);
        } else if (decl->era == 1) {
            home = kGates[1][1];
            home_what = "the time gate from era 2";
        }
    }
    for (int step = 1; step <= KR_WG_DESCENT_STEPS; ++step) {
        kr_wg_cell c = kr_wg_descent(step);
        int i = at(c.col, c.row);
        // Tests the original map rather than base, so that a cell under a creature is judged by
        // the byte the author wrote.
        if (!kr_wg_landing(m->cells[i]) || occupant[i] >= 0)
            fault_cell(k, m, c.col, c.row,
                       "the rocket's descent passes %d, %d at step %d; it must be a landing cell "
                       "(0x08), not %s",
                       c.col, c.row, step, shown_cell(k, m, i).c_str());
    }

    // Has to come after home is settled and the creatures are cleared, since all the reachability
    // tests below share this one result.
    std::vector<uint8_t> seen = flood(base.data(), home, true);
    if (!decl->planet) {
        char what[64];
        for (int slot = 0; slot < 4; ++slot) {
            std::snprintf(what, sizeof what, "time gate slot %d", slot);
            check_reached(k, m, seen, kGates[decl->era][slot], what, home, home_what);
        }
        const kr_wg_pilot &pilot = k.s->world.pilot;
        // A pilot whose line is 0 is passed over. Otherwise only the surface of the pilot's own
        // Earth era is tested; this block is not entered for planets.
        if (pilot.line && pilot.era == decl->era) {
            kr_wg_cell c{pilot.col, pilot.row};
            check_fixed_cell(k, m, base.data(), occupant.data(), c, "the pilot's cell");
            check_reached(k, m, seen, c, "the pilot's cell", home, home_what);
        }
    }
    static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    for (int i = 0; i < kCells; ++i) {
        int col = i % kSide, row = i / kSide;
        uint8_t b = base[i];
        if (occupant[i] >= 0) continue;
        if (int site = kr_wg_entrance_site(b)) {
            // kr_wg_resolve also accepts the other spelling, so an entrance on planet 3 is
            // satisfied by a matching site declared for era 3.
            if (!kr_wg_resolve(k.s, decl->planet, decl->era, site))
                fault_cell(k, m, col, row,
                           "this entrance leads to %s %d %s, which the world does not make",
                           decl->planet ? "planet" : "era", decl->era, kr_wg_site_name(site));
        }
        // One of the four neighbours, wrapping at the edges, must be water; the shift accepts both
        // 0x00 and 0x01. The frigate must also be reachable on foot, which the test below covers
        // like any other conveyance.
        if (b == kFrigate) {
            bool water = false;
            for (int n = 0; n < 4; ++n)
                water |=
                    base[at((col + dx[n] + kSide) % kSide, (row + dy[n] + kSide) % kSide)] >> 1 ==
                    0;
            if (!water)
                fault_cell(k, m, col, row, "the frigate at %d, %d has no water beside it", col,
                           row);
        }
        std::string what = thing_name(b);
        if (!what.empty()) check_reached(k, m, seen, {col, row}, what.c_str(), home, home_what);
    }
}

const char *quarter_name(int q) {
    static const char *const names[4] = {"north-west (weapons)", "north-east (armour)",
                                         "south-west (keys, enhanced mode)", "south-east (horses)"};
    // Bit 0 of the number means east and bit 1 south, the same numbering with which check_site
    // fills its quarter array.
    return names[q & 3];
}

// Serves every mapped sector that is not a surface. Since a site does not wrap, walking to its
// edge is the way out, and the flood from the entry cell must touch one.
void check_site(const Check &k, const kr_wg_sector &sec) {
    const kr_wg_map *m = sec.map;
    std::vector<uint8_t> base(kCells);
    std::vector<int> occupant(kCells);
    check_creatures(k, sec, base.data(), occupant.data());
    check_fixed_cell(k, m, base.data(), occupant.data(), KR_WG_SITE_ENTRY, "the entry cell");
    std::vector<uint8_t> seen = flood(base.data(), KR_WG_SITE_ENTRY, false);
    bool edge = false;
    for (int i = 0; i < kSide; ++i)
        edge |=
            seen[at(i, 0)] || seen[at(i, kSide - 1)] || seen[at(0, i)] || seen[at(kSide - 1, i)];
    if (!edge)
        fault_cell(k, m, KR_WG_SITE_ENTRY.col, KR_WG_SITE_ENTRY.row,
                   "no walk from the entry cell reaches the edge of the map: the player could "
                   "never leave");

    const kr_wg_creatures *cr = sec.creatures;
    bool quarter[4] = {};
    static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    for (int i = 0; i < kCells; ++i) {
        int col = i % kSide, row = i / kSide;
        // Tries each direction with the merchant on one side of the counter and the player on the
        // other: for a counter at 10, 20 the first try is a merchant at 11, 20 and a player at 9,
        // 20. The loop does not stop at a match, so a counter usable from several sides counts for
        // each.
        if (base[i] == kCounter) {
            bool served = false;
            for (int n = 0; n < 4; ++n) {
                int mc = col + dx[n], mr = row + dy[n], pc = col - dx[n], pr = row - dy[n];
                if (!in_map(mc, mr) || !in_map(pc, pr)) continue;
                int who = occupant[at(mc, mr)];
                // The test for who < 0 must come first: a sector without creatures has a null cr,
                // but then no cell has an occupant either.
                if (who < 0 || cr->rows[who].tile != kMerchant) continue;
                if (!seen[at(pc, pr)]) continue;
                served = true;
                // The player's cell decides the quarter, not the counter's: a player at column 40,
                // row 10 gives 1 + 0, the north-east.
                quarter[(pc >= 32 ? 1 : 0) + (pr >= 32 ? 2 : 0)] = true;
                const kr_wg_creature &c = cr->rows[who];
                bool still = c.role == KR_WG_ROLE_STILL || c.role >= KR_WG_ROLE_TALK;
                if (c.slot < 8 || !still)
                    kr_wg_fault(k.d, cr->file, c.line, c.field_col[KR_WG_SLOT],
                                "the merchant behind the counter at %d, %d must stay put: give it "
                                "slot 8 or above (an alarm makes slots 0..7 hostile) and role "
                                "still or talk:N",
                                col, row);
            }
            if (!served)
                fault_cell(k, m, col, row,
                           "this counter has no merchant (0x68) two cells behind it, facing a "
                           "cell the player can reach from the entry");
        }
        // A locked door is not walkable, so the flood stops at it and whatever lies only behind it
        // counts as unreachable. What matters here is that the player can stand directly west or
        // east of the door; north and south do not help.
        if (base[i] == kLockedDoor) {
            bool usable = false;
            for (int side : {-1, 1})
                usable |= in_map(col + side, row) && seen[at(col + side, row)];
            if (!usable)
                fault_cell(k, m, col, row,
                           "a locked door is unlocked from the cell west or east of it (the "
                           "command looks along the row); neither can be reached from the entry");
        }
    }
    // Only towns need a shop in all four quarters; other sites may have none.
    if (sec.decl->site == KR_WG_TOWN) {
        for (int q = 0; q < 4; ++q)
            if (!quarter[q])
                fault_decl(k, sec.decl,
                           "the town of %s has no shop in the %s quarter: a player standing "
                           "there must face a counter with its merchant two cells behind",
                           sector_name(sec.decl).c_str(), quarter_name(q));
    }
}

// Towers count levels up from the entrance, dungeons down; either way the ladder that leads
// away from the entrance has its partner one level further on.
void check_levels(const Check &k, const kr_wg_sector &sec) {
    const kr_wg_levels *l = sec.levels;
    const kr_wg_sector_decl *decl = sec.decl;
    // Only the first listed creature is reported, since one is enough to show that the list must
    // be empty.
    if (sec.creatures && !sec.creatures->rows.empty()) {
        const kr_wg_creature &c = sec.creatures->rows.front();
        kr_wg_fault(k.d, sec.creatures->file, c.line, c.field_col[KR_WG_SLOT],
                    "a %s makes its own creatures; a listed one would be stamped with surface "
                    "addressing into the wrong cells",
                    kr_wg_site_name(decl->site));
    }
    const uint8_t *cells = l->cells;
    auto cell = [&](int f, int x, int y) { return cells[f * 256 + y * 16 + x]; };
    // A byte with the top bit set is no ladder, which keeps 0xFF rock from matching. A byte with
    // both 0x10 and 0x20 set counts as a ladder in both directions.
    auto ladder = [](uint8_t c, uint8_t bit) { return !(c & 0x80) && (c & bit); };
    bool tower = decl->site == KR_WG_TOWER;
    uint8_t away = tower ? 0x10 : 0x20;   // K in a tower, D in a dungeon: one level further
    uint8_t toward = tower ? 0x20 : 0x10; // the other: back towards the entrance
    const char *away_name = tower ? "ladder up" : "ladder down";
    const char *toward_name = tower ? "ladder down" : "ladder up";

    if (cell(0, KR_WG_LEVEL_ENTRY.col, KR_WG_LEVEL_ENTRY.row) != 0)
        fault_level(k, l, 0, KR_WG_LEVEL_ENTRY.col, KR_WG_LEVEL_ENTRY.row,
                    "the entry cell 5, 5 of level 0 must be plain floor (0x00)");
    for (int f = 0; f < KR_WG_LEVELS; ++f) {
        for (int i = 0; i < 256; ++i) {
            int x = i % 16, y = i / 16;
            uint8_t c = cell(f, x, y);
            if ((x == 0 || x == 15 || y == 0 || y == 15) && c != 0x80 && c != 0xFF) {
                fault_level(k, l, f, x, y,
                            "the edge of a level must be wall (0x80) or rock (0xFF), or the "
                            "player would walk into the next row");
                continue;
            }
            // Tested before the partner rule because that one reads level f + 1, which does not
            // exist above the last level.
            if (ladder(c, away) && f == KR_WG_LEVELS - 1)
                fault_level(k, l, f, x, y, "a %s on level 15 leads to a level 16 that no %s has",
                            away_name, kr_wg_site_name(decl->site));
            else if (ladder(c, away) && !ladder(cell(f + 1, x, y), toward))
                fault_level(k, l, f, x, y, "this %s needs its partner: a %s at %d, %d of level %d",
                            away_name, toward_name, x, y, f + 1);
            // Level 0 is exempt: a ladder towards the entrance there leads outside and has no
            // partner.
            if (ladder(c, toward) && f > 0 && !ladder(cell(f - 1, x, y), away))
                fault_level(k, l, f, x, y, "this %s needs its partner: a %s at %d, %d of level %d",
                            toward_name, away_name, x, y, f - 1);
        }
    }

    // Walk from the entry: forward steps refuse creatures, plain walls and rock; ladders join
    // their levels; a ladder towards the entrance on level 0 is the way out.
    std::vector<uint8_t> seen(KR_WG_MAP_BYTES, 0);
    // Any nonzero low half blocks the way, which covers 0xFF; 0x80 has a zero low half and must be
    // named. So 0x10 and 0x40 can be entered, but 0x41 cannot.
    auto passable = [&](uint8_t c) { return (c & 0x0F) == 0 && c != 0x80; };
    std::deque<int> todo;
    int start = KR_WG_LEVEL_ENTRY.row * 16 + KR_WG_LEVEL_ENTRY.col;
    if (passable(cells[start])) {
        seen[start] = 1;
        todo.push_back(start);
    }
    bool exit = false;
    static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    while (!todo.empty()) {
        int n = todo.front();
        todo.pop_front();
        // Undoes level * 256 + row * 16 + column: 837 is level 3, column 5, row 4.
        int f = n / 256, x = n % 16, y = n / 16 % 16;
        uint8_t c = cells[n];
        // The limits are tested on column and row before they are combined, because column 16
        // would otherwise turn into column 0 of the next row.
        auto visit = [&](int g, int cx, int cy) {
            if (g < 0 || g >= KR_WG_LEVELS || cx < 0 || cx > 15 || cy < 0 || cy > 15) return;
            int j = g * 256 + cy * 16 + cx;
            if (seen[j] || !passable(cells[j])) return;
            seen[j] = 1;
            todo.push_back(j);
        };
        for (int d = 0; d < 4; ++d)
            visit(f, x + dx[d], y + dy[d]);
        if (ladder(c, away)) visit(f + 1, x, y);
        // On level 0 this ladder marks the exit; the visit that follows asks for level -1, which
        // the range test in visit turns away.
        if (ladder(c, toward)) {
            if (f == 0) exit = true;
            visit(f - 1, x, y);
        }
    }
    if (!exit)
        fault_decl(k, decl,
                   "the %s of %s has no way out: level 0 needs a %s that can be reached from "
                   "the entry cell 5, 5",
                   kr_wg_site_name(decl->site), sector_name(decl).c_str(), toward_name);
    for (int f = 0; f < KR_WG_LEVELS; ++f) {
        bool any = false, chest_told = false;
        for (int i = 0; i < 256; ++i) {
            any |= seen[f * 256 + i] != 0;
            // One fault per level is enough for chests, so a level that is cut off does not repeat
            // the message for each chest in it.
            if (cells[f * 256 + i] == 0x40 && !seen[f * 256 + i] && !chest_told) {
                fault_level(k, l, f, i % 16, i / 16,
                            "this chest cannot be reached from the entry cell");
                chest_told = true;
            }
        }
        // No cell of the level was reached. The fault points at the line just before the level's
        // first row.
        if (!any)
            kr_wg_fault(k.d, l->file, l->first_line[f] - 1, 1,
                        "level %d cannot be reached from the entry cell by walking and climbing",
                        f);
    }
}

} // namespace

// Works on pairs of bytes, as the lowest bit is dropped: 0x70 and 0x71 both give 56. The accepted
// ranges are 0x02..0x0F and 0x12..0x2B, so water (0x00) and the pair 0x10, 0x11 are refused. Force
// fields, entrances and conveyances do count as walkable; callers that object to them must exclude
// them, as flood and kr_wg_open_ground do.
bool kr_wg_walkable(uint8_t byte) {
    int half = byte >> 1;
    if (half >= 1 && half <= 7) return true;
    if (half >= 9 && half <= 21) return true;
    return half == 34 || half == 36 || half == 38 || half == 40 || half == 42 || half == 44 ||
           half == 46 || half == 56;
}

int kr_wg_entrance_site(uint8_t byte) {
    // The order is not a plain count: tile 7 gives site 4 and tile 8 gives site 3. Four bytes
    // share a tile, so 0x1C..0x1F all give 4. The result 0 means no entrance.
    static const int kinds[5] = {1, 2, 4, 3, 5}; // tiles 5..9
    int tile = byte >> 2;
    return tile >= 5 && tile <= 9 ? kinds[tile - 5] : 0;
}

bool kr_wg_open_ground(uint8_t byte) {
    int half = byte >> 1;
    // Covers bytes 0x44..0x53, wider than the four exact values that kr_wg_conveyance_name knows.
    bool conveyance = half >= 0x22 && half <= 0x29;
    return kr_wg_walkable(byte) && byte != kSwamp && byte != kField && !kr_wg_entrance_site(byte) &&
           !conveyance;
}

bool kr_wg_landing(uint8_t byte) {
    // Ignores the top bit, so 0x88 is a landing cell as well as 0x08.
    return (byte & 0x7F) == 0x08;
}

const char *kr_wg_conveyance_name(uint8_t byte) {
    switch (byte) {
    case 0x44:
        return "horse";
    case 0x48:
        return "frigate";
    case 0x4C:
        return "plane";
    case 0x50:
        return "rocket";
    default:
        return nullptr;
    }
}

kr_wg_cell kr_wg_gate(int era, int slot) {
    // Out-of-range arguments give 0, 0, which is not the position of any gate in the table.
    if (era < 0 || era > 4 || slot < 0 || slot > 3) return {0, 0};
    return kGates[era][slot];
}

// From (0, 0): two rows down each step, one column right whenever the row is a multiple of 8.
kr_wg_cell kr_wg_descent(int step) {
    // Step 1 is column 0, row 2; step 4 reaches row 8 and moves to column 1; step 32 wraps to row
    // 0, also a multiple of 8, and stands in column 8. Step 0 gives 0, 0.
    int col = 0, row = 0;
    for (int i = 0; i < step; ++i) {
        row = (row + 2) % kSide;
        if (row % 8 == 0) col = (col + 1) % kSide;
    }
    return {col, row};
}

// Looks for the sector under the spelling asked for, then under the other one with the same
// number, and returns null if neither is declared. The pointer leads into s->sectors and is valid
// only while that vector is unchanged.
const kr_wg_sector *kr_wg_resolve(const kr_wg_sources *s, int on_planet, int era, int site) {
    auto find = [&](int planet) -> const kr_wg_sector * {
        for (const auto &sec : s->sectors)
            if (sec.decl->planet == planet && sec.decl->era == era && sec.decl->site == site)
                return &sec;
        return nullptr;
    };
    const kr_wg_sector *first = find(on_planet ? 1 : 0);
    return first ? first : find(on_planet ? 0 : 1);
}

void kr_wg_check(const kr_wg_sources *s, kr_wg_diag *d) {
    Check k{s, d};
    for (const kr_wg_sector &sec : s->sectors) {
        // A sector is checked only when each of its files that exists was parsed, so a syntax
        // fault does not set off misleading faults about the world. Having no creatures or talk
        // file at all is allowed.
        if (sec.map && sec.map->parsed && (!sec.creatures || sec.creatures->parsed) &&
            (!sec.talk || sec.talk->parsed)) {
            if (sec.decl->site == KR_WG_SURFACE)
                check_surface(k, sec);
            else
                check_site(k, sec);
        }
        if (sec.levels && sec.levels->parsed && (!sec.creatures || sec.creatures->parsed))
            check_levels(k, sec);
    }
    // Each surface of its own: the engine would otherwise fall back to the other spelling and
    // show a planet as an era of Earth, or the other way round.
    auto declared = [&](int planet, int n) {
        // Compares the planet flag exactly instead of calling kr_wg_resolve, whose fallback would
        // let planet 3 stand in for a missing era 3.
        for (const auto &sec : s->sectors)
            if (sec.decl->planet == planet && sec.decl->era == n && sec.decl->site == KR_WG_SURFACE)
                return true;
        return false;
    };
    // A missing surface has no line of its own, so the fault is placed just past the end of the
    // world file.
    int end = s->world.last_line + 1;
    for (int era = 0; era <= 4; ++era)
        if (!declared(0, era))
            kr_wg_fault(d, s->world.file, end, 1,
                        "no surface for Earth era %d: every era shows its time gates", era);
    for (int planet = 1; planet <= 9; ++planet)
        if (!declared(1, planet))
            kr_wg_fault(d, s->world.file, end, 1,
                        "no surface for planet %d: the rocket can land on every planet", planet);
}
