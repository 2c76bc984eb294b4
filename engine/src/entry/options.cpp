/*
 * Reads the command line from left to right: each word is looked up in the option table, its value
 * is picked out as the row prescribes, and the row's apply stores it in ctx->opt or the entry
 * options. An information option prints and ends the parse at once, so later words are not looked
 * at. kr_check_options then tests combinations that no single row can judge, and must run after
 * the options are complete. Both return KR_PARSE_CONTINUE to go on, or else the exit status.
 */
#include "entry/options.h"

#include <cstring>

#include "entry/info.h"
#include "entry/option_table.h"
#include "entry/settings.h"
#include "files/data_check.h"
#include "files/turnlog.h"
#include "machine/ctx.h"

namespace {

int unknown_argument(const char *word, const char *argv0) {
    std::fprintf(stderr, "kr: unknown argument '%s'\n", word);
    kr_print_usage(stderr, argv0);
    return 2;
}

// The exit status once an information option has printed.
int print_now(kr_print_request what, const char *argv0) {
    switch (what) {
    case KR_PRINT_VERSION:
        // The build information supplies its own exit status; the other requests end with 0.
        return kr_print_build_info(stdout);
    case KR_PRINT_LICENSES:
        kr_licenses_print(stdout);
        return 0;
    case KR_PRINT_VIDEO_DRIVERS:
        kr_sdl_list_video_drivers();
        return 0;
    case KR_PRINT_USAGE:
        kr_print_usage(stderr, argv0);
        return 0;
    case KR_PRINT_NOTHING:
        break;
    }
    return 0;
}

} // namespace

void kr_print_usage(FILE *out, const char *argv0) {
    std::fprintf(out, "kr - a portable engine for the DOS role-playing game Morvania\n");
    std::fprintf(out,
                 "usage: %s [--headless] [--script FILE] [--dump-state] [--selftest] "
                 "[--trace[=FILE]]\n\n",
                 argv0);
    // Pads the left column to 21 characters. A longer entry is not cut but pushes its summary to
    // the right.
    auto line = [&](const char *left, const char *summary) {
        std::fprintf(out, "  %-21s %s\n", left, summary);
    };
    for (size_t i = 0; i < KR_OPTIONS_COUNT; ++i) {
        if (!KR_OPTIONS[i].in_usage) continue;
        char left[64];
        kr_option_left(KR_OPTIONS[i], left, sizeof left);
        line(left, KR_OPTIONS[i].summary);
    }
    std::fputs("\nkeys while playing:\n", out);
    for (size_t i = 0; i < KR_KEYS_COUNT; ++i)
        line(KR_KEYS[i].keys, KR_KEYS[i].summary);
}

int kr_parse_command_line(kr_ctx *ctx, kr_entry_opts *o, int argc, char **argv) {
    const char *argv0 = argc > 0 ? argv[0] : "kr";
    // The body also moves i forward when an option takes the next word as its value.
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char *w = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        const kr_option_row *row = kr_option_find(w);
        // A value option without its following word is not recognised at all.
        if (!row || (row->value == KR_VALUE_NEXT && !next)) return unknown_argument(w, argv0);
        const char *value = nullptr;
        // Relies on KR_VALUE_JOINED and KR_VALUE_OPTIONAL being the last two enumerators. The
        // first '=' splits the word, so a file name may contain others: "--trace=a=b" gives "a=b".
        const char *equals = row->value >= KR_VALUE_JOINED ? std::strchr(w, '=') : nullptr;
        switch (row->value) {
        case KR_VALUE_NONE:
            break;
        case KR_VALUE_NEXT:
        case KR_VALUE_MAYBE:
            value = next;
            break;
        case KR_VALUE_JOINED:
            // kr_option_find also accepts the bare name, so "--renderer" without '=' is turned
            // away here, before its apply would compare a null value.
            if (!equals) return unknown_argument(w, argv0);
            value = equals + 1;
            break;
        case KR_VALUE_OPTIONAL:
            value = equals ? equals + 1 : nullptr;
            break;
        }
        // Left unset, because it is printed only after a result other than KR_APPLY_OK, and the
        // applies produce those through refuse, which fills it.
        char why[KR_SETTINGS_VALUE_SIZE + 128];
        kr_option_target t{row->name, &ctx->opt, o, why, sizeof why};
        kr_apply_result r = row->apply(&t, value);
        if (r == KR_APPLY_REFUSED) {
            std::fprintf(stderr, "kr: %s\n", why);
            return 2;
        }
        if (r == KR_APPLY_WARNED || r == KR_APPLY_VALUE_LEFT) std::fprintf(stderr, "kr: %s\n", why);
        // KR_VALUE_NEXT uses up its word even after a warning, so "--debug-limit abc" does not
        // trip over abc next. KR_VALUE_MAYBE uses it up only when the apply accepted it.
        bool took =
            row->value == KR_VALUE_NEXT || (row->value == KR_VALUE_MAYBE && value &&
                                            r != KR_APPLY_VALUE_LEFT && r != KR_APPLY_WARNED);
        if (took) ++i;
        // One bit per setting: --scale is number 5 and sets 32. KR_SET_NONE is -1 and must be kept
        // out of the shift.
        if (r == KR_APPLY_OK && row->setting != KR_SET_NONE) o->from_line |= 1u << row->setting;
        if (o->print_request != KR_PRINT_NOTHING) return print_now(o->print_request, argv0);
    }
    return KR_PARSE_CONTINUE;
}

int kr_check_options(kr_ctx *ctx) {
    // 0 means no option chose a renderer; 1 is the window.
    if (ctx->opt.renderer_kind == 0) ctx->opt.renderer_kind = 1;
    if (ctx->opt.script_path && ctx->opt.headless != 1) {
        std::fprintf(stderr, "kr: --script needs --headless; no interactive backend reads a key "
                             "script, so it would be ignored.\n");
        return 2;
    }
    // Checked after parsing, so --enhanced may stand before or after --keep-site-state, and
    // "--fidelity enhanced" serves as well.
    if (ctx->opt.keep_site_state && ctx->opt.enhanced != 1) {
        std::fprintf(stderr, "kr: --keep-site-state needs --enhanced; the original persists no "
                             "sector state on a transition (docs/save-format.md § 10)\n");
        return 2;
    }
    // MEND: a debug path too long for the turn files' names made every turn write into one
    // file, silently cut; it is refused before the run starts.
    if (ctx->opt.debug_cli && ctx->opt.debug_path &&
        std::strlen(ctx->opt.debug_path) > KR_DEBUG_PATH_MAX) {
        std::fprintf(stderr,
                     "kr: --debug-path '%s' is too long: the turn files in it could not be named "
                     "in full (at most %d characters)\n",
                     ctx->opt.debug_path, KR_DEBUG_PATH_MAX);
        return 2;
    }
    if (ctx->opt.ega == 1) {
        char reason[512];
        if (kr_ega_check(ctx, reason, sizeof reason) != 0) {
            std::fprintf(stderr, "kr: --ega refused: %s\n", reason);
            char hint[1024];
            kr_check_data_hint(ctx, hint, sizeof hint);
            std::fprintf(stderr, "%s\n", hint);
            return 2;
        }
    }
    return KR_PARSE_CONTINUE;
}
