// The DS mirror's start values and the DS checkpoint reader behind --load-ds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// All 1,616 bytes zero, then text_attr 0x0F and right_margin 0x28.
void kr_state_init(uint8_t *ds);

// Reads a checkpoint of whitespace-separated hex into the mirror from DS:0000: 0 loaded, -1
// refused. Bytes read before a refusal stay in the mirror.
int kr_state_load_ds(uint8_t *ds, const char *path);

// The reader without its messages: the bytes read into ds from DS:0000, their count in stored.
enum { KR_DS_READ_OK = 0, KR_DS_READ_TOO_LARGE = 1, KR_DS_READ_NOT_HEX = 2 };
int kr_state_read_ds(uint8_t *ds, FILE *in, size_t *stored);

// The same reader on an open stream; path only names the file in messages.
int kr_state_load_ds_stream(uint8_t *ds, FILE *in, const char *path);

// Writes DS:0000..DS:027F as 1,280 lower-case hex digits, no separator, no newline.
int kr_state_write_dump(const uint8_t *ds, FILE *out);
