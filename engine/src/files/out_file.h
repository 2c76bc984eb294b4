// Every output file a run writes (the replay report, the DS dump, the screen, map and frame
// pictures, the roll and call traces, the per-turn log) goes through here. A regular file, a
// name not taken yet, or a link to either is written into an exclusive temporary beside the file
// and renamed onto it when complete, so a failed write leaves what stood there before; anything
// else (a device, a pipe, a terminal) is written as it stands and never removed.
#pragma once

#include <cstdint>
#include <cstdio>

struct kr_ctx;
struct kr_frame;

struct kr_out_file {
    FILE *stream;      // write here between open and commit
    int direct;        // 1: written straight into the path
    char target[2048]; // the file the temporary replaces (links followed)
    char temp[2080];
};

// 0, or -1 with errno set (a directory gives EISDIR) and nothing created.
int kr_out_open(kr_out_file *out, const char *path);
// Flushes and closes the stream; a temporary replaces its target when every write succeeded
// and is removed otherwise. 0, or -1 with errno set.
int kr_out_commit(kr_out_file *out);
// Closes the stream and removes the temporary without replacing anything.
void kr_out_abandon(kr_out_file *out);

// The frame as a PPM or BMP file at path (machine/frame.h has the image formats): 0 or -1.
int kr_frame_write_ppm(const kr_frame *f, const char *path, const uint8_t *palette);
int kr_frame_write_ppm16(const kr_frame *f, const char *path, const uint8_t *palette);
int kr_frame_write_bmp(const kr_frame *f, const char *path, const uint8_t *palette);
int kr_frame_write_bmp16(const kr_frame *f, const char *path, const uint8_t *palette);
// The PPM through the frame's own palette (the 16-colour writer when its ega is 1).
int kr_frame_write_ppm_own(const kr_frame *f, const char *path);

// The replay report (machine/replay.h) at path: 0, or -1 without a recorder or when the file
// cannot be written; only the run's own temporary is then removed.
int kr_replay_write(kr_ctx *ctx, const char *path);

// The call trace: dest null, empty or starting with "-" traces to standard error, anything else
// into that file through file. 0 or -1.
int kr_trace_open(kr_ctx *ctx, const char *dest, kr_out_file *file);
// Ends the trace and puts a trace file in place: 0, or -1 when it could not be written.
int kr_trace_finish(kr_ctx *ctx, kr_out_file *file);
