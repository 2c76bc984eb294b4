// The replay recorder: per presented screen change, digests of the screen text and digest JSON;
// with --replay-digest 2 also of the whole DS mirror (the report then says "digest_version": 2).
#pragma once

#include <cstdint>
#include <cstdio>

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
};

void kr_replay_begin(kr_ctx *ctx);
void kr_replay_set_keys(kr_ctx *ctx, const char *path);
void kr_replay_record(kr_ctx *ctx);
// The report into an open stream: 0, or -1 without a recorder or when a write failed. The file
// is opened by files/out_file.h (kr_replay_write).
int kr_replay_put(kr_ctx *ctx, FILE *out);
void kr_replay_end(kr_ctx *ctx); // frees the recorder, replay = null
