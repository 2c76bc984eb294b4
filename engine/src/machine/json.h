// JSON strings as the engine's reports write them: the bytes between double quotes, a quote or
// a backslash with a backslash before it, every byte outside 0x20..0x7E as \u00XX.
#pragma once

#include <cstddef>
#include <cstdio>

void kr_json_put_string(FILE *out, const char *bytes, size_t length);
void kr_json_put_cstring(FILE *out, const char *text);
