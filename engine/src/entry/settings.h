// The settings that stay between runs: a file in the user's config folder with one option a line
// ("aspect = square"), read before the command line, which overrides it. The entry keeps where
// each setting came from for --print-config.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "entry/option_table.h"

struct kr_ctx;

enum kr_setting_source : int { KR_FROM_DEFAULT = 0, KR_FROM_FILE, KR_FROM_COMMAND_LINE };

inline constexpr size_t KR_SETTINGS_PATH_SIZE = 1024;
inline constexpr size_t KR_SETTINGS_VALUE_SIZE = 1024;     // longest value, with its end
inline constexpr size_t KR_SETTINGS_MAX_BYTES = 64 * 1024; // the rest of a longer file is ignored

struct kr_setting_origin {
    kr_setting_source source;
    int32_t line; // the file's line, for KR_FROM_FILE
};

// Owned by the entry for the whole run: the string values read from the file live here, and the
// context's option fields point into it.
struct kr_settings {
    char path[KR_SETTINGS_PATH_SIZE]; // the file read or looked for; empty when none applies
    int32_t state;                    // KR_SETTINGS_* below
    kr_setting_origin origin[KR_SET_COUNT];
    char values[KR_SET_COUNT][KR_SETTINGS_VALUE_SIZE];
    int32_t key_lines[256]; // the file's line of each "key = FROM TO" in force, by FROM
};

// A key's name in a "key" line: a letter or other printable character, UP, DOWN, LEFT, RIGHT,
// PAUSE, or a key script's name (SP, CR, ESC, TAB, BS, 0x41). The code, or -1.
int kr_settings_key_code(const char *name);

enum : int32_t {
    KR_SETTINGS_NOT_LOOKED = 0, // --no-config, or no config folder could be named
    KR_SETTINGS_ABSENT,         // no file there: every setting keeps its default
    KR_SETTINGS_READ,
    KR_SETTINGS_UNREADABLE, // there, but not a readable regular file (said on stderr)
};

// Reads settings text (the bytes of a file named name): every line that is well formed sets its
// setting unless the command line set it already (origin KR_FROM_COMMAND_LINE); a bad line is
// reported on err as "kr: NAME:LINE: ..." and ignored. Returns the number of bad lines.
int kr_settings_apply_text(kr_ctx *ctx, kr_settings *s, const char *text, size_t len, FILE *err);

// Reads the file at s->path (at most KR_SETTINGS_MAX_BYTES of it) and applies it as above;
// sets s->state. A missing file is no error.
void kr_settings_read_file(kr_ctx *ctx, kr_settings *s, FILE *err);

// --print-config: where the settings come from, then every setting in force with its value and
// its origin, one a line.
void kr_settings_print(const kr_ctx *ctx, const kr_settings *s, FILE *out);
