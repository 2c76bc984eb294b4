// The per-turn debug log of --debug cli: a PPM and the state JSON after every overworld turn.
#pragma once

struct kr_ctx;
struct kr_frame;

// Turn files are named in buffers of this size: "<debug path>/<UTC stamp>/turn-<n>.json".
inline constexpr int KR_TURNLOG_NAME_SIZE = 512;
// The longest --debug-path whose turn files can all be named in full: the name adds "/", the
// 20-character stamp, "/turn-", up to 10 digits and ".json".
inline constexpr int KR_DEBUG_PATH_MAX = KR_TURNLOG_NAME_SIZE - 1 - (1 + 20 + 6 + 10 + 5);

// After overworld turn `turn`: the frame as turn-<n>.ppm and the state JSON as turn-<n>.json.
void kr_turnlog(kr_ctx *ctx, const kr_frame *pixels, unsigned turn);
// Whether kr_turnlog writes the files of that turn (--debug cli, within --debug-limit).
bool kr_turnlog_writes(const kr_ctx *ctx, unsigned turn);
