// The engine's own self-test screen: exercises the text, key, random, wait and speaker seams
// once per key press, without any game content.
#include <cstdio>

#include "machine/ctx.h"
#include "machine/seams.h"
#include "machine/selftest.h"

namespace {

void draw_screen(kr_ctx *ctx) {
    seam_str_out_at(ctx, 2, 2, "KR ENGINE - CP0 SKELETON");
    seam_str_out_at(ctx, 2, 4, "portable engine for the DOS game");
    seam_str_out_at(ctx, 2, 5, "spec: asm/ tree (byte-proven)");
    seam_str_out_at(ctx, 2, 7, "no game content - see CP1 extractor");
    seam_str_out_at(ctx, 2, 9, "seams: char_out str_out key_poll");
    seam_str_out_at(ctx, 2, 10, "       rand_byte timed_wait speaker");
    seam_str_out_at(ctx, 2, 12, "press Q to quit");
    // The text seams only fill the cell grid; this flushes it, so the seven lines count as one
    // screen change.
    seam_present(ctx);
}

void draw_line(kr_ctx *ctx, kr_selftest *st) {
    st->frames++;
    // Two statements fix the order of the draws: a is the earlier roll.
    unsigned a = seam_rand_byte(ctx);
    unsigned b = seam_rand_byte(ctx);
    char line[64];
    std::snprintf(line, sizeof line, "rand_byte(5217) -> %u %u f%d k%d %s", a, b,
                  static_cast<int>(st->frames), static_cast<int>(st->keys), st->last_key);
    seam_str_out_at(ctx, 1, 14, line);
    seam_wait_ms(ctx, 1);
    seam_tone(ctx, 2096, 5);
    seam_str_out_at(ctx, 1, 16, "timed_wait(52CA) ok speaker_freq(5CD2)");
    seam_present(ctx);
}

} // namespace

// Returns -1 when the context has no self-test state, and 0 however the loop ends.
int kr_selftest_run(kr_ctx *ctx) {
    kr_selftest *st = ctx->selftest_state;
    if (!st) return -1;
    draw_screen(ctx);
    while (!ctx->quit && !st->quit) {
        uint8_t key[2] = {0, 0};
        // 0 means either no key yet or the end of input, which the checks below tell apart.
        if (!seam_key_poll(ctx, key)) {
            if (kr_polls_once(ctx->opt)) return 0;
            // MEND: a windowed self-test also stops once its input has ended.
            if (ctx->input_ended) return 0;
            // Sleeps between empty polls, when the clock can, so that waiting for a key does not
            // spin.
            seam_wait_ms(ctx, 10);
            continue;
        }
        st->keys++;
        // A control byte is shown as a dot: a raw 0x0D in the line would make the text seam start
        // a new row.
        st->last_key[0] = (key[0] >= 0x20 && key[0] <= 0x7E) ? static_cast<char>(key[0]) : '.';
        st->last_key[1] = 0;
        // The poll upper-cases letters, so a typed q matches too unless the key map changes it.
        // The quit key is counted but draws no line.
        if (key[0] == 'Q' || key[0] == 0x03) {
            st->quit = 1;
            continue;
        }
        draw_line(ctx, st);
    }
    return 0;
}
