// The overworld's picture: the map view (or the first-person picture inside a tower or dungeon)
// and the text rows under it, drawn into the record's pixel frame.
//
// The frame is composed only when someone looks at it: a window that shows frames, the per-turn
// log, the dungeon line trace (KR_DG_LINES), or a dump (kr_overworld_frame). A headless run
// without them never draws a pixel. Composing redraws only the cells whose tile or character
// changed since the frame last showed them.
#pragma once

#include <cstdint>

#include "machine/frame.h"
#include "machine/vram.h"

struct kr_ctx;
struct kr_overworld;

inline constexpr int KR_PICTURE_TEXT_ROW = 20; // text rows 20..24 are drawn under the view
inline constexpr int KR_PICTURE_TEXT_ROWS = 5;

// What the last draw asked the frame to show, and what the frame shows now.
struct kr_picture {
    int32_t behind;  // 1: the frame does not show the last draw yet
    int32_t dungeon; // the last draw was inside a tower or a dungeon
    // Text rows 20..24 of the grid at the last draw (cells of character and attribute): a move
    // that ends the run prints after the last draw, and the frame is of that draw.
    uint8_t text[KR_PICTURE_TEXT_ROWS * KR_VRAM_COLS * 2];
    int32_t shown_ega;   // the palette of what the frame shows: 1 the 16 colours, 0 the 4
    int32_t tiles_shown; // 1: rows 0..159 show shown_tile
    uint8_t shown_tile[KR_VIEW_ROWS * KR_VIEW_COLS];
    int32_t chars_shown; // 1: rows 160..199 show shown_char
    uint8_t shown_char[KR_PICTURE_TEXT_ROWS * KR_VRAM_COLS];
};

// The picture before a key is read: DS:0000 takes the view position, the frame is composed when
// someone looks at it now, and after a creature turn the ghost count is taken and the per-turn
// log written.
void kr_overworld_draw(kr_ctx *ctx, kr_overworld *ow);
// The loop's own draw before each key: the same, but a new turn's ghost count is left due until
// something reads it or could change it (kr_monsters_ghosts_settle, creatures.h).
void kr_overworld_draw_pass(kr_ctx *ctx, kr_overworld *ow);
// The frame as the last draw asked for it, composed now if it was left behind.
const kr_frame *kr_overworld_frame(kr_ctx *ctx, kr_overworld *ow);
// Something else drew into the frame, or the art changed: the next compose draws every cell.
void kr_overworld_picture_lost(kr_overworld *ow);
// The frame of the last draw as a PPM in the palette the art uses: 0 or -1.
int kr_overworld_write_frame(kr_ctx *ctx, kr_overworld *ow, const char *path);

// The cell flash (a ring and its tone) after the frame's text rows are brought up to date.
void kr_overworld_flash(kr_ctx *ctx, kr_overworld *ow, int view_col, int view_row);
