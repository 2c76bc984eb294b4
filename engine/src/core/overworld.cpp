// PLACEHOLDER until the overworld is built: the entry points exist and fail to open honestly,
// so the title's play entry and a new character in enhanced mode say why there is no world.
#include "overworld.h"

#include <cstdio>
#include <cstring>

#include "ctx.h"
#include "ds_map.h"

namespace {

constexpr const char *NOT_BUILT = "the overworld is not part of this build yet";

int fail_open(kr_overworld *ow) {
    std::snprintf(ow->message, sizeof ow->message, "%s", NOT_BUILT);
    return -1;
}

} // namespace

int kr_overworld_init(kr_ctx *, kr_overworld *ow) {
    std::memset(ow, 0, sizeof *ow);
    ow->cur_era = 3;
    ow->x = 33;
    ow->y = 23;
    ow->edge = 255;
    return fail_open(ow);
}

int kr_overworld_init_state(kr_ctx *ctx, kr_overworld *ow) {
    std::memset(ow, 0, sizeof *ow);
    const uint8_t *ds = ctx->ds;
    ow->x = ds[KR_DS_PLAYER_XY];
    ow->y = ds[KR_DS_PLAYER_XY + 1];
    ow->cur_era = ds[KR_DS_ERA];
    ow->cur_site = ds[KR_DS_SITE];
    ow->edge = ow->cur_site == 0 ? 255 : 4;
    return fail_open(ow);
}

int kr_overworld_run(kr_ctx *ctx, kr_overworld *ow) {
    if (kr_overworld_init(ctx, ow) != 0) {
        std::fprintf(stderr, "overworld: %s\n", ow->message);
        return -1;
    }
    return kr_overworld_loop(ctx, ow);
}

int kr_overworld_loop(kr_ctx *, kr_overworld *) { return 0; }
