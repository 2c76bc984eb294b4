// The overworld record and the game proper: opening a sector, the main loop, the turn cycle,
// the commit step and death. The sector members are read and written by world.h; the move rules
// are movement.h, the command letters commands.h.
#pragma once

#include <cstdint>

#include "frame.h"
#include "tiles.h"

struct kr_ctx;
struct kr_save_policy;

inline constexpr int KR_SECTOR_MAP_SIZE = 4096;
inline constexpr int KR_SECTOR_MONX_SIZE = 256;
inline constexpr int KR_SECTOR_TLKX_SIZE = 256;
inline constexpr int KR_STROKES_SIZE = 2048;
inline constexpr int KR_HELD_BUFFERS = 4;

// A sector buffer whose store failed just before a site change would have replaced it: its
// bytes wait here and come back, still dirty, when that sector is loaded again (movement.cpp).
struct kr_held_buffer {
    int32_t used;
    int32_t is_map;
    uint16_t sector;
    const char *label;
    uint8_t bytes[KR_SECTOR_MAP_SIZE];
};

struct kr_overworld {
    // The loaded sector (world.h).
    uint8_t map[KR_SECTOR_MAP_SIZE];      // live terrain, creatures stamped in
    uint8_t map_base[KR_SECTOR_MAP_SIZE]; // terrain without creatures
    uint8_t monx[KR_SECTOR_MONX_SIZE];    // the creature file image
    uint16_t map_sector;                  // era in the low byte, site kind in the high byte
    uint16_t monx_sector;
    int32_t map_loaded;
    int32_t monx_loaded;
    int32_t map_dirty;
    int32_t monx_dirty;
    const char *map_label; // the plain prefix the file was found under; a store writes it back
    const char *monx_label;
    uint8_t tlkx[KR_SECTOR_TLKX_SIZE];
    int32_t tlkx_loaded;
    uint8_t strokes[KR_STROKES_SIZE];
    int32_t strokes_loaded;
    kr_held_buffer held[KR_HELD_BUFFERS];
    // The art and the picture.
    kr_tileset tiles;
    kr_ega_tiles ega_tiles;
    int32_t ega_on;           // 1 when the EGA tiles are drawn
    char ega_theme_name[32];  // "default" when none was named
    kr_view view;             // 20 by 10 view values, the player at column 9, row 5
    kr_frame pixels;          // the frame that is presented and dumped
    // Where the player stands and what waits.
    int32_t x, y;     // column and row, 0..63
    uint8_t pending;  // a command letter waiting for its direction: A, F, S, T, U, or 0
    uint8_t edge;     // 255: the map wraps (surface); 4: cells beyond it show view value 4
    int32_t cur_era;  // era of the loaded sector
    int32_t cur_site; // site kind of the loaded sector
    int32_t gates_shown;
    int32_t turns;        // creature turns since the record was opened
    int32_t turns_logged; // turns at the last per-turn log
    // The surface cell a site was entered from, kept apart from player_xy, which a save inside
    // the site (enhanced fidelity) overwrites with the position there.
    int32_t has_return;
    int32_t return_x, return_y;
    char message[384];    // the last open or site change, or why it failed
    char reason[128];     // why an open failed, without paths: what the screen shows
};

// Fresh start (era 3, column 33, row 23, surface); 0 or -1 with the reason in message.
int kr_overworld_init(kr_ctx *ctx, kr_overworld *ow);
// Start from the player record in the DS mirror; 0 or -1 with the reason in message.
int kr_overworld_init_state(kr_ctx *ctx, kr_overworld *ow);
// Fresh start and the loop; on failure "overworld: <message>" on standard error and -1.
int kr_overworld_run(kr_ctx *ctx, kr_overworld *ow);
// The main loop; 0 when the run or the input ends.
int kr_overworld_loop(kr_ctx *ctx, kr_overworld *ow);
// --dump-map: opens a record (the player's when there is one), draws once, writes a PPM.
int kr_overworld_dump(kr_ctx *ctx, const char *path);
// The view (or the first-person picture) and text rows 20..24 into pixels; logs a new turn.
void kr_overworld_draw(kr_ctx *ctx, kr_overworld *ow);
// The PASS action: food and a creature turn.
void kr_overworld_pass(kr_ctx *ctx, kr_overworld *ow);
// Death of the character: the numbers zeroed and the name shown; play goes on.
void kr_death(kr_ctx *ctx);

// The commit step: the position and sector into the record, the dirty sector files written,
// then PLAYER. 1 when PLAYER could not be stored, else 0; sector store failures keep the
// buffer dirty (and are said on standard error).
int kr_overworld_autosave(kr_ctx *ctx, kr_overworld *ow);
// The save command (Q) under a policy: refuses where the policy forbids, else commits.
void kr_overworld_save(kr_ctx *ctx, kr_overworld *ow, const kr_save_policy *policy);

// Steps the overworld's files share.
// The turn tail after every turn-taking action: countdowns, the creatures' turn, arrivals, damage.
void creature_turn(kr_ctx *ctx, kr_overworld *ow);
// The commit step itself (the save command, the autosave and site entry run it).
int save_body(kr_ctx *ctx, kr_overworld *ow);
