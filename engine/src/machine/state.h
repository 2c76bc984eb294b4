// The DS mirror's start values and the DS checkpoint reader behind --load-ds.
#pragma once

#include <cstdint>
#include <cstdio>

// All 1,616 bytes zero, then text_attr 0x0F and right_margin 0x28.
void kr_state_init(uint8_t *ds);

// Reads a checkpoint of whitespace-separated hex into the mirror from DS:0000: 0 loaded, -1 refused.
// Bytes read before a refusal stay in the mirror.
int kr_state_load_ds(uint8_t *ds, const char *path);

// The same reader on an open stream; path only names the file in messages.
int kr_state_load_ds_stream(uint8_t *ds, FILE *in, const char *path);

// Writes DS:0000..DS:027F as 1,280 lower-case hex digits, no separator, no newline.
int kr_state_write_dump(const uint8_t *ds, FILE *out);
