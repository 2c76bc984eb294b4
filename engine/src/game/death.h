// Death of the character.
#pragma once

struct kr_ctx;

// The numbers zeroed (hp, food, experience, gold), the panel redrawn and the name shown; play
// goes on in original fidelity, and ends in enhanced fidelity (ctx->dead).
void kr_death(kr_ctx *ctx);
