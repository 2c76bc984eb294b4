// The commit step of the overworld and the save command (Q) that runs it.
#include <cstdint>
#include <cstdio>

#include "creatures.h"
#include "ctx.h"
#include "ds_map.h"
#include "gen_content.h"
#include "movement.h"
#include "overworld.h"
#include "save.h"
#include "seams.h"

namespace {

void carriage_return_prompt(kr_ctx *ctx) {
    seam_char_print(ctx, 0x0D);
    seam_str_out(ctx, KR_S_PROMPT);
}

} // namespace

int save_body(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    ds[KR_DS_PLAYER_XY] = static_cast<uint8_t>(ow->x);
    ds[KR_DS_PLAYER_XY + 1] = static_cast<uint8_t>(ow->y);
    ds[KR_DS_ERA] = static_cast<uint8_t>(ow->cur_era);
    ds[KR_DS_SITE] = static_cast<uint8_t>(ow->cur_site);
    if (ow->map_dirty) kr_overworld_store(ctx, ow, 1);
    if (ow->monx_dirty) kr_overworld_store(ctx, ow, 0);
    if (kr_save_store(ctx) == 0) return 0;
    char path[512];
    kr_save_path(ctx, path, sizeof path);
    std::fprintf(stderr, "kr: could not write %s; the character stays as it is in memory\n", path);
    return 1;
}

int kr_overworld_autosave(kr_ctx *ctx, kr_overworld *ow) { return save_body(ctx, ow); }

void kr_overworld_save(kr_ctx *ctx, kr_overworld *ow, const kr_save_policy *policy) {
    seam_str_out(ctx, KR_S_SAVE_HEADING);
    carriage_return_prompt(ctx);
    if (const char *refusal = kr_save_refusal(ctx, policy)) {
        seam_str_out(ctx, refusal);
        carriage_return_prompt(ctx);
        return;
    }
    seam_str_out(ctx, KR_S_ONE_MOMENT);
    carriage_return_prompt(ctx);
    // Saving stores the creature table first, so a wound or a kill that no creature's move has
    // stored since is kept with the sector.
    kr_monsters_store(ctx, ow);
    // MEND: a save that did not reach the disk is said, not passed off as done.
    if (save_body(ctx, ow) != 0) {
        seam_str_out(ctx, KR_S_SAVE_FAILED);
        carriage_return_prompt(ctx);
    }
}
