#include "entry/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "entry/info.h"
#include "entry/settings.h"
#include "entry/option_table.h"
#include "files/data_check.h"
#include "files/turnlog.h"
#include "machine/ctx.h"

namespace {

// atoi's reading: optional white space and sign, digits to the first non-digit, 0 for none.
int read_decimal_int(const char *s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v < 1LL << 40) v = v * 10 + (*s - '0');
    if (negative) v = -v;
    return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

int digit_in(char c, unsigned base) {
    int v = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'z' ? c - 'a' + 10
            : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                   : 99;
    return v < static_cast<int>(base) ? v : -1;
}

// Decimal, 0x hexadecimal or leading-0 octal, with optional leading white space and sign, read
// to the first character that does not fit, like strtoul with base 0. MEND: strtoul saturates
// past its unsigned long, so large values seeded 255 (and 2^32 up did on a 32-bit unsigned
// long); the low 8 bits are taken from the number as written, however long, on every platform.
uint8_t read_seed(const char *s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    unsigned base = 10;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && digit_in(s[2], 16) >= 0) {
        base = 16;
        s += 2;
    } else if (s[0] == '0') {
        base = 8;
    }
    unsigned low = 0; // the number modulo 256: each step keeps only the low byte
    for (int d; (d = digit_in(*s, base)) >= 0; ++s) low = (low * base + static_cast<unsigned>(d)) & 0xFF;
    return static_cast<uint8_t>(negative ? (256 - low) & 0xFF : low);
}

int read_signed(const char *s) {
    long v = std::strtol(s, nullptr, 0);
    return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

int hex_nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 0 = six bytes read; otherwise the refusal was printed and the run ends with 2.
int parse_rng_state(const char *hex, uint8_t bytes[6]) {
    unsigned nibbles = 0;
    int pending = 0;
    for (const char *p = hex; *p; ++p) {
        if (*p == ' ' || *p == ':') continue;
        int v = hex_nibble(*p);
        if (v < 0) {
            std::fprintf(stderr, "kr: --rng-state needs 12 hex digits, got '%s'\n", hex);
            return -1;
        }
        if (nibbles % 2 == 0) {
            pending = v;
        } else {
            if (nibbles / 2 >= 6) {
                std::fprintf(stderr, "kr: --rng-state too long\n");
                return -1;
            }
            bytes[nibbles / 2] = static_cast<uint8_t>(pending << 4 | v);
        }
        ++nibbles;
    }
    if (nibbles != 12) {
        std::fprintf(stderr, "kr: --rng-state needs 12 hex digits (6 bytes), got %u nibbles\n",
                     nibbles);
        return -1;
    }
    return 0;
}

int unknown_argument(const char *word, const char *argv0) {
    std::fprintf(stderr, "kr: unknown argument '%s'\n", word);
    kr_print_usage(stderr, argv0);
    return 2;
}

bool is(const char *word, const char *option) { return std::strcmp(word, option) == 0; }

} // namespace

void kr_print_usage(FILE *out, const char *argv0) {
    std::fprintf(out, "kr - a portable engine for the DOS role-playing game Morvania\n");
    std::fprintf(out, "usage: %s [--headless] [--script FILE] [--dump-state] [--selftest] "
                      "[--trace[=FILE]]\n\n",
                 argv0);
    kr_help_kind section = KR_HELP_OPTION;
    for (size_t i = 0; i < KR_OPTION_HELP_COUNT; ++i) {
        const kr_option_help &h = KR_OPTION_HELP[i];
        if (!h.in_usage) continue;
        if (h.kind != section) {
            std::fputs(h.kind == KR_HELP_KEY ? "\nkeys while playing:\n" : "\n", out);
            section = h.kind;
        }
        char left[64];
        std::snprintf(left, sizeof left, "%s%s%s", h.name, h.value ? " " : "", h.value ? h.value : "");
        std::fprintf(out, "  %-21s %s\n", left, h.summary);
    }
}

int kr_parse_command_line(kr_ctx *ctx, kr_entry_opts *o, int argc, char **argv) {
    const char *argv0 = argc > 0 ? argv[0] : "kr";
    for (int i = 1; i < argc; ++i) {
        const char *w = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Value options: without a following word they are not recognised at all.
        auto takes = [&](const char *option) {
            if (!is(w, option) || !value) return false;
            ++i;
            return true;
        };
        // A setting the settings file may also hold: set, and marked as the command line's.
        auto given = [&](kr_setting_id id, const char *text) {
            char why[256];
            if (kr_setting_apply(ctx, id, text, why, sizeof why) != 0) {
                std::fprintf(stderr, "kr: --%s\n", why);
                return -1;
            }
            o->from_line |= 1u << id;
            return 0;
        };
        if (is(w, "--headless")) ctx->opt.headless = 1;
        else if (is(w, "--sdl")) ctx->opt.renderer_kind = 1;
        else if (std::strncmp(w, "--renderer=", 11) == 0) {
            const char *r = w + 11;
            if (is(r, "sdl")) ctx->opt.renderer_kind = 1;
            else if (is(r, "terminal")) ctx->opt.renderer_kind = 2;
            else {
                std::fprintf(stderr, "kr: --renderer takes 'sdl' or 'terminal' (got '%s')\n", r);
                return 2;
            }
        }
        else if (is(w, "--play-map")) ctx->opt.play_map = 1;
        else if (is(w, "--dev")) ctx->opt.dev = 1;
        else if (is(w, "--enhanced")) {
            ctx->opt.enhanced = 1;
            o->from_line |= 1u << KR_SET_FIDELITY;
        }
        else if (takes("--auto-pass-polls")) ctx->opt.auto_pass_polls = read_decimal_int(value);
        else if (is(w, "--keep-site-state")) ctx->opt.keep_site_state = 1;
        else if (takes("--script")) ctx->opt.script_path = value;
        else if (takes("--save-dir")) given(KR_SET_SAVE_DIR, value);
        else if (is(w, "--cleanroom")) ctx->opt.cleanroom = 1;
        else if (is(w, "--ega")) ctx->opt.ega = 1;
        else if (takes("--ega-theme")) given(KR_SET_EGA_THEME, value);
        else if (takes("--ega-theme-dir")) given(KR_SET_EGA_THEME_DIR, value);
        else if (takes("--data-dir")) given(KR_SET_DATA_DIR, value);
        else if (is(w, "--check-data")) o->check_data = 1;
        else if (takes("--seed")) o->seed_value = read_seed(value);
        else if (takes("--replay-report")) o->replay_path = value;
        else if (takes("--replay-digest")) {
            if (!is(value, "1") && !is(value, "2")) {
                std::fprintf(stderr, "kr: --replay-digest takes 1 or 2 (got '%s')\n", value);
                return 2;
            }
            ctx->opt.replay_digest = value[0] - '0';
        }
        else if (takes("--step-log")) o->step_log_path = value;
        else if (takes("--record-keys")) given(KR_SET_RECORD_KEYS, value);
        else if (takes("--record-bundle")) o->record.bundle_path = value;
        else if (takes("--demo")) ctx->opt.demo_path = value;
        else if (takes("--demo-speed")) {
            if (given(KR_SET_DEMO_SPEED, value) != 0) return 2;
        }
        else if (takes("--rng-sequence")) o->rng_sequence = read_signed(value);
        else if (takes("--rng-state")) {
            if (parse_rng_state(value, o->rng_bytes) != 0) return 2;
            o->rng_given = 1;
        }
        else if (takes("--load-ds")) ctx->opt.load_ds = value;
        else if (takes("--dump-ds")) o->dump_ds_path = value;
        else if (takes("--trace-rolls")) o->roll_trace_path = value;
        else if (is(w, "--dump-state")) ctx->opt.dump_state = 1;
        else if (takes("--dump-map")) o->dump_map_path = value;
        else if (takes("--dump-frame")) ctx->opt.dump_frame = value;
        else if (is(w, "--dump-each")) ctx->opt.dump_each = 1;
        else if (takes("--dump-screen")) ctx->opt.dump_screen = value;
        else if (is(w, "--debug")) {
            if (value && value[0] != '-') {
                if (is(value, "cli")) {
                    ctx->opt.debug_cli = 1;
                    ++i;
                } else { // the word is then read as the next word itself
                    std::fprintf(stderr, "kr: --debug takes 'cli' (got '%s')\n", value);
                }
            } else {
                std::fprintf(stderr, "kr: --debug needs a mode; today that is only 'cli'\n");
            }
        }
        else if (takes("--debug-path")) {
            ctx->opt.debug_path = value;
            ctx->opt.debug_cli = 1;
        }
        else if (takes("--debug-limit")) {
            char *end = nullptr;
            errno = 0;
            unsigned long n = value[0] >= '0' && value[0] <= '9' ? std::strtoul(value, &end, 10) : 0;
            if (!end || *end) {
                std::fprintf(stderr, "kr: --debug-limit wants a number (got '%s')\n", value);
            } else {
                ctx->opt.debug_limit = n > INT32_MAX || errno == ERANGE ? INT32_MAX : static_cast<int32_t>(n);
            }
        }
        else if (is(w, "--selftest")) ctx->opt.selftest = 1;
        else if (takes("--fidelity")) {
            if (given(KR_SET_FIDELITY, value) != 0) return 2;
        }
        else if (takes("--aspect")) {
            if (given(KR_SET_ASPECT, value) != 0) return 2;
        }
        else if (takes("--scale")) {
            if (given(KR_SET_SCALE, value) != 0) return 2;
        }
        else if (takes("--volume")) {
            if (given(KR_SET_VOLUME, value) != 0) return 2;
        }
        else if (is(w, "--mute")) given(KR_SET_MUTE, "yes");
        else if (is(w, "--unmute")) given(KR_SET_MUTE, "no");
        else if (is(w, "--fullscreen")) given(KR_SET_FULLSCREEN, "yes");
        else if (is(w, "--windowed")) given(KR_SET_FULLSCREEN, "no");
        else if (takes("--config")) o->config_path = value;
        else if (is(w, "--no-config")) o->no_config = 1;
        else if (is(w, "--print-config")) o->print_config = 1;
        else if (is(w, "--trace")) o->trace_dest = "-";
        else if (std::strncmp(w, "--trace=", 8) == 0) o->trace_dest = w[8] ? w + 8 : "-";
        else if (is(w, "--version")) return kr_print_build_info(stdout);
        else if (is(w, "--licenses")) {
            kr_licenses_print(stdout);
            return 0;
        }
        else if (is(w, "--video-drivers")) {
            kr_sdl_list_video_drivers();
            return 0;
        }
        else if (is(w, "--help") || is(w, "-h")) {
            kr_print_usage(stderr, argv0);
            return 0;
        }
        else return unknown_argument(w, argv0);
    }
    return KR_PARSE_CONTINUE;
}

int kr_check_options(kr_ctx *ctx) {
    if (ctx->opt.renderer_kind == 0) ctx->opt.renderer_kind = 1;
    if (ctx->opt.script_path && ctx->opt.headless != 1) {
        std::fprintf(stderr, "kr: --script needs --headless; no interactive backend reads a key "
                             "script, so it would be ignored.\n");
        return 2;
    }
    if (ctx->opt.keep_site_state && ctx->opt.enhanced != 1) {
        std::fprintf(stderr, "kr: --keep-site-state needs --enhanced; the original persists no "
                             "sector state on a transition (docs/save-format.md § 10)\n");
        return 2;
    }
    // MEND: a debug path too long for the turn files' names made every turn write into one
    // file, silently cut; it is refused before the run starts.
    if (ctx->opt.debug_cli && ctx->opt.debug_path && std::strlen(ctx->opt.debug_path) > KR_DEBUG_PATH_MAX) {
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
