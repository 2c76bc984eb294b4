// The commit step of the overworld and the save command (Q) that runs it.
#include <cstdint>
#include <cstdio>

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

// MEND: what the DOS record cannot hold of an enhanced-fidelity save, which may be made riding
// or inside a site: the conveyance (every open puts the player on foot) and the cell the site
// was entered from (player_xy then holds the position inside it). Null when there is nothing
// to keep, so such a save writes the same file as one of original fidelity.
const kr_save_extra *extra_for(const kr_ctx *ctx, const kr_overworld *ow, kr_save_extra *extra) {
    if (ctx->enhanced != 1) return nullptr;
    uint8_t ride = ctx->ds[KR_DS_TRANSPORT];
    bool riding = ride == KR_RIDE_HORSE || ride == KR_RIDE_FRIGATE || ride == KR_RIDE_PLANE ||
                  ride == KR_RIDE_ROCKET;
    *extra = {};
    if (riding) extra->transport = ride;
    if (ow->cur_site != 0 && ow->has_return) {
        extra->has_return = 1;
        extra->return_x = static_cast<uint8_t>(ow->return_x & 63);
        extra->return_y = static_cast<uint8_t>(ow->return_y & 63);
    }
    return riding || extra->has_return ? extra : nullptr;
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
    kr_save_extra extra;
    if (kr_save_store_extra(ctx, extra_for(ctx, ow, &extra)) == 0) return 0;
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
    // MEND: a save that did not reach the disk is said, not passed off as done.
    if (save_body(ctx, ow) != 0) {
        seam_str_out(ctx, KR_S_SAVE_FAILED);
        carriage_return_prompt(ctx);
    }
}
