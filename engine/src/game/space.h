// Space travel: the rocket's launch, hyperwarp and landing (L with the rocket).
#pragma once

struct kr_ctx;
struct kr_overworld;

void kr_space_launch(kr_ctx *ctx, kr_overworld *ow);
