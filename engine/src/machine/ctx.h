// kr_ctx: the one record of a run, passed first to every operation of the engine.
#pragma once

#include <cstdint>
#include <cstdio>

#include "machine/backends.h"
#include "machine/vram.h"

struct kr_frame;
struct kr_replay;
struct kr_steplog;
struct kr_recording;
struct kr_selftest;

inline constexpr int KR_DS_SIZE = 1616; // DS:0000 to DS:064F

// What the command line sets: paths, switches and limits, fixed for the whole run once the
// entry has read them. Everything the run changes as it goes is in kr_ctx itself.
struct kr_options {
    int32_t headless;          // --headless: null renderer and audio, script clock
    int32_t enhanced;          // --enhanced: 1 enhanced fidelity, 0 original
    int32_t renderer_kind;     // 1 SDL, 2 terminal
    int32_t selftest;          // --selftest
    int32_t play_map;          // --play-map
    int32_t dev;               // --dev: Ctrl-Q ends the run
    int32_t cleanroom;         // --cleanroom: the engine's own tiles
    int32_t ega;               // --ega
    const char *ega_theme;     // --ega-theme
    const char *ega_theme_dir; // --ega-theme-dir
    int32_t seed;              // --seed, low 8 bits
    int32_t auto_pass_polls;   // --auto-pass-polls (-1 never, 0 the default of 256)
    int32_t keep_site_state;   // --keep-site-state
    const char *script_path;   // --script
    const char *save_dir;      // --save-dir
    const char *data_dir;      // --data-dir
    const char *load_ds;       // --load-ds
    int32_t dump_state;        // --dump-state
    int32_t dump_each;         // --dump-each
    const char *dump_frame;    // --dump-frame
    const char *dump_screen;   // --dump-screen
    int32_t debug_cli;         // --debug cli
    const char *debug_path;    // --debug-path (the run's own directory under it once opened)
    int32_t debug_limit;       // --debug-limit (default 200, 0 no limit)
    int32_t replay_digest;     // --replay-digest: 2 adds the whole mirror to each report step
    // The window (the command line, else the settings file).
    int32_t aspect;     // --aspect: 0 4:3 (each row 1.2 times as tall), 1 square pixels
    int32_t fullscreen; // --fullscreen 1, --windowed 0
    int32_t scale;      // --scale: the window's first size in whole multiples (0: 2)
    // The key script is a recorded session (its first line says so): it is played as it was
    // played, with the waits, holds and idle turns of a window, and a renderer that takes frames.
    int32_t as_played;
    const char *record_keys; // --record-keys: the played session's key script (machine/recording.h)
    const char *demo_path;   // --demo: a recorded session played in the window
    int32_t demo_speed;      // --demo-speed: its waits divided by this (0 or 1: as played)
    // Sound (the command line, else the settings file).
    int32_t volume; // --volume: 0 (silent) to 100 (the default)
    int32_t mute;   // --mute 1, --unmute 0
    // Keys remapped by the settings file: a key (as upper-cased) arrives as key_map[key]; 0 for
    // a key left as it is.
    uint8_t key_map[256];
};

// A headless run that plays a hand-written key script polls once where a window waits: a hold
// takes one poll, and a menu with no key ready ends the run. A recorded session waits as it did.
inline bool kr_polls_once(const kr_options &opt) {
    return opt.headless && !opt.as_played;
}

// The files whose store failed in this run (PLAYER, sector files), for the run's last line.
struct kr_unsaved {
    int32_t failures; // stores that failed
    int32_t count;    // names listed
    int32_t more;     // 1 when a name did not fit
    char names[1024]; // ", " between the names of the files still not saved
};

// Whoever draws the current picture while a command waits for a key (seam_key_wait_shown): the
// overworld loop, for its record. Set only for a scope, by kr_present_scope (machine/seams.h).
struct kr_present_owner {
    void (*present)(kr_ctx *ctx, kr_present_owner *self);
};

struct kr_ctx {
    kr_options opt;
    // The backends and their private states.
    const kr_renderer_ops *renderer;
    const kr_input_ops *input;
    const kr_audio_ops *audio;
    const kr_clock_ops *clock;
    void *renderer_state;
    void *input_state;
    void *audio_state;
    void *clock_state;
    // The machine: the text grid, the DS mirror, the frame being shown.
    kr_vram vram;
    uint8_t ds[KR_DS_SIZE];
    kr_frame *frame;
    kr_present_owner *present_owner; // null when no picture is to be drawn before a key wait
    // Traces, dumps and counters of the run.
    int32_t trace_on;
    FILE *trace_file;
    FILE *roll_trace;
    FILE *dg_lines;               // the dungeon line trace named by KR_DG_LINES, or null
    int32_t turnlog_limit_said;   // the per-turn log said it stopped at --debug-limit
    int32_t turnlog_failure_said; // the per-turn log said it cannot write
    uint32_t rolls;
    kr_replay *replay;
    kr_steplog *steplog; // --step-log: one line per presented change (machine/steplog.h)
    kr_recording
        *recording;     // --record-keys: every poll's outcome as a key script (machine/recording.h)
    uint32_t keys_read; // keys the key seams handed to the game
    int32_t dump_screen_done;
    int32_t script_pos;
    int32_t ghosts;
    int32_t flashes;
    int32_t unstamped;
    int32_t unstamped_at_load;
    const char *content_source;
    int32_t demo_world;       // the data folder is kr's own demonstration world (its MANIFEST.txt)
    const char *world_source; // the installed world when the data folder is the user's copy of it
    int32_t save_created;
    kr_selftest *selftest_state;
    kr_unsaved unsaved;
    // The run flags.
    int32_t restart_title;
    int32_t enter_world;
    int32_t input_ended;
    int32_t window_closed; // the player closed the window (the input has ended with quit 1)
    int32_t dead;          // enhanced fidelity: the character died, and the world ends
    int32_t quit;          // non-zero stops every waiting loop
    int32_t exit_status;   // the run's exit status: 0, or 1 after a failure or a closed window
};

// The run is to end with status (1: a failure or a closed window): every waiting loop stops.
inline void kr_ctx_end(kr_ctx *ctx, int32_t status) {
    ctx->quit = 1;
    ctx->exit_status = status;
}
// A stop taken back, with its status: the run goes on, or ends normally.
inline void kr_ctx_clear_stop(kr_ctx *ctx) {
    ctx->quit = 0;
    ctx->exit_status = 0;
}

// Zero-fills the record and sets the non-zero defaults (debug_limit 200, volume 100).
void kr_ctx_reset(kr_ctx *ctx);
// Notes the outcome of one store of the file at path: a failure counts and lists the name, a
// later success takes it off the list again.
void kr_ctx_note_store(kr_ctx *ctx, const char *path, bool ok);
