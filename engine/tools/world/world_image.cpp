/*
 * Turns the loaded and checked sources into the bytes of every output file, all in memory.
 * kr_wg_build walks the sectors and makes a map, a creature and a talk file for each, while the
 * *_cells helpers add readable lines about the same sector to the text of CELLS.txt. The stroke
 * table, pictures and optional pilot record follow, and the manifest comes last because it lists
 * the sizes of the others. The creature, talk, stroke and picture images start from zeros, so
 * whatever a source leaves out stays zero.
 */
#include "world_image.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Declared apart from the body to carry the attribute, which lets the compiler check the arguments
// against the format string.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    // Output longer than 511 characters is cut, so one call should make one line, not a whole
    // text.
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

std::string sector_title(const kr_wg_sector_decl *d) {
    // For a planet sector the era field holds the planet's number.
    if (d->planet) return format("planet %d %s", d->era, kr_wg_site_name(d->site));
    return format("earth era %d %s", d->era, kr_wg_site_name(d->site));
}

const char *shop_name(int site, int col, int row) {
    static const char *const town[4] = {"weapons shop", "armour shop", "no shop", "horse shop"};
    // The south-west quarter of a castle or plain site is a spell shop under the DOS rules and
    // the outfitter in enhanced fidelity.
    static const char *const other[4] = {"clue seller", "food shop", "outfitter", "spell shop"};
    // Bit 0 is the east half, bit 1 the south half. Column 40, row 10 gives 1: the armour shop in
    // a town, the food shop elsewhere.
    int q = (col >= 32 ? 1 : 0) + (row >= 32 ? 2 : 0);
    return site == KR_WG_TOWN ? town[q] : other[q];
}

const char *creature_name(int tile) {
    switch (tile) {
    case 0x2C:
        return "sea serpent";
    case 0x30:
        return "rat";
    case 0x34:
        return "spider (paralyses legs)";
    case 0x38:
        return "eye (paralyses arms)";
    case 0x3C:
        return "ghost (sleep)";
    case 0x40:
        return "dragon";
    case 0x48:
        return "pirate ship";
    case 0x60:
        return "guard";
    case 0x64:
        return "jester";
    case 0x68:
        return "merchant";
    case 0x6C:
        return "tax collector";
    case 0xF0:
        return "fighter";
    case 0xF4:
        return "cleric";
    case 0xF8:
        return "wizard";
    case 0xFC:
        return "thief";
    default:
        return "creature";
    }
}

std::string role_name(int role) {
    // Roles above 0x80 are talk numbers counted from 1, so 0x83 prints as "talk:3"; 0x80 itself
    // falls through to the default.
    if (role > 0x80) return format("talk:%d", role - 0x80);
    switch (role) {
    case 0:
        return "still";
    case 1:
        return "hostile";
    case 2:
        return "follow";
    case 3:
        return "wander";
    default:
        return format("role 0x%02X", role);
    }
}

// Null tells surface_cells that the cell is nothing to list.
const char *thing(uint8_t b) {
    if (b == 0x5C) return "force field";
    if (b == 0x54) return "bridge";
    return kr_wg_conveyance_name(b);
}

void surface_cells(const kr_wg_sources *s, const kr_wg_sector &sec, std::string &out) {
    const kr_wg_sector_decl *d = sec.decl;
    std::string f = kr_wg_sector_file(d, "map");
    const uint8_t *m = sec.map->cells;
    if (!d->planet) {
        if (d->era == 3) out += format("%s %d %d fresh start\n", f.c_str(), 33, 23);
        if (d->era == 2)
            out += format("%s %d %d new character's saved position\n", f.c_str(), 20, 20);
        for (int slot = 0; slot < 4; ++slot) {
            kr_wg_cell g = kr_wg_gate(d->era, slot);
            out += format("%s %d %d time gate slot %d\n", f.c_str(), g.col, g.row, slot);
        }
    }
    // Steps count from 1; only the first and the last cell of the descent are printed.
    kr_wg_cell a = kr_wg_descent(1), b = kr_wg_descent(KR_WG_DESCENT_STEPS);
    out += format("%s %d %d landing cells: the descent's first %d steps, %d %d to %d %d\n",
                  f.c_str(), a.col, a.row, KR_WG_DESCENT_STEPS, a.col, a.row, b.col, b.row);
    // Only the first force field in row order is listed, while bridges and conveyances are listed
    // each time.
    bool field_told = false;
    for (int i = 0; i < KR_WG_MAP_BYTES; ++i) {
        // Cells run row by row, 64 to a row: index 130 is column 2, row 2.
        int col = i % 64, row = i / 64;
        if (int site = kr_wg_entrance_site(m[i])) {
            // The entrance leads to a sector of the same planet or earth side and the same era;
            // "?" is printed if none is found.
            const kr_wg_sector *to = kr_wg_resolve(s, d->planet, d->era, site);
            out +=
                format("%s %d %d entrance: %s -> %s\n", f.c_str(), col, row, kr_wg_site_name(site),
                       to ? kr_wg_sector_file(to->decl, "map").c_str() : "?");
        } else if (const char *t = thing(m[i])) {
            if (m[i] == 0x5C && field_told) continue;
            field_told |= m[i] == 0x5C;
            out += format("%s %d %d %s\n", f.c_str(), col, row, t);
        }
    }
}

void site_cells(const kr_wg_sector &sec, std::string &out) {
    const kr_wg_sector_decl *d = sec.decl;
    std::string f = kr_wg_sector_file(d, "map");
    const uint8_t *m = sec.map->cells;
    out += format("%s %d %d entry cell\n", f.c_str(), 31, 62);
    // East, west, south and north, as steps from a counter towards its merchant.
    static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    for (int i = 0; i < KR_WG_MAP_BYTES; ++i) {
        int col = i % 64, row = i / 64;
        if (m[i] == 0xA0) out += format("%s %d %d locked door\n", f.c_str(), col, row);
        if (m[i] != 0x7C) continue;
        for (int n = 0; n < 4; ++n) {
            // The customer stands straight across from the merchant: for a counter at 10, 20 and a
            // merchant at 11, 20 the place to stand is 9, 20.
            int mc = col + dx[n], mr = row + dy[n], pc = col - dx[n], pr = row - dy[n];
            // Both neighbours must lie on the map, so a counter in column 0 can only match from
            // north or south.
            if (mc < 0 || mc > 63 || mr < 0 || mr > 63 || pc < 0 || pc > 63 || pr < 0 || pr > 63)
                continue;
            // The merchant is looked for in the terrain, not in the creature file. A counter with
            // merchants on two sides can give two lines.
            if (m[mr * 64 + mc] != 0x68) continue;
            // The shop follows from the customer's cell, not the merchant's: standing at column 31
            // with the merchant at 33 is still the west half.
            out += format("%s %d %d counter: %s, stand at %d %d, merchant at %d %d\n", f.c_str(),
                          col, row, shop_name(d->site, pc, pr), pc, pr, mc, mr);
        }
    }
}

void level_cells(const kr_wg_sector &sec, std::string &out) {
    const kr_wg_sector_decl *d = sec.decl;
    std::string f = kr_wg_sector_file(d, "map");
    const uint8_t *m = sec.levels->cells;
    bool tower = d->site == KR_WG_TOWER;
    out += format("%s %d %d L0 entry cell, facing east\n", f.c_str(), 5, 5);
    for (int i = 0; i < KR_WG_MAP_BYTES; ++i) {
        // Sixteen levels of 256 cells: index 300 is level 1, column 12, row 2.
        int level = i / 256, col = i % 16, row = i / 16 % 16;
        uint8_t c = m[i];
        // Cells with the top bit set hold no chest or ladder, so their lower bits must not be read
        // as such.
        if (c & 0x80) continue;
        // Compared whole, not as a bit: 0x40 with a ladder bit is listed as a ladder only.
        if (c == 0x40) out += format("%s %d %d L%d chest\n", f.c_str(), col, row, level);
        bool up = c & 0x10, down = c & 0x20;
        if (!up && !down) continue;
        // Level 0 is the ground floor of a tower but the top of a dungeon, so the way out is down
        // in the one and up in the other.
        bool exit = level == 0 && (tower ? down : up);
        out += format("%s %d %d L%d %s%s\n", f.c_str(), col, row, level,
                      up && down ? "ladders up and down"
                      : up       ? "ladder up"
                                 : "ladder down",
                      exit ? " (the way out)" : "");
    }
}

void creature_cells(const kr_wg_sector &sec, std::string &out) {
    if (!sec.creatures) return;
    std::string f = kr_wg_sector_file(sec.decl, "mon");
    for (const kr_wg_creature &c : sec.creatures->rows) {
        std::string talk;
        // Talk numbers start at 1, so role 0x81 is texts[0]. A number beyond the list gets no
        // quotation.
        if (c.role > 0x80 && sec.talk &&
            c.role - 0x80 <= static_cast<int>(sec.talk->texts.size())) {
            talk = " \"" + sec.talk->texts[c.role - 0x81] + "\"";
            // Carriage returns inside a talk text would break the rule of one entry a line.
            for (char &ch : talk)
                if (ch == '\r') ch = '|';
        }
        out += format("%s %d %d slot %d %s, %s%s\n", f.c_str(), c.col, c.row, c.slot,
                      creature_name(c.tile), role_name(c.role).c_str(), talk.c_str());
    }
}

// Two decimal digits in one byte, tens in the upper half: 37 becomes 0x37. Holds for 0 to 99.
uint8_t bcd(int v) {
    return static_cast<uint8_t>((v / 10) << 4 | v % 10);
}

// The pilot's PLAYER file: the 256-byte record (DS:0036..DS:0135) and the 128-byte tail the
// engine's blank file has (0x1A, then zeros). A fighter with the attributes a new character
// could buy, on foot, with an ANKH and the TRI-LITHIUM named; the gate clock at 0 like a new
// character's.
kr_wg_output pilot_record(const kr_wg_pilot &p) {
    std::vector<uint8_t> b(384, 0);
    b[256] = 0x1A;
    // At most 16 bytes are copied, as the sex byte follows at 0x10; a shorter name is padded by
    // the zeros already there.
    for (size_t i = 0; i < p.name.size() && i < 16; ++i)
        b[i] = static_cast<uint8_t>(p.name[i]);
    // Offsets count from DS:0036, so index 0x10 is DS:0046.
    b[0x10] = 'F';                                                 // DS:0046 sex
    b[0x11] = 0;                                                   // DS:0047 class: FIGHTER
    b[0x12] = 0;                                                   // DS:0048 race: HUMAN
    b[0x13] = static_cast<uint8_t>(p.era);                         // DS:0049 era
    b[0x14] = 0;                                                   // DS:004A site: the surface
    const uint8_t stats[6] = {0x25, 0x20, 0x20, 0x15, 0x15, 0x20}; // DS:004B..0050, BCD
    for (int i = 0; i < 6; ++i)
        b[0x15 + static_cast<size_t>(i)] = stats[i];
    // Hit points, food and gold are BCD pairs with the high byte first: 0x04 followed by the 0x00
    // already there reads 0400.
    b[0x1B] = 0x04;                        // DS:0051 hp 0400
    b[0x1D] = 0x04;                        // DS:0053 food 0400
    b[0x22] = 0x04;                        // DS:0058 gold 0400
    b[0x24] = static_cast<uint8_t>(p.col); // DS:005A player_xy
    b[0x25] = static_cast<uint8_t>(p.row);
    b[0xA0 + 7] = 0x01;         // DS:00DD ANKH
    b[0xA0 + 15] = bcd(p.fuel); // DS:00E5 TRI-LITHIUM
    return {"pilot/PLAYER", b,
            format("player record: the pilot %s, era %d at %d, %d, with an ANKH and %d "
                   "TRI-LITHIUM (play with --save-dir pilot)",
                   p.name.c_str(), p.era, p.col, p.row, p.fuel)};
}

} // namespace

// Kind, 'g' for a planet or 'x' for earth, then era and site: "map", era 3 and site 0 on earth
// give "mapx30". Values up to 9 take one digit each, the form that stale_name and
// kr_wg_expected_size recognise.
std::string kr_wg_sector_file(const kr_wg_sector_decl *decl, const char *kind) {
    return format("%s%c%u%u", kind, decl->planet ? 'g' : 'x', static_cast<unsigned>(decl->era) & 15,
                  static_cast<unsigned>(decl->site) & 15);
}

// One byte a cell in source order; the sixteen levels of a tower or dungeon fill the same number
// of bytes as one 64 by 64 map.
void kr_wg_map_image(const uint8_t *cells, uint8_t out[KR_WG_MAP_BYTES]) {
    std::memcpy(out, cells, KR_WG_MAP_BYTES);
}

// Six arrays of 32 bytes, one entry per slot; bytes 192..255 stay zero.
void kr_wg_creature_image(const kr_wg_creatures *c, uint8_t out[256]) {
    std::memset(out, 0, 256);
    if (!c) return;
    for (const kr_wg_creature &r : c->rows) {
        // The mask keeps each write inside its own 32-byte array. When two rows share a slot, the
        // later one wins.
        int s = r.slot & 31;
        out[s] = static_cast<uint8_t>(r.col);
        out[32 + s] = static_cast<uint8_t>(r.row);
        out[64 + s] = static_cast<uint8_t>(r.hp);
        out[96 + s] = static_cast<uint8_t>(r.tile);
        out[128 + s] = static_cast<uint8_t>(r.kind);
        out[160 + s] = static_cast<uint8_t>(r.role);
    }
}

// A zero byte first, then each text followed by a zero byte: text n follows the n-th zero.
void kr_wg_talk_image(const kr_wg_talk *t, uint8_t out[KR_WG_TALK_BYTES]) {
    std::memset(out, 0, KR_WG_TALK_BYTES);
    if (!t) return;
    // Texts "AB" and "C" give 00 41 42 00 43 00. Characters that would pass the end of the block
    // are dropped.
    size_t at = 1;
    for (const std::string &text : t->texts) {
        for (char ch : text)
            if (at < KR_WG_TALK_BYTES) out[at++] = static_cast<uint8_t>(ch);
        ++at; // the separator, already zero
    }
}

void kr_wg_stroke_image(const kr_wg_sprites *s, uint8_t out[KR_WG_STROKE_BYTES]) {
    std::memset(out, 0, KR_WG_STROKE_BYTES);
    for (int b = 0; b < KR_WG_SPRITE_BLOCKS; ++b) {
        int o = kr_wg_sprite_offset(b);
        size_t n = 0;
        for (const kr_wg_stroke &st : s->strokes[b]) {
            // Strokes beyond a block's capacity are left out, so they cannot run into the next
            // block; unused pairs stay zero.
            if (static_cast<int>(n) >= kr_wg_sprite_capacity(b)) break;
            out[o + 2 * n] = st.col;
            out[o + 2 * n + 1] = st.code;
            ++n;
        }
    }
}

// The CGA screen's two banks: even rows from byte 0, odd rows from byte 8000, 80 bytes a row,
// four pixels a byte with the leftmost in the top bits.
void kr_wg_picture_image(const kr_wg_picture *p, uint8_t out[KR_WG_PIC_BYTES]) {
    std::memset(out, 0, KR_WG_PIC_BYTES);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // The source picture is 80 by 50 cells, each covering 4 by 4 screen pixels, so the
            // four pixels of a byte share one colour: colour 2 gives 0xAA.
            int colour = p->colour[y / 4][x / 4] & 3;
            // Pixel x 5, y 3 lies in the odd bank: 8000 + 80 + 1 = byte 8081, shifted left by 4.
            int byte = (y & 1) * 8000 + (y >> 1) * 80 + x / 4;
            // Pixels are joined with OR, which is why the block has to be cleared first.
            out[byte] = static_cast<uint8_t>(out[byte] | colour << (6 - 2 * (x & 3)));
        }
}

std::vector<kr_wg_output> kr_wg_build(const kr_wg_sources *s) {
    std::vector<kr_wg_output> files;
    std::string cells = "# Cells worth knowing in the demonstration world: FILE COLUMN ROW [LEVEL] "
                        "WHAT.\n";
    for (const kr_wg_sector &sec : s->sectors) {
        const kr_wg_sector_decl *d = sec.decl;
        std::string title = sector_title(d);
        kr_wg_output map{kr_wg_sector_file(d, "map"), std::vector<uint8_t>(KR_WG_MAP_BYTES), {}};
        // A sector without a map must have levels; the check before building has to guarantee it.
        kr_wg_map_image(sec.map ? sec.map->cells : sec.levels->cells, map.bytes.data());
        map.what = format("terrain map: %s%s (from %s)", title.c_str(),
                          sec.levels ? ", 16 levels of 16 by 16" : "", d->map.c_str());
        kr_wg_output mon{kr_wg_sector_file(d, "mon"), std::vector<uint8_t>(256), {}};
        kr_wg_creature_image(sec.creatures, mon.bytes.data());
        size_t n = sec.creatures ? sec.creatures->rows.size() : 0;
        mon.what = format("creature file: %s, %zu creature%s (from %s)", title.c_str(), n,
                          n == 1 ? "" : "s", sec.creatures ? d->creatures.c_str() : "none");
        kr_wg_output tlk{kr_wg_sector_file(d, "tlk"), std::vector<uint8_t>(KR_WG_TALK_BYTES), {}};
        kr_wg_talk_image(sec.talk, tlk.bytes.data());
        size_t t = sec.talk ? sec.talk->texts.size() : 0;
        tlk.what = format("talk file: %s, %zu text%s (from %s)", title.c_str(), t,
                          t == 1 ? "" : "s", sec.talk ? d->talk.c_str() : "none");
        files.push_back(std::move(map));
        files.push_back(std::move(mon));
        files.push_back(std::move(tlk));
        // A sector gets one kind of terrain listing: surface, site or levels. Its creatures
        // follow, so its lines stay together in CELLS.txt.
        if (sec.map && d->site == KR_WG_SURFACE) surface_cells(s, sec, cells);
        if (sec.map && d->site != KR_WG_SURFACE) site_cells(sec, cells);
        if (sec.levels) level_cells(sec, cells);
        creature_cells(sec, cells);
    }
    kr_wg_output strokes{"monsters", std::vector<uint8_t>(KR_WG_STROKE_BYTES), {}};
    kr_wg_stroke_image(&s->sprites, strokes.bytes.data());
    strokes.what = format("stroke table: creature sprites of the first-person views (from %s)",
                          s->world.sprites.c_str());
    files.push_back(std::move(strokes));
    for (const auto &[decl, pic] : s->pictures) {
        kr_wg_output p{decl->name, std::vector<uint8_t>(KR_WG_PIC_BYTES), {}};
        kr_wg_picture_image(pic, p.bytes.data());
        p.what = format("title picture, CGA 320 by 200 (from %s)", decl->file.c_str());
        files.push_back(std::move(p));
    }
    // A line number of 0 means that the world description declares no pilot.
    if (s->world.pilot.line) files.push_back(pilot_record(s->world.pilot));
    // The 2 stands for CELLS.txt and MANIFEST.txt, which are not in the list yet, so all other
    // files must be added before this point.
    std::string manifest =
        format("# The demonstration world: %zu files. NAME SIZE WHAT.\n", files.size() + 2);
    for (const kr_wg_output &f : files)
        manifest += format("%s %zu %s\n", f.name.c_str(), f.bytes.size(), f.what.c_str());
    // Needs the finished cell list for its size. The manifest counts itself in the total but has
    // no line of its own, as its size would depend on that line.
    manifest += format("CELLS.txt %zu cells worth knowing, one per line\n", cells.size());
    files.push_back(
        {"CELLS.txt", std::vector<uint8_t>(cells.begin(), cells.end()), "cells worth knowing"});
    files.push_back(
        {"MANIFEST.txt", std::vector<uint8_t>(manifest.begin(), manifest.end()), "this list"});
    return files;
}
