// The hit marker of the map view: a ring flashed over one cell with its speaker tone.
#pragma once

#include <cstdint>

struct kr_ctx;

// Flashes one 16 by 16 cell of the map view (view column and row), with its speaker tone; counts
// the flash in the context even when no frame is shown.
void kr_flash_cell(kr_ctx *ctx, int view_col, int view_row);

// The 16 by 16 ring mask the flash exclusive-ors into the cell, four 2-bit values a byte.
extern const uint8_t KR_RING_XOR[64];
