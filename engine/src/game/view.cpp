// The overworld's picture: the 20 by 10 map view with the player and the gate cell (or the
// first-person picture), and the text rows under it; the per-turn log follows a new turn.
#include "game/view.h"

#include <cstring>

#include "files/out_file.h"
#include "files/turnlog.h"
#include "game/creatures.h"
#include "game/dungeon.h"
#include "game/dungeon_map.h"
#include "game/gates.h"
#include "game/overworld.h"
#include "game/status.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/flash.h"
#include "machine/frame.h"
#include "machine/seams.h"

namespace {

constexpr int PLAYER_TILE = 60;
constexpr int PLAYER_COL = 9, PLAYER_ROW = 5;

// Rows 0..159 cleared in 64-byte blocks: plain vector stores, where one 51,200-byte clear is a
// string store that the instruction counts of a profiler take as a step a byte.
void clear_picture_rows(kr_frame *f) {
    constexpr int BLOCK = 64, BYTES = 20 * 8 * KR_FRAME_W;
    static_assert(BYTES % BLOCK == 0);
    for (int at = 0; at < BYTES; at += BLOCK)
        std::memset(f->pixels + at, 0, BLOCK);
}

// Whether anyone looks at the frame as soon as it is drawn: a window that shows frames, or the
// dungeon's line trace, which follows the drawing step by step.
bool seen_now(kr_ctx *ctx, bool dungeon) {
    if (kr_frame_shown(ctx)) return true;
    return dungeon && kr_dungeon_lines_traced(ctx);
}

// The view values around the player, with the showing gate's cell.
void fill_view(kr_ctx *ctx, kr_overworld *ow) {
    kr_view_fill(&ow->view, ow->map_loaded ? ow->map : nullptr, ow->x, ow->y, ow->edge);
    int gx = 0, gy = 0;
    if (kr_gate_current_cell(ctx, ow, &gx, &gy)) {
        int col = gx - (ow->x - PLAYER_COL), row = gy - (ow->y - PLAYER_ROW);
        if (col >= 0 && col < KR_VIEW_COLS && row >= 0 && row < KR_VIEW_ROWS)
            ow->view.cells[row * KR_VIEW_COLS + col] = 0x60;
    }
}

// The view into rows 0..159: every cell's tile (value >> 1), the player's cell always tile 60
// whatever it rides; a cell whose tile the frame shows already is left as it is, and so is a
// cell whose view value is not drawn (0x80 or more).
void compose_view(kr_ctx *ctx, kr_overworld *ow) {
    fill_view(ctx, ow);
    kr_picture &p = ow->picture;
    if (!p.tiles_shown) std::memset(p.shown_tile, 0xFF, sizeof p.shown_tile); // none known there
    for (int i = 0; i < KR_VIEW_ROWS; ++i)
        for (int j = 0; j < KR_VIEW_COLS; ++j) {
            int v = kr_view_at(&ow->view, j, i);
            int tile = v >> 1;
            if (i == PLAYER_ROW && j == PLAYER_COL)
                tile = PLAYER_TILE;
            else if (v == -1)
                continue;
            uint8_t &shown = p.shown_tile[i * KR_VIEW_COLS + j];
            if (shown == tile) continue;
            if (ow->ega_on)
                kr_frame_blit_tile_ega(&ow->pixels, &ow->ega_tiles, tile, j * 16, i * 16);
            else
                kr_frame_blit_tile(&ow->pixels, &ow->tiles, tile, j * 16, i * 16);
            shown = static_cast<uint8_t>(tile);
        }
    p.tiles_shown = 1;
}

// The text rows of the last draw into rows 160..199, in colour 3 on colour 0; the cells whose
// character the frame shows already are left as they are.
void compose_text(kr_overworld *ow) {
    kr_picture &p = ow->picture;
    uint8_t white = kr_frame_text_colour(&ow->pixels);
    for (int k = 0; k < KR_PICTURE_TEXT_ROWS * KR_VRAM_COLS; ++k) {
        uint8_t ch = p.text[k * 2];
        if (p.chars_shown && p.shown_char[k] == ch) continue;
        kr_font_draw_cell(&ow->pixels, KR_PICTURE_TEXT_ROW + k / KR_VRAM_COLS, k % KR_VRAM_COLS, ch,
                          white, 0);
        p.shown_char[k] = ch;
    }
    p.chars_shown = 1;
}

void compose(kr_ctx *ctx, kr_overworld *ow) {
    kr_picture &p = ow->picture;
    // The first-person picture is drawn in the 4-colour palette, the view in the art's; the text
    // takes white in either, so a change of palette redraws every cell.
    int ega = !p.dungeon && ow->ega_on ? 1 : 0;
    if (ega != p.shown_ega) kr_overworld_picture_lost(ow);
    ow->pixels.ega = ega;
    p.shown_ega = ega;
    if (p.dungeon) {
        // Cleared above the text rows; the first-person picture never reaches them.
        clear_picture_rows(&ow->pixels);
        kr_dungeon_render(ctx, ow, ctx->ds[KR_DS_LIGHT] != 0);
        p.tiles_shown = 0;
    } else {
        compose_view(ctx, ow);
    }
    compose_text(ow);
    p.behind = 0;
}

void draw(kr_ctx *ctx, kr_overworld *ow, bool ghosts_later) {
    uint8_t *ds = ctx->ds;
    ds[KR_DS_VIEW_XY] = static_cast<uint8_t>(ow->x);
    ds[KR_DS_VIEW_XY + 1] = static_cast<uint8_t>(ow->y);
    // MEND: enhanced fidelity only. The panel is redrawn whenever one of its numbers changed (a
    // move's food, a pass, a swamp, a force field, a theft), before the text rows go into the
    // picture; the DOS panel kept the old numbers until one of its own redraws.
    if (ctx->opt.enhanced == 1) kr_status_refresh(ctx);
    bool new_turn = ow->turns != ow->turns_logged;
    ow->turns_logged = ow->turns;
    auto turn = static_cast<unsigned>(ow->turns);
    kr_picture &p = ow->picture;
    p.dungeon = kr_site_is_dungeon(ctx);
    std::memcpy(p.text, ctx->vram.cells + KR_PICTURE_TEXT_ROW * KR_VRAM_COLS * 2, sizeof p.text);
    p.behind = 1;
    bool logged = new_turn && kr_turnlog_writes(ctx, turn);
    if (logged || seen_now(ctx, p.dungeon)) compose(ctx, ow);
    if (!new_turn) return;
    if (!p.dungeon) { // the ghost count is the surface's; the state JSON of the log reads it
        if (ghosts_later && !logged)
            kr_monsters_ghosts_due(ow);
        else
            kr_monsters_ghosts_take(ctx, ow);
    }
    kr_turnlog(ctx, &ow->pixels, turn);
}

} // namespace

void kr_overworld_draw(kr_ctx *ctx, kr_overworld *ow) {
    draw(ctx, ow, false);
}

void kr_overworld_draw_pass(kr_ctx *ctx, kr_overworld *ow) {
    draw(ctx, ow, true);
}

const kr_frame *kr_overworld_frame(kr_ctx *ctx, kr_overworld *ow) {
    if (ow->picture.behind) compose(ctx, ow);
    return &ow->pixels;
}

void kr_overworld_picture_lost(kr_overworld *ow) {
    ow->picture.tiles_shown = 0;
    ow->picture.chars_shown = 0;
}

int kr_overworld_write_frame(kr_ctx *ctx, kr_overworld *ow, const char *path) {
    return kr_frame_write_ppm_own(kr_overworld_frame(ctx, ow), path);
}

void kr_overworld_flash(kr_ctx *ctx, kr_overworld *ow, int view_col, int view_row) {
    // The flash presents the frame, drawn before the key: its text rows first, so the reply
    // and the panel's numbers are on screen while the cell flashes.
    if (kr_frame_shown(ctx)) {
        kr_font_draw_vram_rows(ctx->frame, &ctx->vram, 20, 24);
        kr_overworld_picture_lost(ow); // the frame's text rows are no longer the last draw's
    }
    kr_flash_cell(ctx, view_col, view_row);
}
