// kr_ctx: the one record of a run, passed first to every operation of the engine.
#pragma once

#include <cstdint>
#include <cstdio>

#include "backends.h"
#include "out_file.h"
#include "vram.h"

struct kr_frame;
struct kr_replay;
struct kr_selftest;

inline constexpr int KR_DS_SIZE = 1616; // DS:0000 to DS:064F

// The files whose store failed in this run (PLAYER, sector files), for the run's last line.
struct kr_unsaved {
    int32_t failures;  // stores that failed
    int32_t count;     // names listed
    int32_t more;      // 1 when a name did not fit
    char names[1024];  // ", " between the names of the files still not saved
};

struct kr_ctx {
    int32_t headless;
    int32_t enhanced;
    int32_t ega;
    const char *ega_theme;
    const char *ega_theme_dir;
    const kr_renderer_ops *renderer;
    const kr_input_ops *input;
    const kr_audio_ops *audio;
    const kr_clock_ops *clock;
    kr_vram vram;
    uint8_t ds[KR_DS_SIZE];
    kr_frame *frame;
    int32_t trace_on;
    FILE *trace_file;
    kr_out_file trace_out; // the --trace=FILE file while it is written
    int32_t dump_state;
    const char *dump_frame;
    const char *load_ds;
    FILE *roll_trace;
    kr_out_file roll_out; // the --trace-rolls file while it is written
    int32_t ghosts;
    int32_t flashes;
    int32_t unstamped;
    int32_t unstamped_at_load;
    void (*present_hook)(kr_ctx *ctx);
    int32_t dump_each;
    const char *dump_screen;
    int32_t dump_screen_done;
    int32_t debug_cli;
    const char *debug_path;
    int32_t debug_limit;
    int32_t selftest;
    uint32_t rolls;
    int32_t seed;
    int32_t script_pos;
    kr_replay *replay;
    int32_t auto_pass_polls;
    int32_t keep_site_state;
    int32_t restart_title;
    int32_t enter_world;
    int32_t input_ended;
    const char *content_source;
    const char *script_path;
    const char *save_dir;
    const char *data_dir;
    int32_t save_created;
    int32_t renderer_kind; // 1 SDL, 2 terminal
    int32_t play_map;
    int32_t dev;
    int32_t cleanroom;
    int32_t quit; // non-zero stops every waiting loop; its final value is the exit status
    void *renderer_state;
    void *input_state;
    void *audio_state;
    void *clock_state;
    kr_selftest *selftest_state;
    kr_unsaved unsaved;
};

// Zero-fills the record and sets the one non-zero default (debug_limit 200).
void kr_ctx_reset(kr_ctx *ctx);
// Notes the outcome of one store of the file at path: a failure counts and lists the name, a
// later success takes it off the list again.
void kr_ctx_note_store(kr_ctx *ctx, const char *path, bool ok);
