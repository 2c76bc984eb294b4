// The overworld's picture: the 20 by 10 map view with the player and the gate cell (or the
// first-person picture), and the text rows under it; the per-turn log follows a new turn.
#include "game/view.h"

#include <cstring>

#include "files/out_file.h"
#include "files/turnlog.h"
#include "game/creatures.h"
#include "game/dungeon.h"
#include "game/gates.h"
#include "game/overworld.h"
#include "game/status.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/frame.h"

namespace {

constexpr int PLAYER_TILE = 60;

// Rows 0..159 cleared in 64-byte blocks: plain vector stores, where one 51,200-byte clear is a
// string store that the instruction counts of a profiler take as a step a byte.
void clear_picture_rows(kr_frame *f) {
    constexpr int BLOCK = 64, BYTES = 20 * 8 * KR_FRAME_W;
    static_assert(BYTES % BLOCK == 0);
    for (int at = 0; at < BYTES; at += BLOCK) std::memset(f->pixels + at, 0, BLOCK);
}

} // namespace

void kr_overworld_draw(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    ds[KR_DS_VIEW_XY] = static_cast<uint8_t>(ow->x);
    ds[KR_DS_VIEW_XY + 1] = static_cast<uint8_t>(ow->y);
    // MEND: the panel is redrawn whenever one of its numbers changed (a move's food, a pass,
    // a swamp or a force field), before the text rows go into the picture.
    kr_status_refresh(ctx);
    bool new_turn = ow->turns != ow->turns_logged;
    ow->turns_logged = ow->turns;
    if (kr_site_is_dungeon(ctx)) {
        ow->pixels.ega = 0; // the first-person picture is drawn in the 4-colour palette
        // The frame is cleared above the text rows, which redraw every pixel of rows 160..199.
        clear_picture_rows(&ow->pixels);
        kr_dungeon_render(ctx, ow, ds[KR_DS_LIGHT] != 0);
        kr_font_draw_vram_rows(&ow->pixels, &ctx->vram, 20, 24);
        if (new_turn) kr_turnlog(ctx, &ow->pixels, static_cast<unsigned>(ow->turns));
        return;
    }
    kr_view_fill(&ow->view, ow->map_loaded ? ow->map : nullptr, ow->x, ow->y, ow->edge);
    int gx = 0, gy = 0;
    if (kr_gate_current_cell(ctx, ow, &gx, &gy)) {
        int col = gx - (ow->x - 9), row = gy - (ow->y - 5);
        if (col >= 0 && col < KR_VIEW_COLS && row >= 0 && row < KR_VIEW_ROWS)
            ow->view.cells[row * KR_VIEW_COLS + col] = 0x60;
    }
    ow->pixels.ega = ow->ega_on ? 1 : 0;
    // The frame is not cleared first: the view draws every pixel of rows 0..159 (no view value
    // reaches 0x80) and the text rows every pixel of rows 160..199, so a clear changes nothing.
    if (ow->ega_on)
        kr_frame_draw_view_ega(&ow->pixels, &ow->view, &ow->ega_tiles, PLAYER_TILE, 9, 5);
    else
        kr_frame_draw_view(&ow->pixels, &ow->view, &ow->tiles, PLAYER_TILE, 9, 5);
    kr_font_draw_vram_rows(&ow->pixels, &ctx->vram, 20, 24);
    if (new_turn) {
        ctx->ghosts = kr_monsters_ghost_cells(ctx, ow);
        kr_turnlog(ctx, &ow->pixels, static_cast<unsigned>(ow->turns));
    }
}

int kr_overworld_write_frame(const kr_overworld *ow, const char *path) {
    return kr_frame_write_ppm_own(&ow->pixels, path);
}
