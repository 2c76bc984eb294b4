// Key scripts: one key token per line, read whole before the game starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

inline constexpr uint8_t KR_SCRIPT_WAIT = 0xFF; // the entry that makes one poll report no key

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

// The code of one token, or -1 when it is not a key; WAIT gives KR_SCRIPT_WAIT.
int kr_key_token_code(const char *token);
