// The --ega check before start-up: the requested theme must be loadable.
#include "entry/info.h"
#include "files/tiles_ega.h"
#include "machine/ctx.h"

int kr_ega_check(kr_ctx *ctx, char *reason, size_t size) {
    return kr_tiles_ega_validate(ctx, reason, size);
}
