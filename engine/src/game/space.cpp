// PLACEHOLDER: space travel is not built yet. L in the rocket prints its first text and the
// not-built line; nothing else happens. The issue that builds space travel replaces this file.
#include "game/space.h"

#include "game/absent.h"
#include "gen_content.h"
#include "machine/seams.h"

void kr_space_launch(kr_ctx *ctx, kr_overworld *) {
    seam_str_out(ctx, KR_S_LAUNCH_ROCKET);
    kr_not_built(ctx, true);
}
