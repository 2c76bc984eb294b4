// The replay recorder: per presented screen change, digests of the screen text and digest JSON;
// with --replay-digest 2 also of the whole DS mirror (the report then says "digest_version": 2).
#pragma once

#include <cstdint>
#include <cstdio>

#include "machine/dump.h"
#include "machine/sha256.h"
#include "machine/vram.h"

struct kr_ctx;

inline constexpr int KR_REPLAY_MAX_STEPS = 4096;
inline constexpr int KR_REPLAY_MAX_KEYS = 1024;

struct kr_replay {
    int32_t step_count;
    int32_t at_key[KR_REPLAY_MAX_STEPS];
    char screen_digest[KR_REPLAY_MAX_STEPS][65];
    char state_digest[KR_REPLAY_MAX_STEPS][65];
    char mirror_digest[KR_REPLAY_MAX_STEPS][65]; // digest version 2: SHA-256 of DS:0000..064F
    uint32_t step_rolls[KR_REPLAY_MAX_STEPS];
    int32_t key_count;
    char key_tokens[KR_REPLAY_MAX_KEYS][16];
    int32_t truncated;
    // The digests of consecutive steps hash on from what their texts share with the last ones.
    kr_sha256_run screen_run;
    kr_sha256_run state_run;
    // The last step's screen text, the grid it was made from and where each row begins in it: a
    // step makes the text anew from the first row that changed.
    uint8_t text_cells[KR_VRAM_ROWS * KR_VRAM_COLS * 2];
    char text[KR_SCREEN_TEXT_MAX + 2];
    int32_t text_row_at[KR_VRAM_ROWS + 1];
    int32_t text_made;
    // The steps whose digests are still to make, with their texts: they are hashed side by side
    // when KR_SHA256_LANES have gathered, and before the digests are read.
    int32_t pending;
    int32_t pending_step[KR_SHA256_LANES];
    char pending_screen[KR_SHA256_LANES][KR_SCREEN_TEXT_MAX + 2];
    size_t pending_screen_len[KR_SHA256_LANES];
    char pending_state[KR_SHA256_LANES][KR_JSON_BUF];
    size_t pending_state_len[KR_SHA256_LANES];
};

void kr_replay_begin(kr_ctx *ctx);
// The key list from the script's bytes as the script input read them: its lines taken as the
// key-script reader takes them (pieces of at most 255 bytes, each up to a newline, the first
// token of each, nothing from the token EOF on).
void kr_replay_set_keys(kr_ctx *ctx, const char *text, size_t size);
void kr_replay_record(kr_ctx *ctx);
// Makes the digests of the steps recorded so far (kr_replay_put does it first).
void kr_replay_digests(kr_ctx *ctx);
// The report into an open stream: 0, or -1 without a recorder or when a write failed. The file
// is opened by files/out_file.h (kr_replay_write).
int kr_replay_put(kr_ctx *ctx, FILE *out);
void kr_replay_end(kr_ctx *ctx); // frees the recorder, replay = null
