// Three views of the player record in the DS mirror, all drawn through the text seams.
#pragma once

struct kr_ctx;

// The four-line panel at column 30 of rows 20..23: hit points, food, experience, gold.
// Leaves the right margin at 29 and the cursor where it was.
void kr_status_draw(kr_ctx *ctx);
// Redraws the panel when the screen does not show the numbers the DS mirror holds; 1 when it
// did. The overworld calls it before every picture, so no move, pass or hit leaves it stale.
int kr_status_refresh(kr_ctx *ctx);
// The character sheet of the Z command, on a cleared screen.
void kr_status_draw_full(kr_ctx *ctx);
// The short summary shown when no display can show the world, on rows 1..6.
void kr_status_draw_character(kr_ctx *ctx);

// The name at index in a content table, or fallback when the index is outside it.
const char *kr_content_name(const char *const *table, int count, unsigned index,
                            const char *fallback);
