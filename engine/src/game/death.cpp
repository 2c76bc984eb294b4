// Death of the character: the DOS program zeroes the numbers, redraws the panel and prints the
// name with "IS DEAD"; play goes on.
#include "game/death.h"

#include <cstring>

#include "game/replies.h"
#include "game/status.h"
#include "gen_content.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/seams.h"

void kr_death(kr_ctx *ctx) {
    uint8_t *ds = ctx->ds;
    std::memset(ds + KR_DS_HP, 0, KR_DS_PLAYER_XY - KR_DS_HP); // hp, food, exp and gold
    kr_status_draw(ctx);
    for (int i = 0; i < 3; ++i)
        kr_carriage_return(ctx);
    char name[17];
    int n = 0;
    for (; n < 16 && ds[KR_DS_PLAYER_NAME + n]; ++n)
        name[n] = static_cast<char>(ds[KR_DS_PLAYER_NAME + n]);
    name[n] = 0;
    seam_str_out(ctx, name);
    seam_str_out(ctx, KR_S_IS_DEAD);
    kr_carriage_return(ctx);
    // MEND: enhanced fidelity only. Death ends the game (the overworld loop stops at the next
    // turn, nothing saved); the DOS program played on with the zeroed character, and the next
    // save wrote it over the last one made alive.
    if (ctx->opt.enhanced == 1) ctx->dead = 1;
}
