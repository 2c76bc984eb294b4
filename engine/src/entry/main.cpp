// The program entry: command line, start-up, the run, and the end-of-run dumps.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "entry/check_data.h"
#include "entry/default_world.h"
#include "entry/options.h"
#include "entry/settings.h"
#include "files/fs.h"
#include "files/out_file.h"
#include "files/save.h"
#include "files/tiles_cache.h"
#include "files/user_dirs.h"
#include "game/loop.h"
#include "game/overworld.h"
#include "machine/ctx.h"
#include "machine/dump.h"
#include "machine/replay.h"
#include "machine/rng.h"
#include "machine/seams.h"
#include "machine/state.h"
#include "machine/steplog.h"
#include "machine/trace.h"
#include "machine/vram.h"
#include "screens/game.h"

namespace {

struct recording_words {
    char line[1024];
    std::vector<char *> words;
    std::vector<char *> argv;
};

struct backend_set {
    const kr_renderer_ops *renderer;
    const kr_input_ops *input;
    const kr_audio_ops *audio;
    const kr_clock_ops *clock;
};

backend_set choose_backends(const kr_ctx *ctx) {
    if (ctx->opt.headless == 1)
        return {ctx->opt.as_played ? &kr_renderer_null_frame : &kr_renderer_null,
                ctx->opt.script_path ? &kr_input_script : &kr_input_term, &kr_audio_null,
                &kr_clock_script};
    if (ctx->opt.renderer_kind == 2)
        return {&kr_renderer_term, &kr_input_term, &kr_audio_beep, &kr_clock_win32};
#if defined(__EMSCRIPTEN__) // the WebAssembly build plays in a browser page instead of a window
    return {&kr_renderer_web, &kr_input_web, &kr_audio_web, &kr_clock_win32};
#else
    if (ctx->opt.demo_path)
        return {&kr_renderer_sdl, &kr_input_demo, &kr_audio_sdl, &kr_clock_win32};
    return {&kr_renderer_sdl, &kr_input_sdl, &kr_audio_sdl, &kr_clock_win32};
#endif
}

// Clock, renderer, input, audio; the first failure stops start-up.
// MEND: the backends that did start are shut down again (in reverse order), so a refused start
// leaks nothing and leaves the terminal as it found it.
int init_backends(kr_ctx *ctx, const backend_set &b) {
    ctx->renderer = b.renderer;
    ctx->input = b.input;
    ctx->audio = b.audio;
    ctx->clock = b.clock;
    auto start = [ctx](auto *ops) { return ops && (!ops->init || ops->init(ctx) == 0); };
    auto stop = [ctx](auto *ops) {
        if (ops->shutdown) ops->shutdown(ctx);
    };
    if (!start(b.clock)) return -1;
    if (!start(b.renderer)) {
        stop(b.clock);
        return -1;
    }
    if (!start(b.input)) {
        stop(b.renderer);
        stop(b.clock);
        return -1;
    }
    if (!start(b.audio)) {
        stop(b.input);
        stop(b.renderer);
        stop(b.clock);
        return -1;
    }
    return 0;
}

void release_backends(kr_ctx *ctx) {
    if (ctx->input && ctx->input->shutdown) ctx->input->shutdown(ctx);
    if (ctx->audio && ctx->audio->shutdown) ctx->audio->shutdown(ctx);
    if (ctx->renderer && ctx->renderer->shutdown) ctx->renderer->shutdown(ctx);
    if (ctx->clock && ctx->clock->shutdown) ctx->clock->shutdown(ctx);
}

int print_test_vector(kr_ctx *ctx, int count) {
    for (int i = 0; i < count; ++i)
        std::printf("%u%s", kr_rand_byte_at(ctx, "main"), i + 1 < count ? "," : "\n");
    return 0;
}

// --debug cli: the run directory is the debug path and the UTC start time.
void name_debug_run(kr_ctx *ctx, char *dir, size_t size) {
    char stamp[32];
    kr_fs_utc_stamp(stamp, sizeof stamp);
    std::snprintf(dir, size, "%s/%s", ctx->opt.debug_path ? ctx->opt.debug_path : kr_fs_temp_dir(),
                  stamp);
    ctx->opt.debug_path = dir;
    std::fprintf(stderr, "kr: --debug cli writing to %s\n", dir);
}

void write_ds_dump(kr_ctx *ctx, const char *path) {
    kr_out_file out;
    if (kr_out_open(&out, path) != 0) {
        std::fprintf(stderr, "kr: cannot open --dump-ds file '%s'\n", path);
        ctx->exit_status = 1;
        return;
    }
    bool written = kr_state_write_dump(ctx->ds, out.stream) == 0;
    if (!written) kr_out_abandon(&out);
    if (!written || kr_out_commit(&out) != 0) {
        std::fprintf(stderr, "kr: cannot write --dump-ds file '%s'\n", path);
        ctx->exit_status = 1;
    }
}

// MEND: --play-map without a character played a blank one who died at once, and ended with 0.
// Returns 0 when the record holds a character, else says why not and returns 1.
int need_character(kr_ctx *ctx) {
    int r = kr_save_load(ctx);
    if (r == KR_SAVE_LOADED) return 0;
    char path[1024];
    kr_save_path(ctx, path, sizeof path);
    std::fprintf(stderr,
                 "kr: --play-map: no saved character in '%s' (%s); create one first: run kr "
                 "without --play-map (with the same --save-dir) and choose C on the title "
                 "screen\n",
                 path, r == KR_SAVE_BLANK ? "the record is blank" : kr_save_load_problem(ctx));
    return 1;
}

// MEND: a headless run whose saves failed ended with 0 although the screen said "save failed".
// The last line names what was not saved; a headless run then ends with 1.
void report_unsaved(kr_ctx *ctx) {
    const kr_unsaved &u = ctx->unsaved;
    if (!u.failures) return;
    if (u.count || u.more)
        std::fprintf(stderr, "kr: not saved: %s%s\n", u.names, u.more ? " and more" : "");
    else
        std::fprintf(stderr, "kr: a save failed during the run; every file was saved later\n");
    if (ctx->opt.headless == 1 && ctx->exit_status == 0) ctx->exit_status = 1;
}

// --play-map: the world from the player record, without the title sequence.
void play_map(kr_ctx *ctx) {
    auto *ow = static_cast<kr_overworld *>(std::calloc(1, sizeof(kr_overworld)));
    if (!ow) {
        std::fprintf(stderr, "overworld: no memory for the overworld record\n");
        kr_ctx_end(ctx, 1);
        return;
    }
    int opened = kr_overworld_init_state(ctx, ow);
    kr_overworld_report(ctx, ow);
    if (opened == 0)
        kr_overworld_loop(ctx, ow);
    else
        kr_ctx_end(ctx, 1); // MEND: a world that does not open is a failed run, not a normal end
    std::free(ow);
}

// The step log: its end line, then the file put in place (a pipe is written as it stands).
int finish_step_log(kr_ctx *ctx, kr_entry_opts &o, int status) {
    if (!ctx->steplog) return status;
    if (o.record.steps) { // --record-bundle's, put in place with the bundle
        if (kr_steplog_end(ctx) != 0) o.record.keys_failed = 1;
        return status;
    }
    if (kr_steplog_end(ctx) == 0 && kr_out_commit(&o.step_file) == 0) return status;
    kr_out_abandon(&o.step_file);
    std::fprintf(stderr, "kr: cannot write --step-log file '%s'\n", o.step_log_path);
    return status == 0 ? 1 : status;
}

// The last steps of every run that got past start-up step 2: the recorder and the trace go (the
// step log is ended once, as the process ends).
int end_run(kr_ctx *ctx, kr_entry_opts &o, int status) {
    kr_replay_end(ctx);
    if (!ctx->trace_on) return status;
    if (kr_trace_finish(ctx, &o.trace_file) != 0) {
        std::fprintf(stderr, "kr: cannot write trace file '%s'\n", o.trace_dest);
        if (status == 0) status = 1;
    }
    return status;
}

// The roll trace is complete only when the process ends.
int close_roll_trace(kr_ctx *ctx, kr_entry_opts &o, int status) {
    if (!ctx->roll_trace) return status;
    ctx->roll_trace = nullptr;
    if (kr_out_commit(&o.roll_file) == 0) return status;
    std::fprintf(stderr, "kr: cannot write --trace-rolls file '%s'\n", o.roll_trace_path);
    return status == 0 ? 1 : status;
}

int finish_run(kr_ctx *ctx, kr_entry_opts &o) {
    kr_game_shutdown(ctx);
    seam_present(ctx);
    release_backends(ctx);
    kr_session_record_keys_end(ctx, &o.record);
    if (ctx->opt.dump_state) {
        kr_dump_screen(ctx, stdout);
        kr_dump_state_json(ctx, stdout);
    }
    if (o.dump_ds_path) write_ds_dump(ctx, o.dump_ds_path);
    if (o.replay_path && kr_replay_write(ctx, o.replay_path) != 0) {
        std::fprintf(stderr, "kr: cannot write replay report '%s'\n", o.replay_path);
        ctx->exit_status = 1;
    }
    ctx->exit_status = end_run(ctx, o, ctx->exit_status);
    report_unsaved(ctx);
    return ctx->exit_status;
}

// The settings file, read after the command line but only for what the command line left unset,
// which is the same as reading it first and letting the command line override it.
// MEND: the command line alone configured the DOS program's re-creation; a player's settings stay.
void read_settings(kr_ctx *ctx, const kr_entry_opts &o, kr_settings *s) {
    for (int i = 0; i < KR_SET_COUNT; ++i)
        if (o.from_line & (1u << i)) s->origin[i].source = KR_FROM_COMMAND_LINE;
    if (o.no_config) return;
    if (o.config_path)
        std::snprintf(s->path, sizeof s->path, "%s", o.config_path);
    else if (kr_user_settings_path(s->path, sizeof s->path) != 0)
        return;
    kr_settings_read_file(ctx, s, stderr);
    if (o.config_path && s->state == KR_SETTINGS_ABSENT)
        std::fprintf(stderr, "kr: --config %s: no such file; no settings were read\n", s->path);
}

// A recorded session's key script: the words of its first line are read as if they came first on
// the command line (so the command line still overrides them), and it plays as it was played.
// Returns KR_PARSE_CONTINUE or the exit status.
int read_recording(kr_ctx *ctx, kr_entry_opts &o, int argc, char **argv, recording_words &rw) {
    const char *refused = nullptr;
    const char *path = ctx->opt.demo_path ? ctx->opt.demo_path : ctx->opt.script_path;
    if (!kr_recording_header(path, rw.line, sizeof rw.line, &rw.words, &refused)) {
        if (!ctx->opt.demo_path) return KR_PARSE_CONTINUE;
        std::fprintf(stderr,
                     "kr: --demo %s: not a recorded session (kr --record-keys FILE makes "
                     "one)\n",
                     path);
        return 2;
    }
    if (refused) {
        std::fprintf(stderr,
                     "kr: %s: the recording's first line holds '%s', which a recording does "
                     "not carry\n",
                     path, refused);
        return 2;
    }
    rw.argv.assign(argv, argv + 1);
    rw.argv.insert(rw.argv.end(), rw.words.begin(), rw.words.end());
    rw.argv.insert(rw.argv.end(), argv + 1, argv + argc);
    kr_ctx_reset(ctx);
    o = kr_entry_opts{};
    int rc = kr_parse_command_line(ctx, &o, static_cast<int>(rw.argv.size()), rw.argv.data());
    ctx->opt.as_played = 1;
    return rc;
}

int run(kr_ctx *ctx, kr_entry_opts &o, int argc, char **argv) {
    int rc = kr_parse_command_line(ctx, &o, argc, argv);
    if (rc != KR_PARSE_CONTINUE) return rc;
    recording_words rw; // the parsed options may point into it until the run ends
    if (((ctx->opt.script_path && ctx->opt.headless == 1) || ctx->opt.demo_path) &&
        (rc = read_recording(ctx, o, argc, argv, rw)) != KR_PARSE_CONTINUE)
        return rc;
    kr_settings settings{}; // the file's values, pointed at by the options until run returns
    read_settings(ctx, o, &settings);
    kr_default_world world; // the options may point here until the run ends
    if (o.print_config) {   // the folders a run would use, without making the world's copy
        kr_use_default_world(ctx, 0, &world);
        kr_settings_print(ctx, &settings, stdout);
        return 0;
    }
    if (!o.check_data && (rc = kr_check_options(ctx)) != KR_PARSE_CONTINUE) return rc;
    if (!o.check_data && (rc = kr_session_record_check(ctx, o)) != KR_PARSE_CONTINUE) return rc;
    bool reads_world = o.check_data || (o.rng_sequence <= 0 && !ctx->opt.selftest);
    if (reads_world && kr_use_default_world(ctx, !o.check_data, &world) != 0) return 1;
    if (o.check_data) return kr_run_check_data(ctx, stdout);
    ctx->demo_world = reads_world && kr_dir_is_demo_world(ctx->opt.data_dir);

    // MEND: the line said the tiles were extracted from the user's copy whether or not there
    // was one; it now names what was found, before the title and the character form.
    char art[1200] = "cleanroom (engine's own substitute tiles)";
    if (!ctx->opt.cleanroom) kr_tiles_source_text(ctx, art, sizeof art);
    std::fprintf(stderr, "kr: art source: %s\n", art);
    if (o.trace_dest && kr_trace_open(ctx, o.trace_dest, &o.trace_file) != 0) {
        std::fprintf(stderr, "kr: cannot open trace file '%s'\n", o.trace_dest);
        return 2;
    }
    if (o.roll_trace_path) {
        if (kr_out_open(&o.roll_file, o.roll_trace_path) != 0) {
            std::fprintf(stderr, "kr: cannot open --trace-rolls file '%s'\n", o.roll_trace_path);
            return 2;
        }
        ctx->roll_trace = o.roll_file.stream;
    }
    if (o.step_log_path) {
        if (kr_out_open(&o.step_file, o.step_log_path) != 0) {
            std::fprintf(stderr, "kr: cannot open --step-log file '%s'\n", o.step_log_path);
            return 2;
        }
        if (kr_steplog_begin(ctx, o.step_file.stream) != 0) {
            kr_out_abandon(&o.step_file);
            std::fprintf(stderr, "kr: no memory for the --step-log record\n");
            return 1;
        }
    }
    // The dungeon's line trace, a developer's output named in the environment.
    const char *dg_path = std::getenv("KR_DG_LINES");
    if (dg_path && *dg_path) {
        if (kr_out_open(&o.dg_file, dg_path) != 0) {
            std::fprintf(stderr, "kr: cannot open the KR_DG_LINES file '%s'\n", dg_path);
            return 2;
        }
        ctx->dg_lines = o.dg_file.stream;
    }
    kr_vram_init(&ctx->vram);
    kr_state_init(ctx->ds);
    uint8_t seed = o.seed_value;
    kr_rng_seed(ctx, seed);
    ctx->opt.seed = seed;
    if (o.rng_given) kr_rng_load(ctx, o.rng_bytes);
    if (o.replay_path) {
        kr_replay_begin(ctx); // the script input gives it the key list
    }
    if (o.rng_sequence > 0) return print_test_vector(ctx, o.rng_sequence);
    if (ctx->opt.play_map && !o.dump_map_path && need_character(ctx) != 0)
        return end_run(ctx, o, 1);
    if (o.dump_map_path) kr_save_load(ctx); // an empty record starts afresh
    if (o.dump_map_path) {
        return end_run(ctx, o, kr_overworld_dump(ctx, o.dump_map_path) == 0 ? 0 : 1);
    }
    kr_recording_check_inputs(ctx);
    if ((rc = kr_demo_folders_begin(ctx, &o.record.demo)) != 0) return end_run(ctx, o, rc);
    if ((rc = kr_session_record_begin(ctx, o, &o.record)) != 0) return end_run(ctx, o, rc);
    if (init_backends(ctx, choose_backends(ctx)) != 0) {
        std::fprintf(stderr, "kr: backend initialisation failed\n");
        return end_run(ctx, o, 1);
    }
    if (kr_game_init(ctx) != 0) {
        std::fprintf(stderr, "kr: game init failed\n");
        release_backends(ctx);
        return end_run(ctx, o, 1);
    }
    char debug_dir[600]; // debug_path points here until the run ends
    if (ctx->opt.debug_cli) name_debug_run(ctx, debug_dir, sizeof debug_dir);
    if (ctx->opt.play_map)
        play_map(ctx);
    else
        kr_game_run(ctx);
    return finish_run(ctx, o);
}

} // namespace

int main(int argc, char **argv) {
    kr_fs_binary_io(); // every output the same bytes as on any other system
    kr_ctx ctx; // the one context of the process, zero-filled before the first option is read
    kr_ctx_reset(&ctx);
    kr_entry_opts o{}; // with the trace and roll trace files, put in place as the process ends
    int status = run(&ctx, o, argc, argv);
    status = finish_step_log(&ctx, o, status);           // the one place the step log ends
    if (ctx.trace_on) status = end_run(&ctx, o, status); // the test vector leaves the trace open
    kr_session_record_keys_end(&ctx, &o.record);
    status = kr_session_record_finish(&o.record, status);
    kr_demo_folders_end(&o.record.demo);
    if (ctx.dg_lines && kr_out_commit(&o.dg_file) != 0 && status == 0) {
        std::fprintf(stderr, "kr: cannot write the KR_DG_LINES file\n");
        status = 1;
    }
    ctx.dg_lines = nullptr;
    return close_roll_trace(&ctx, o, status);
}
