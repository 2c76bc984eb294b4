// The ends of the game's replies, written through the print seam by every rule that answers.
#pragma once

struct kr_ctx;

// A carriage return (0x0D through the character print seam).
void kr_carriage_return(kr_ctx *ctx);
// A carriage return and "CMD: ", the end of every reply.
void kr_cmd_done(kr_ctx *ctx);
