// The seams: each stands for one routine of the DOS program (its address is the asm tag) and is
// the only way game logic reaches the screen, keyboard, timer, speaker and generator.
#pragma once

#include <cstdint>

#include "machine/ctx.h"

struct kr_ctx;

void seam_char_print(kr_ctx *ctx, uint8_t ch);                         // 5003
void seam_char_out(kr_ctx *ctx, uint8_t ch);                           // teletype, no DS cursor
void seam_str_out(kr_ctx *ctx, const char *text);                      // 4FDF
void seam_goto(kr_ctx *ctx, int col, int row);                         // 51FD
void seam_str_out_at(kr_ctx *ctx, int col, int row, const char *text); // 51EB
void seam_clear_row(kr_ctx *ctx, int row);
void seam_clear_screen(kr_ctx *ctx);                  // 4C1C
int seam_key_poll(kr_ctx *ctx, uint8_t key[2]);       // 4F4D, never blocks
int seam_key_wait(kr_ctx *ctx, uint8_t key[2]);       // 4F4D, blocks
int seam_key_wait_shown(kr_ctx *ctx, uint8_t key[2]); // presents first when it can

// For as long as it lives, owner draws the picture shown before a key wait and frame is the
// frame shown; both go back to what they were when it ends, so nothing freed is drawn.
class kr_present_scope {
  public:
    kr_present_scope(kr_ctx *ctx, kr_present_owner *owner, kr_frame *frame)
        : ctx_(ctx), owner_(ctx->present_owner), frame_(ctx->frame) {
        ctx->present_owner = owner;
        ctx->frame = frame;
    }
    ~kr_present_scope() {
        ctx_->present_owner = owner_;
        ctx_->frame = frame_;
    }
    kr_present_scope(const kr_present_scope &) = delete;
    kr_present_scope &operator=(const kr_present_scope &) = delete;

  private:
    kr_ctx *ctx_;
    kr_present_owner *owner_;
    kr_frame *frame_;
};
unsigned seam_rand_byte(kr_ctx *ctx);                       // 5217
void seam_wait_ms(kr_ctx *ctx, unsigned ms);                // 52CA
void seam_tone(kr_ctx *ctx, uint16_t divisor, unsigned ms); // 5CD2
void seam_present(kr_ctx *ctx);
int seam_present_frame(kr_ctx *ctx);
// Whether seam_present_frame shows anything: a frame is set and the renderer presents frames.
// Pixel work that only a presented frame would show is skipped when it does not.
bool kr_frame_shown(const kr_ctx *ctx);

// The clock's sleep, when the clock has one.
void kr_wait_ms(kr_ctx *ctx, unsigned ms);

// Enhanced mode only: the text and a carriage return on the text window.
void kr_feedback(kr_ctx *ctx, const char *text);
