/*
 * Prints a fixed notice on its own line through the output seams, then the command prompt if
 * asked.
 */
#include "game/absent.h"

#include "gen_content.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/seams.h"

void kr_not_built(kr_ctx *ctx, bool prompt) {
    if (ctx->ds[KR_DS_TEXT_COL] != ctx->ds[KR_DS_LEFT_MARGIN]) seam_char_print(ctx, 0x0D);
    seam_str_out(ctx, KR_S_NOT_BUILT);
    seam_char_print(ctx, 0x0D);
    if (prompt) seam_str_out(ctx, KR_S_PROMPT);
}
