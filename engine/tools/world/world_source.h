// The text sources of the demonstration world and their parsers. Every parser takes the text of
// one file and its name, fills a plain record, and reports each fault as "FILE:LINE:COL: text"
// into a diagnostics list; none of them reads past its input or trusts any count in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Faults found so far, each one line "FILE:LINE:COL: message". Collecting stops at `limit`.
struct kr_wg_diag {
    std::vector<std::string> lines;
    size_t limit = 40;
    size_t dropped = 0;
};

void kr_wg_fault(kr_wg_diag *d, const std::string &file, int line, int col, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
inline bool kr_wg_ok(const kr_wg_diag *d) {
    return d->lines.empty() && d->dropped == 0;
}

// A source file that failed to parse leaves `parsed` at 0; its record is then not checked further.

// Map sizes: a site map is 64 by 64 terrain bytes; a tower or dungeon 16 levels of 16 by 16 cells.
inline constexpr int KR_WG_MAP_SIDE = 64;
inline constexpr int KR_WG_LEVELS = 16;
inline constexpr int KR_WG_LEVEL_SIDE = 16;
inline constexpr int KR_WG_MAP_BYTES = 4096;

// One legend entry: the byte a character stands for. Creature entries mark the start cell of a
// creature, which must then be listed in the sector's creature file.
struct kr_wg_glyph {
    int defined = 0;
    uint8_t byte = 0;
    int creature = 0;
    int line = 0;
    std::string name;
};

struct kr_wg_legend {
    std::string file;
    int parsed = 0;
    kr_wg_glyph map[128];   // characters of 64 by 64 maps
    kr_wg_glyph level[128]; // characters of tower and dungeon levels
};

// The cell codes a tower or dungeon level may hold (walls, doors, chests, ladders, rock).
bool kr_wg_level_code_allowed(uint8_t code);

struct kr_wg_map {
    std::string file;
    int parsed = 0;
    uint8_t cells[KR_WG_MAP_BYTES] = {}; // row * 64 + column
    char chars[KR_WG_MAP_BYTES] = {};    // the source character of each cell, for messages
};

struct kr_wg_levels {
    std::string file;
    int parsed = 0;
    uint8_t cells[KR_WG_MAP_BYTES] = {}; // level * 256 + row * 16 + column
    char chars[KR_WG_MAP_BYTES] = {};
    int first_line[KR_WG_LEVELS] = {}; // source line of row 0 of each level
    std::string titles[KR_WG_LEVELS];  // text after "level N" in the header
};

// Source position of one cell of a map or level, for messages.
inline int kr_wg_map_line(int row) {
    return row + 1;
}
inline int kr_wg_level_line(const kr_wg_levels *l, int level, int row) {
    return l->first_line[level] + row;
}

enum kr_wg_field { KR_WG_SLOT, KR_WG_COL, KR_WG_ROW, KR_WG_HP, KR_WG_TILE, KR_WG_KIND, KR_WG_ROLE };

struct kr_wg_creature {
    int slot = 0, col = 0, row = 0, hp = 0, tile = 0, kind = 0, role = 0;
    int line = 0;
    int field_col[7] = {}; // source column of each field
};

struct kr_wg_creatures {
    std::string file;
    int parsed = 0;
    std::vector<kr_wg_creature> rows;
};

// Role bytes with names in creature files.
inline constexpr int KR_WG_ROLE_STILL = 0;
inline constexpr int KR_WG_ROLE_HOSTILE = 1;
inline constexpr int KR_WG_ROLE_FOLLOW = 2;
inline constexpr int KR_WG_ROLE_WANDER = 3;
inline constexpr int KR_WG_ROLE_TALK = 0x80; // + text number

struct kr_wg_talk {
    std::string file;
    int parsed = 0;
    std::vector<std::string> texts; // text n at index n - 1, already in game bytes (0x0D breaks)
    std::vector<int> lines;
};

inline constexpr int KR_WG_TALK_BYTES = 256;
inline constexpr int KR_WG_TALK_TEXT_MAX = 159; // what a 160-byte reader buffer can hold

// Creature sprites of the first-person view. Block 0..6 are the pages of kinds 1..7 (drawn one
// cell ahead); blocks 7..11 the small shapes of depths 2..6 on page 0.
inline constexpr int KR_WG_SPRITE_BLOCKS = 12;
inline constexpr int KR_WG_STROKE_BYTES = 2048;

struct kr_wg_stroke {
    uint8_t col;  // column cell, 1..63
    uint8_t code; // pattern << 5 | row cell
};

struct kr_wg_sprites {
    std::string file;
    int parsed = 0;
    int line[KR_WG_SPRITE_BLOCKS] = {}; // header line of each block, 0 when not drawn
    std::vector<kr_wg_stroke> strokes[KR_WG_SPRITE_BLOCKS];
};

// Where each block lives in the stroke table and how many strokes fit before the next list.
int kr_wg_sprite_offset(int block);
int kr_wg_sprite_capacity(int block);
const char *kr_wg_sprite_block_name(int block, char *buf, size_t size);

// A title picture: 80 by 50 characters, each a 4 by 4 block of one of the four colours.
inline constexpr int KR_WG_PIC_COLS = 80;
inline constexpr int KR_WG_PIC_ROWS = 50;
inline constexpr int KR_WG_PIC_BYTES = 16000;

struct kr_wg_picture {
    std::string file;
    int parsed = 0;
    uint8_t colour[KR_WG_PIC_ROWS][KR_WG_PIC_COLS] = {};
};

// The world description: which sources make which sector.
enum kr_wg_site {
    KR_WG_SURFACE = 0,
    KR_WG_PLAIN,
    KR_WG_TOWN,
    KR_WG_CASTLE,
    KR_WG_TOWER,
    KR_WG_DUNGEON
};

struct kr_wg_sector_decl {
    int planet = 0; // 0: an Earth era; otherwise a planet (1..9)
    int era = 0;    // Earth era 0..4, or the planet's number
    int site = 0;
    std::string map, creatures, talk; // file names; "-" for creatures or talk means none
    int line = 0;
    int col_map = 0, col_creatures = 0, col_talk = 0;
};

struct kr_wg_picture_decl {
    std::string name, file;
    int line = 0, col_file = 0;
};

// A ready pilot: a character written as the PLAYER file of the save folder "pilot", who owns an
// ANKH and TRI-LITHIUM and stands on an Earth era's surface.
struct kr_wg_pilot {
    std::string name; // 1..12 capital letters
    int era = 0;      // Earth era 0..4
    int col = 0, row = 0;
    int fuel = 0; // TRI-LITHIUM, 1..99
    int line = 0; // 0: the world has no pilot
};

struct kr_wg_world {
    std::string file;
    int parsed = 0;
    int last_line = 0;
    std::string legend, sprites;
    int legend_line = 0, sprites_line = 0;
    std::vector<kr_wg_sector_decl> sectors;
    std::vector<kr_wg_picture_decl> pictures;
    kr_wg_pilot pilot;
};

const char *kr_wg_site_name(int site);

void kr_wg_parse_legend(std::string_view text, const std::string &file, kr_wg_legend *out,
                        kr_wg_diag *d);
void kr_wg_parse_map(std::string_view text, const std::string &file, const kr_wg_legend *legend,
                     kr_wg_map *out, kr_wg_diag *d);
void kr_wg_parse_levels(std::string_view text, const std::string &file, const kr_wg_legend *legend,
                        kr_wg_levels *out, kr_wg_diag *d);
void kr_wg_parse_creatures(std::string_view text, const std::string &file,
                           const kr_wg_legend *legend, kr_wg_creatures *out, kr_wg_diag *d);
void kr_wg_parse_talk(std::string_view text, const std::string &file, kr_wg_talk *out,
                      kr_wg_diag *d);
void kr_wg_parse_sprites(std::string_view text, const std::string &file, kr_wg_sprites *out,
                         kr_wg_diag *d);
void kr_wg_parse_picture(std::string_view text, const std::string &file, kr_wg_picture *out,
                         kr_wg_diag *d);
void kr_wg_parse_world(std::string_view text, const std::string &file, kr_wg_world *out,
                       kr_wg_diag *d);
