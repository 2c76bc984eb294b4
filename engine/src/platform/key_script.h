// Key scripts: one key token per line, read whole before the game starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

inline constexpr uint8_t KR_SCRIPT_WAIT = 0xFF; // the entry that makes one poll report no key
// A recorded session's own tokens: "WAIT*N" stands for N WAIT lines, and "CLOSE" for the window
// being closed, stored as the WAIT code with a second byte of 1. Both were refused before.
inline constexpr int KR_SCRIPT_CLOSE = 0x100;
inline constexpr uint8_t KR_SCRIPT_CLOSE_MARK = 1;
inline constexpr size_t KR_SCRIPT_MAX_ENTRIES = size_t{1} << 24; // 32 MB of entries at most

struct kr_key_script {
    uint8_t (*entries)[2]; // key code, then 0
    size_t count;
    size_t capacity;
    size_t next;
};

// Parses a whole script from a stream; path names it in messages written to err.
// 0 = loaded, -1 = refused (the script is left empty).
int kr_key_script_parse(kr_key_script *script, FILE *in, const char *path, FILE *err);
void kr_key_script_free(kr_key_script *script);
// Opens and parses the script at path: 0, or -1 after saying why on err (a file that does not
// open, an unknown token, a read error part-way).
int kr_key_script_load(kr_key_script *script, const char *path, FILE *err);

// The code of one token, or -1 when it is not a key; WAIT and WAIT*N give KR_SCRIPT_WAIT, CLOSE
// gives KR_SCRIPT_CLOSE.
int kr_key_token_code(const char *token);

// A recorded session's first line (machine/recording.h): the mark, then the options it was played
// with. Splits line in place into those words, at most max: their count, or -1 when the line is
// not a recording's first line, -2 when it holds more than max words.
int kr_key_script_header(char *line, char **words, int max);

// How many entries a token stands for: N for WAIT*N (1 to KR_SCRIPT_MAX_ENTRIES), 1 for any other
// token, 0 for a WAIT* without a count in range.
size_t kr_key_token_repeat(const char *token);
