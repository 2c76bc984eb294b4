// The program entry: command line, start-up, the run, and the end-of-run dumps.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "entry/options.h"
#include "entry/settings.h"
#include "files/save.h"
#include "game/loop.h"
#include "game/overworld.h"
#include "machine/ctx.h"
#include "machine/dump.h"
#include "machine/replay.h"
#include "machine/rng.h"
#include "machine/seams.h"
#include "machine/state.h"
#include "machine/trace.h"
#include "machine/vram.h"
#include "screens/game.h"

namespace {

struct backend_set {
    const kr_renderer_ops *renderer;
    const kr_input_ops *input;
    const kr_audio_ops *audio;
    const kr_clock_ops *clock;
};

backend_set choose_backends(const kr_ctx *ctx) {
    if (ctx->opt.headless == 1)
        return {&kr_renderer_null, ctx->opt.script_path ? &kr_input_script : &kr_input_term,
                &kr_audio_null, &kr_clock_script};
    if (ctx->opt.renderer_kind == 2)
        return {&kr_renderer_term, &kr_input_term, &kr_audio_beep, &kr_clock_win32};
    return {&kr_renderer_sdl, &kr_input_sdl, &kr_audio_sdl, &kr_clock_win32};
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
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::snprintf(dir, size, "%s/%s", ctx->opt.debug_path ? ctx->opt.debug_path : "/tmp", stamp);
    ctx->opt.debug_path = dir;
    std::fprintf(stderr, "kr: --debug cli writing to %s\n", dir);
}

void write_ds_dump(kr_ctx *ctx, const char *path) {
    FILE *out = std::fopen(path, "w");
    if (!out || kr_state_write_dump(ctx->ds, out) != 0 || std::fclose(out) != 0) {
        if (!out) std::fprintf(stderr, "kr: cannot open --dump-ds file '%s'\n", path);
        else std::fprintf(stderr, "kr: cannot write --dump-ds file '%s'\n", path);
        ctx->quit = 1;
    }
}

// --play-map: the world from the player record, without the title sequence.
void play_map(kr_ctx *ctx) {
    auto *ow = static_cast<kr_overworld *>(std::calloc(1, sizeof(kr_overworld)));
    if (!ow) {
        std::fprintf(stderr, "overworld: no memory for the overworld record\n");
        ctx->quit = 1;
        return;
    }
    int opened = kr_overworld_init_state(ctx, ow);
    std::fprintf(stderr, "overworld: %s\n", ow->message);
    if (opened == 0)
        kr_overworld_loop(ctx, ow);
    else
        ctx->quit = 1; // MEND: a world that does not open is a failed run, not a normal end
    std::free(ow);
}

// The last two steps of every run that got past start-up step 2: the recorder and the trace go.
int end_run(kr_ctx *ctx, int status) {
    kr_replay_end(ctx);
    kr_trace_close(ctx);
    return status;
}

int finish_run(kr_ctx *ctx, const kr_entry_opts &o) {
    kr_game_shutdown(ctx);
    seam_present(ctx);
    release_backends(ctx);
    if (ctx->opt.dump_state) {
        kr_dump_screen(ctx, stdout);
        kr_dump_state_json(ctx, stdout);
    }
    if (o.dump_ds_path) write_ds_dump(ctx, o.dump_ds_path);
    if (o.replay_path && kr_replay_write(ctx, o.replay_path) != 0) {
        std::fprintf(stderr, "kr: cannot write replay report '%s'\n", o.replay_path);
        ctx->quit = 1;
    }
    return end_run(ctx, ctx->quit);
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
    else if (kr_settings_default_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
                                      s->path, sizeof s->path) != 0)
        return;
    kr_settings_read_file(ctx, s, stderr);
    if (o.config_path && s->state == KR_SETTINGS_ABSENT)
        std::fprintf(stderr, "kr: --config %s: no such file; no settings were read\n", s->path);
}

int run(kr_ctx *ctx, int argc, char **argv) {
    kr_entry_opts o{};
    int rc = kr_parse_command_line(ctx, &o, argc, argv);
    if (rc != KR_PARSE_CONTINUE) return rc;
    kr_settings settings{}; // the file's values, pointed at by the options until run returns
    read_settings(ctx, o, &settings);
    if (o.print_config) {
        kr_settings_print(ctx, &settings, stdout);
        return 0;
    }
    if ((rc = kr_check_options(ctx)) != KR_PARSE_CONTINUE) return rc;

    std::fprintf(stderr, "kr: art source: %s\n",
                 ctx->opt.cleanroom ? "cleanroom (engine's own substitute tiles)"
                                : "original tiles extracted from the user's copy");
    if (o.trace_dest && kr_trace_open(ctx, o.trace_dest) != 0) {
        std::fprintf(stderr, "kr: cannot open trace file '%s'\n", o.trace_dest);
        return 2;
    }
    if (o.roll_trace_path && !(ctx->roll_trace = std::fopen(o.roll_trace_path, "w"))) {
        std::fprintf(stderr, "kr: cannot open --trace-rolls file '%s'\n", o.roll_trace_path);
        return 2;
    }
    kr_vram_init(&ctx->vram);
    kr_state_init(ctx->ds);
    auto seed = static_cast<uint8_t>(o.seed_value & 0xFF);
    kr_rng_seed(ctx, seed);
    ctx->opt.seed = seed;
    if (o.rng_given) kr_rng_load(ctx, o.rng_bytes);
    if (o.replay_path) {
        kr_replay_begin(ctx);
        kr_replay_set_keys(ctx, ctx->opt.script_path);
    }
    if (o.rng_sequence > 0) return print_test_vector(ctx, o.rng_sequence);
    if (ctx->opt.play_map || o.dump_map_path) kr_save_load(ctx); // an empty record starts afresh
    if (o.dump_map_path) {
        return end_run(ctx, kr_overworld_dump(ctx, o.dump_map_path) == 0 ? 0 : 1);
    }
    if (init_backends(ctx, choose_backends(ctx)) != 0) {
        std::fprintf(stderr, "kr: backend initialisation failed\n");
        return end_run(ctx, 1);
    }
    if (kr_game_init(ctx) != 0) {
        std::fprintf(stderr, "kr: game init failed\n");
        release_backends(ctx);
        return end_run(ctx, 1);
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
    kr_ctx ctx; // the one context of the process, zero-filled before the first option is read
    kr_ctx_reset(&ctx);
    int status = run(&ctx, argc, argv);
    if (ctx.roll_trace) std::fclose(ctx.roll_trace);
    return status;
}
