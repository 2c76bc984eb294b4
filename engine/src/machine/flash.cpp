// The overworld's hit marker: the DOS program exclusive-ors a ring into the 16 by 16 cell,
// sounds the tone, and exclusive-ors it again. It sits above the text grid and reaches the
// screen and the speaker only through the seams.
#include "machine/flash.h"

#include "machine/ctx.h"
#include "machine/frame.h"
#include "machine/seams.h"

const uint8_t KR_RING_XOR[64] = {
    0x04, 0x10, 0x00, 0x0F, 0xF0, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x03, 0xFF, 0xFF, 0xC0, 0x0F, 0xFF,
    0xFF, 0xF0, 0x0F, 0xFF, 0xFF, 0xF0, 0x3F, 0xFF, 0xFF, 0xFC, 0x3F, 0xFF, 0xFF, 0xFC, 0x3F, 0xFF,
    0xFF, 0xFC, 0x3F, 0xFF, 0xFF, 0xFC, 0x3F, 0xFF, 0xFF, 0xFC, 0x3F, 0xFF, 0xFF, 0xFC, 0x0F, 0xFF,
    0xFF, 0xF0, 0x0F, 0xFF, 0xFF, 0xF0, 0x03, 0xFF, 0xFF, 0xC0, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x0F,
};

namespace {

void xor_ring(kr_frame *f, int view_col, int view_row) {
    for (int i = 0; i < 16; ++i) {
        int y = view_row * 16 + i;
        if (y < 0 || y >= KR_FRAME_H) continue;
        for (int k = 0; k < 16; ++k) {
            int x = view_col * 16 + k;
            if (x < 0 || x >= KR_FRAME_W) continue;
            int v = (KR_RING_XOR[i * 4 + k / 4] >> (6 - 2 * (k % 4))) & 3;
            f->pixels[y * KR_FRAME_W + x] ^= static_cast<uint8_t>(v);
        }
    }
}

} // namespace

// The overworld's hit marker: invert a ring of the cell, sound the tone, restore the cell.
// Without a renderer that presents the frame the ring is not drawn at all: inverted and
// restored with nothing shown in between, it would leave the frame as it was.
void kr_flash_cell(kr_ctx *ctx, int view_col, int view_row) {
    ctx->flashes++;
    bool shown = kr_frame_shown(ctx);
    if (shown) {
        xor_ring(ctx->frame, view_col, view_row);
        seam_present_frame(ctx);
    }
    seam_tone(ctx, 2048, 150);
    // MEND: the ringed cell stays on screen for the tone's 150 ms, through the clock backend
    // (the tone itself does not wait); a renderer that shows no frame does not wait, and the
    // script clock of a headless run only counts the time.
    if (shown) kr_wait_ms(ctx, 150);
    if (shown) {
        xor_ring(ctx->frame, view_col, view_row);
        seam_present_frame(ctx);
    }
}
