// The first-person picture of towers and dungeons, drawn as the DOS game drew it: up to seven
// depths of nested cross-sections, side walls as diagonals or side openings, doors, ladder
// openings, chests, and the creatures in the corridor from the stroke table. Every point comes
// from the tables below, indexed by depth; each drawing step carries the address of the DOS
// routine it stands for, which the line trace (KR_DG_LINES) prints.
#include <cstdio>
#include <cstdlib>

#include "game/dungeon.h"
#include "game/dungeon_map.h"
#include "game/overworld.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/frame.h"

namespace {

using table = uint8_t[8];

// The corridor's cross-section at the near edge of depth d, and (the tables ending in 1) at its
// far edge.
constexpr table DG_XL = {0, 64, 96, 112, 120, 124, 126, 127};
constexpr table DG_XL1 = {64, 96, 112, 120, 124, 126, 127, 127};
constexpr table DG_XR = {255, 191, 159, 143, 135, 131, 129, 128};
constexpr table DG_XR1 = {191, 159, 143, 135, 131, 129, 128, 128};
constexpr table DG_YT = {0, 32, 48, 56, 60, 62, 63, 63};
constexpr table DG_YT1 = {32, 48, 56, 60, 62, 63, 63, 127};
constexpr table DG_YB = {127, 95, 79, 71, 67, 65, 64, 64};
constexpr table DG_YB1 = {95, 79, 71, 67, 65, 64, 64, 16};
// The extra points of doors, ladder openings and chests (the DOS tables at these addresses).
constexpr table T_620F = {96, 112, 120, 124, 126, 127, 127, 127};
constexpr table T_6210 = {112, 120, 124, 126, 127, 127, 127, 255};
constexpr table T_6219 = {159, 143, 135, 131, 129, 128, 128, 128};
constexpr table T_621A = {143, 135, 131, 129, 128, 128, 128, 0};
constexpr table T_6231 = {16, 72, 100, 114, 121, 124, 127, 127};
constexpr table T_6232 = {72, 100, 114, 121, 124, 127, 127, 48};
constexpr table T_6239 = {48, 88, 108, 118, 123, 124, 127, 127};
constexpr table T_623A = {88, 108, 118, 123, 124, 127, 127, 239};
constexpr table T_6241 = {239, 183, 155, 141, 134, 131, 128, 128};
constexpr table T_6242 = {183, 155, 141, 134, 131, 128, 128, 207};
constexpr table T_6249 = {207, 167, 147, 137, 132, 131, 128, 128};
constexpr table T_624A = {167, 147, 137, 132, 131, 128, 128, 119};
constexpr table T_6251 = {119, 91, 77, 70, 66, 64, 64, 64};
constexpr table T_6259 = {103, 83, 73, 68, 66, 64, 64, 64};
constexpr table T_6261 = {42, 53, 59, 61, 62, 63, 63, 63};
constexpr table T_6269 = {8, 36, 50, 57, 60, 62, 63, 63};
constexpr table T_6271 = {24, 44, 54, 58, 61, 62, 63, 63};
constexpr table T_6279 = {119, 91, 77, 70, 67, 65, 64, 64};
constexpr table T_6281 = {103, 83, 73, 69, 66, 65, 64, 64};
constexpr table T_6289 = {111, 87, 75, 69, 66, 64, 64, 64};
// The creature strokes: where the small shape of each depth starts in page 0, and the four
// 2-bit pixel colours of each pattern (the first pixel in the top bits).
constexpr table DG_DEPTH_LADDER = {0, 0, 128, 192, 224, 240, 248, 252};
constexpr table DG_PATTERN = {0xFF, 0x11, 0x88, 0xCC, 0x33, 0, 0, 0};

constexpr int ORIGIN = 16; // every point is drawn 16 pixels right and down
constexpr int DEPTHS = 7;  // depths 0..6 are drawn; the eighth sample is read but not drawn
constexpr int STROKE_BYTES = 2048;

// DgLine: the current point and the step being drawn at depth d.
struct DgLine {
    kr_frame *frame;
    FILE *trace;
    int d;
    int x0, y0;
    const char *step;

    void move(int x, int y) {
        x0 = x;
        y0 = y;
    }
    // dg_line: one segment from the current point, which the target then becomes.
    void line(int x1, int y1) {
        if (trace) {
            std::fprintf(trace, "%s d=%d (%d,%d)->(%d,%d)\n", step ? step : "?", d, x0 + ORIGIN,
                         y0 + ORIGIN, x1 + ORIGIN, y1 + ORIGIN);
            std::fflush(trace);
        }
        if (x1 != x0 || y1 != y0)
            kr_frame_line(frame, x0 + ORIGIN, y0 + ORIGIN, x1 + ORIGIN, y1 + ORIGIN, 3);
        move(x1, y1);
    }
};

// The cells the picture shows, from the player's cell (d = 0) to seven cells ahead.
struct corridor {
    uint8_t left[8], centre[8], kind[8], right[8];
};

corridor sample(kr_ctx *ctx, kr_overworld *ow) {
    corridor c{};
    int dx = 0, dy = 0;
    kr_dungeon_facing(ctx, &dx, &dy);
    int f = ctx->ds[KR_DS_FLOOR];
    auto at = [&](int col, int row) { return kr_dungeon_cell(ow->map, f, col & 63, row & 63); };
    for (int d = 0; d < 8; ++d) {
        int x = ow->x + d * dx, y = ow->y + d * dy;
        uint8_t centre = at(x, y);
        c.centre[d] = centre & 0xF0;
        // MEND: enhanced fidelity only. The DOS code took the low three bits of every cell as a
        // creature's kind, so solid rock (0xFF) showed the creature of kind 7 in the wall; there
        // rock shows none.
        bool hides = centre == KR_DG_ROCK && ctx->opt.enhanced == 1;
        c.kind[d] = hides ? 0 : centre & KR_DG_KIND;
        c.left[d] = at(x + dy, y - dx) & 0xF0;
        c.right[d] = at(x - dy, y + dx) & 0xF0;
    }
    return c;
}

// The cross-section rectangle at depth d.
void dg_6425(DgLine &l) {
    int d = l.d;
    l.step = "dg_6425";
    l.move(DG_XL[d], DG_YT[d]);
    l.line(DG_XR[d], DG_YT[d]);
    l.line(DG_XR[d], DG_YB[d]);
    l.line(DG_XL[d], DG_YB[d]);
    l.line(DG_XL[d], DG_YT[d]);
}

// The door in the wall ahead: an outline standing on the floor line.
void dg_648d(DgLine &l) {
    int d = l.d;
    l.step = "dg_648d";
    l.move(DG_XL1[d], DG_YB[d]);
    l.line(DG_XL1[d], DG_YT1[d]);
    l.line(DG_XR1[d], DG_YT1[d]);
    l.line(DG_XR1[d], DG_YB[d]);
}

// The ladder pole, traced under the name of the opening drawn before it.
void dg_6684(DgLine &l) {
    int d = l.d;
    l.move(127, T_6269[d]);
    l.line(127, T_6279[d]);
    l.move(128, T_6269[d]);
    l.line(128, T_6279[d]);
}

// An opening in the floor (ladder down) or in the ceiling (ladder up), with its pole.
void ladder_opening(DgLine &l, const char *step, const table &near_y, const table &far_y) {
    int d = l.d;
    l.step = step;
    l.move(T_6232[d], near_y[d]);
    l.line(T_623A[d], far_y[d]);
    l.line(T_624A[d], far_y[d]);
    l.line(T_6242[d], near_y[d]);
    l.line(T_6232[d], near_y[d]);
    dg_6684(l);
}

// A chest on the floor: its front, its lid and the edges between.
void dg_66cb(DgLine &l) {
    int d = l.d;
    l.step = "dg_66cb";
    l.move(T_620F[d], T_6289[d]);
    l.line(T_621A[d], T_6289[d]);
    l.line(T_621A[d], T_6251[d]);
    l.line(T_620F[d], T_6251[d]);
    l.line(T_620F[d], T_6289[d]);
    l.line(T_6210[d], T_6259[d]);
    l.line(T_6219[d], T_6259[d]);
    l.line(T_6219[d], T_6289[d]);
    l.line(T_621A[d], T_6251[d]);
    l.move(T_621A[d], T_6289[d]);
    l.line(T_6219[d], T_6259[d]);
}

// One side of depth d: an opening (the corridor's edge and the side passage's far wall) or a
// wall (its two diagonals) with perhaps a door in it. near and far are DG_XL/DG_XL1 on the left,
// DG_XR/DG_XR1 on the right; door_near and door_far the door's columns.
struct side {
    const char *opening, *wall, *door;
    const table &near, &far, &door_near, &door_far;
};

constexpr side LEFT = {"dg_6291", "dg_6377", "dg_64e2", DG_XL, DG_XL1, T_6231, T_6239};
constexpr side RIGHT = {"dg_6304", "dg_63ce", "dg_653f", DG_XR, DG_XR1, T_6241, T_6249};

void draw_side(DgLine &l, const side &s, uint8_t cell) {
    int d = l.d;
    if (!(cell & 0x80)) {
        l.step = s.opening;
        l.move(s.near[d], DG_YT[d]);
        l.line(s.near[d], DG_YB[d]);
        l.move(s.near[d], DG_YT1[d]);
        l.line(s.far[d], DG_YT1[d]);
        l.line(s.far[d], DG_YB1[d]);
        l.line(s.near[d], DG_YB1[d]);
        return;
    }
    l.step = s.wall;
    l.move(s.near[d], DG_YT[d]);
    l.line(s.far[d], DG_YT1[d]);
    l.move(s.far[d], DG_YB1[d]);
    l.line(s.near[d], DG_YB[d]);
    if ((cell & 0x60) != 0x40) return;
    l.step = s.door;
    l.move(s.door_near[d], T_6251[d]);
    l.line(s.door_near[d], DG_YT1[d]);
    l.line(s.door_far[d], T_6261[d]);
    l.line(s.door_far[d], T_6259[d]);
}

// The corridor from the player's cell outwards, until a wall ends it.
void draw_walls(DgLine &l, const corridor &c) {
    l.d = 0;
    dg_6425(l); // the outer frame
    for (int d = 0; d < DEPTHS; ++d) {
        l.d = d;
        uint8_t centre = c.centre[d];
        if (centre & 0x80) {
            dg_6425(l);
            bool door = (centre & 0x60) == 0x40;
            if (door) dg_648d(l);
            if (d == 0 && door) continue; // standing in a doorway: no side walls at depth 0
            return;
        }
        if (centre & KR_DG_DOWN) ladder_opening(l, "dg_6594", T_6279, T_6281);
        if (centre & KR_DG_UP) ladder_opening(l, "dg_660c", T_6269, T_6271);
        if (!(centre & KR_DG_UP) && (centre & KR_DG_CHEST)) dg_66cb(l);
        draw_side(l, LEFT, c.left[d]);
        draw_side(l, RIGHT, c.right[d]);
    }
}

// dg_sprite_page: one stroke list, pairs of (column cell, code) up to a column cell of 0; each
// stroke is four pixels of one pattern, two rows high. The list stops at the table's end.
void dg_sprite_page(kr_frame *f, const uint8_t *strokes, int o) {
    while (o + 1 < STROKE_BYTES && strokes[o] != 0) {
        int c = strokes[o], k = strokes[o + 1];
        int pattern = DG_PATTERN[k >> 5], r = k & 0x1F;
        for (int i = 0; i < 4; ++i) {
            int colour = (pattern >> (6 - 2 * i)) & 3;
            kr_frame_pixel(f, c * 4 + ORIGIN + i, r * 4 + ORIGIN, colour);
            kr_frame_pixel(f, c * 4 + ORIGIN + i, r * 4 + ORIGIN + 1, colour);
        }
        o += 2;
    }
}

// The creatures in the corridor, walls or not: one cell ahead from its kind's own page, further
// away the small shape of that depth, the same for every kind.
void draw_creatures(kr_frame *f, const kr_overworld *ow, const corridor &c) {
    for (int b = 1; b < DEPTHS; ++b) {
        if (!c.kind[b]) continue;
        dg_sprite_page(f, ow->strokes, b == 1 ? c.kind[b] * 256 : DG_DEPTH_LADDER[b]);
    }
}

} // namespace

int kr_dungeon_lines_traced(kr_ctx *ctx) {
    return ctx->dg_lines != nullptr;
}

void kr_dungeon_render(kr_ctx *ctx, kr_overworld *ow, int lit) {
    FILE *trace = ctx->dg_lines;
    if (!lit) return;
    corridor c = sample(ctx, ow);
    DgLine l{&ow->pixels, trace, 0, 0, 0, nullptr};
    draw_walls(l, c);
    if (ow->strokes_loaded) draw_creatures(&ow->pixels, ow, c);
}
