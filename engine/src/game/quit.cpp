#include "game/quit.h"

#include "files/save.h"
#include "game/commit.h"
#include "game/replies.h"
#include "gen_content.h"
#include "machine/ctx.h"
#include "machine/seams.h"

// MEND: the DOS program had no window to close and no quit key (Q saves and plays on); closing
// the window used to end the run at once, losing everything since the last Q.
int kr_overworld_quit(kr_ctx *ctx, kr_overworld *ow) {
    const char *why = kr_save_refusal(ctx, kr_save_policy_for(ctx));
    if (!why) {
        if (save_body(ctx, ow) == 0) return 1;
        why = KR_S_SAVE_FAILED;
    }
    int32_t closed = ctx->window_closed;
    // The question needs keys again: the close ended the input of the loops it passed through.
    kr_ctx_clear_stop(ctx);
    ctx->input_ended = 0;
    ctx->window_closed = 0;
    seam_str_out(ctx, why);
    kr_carriage_return(ctx);
    seam_str_out(ctx, KR_S_QUIT_UNSAVED);
    uint8_t key[2] = {0, 0};
    int r = seam_key_wait_shown(ctx, key);
    if (r < 1) return 1; // closed again, or the input ended: quit as asked
    if (key[0] == 'Y') {
        if (closed) kr_ctx_end(ctx, 1);
        return 1;
    }
    kr_cmd_done(ctx);
    return 0;
}
