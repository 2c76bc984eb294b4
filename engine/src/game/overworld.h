// The overworld record and how it is opened: a fresh start, the player's record, a DS checkpoint,
// and the one-frame map dump. The loop is loop.h, the view view.h, the move rules movement.h,
// the sites sites.h, the command letters commands.h, the turn turn.h, the commit step commit.h.
#pragma once

#include <cstdint>

#include "files/world.h"
#include "game/view.h"
#include "machine/frame.h"
#include "machine/tiles.h"

struct kr_ctx;

inline constexpr int KR_HELD_BUFFERS = 4;

// A sector buffer whose store failed just before a site change would have replaced it: its
// bytes wait here and come back, still dirty, when that sector is loaded again (commit.cpp).
struct kr_held_buffer {
    int32_t used;
    int32_t is_map;
    uint16_t sector;
    const char *label;
    uint8_t bytes[KR_SECTOR_MAP_SIZE];
};

// The overworld record: the loaded sector (files/world.h) and the state of play around it.
struct kr_overworld : kr_sector {
    kr_held_buffer held[KR_HELD_BUFFERS];
    int32_t unkept;         // 1 when a store failed with every held slot taken (commit.cpp)
    uint16_t unkept_sector; // the sector of that buffer
    // The art and the picture.
    kr_tileset tiles;
    kr_ega_tiles ega_tiles;
    int32_t ega_on;          // 1 when the EGA tiles are drawn
    char ega_theme_name[32]; // "default" when none was named
    kr_view view;            // 20 by 10 view values, the player at column 9, row 5
    kr_frame pixels;         // the frame that is presented and dumped, composed by view.cpp:
                             // whatever else draws into it calls kr_overworld_picture_lost
    kr_picture picture;      // what the last draw asked of the frame and what it shows
    // Where the player stands and what waits.
    int32_t x, y;     // column and row, 0..63
    uint8_t pending;  // a command letter waiting for its direction: A, F, S, T, U, or 0
    uint8_t edge;     // 255: the map wraps (surface); 4: cells beyond it show view value 4
    int32_t cur_era;  // era of the loaded sector
    int32_t cur_site; // site kind of the loaded sector
    int32_t gates_shown;
    int32_t turns;        // creature turns since the record was opened
    int32_t turns_logged; // turns at the last per-turn log
    int32_t ghosts_due;   // 1: the ghost count of the last new turn is still to be taken
    // The surface cell a site was entered from, kept apart from player_xy, which a save inside
    // the site (enhanced fidelity) overwrites with the position there.
    int32_t has_return;
    int32_t return_x, return_y;
    char message[384];    // the last open or site change, or why it failed
    char reason[128];     // why an open failed, without paths: what the screen shows
    int32_t folder_fault; // 1 when the open failed on the game folder (tiles, folder, sector)
};

// Fresh start (era 3, column 33, row 23, surface); 0 or -1 with the reason in message.
int kr_overworld_init(kr_ctx *ctx, kr_overworld *ow);
// Start from the player record in the DS mirror; 0 or -1 with the reason in message.
int kr_overworld_init_state(kr_ctx *ctx, kr_overworld *ow);
// "overworld: <message>" on standard error, and after a failure about the game folder a second
// line that names the check to run on it (kr --check-data).
void kr_overworld_report(const kr_ctx *ctx, const kr_overworld *ow);
// Fresh start and the loop; on failure "overworld: <message>" on standard error and -1.
int kr_overworld_run(kr_ctx *ctx, kr_overworld *ow);
// --dump-map: opens a record (the player's when there is one), draws once, writes a PPM.
int kr_overworld_dump(kr_ctx *ctx, const char *path);
