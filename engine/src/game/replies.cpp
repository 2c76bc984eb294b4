/*
 * Reply endings print the carriage return first, so the prompt starts a line.
 */
#include "game/replies.h"

#include "gen_content.h"
#include "machine/seams.h"

void kr_carriage_return(kr_ctx *ctx) {
    seam_char_print(ctx, 0x0D);
}

void kr_cmd_done(kr_ctx *ctx) {
    kr_carriage_return(ctx);
    seam_str_out(ctx, KR_S_PROMPT);
}
