// The overworld's picture: the map view (or the first-person picture inside a tower or dungeon)
// and the text rows under it, drawn into the record's pixel frame.
#pragma once

struct kr_ctx;
struct kr_overworld;

// The view and text rows 20..24 into pixels; stores the view position in DS:0000 and writes the
// per-turn log when a turn has passed since the last draw.
void kr_overworld_draw(kr_ctx *ctx, kr_overworld *ow);
// The pixel frame as a PPM in the palette the art uses: 0 or -1.
int kr_overworld_write_frame(const kr_overworld *ow, const char *path);
