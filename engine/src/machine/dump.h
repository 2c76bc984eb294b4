// Renderings of a run's state: the screen box, the screen text, the digest JSON, the state JSON.
#pragma once

#include <cstdio>

struct kr_ctx;

inline constexpr int KR_SCREEN_TEXT_MAX = 40 * 25 + 24;
inline constexpr int KR_JSON_BUF = 8192;

void kr_dump_screen(const kr_ctx *ctx, FILE *out);
int kr_screen_text(const kr_ctx *ctx, char *buf, int size);
int kr_state_digest_json(const kr_ctx *ctx, char *buf, int size);
int kr_state_json(const kr_ctx *ctx, char *buf, int size);
void kr_dump_state_json(const kr_ctx *ctx, FILE *out);
void kr_engine_version(char *buf, int size);
