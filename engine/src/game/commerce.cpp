// PLACEHOLDER: commerce and theft are not built yet. S and T answer with the not-built line
// instead of waiting for a direction, so the two operations below are never reached; the issue
// that builds commerce replaces this file and drops the two kr_commerce_not_built calls in
// commands.cpp.
#include "game/commerce.h"

#include "game/absent.h"

int kr_commerce_not_built(kr_ctx *ctx) {
    kr_not_built(ctx, true);
    return 1;
}

int kr_commerce_transact(kr_ctx *, kr_overworld *, int, int) { return 0; }
int kr_commerce_steal(kr_ctx *, kr_overworld *, int, int) { return 0; }
