// The per-turn debug log of --debug cli: a PPM and the state JSON after every overworld turn.
#pragma once

struct kr_ctx;
struct kr_frame;

void kr_turnlog(kr_ctx *ctx, const kr_frame *pixels, unsigned turn);
