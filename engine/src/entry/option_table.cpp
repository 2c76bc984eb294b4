/*
 * Holds the option table and the functions its rows point at. A caller finds a row by option word,
 * settings key or setting id, then calls the row's apply with a kr_option_target; the apply reads
 * the text and stores the result through t->opt or t->entry. Text that does not fit ends in
 * refuse, which writes the message into t->why and passes the result code back, so printing and
 * exiting stay with the caller. Several rows write the same field (--mute and --unmute, --enhanced
 * and --fidelity), so the one applied last wins.
 */
#include "entry/option_table.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "entry/options.h"
#include "machine/ctx.h"

namespace {

bool is(const char *a, const char *b) {
    return std::strcmp(a, b) == 0;
}

// The refusal or warning, after the option's name as the user wrote it.
kr_apply_result refuse(kr_option_target *t, kr_apply_result r, const char *fmt, const char *what) {
    // snprintf returns the length it wanted to write, so n can exceed the buffer. The rest is
    // added only when the name fitted, which also keeps the remaining size above zero. fmt must
    // hold exactly one %s because what is always passed: a message without a value still ends in
    // %s and is given an empty string.
    int n = std::snprintf(t->why, t->why_size, "%s ", t->name);
    if (n >= 0 && static_cast<size_t>(n) < t->why_size)
        std::snprintf(t->why + n, t->why_size - static_cast<size_t>(n), fmt, what);
    return r;
}

// atoi's reading: optional white space and sign, digits to the first non-digit, 0 for none.
int read_decimal_int(const char *s) {
    // The range from tab to carriage return covers tab, newline, vertical tab, form feed and
    // carriage return, the same white space as isspace in the C locale.
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    long long v = 0;
    // Once v reaches 2^40, further digits are passed over without being added, so v cannot
    // overflow. It is far beyond INT_MAX by then, so the clamp below still gives the right end:
    // twenty nines become 2147483647, or -2147483648 after a minus sign.
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v < 1LL << 40) v = v * 10 + (*s - '0');
    if (negative) v = -v;
    return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

// The value of c as a digit of base, or -1 when it is not one. The 99 stands above both
// hexadecimal and octal, so punctuation and the terminating null fail the same test as a digit too
// large: '8' in base 8 and 'g' (16) in base 16 both give -1.
int digit_in(char c, unsigned base) {
    int v = c >= '0' && c <= '9'   ? c - '0'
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
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    unsigned base = 10;
    // The prefix counts only when a hexadecimal digit follows. A bare "0x" falls to the octal
    // branch, where the 0 is read and the x ends the number, giving 0.
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && digit_in(s[2], 16) >= 0) {
        base = 16;
        s += 2;
    } else if (s[0] == '0') {
        // The leading 0 is not skipped, as it adds nothing to the value. "010" gives 8, and "09"
        // gives 0 because 9 is no octal digit.
        base = 8;
    }
    unsigned low = 0; // the number modulo 256: each step keeps only the low byte
    // Dropping the high bits at each step does not change the low byte of the result, as
    // multiplying and adding carry only upwards. "300" goes 3, 30, then 300 & 0xFF = 44.
    for (int d; (d = digit_in(*s, base)) >= 0; ++s)
        low = (low * base + static_cast<unsigned>(d)) & 0xFF;
    // The negative is taken modulo 256: "-1" gives 255. The mask is needed for "-0", where 256 - 0
    // would otherwise not fit a byte.
    return static_cast<uint8_t>(negative ? (256 - low) & 0xFF : low);
}

// Base 0 lets strtol accept decimal, 0x hexadecimal and leading-0 octal, so "0x10" is 16. Where
// long is wider than int, the clamp keeps the cast from changing the number; text without digits
// gives 0.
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

// Six bytes from twelve hex digits, with spaces or colons between them as the writer likes.
kr_apply_result rng_state(kr_option_target *t, const char *hex) {
    // Counts digits, not characters: an even count means the next digit is the high half of a
    // byte, and nibbles / 2 is the index of that byte.
    unsigned nibbles = 0;
    int pending = 0;
    for (const char *p = hex; *p; ++p) {
        // Separators are passed over wherever they stand, even between the two halves of a byte,
        // so "A 7" and "A7" read alike.
        if (*p == ' ' || *p == ':') continue;
        int v = hex_nibble(*p);
        if (v < 0) return refuse(t, KR_APPLY_REFUSED, "needs 12 hex digits, got '%s'", hex);
        if (nibbles % 2 == 0) {
            pending = v;
        } else {
            // Keeps the write below inside the six bytes. It triggers on the 14th digit (13 / 2 =
            // 6); a 13th digit alone is only held in pending and is caught by the count after the
            // loop.
            if (nibbles / 2 >= 6) return refuse(t, KR_APPLY_REFUSED, "too long%s", "");
            // For "A7", pending is 10 and v is 7, so the byte is 10 << 4 | 7 = 167. Bytes are
            // stored as they are completed, so a later refusal can leave some of them written;
            // rng_given is set only after the full count is confirmed.
            t->entry->rng_bytes[nibbles / 2] = static_cast<uint8_t>(pending << 4 | v);
        }
        ++nibbles;
    }
    // Catches text that is empty, too short or one digit too long.
    if (nibbles != 12) {
        // refuse takes its value as a string, so the count is turned into text first.
        char count[16];
        std::snprintf(count, sizeof count, "%u", nibbles);
        return refuse(t, KR_APPLY_REFUSED, "needs 12 hex digits (6 bytes), got %s nibbles", count);
    }
    t->entry->rng_given = 1;
    return KR_APPLY_OK;
}

// One of the words of a choice, by its place; -1 when value is none of them.
int choice(const char *value, const char *const *words, int count) {
    // The match is exact and respects case, so "Yes" is not "yes". count must equal the length of
    // words, as nothing else ends the loop.
    for (int i = 0; i < count; ++i)
        if (is(value, words[i])) return i;
    return -1;
}

// The refusal texts in scale and demo_speed and the summaries in their rows spell these limits out
// as digits, so a change here has to be made there too.
constexpr int MAX_SCALE = 8;
constexpr int MAX_DEMO_SPEED = 64;

// The settings' readers; their refusals name the setting as a settings file line would.
kr_apply_result fidelity(kr_option_target *t, const char *v) {
    static constexpr const char *WORDS[] = {"original", "enhanced"};
    // The place of the word is the value stored: 0 for original, 1 for enhanced. Reordering WORDS
    // would change what the field means.
    int c = choice(v, WORDS, 2);
    if (c < 0) return refuse(t, KR_APPLY_REFUSED, "takes 'original' or 'enhanced' (got '%s')", v);
    t->opt->enhanced = c;
    return KR_APPLY_OK;
}

kr_apply_result aspect(kr_option_target *t, const char *v) {
    static constexpr const char *WORDS[] = {"4:3", "square"};
    int c = choice(v, WORDS, 2);
    if (c < 0) return refuse(t, KR_APPLY_REFUSED, "takes '4:3' or 'square' (got '%s')", v);
    // Stored by place again: 0 for 4:3, 1 for square.
    t->opt->aspect = c;
    return KR_APPLY_OK;
}

// A whole number from lo to hi into *field; the refusal names the range as wants says it.
kr_apply_result whole(kr_option_target *t, const char *v, long lo, long hi, const char *wants,
                      int32_t *field) {
    // end stays null unless strtol runs, which is how the test below tells a number from text that
    // does not start with a digit.
    char *end = nullptr;
    // Asking for a digit first shuts out what strtol would allow: leading white space, a sign and
    // an empty string. "+5" and "-1" are refused, while "007" is read as 7.
    long n = v[0] >= '0' && v[0] <= '9' ? std::strtol(v, &end, 10) : lo - 1;
    // *end must be the terminating null, so "5x" is refused. A number too long for long comes back
    // from strtol as LONG_MAX, which is above hi and is refused by the same test. *field is left
    // as it was on a refusal.
    if (!end || *end || n < lo || n > hi) return refuse(t, KR_APPLY_REFUSED, wants, v);
    *field = static_cast<int32_t>(n);
    return KR_APPLY_OK;
}

kr_apply_result scale(kr_option_target *t, const char *v) {
    return whole(t, v, 1, MAX_SCALE, "takes a whole number from 1 to 8 (got '%s')", &t->opt->scale);
}

kr_apply_result demo_speed(kr_option_target *t, const char *v) {
    return whole(t, v, 1, MAX_DEMO_SPEED, "takes 1 to 64 (got '%s')", &t->opt->demo_speed);
}

kr_apply_result volume(kr_option_target *t, const char *v) {
    return whole(t, v, 0, 100, "takes a whole number from 0 (silent) to 100 (got '%s')",
                 &t->opt->volume);
}

// A switch given a value, which only a settings file line can do.
kr_apply_result no_value(kr_option_target *t, const char *v) {
    return refuse(t, KR_APPLY_REFUSED, "takes no value (got '%s')", v);
}

// --fullscreen; a settings file may also write "fullscreen = no".
kr_apply_result fullscreen(kr_option_target *t, const char *v) {
    static constexpr const char *WORDS[] = {"no", "yes", "off", "on", "false", "true", "0", "1"};
    // The words stand in off/on pairs, so the parity of the place is the answer: "on" is at 3 and
    // 3 % 2 = 1, "false" is at 4 and gives 0. A new pair must keep that order, and the count of 8
    // must grow with it. No value means 1, the plain switch.
    int c = v ? choice(v, WORDS, 8) : 1;
    if (c < 0) return refuse(t, KR_APPLY_REFUSED, "takes 'yes' or 'no' (got '%s')", v);
    t->opt->fullscreen = c % 2;
    return KR_APPLY_OK;
}

// --mute; a settings file may also write "mute = no".
kr_apply_result mute(kr_option_target *t, const char *v) {
    static constexpr const char *WORDS[] = {"no", "yes", "off", "on", "false", "true", "0", "1"};
    // Read by parity as in fullscreen; 1 silences the sound.
    int c = v ? choice(v, WORDS, 8) : 1;
    if (c < 0) return refuse(t, KR_APPLY_REFUSED, "takes 'yes' or 'no' (got '%s')", v);
    t->opt->mute = c % 2;
    return KR_APPLY_OK;
}

kr_apply_result unmute(kr_option_target *t, const char *v) {
    if (v) return no_value(t, v);
    t->opt->mute = 0;
    return KR_APPLY_OK;
}

// The opposite of fullscreen on the same field. Its row carries the same setting id, so either
// switch marks that setting as given.
kr_apply_result windowed(kr_option_target *t, const char *v) {
    if (v) return no_value(t, v);
    t->opt->fullscreen = 0;
    return KR_APPLY_OK;
}

kr_apply_result enhanced(kr_option_target *t, const char *v) {
    if (v) return no_value(t, v);
    t->opt->enhanced = 1;
    return KR_APPLY_OK;
}

kr_apply_result renderer(kr_option_target *t, const char *v) {
    static constexpr const char *WORDS[] = {"sdl", "terminal"};
    int c = choice(v, WORDS, 2);
    if (c < 0) return refuse(t, KR_APPLY_REFUSED, "takes 'sdl' or 'terminal' (got '%s')", v);
    // Shifted by one so that 0 keeps meaning that no renderer was chosen; kr_check_options turns
    // that 0 into 1, the window.
    t->opt->renderer_kind = c + 1;
    return KR_APPLY_OK;
}

kr_apply_result replay_digest(kr_option_target *t, const char *v) {
    // Comparing whole strings refuses "01" and "12", so the first character is the whole number
    // when it is converted below.
    if (!is(v, "1") && !is(v, "2"))
        return refuse(t, KR_APPLY_REFUSED, "takes 1 or 2 (got '%s')", v);
    t->opt->replay_digest = v[0] - '0';
    return KR_APPLY_OK;
}

// --debug takes its mode from the next word unless that is another option.
kr_apply_result debug(kr_option_target *t, const char *v) {
    // Another option after --debug is not its mode. A warning makes the parser leave that word in
    // place, so in "--debug --dev" the --dev still takes effect.
    if (!v || v[0] == '-')
        return refuse(t, KR_APPLY_WARNED, "needs a mode; today that is only 'cli'%s", "");
    // The word is left for the parser to read by itself. In "--debug foo" this warning is printed
    // first, and foo then fails as an unknown argument.
    if (!is(v, "cli")) return refuse(t, KR_APPLY_VALUE_LEFT, "takes 'cli' (got '%s')", v);
    t->opt->debug_cli = 1;
    return KR_APPLY_OK;
}

kr_apply_result debug_limit(kr_option_target *t, const char *v) {
    char *end = nullptr;
    // strtoul sets errno on overflow but never clears it, so an old ERANGE would be mistaken for
    // one from this call.
    errno = 0;
    // As in whole, the digit test keeps signs and white space away from strtoul, which would
    // accept "-1" and wrap it to a huge number. Without a digit, end stays null and the option is
    // ignored with a warning.
    unsigned long n = v[0] >= '0' && v[0] <= '9' ? std::strtoul(v, &end, 10) : 0;
    if (!end || *end) return refuse(t, KR_APPLY_WARNED, "wants a number (got '%s')", v);
    // A number too large is held at the top of the field's range and not refused: 3000000000
    // becomes 2147483647.
    t->opt->debug_limit = n > INT32_MAX || errno == ERANGE ? INT32_MAX : static_cast<int32_t>(n);
    return KR_APPLY_OK;
}

// Records the request without printing. The parser looks at print_request after each row and does
// the printing itself.
kr_apply_result print(kr_option_target *t, kr_print_request what) {
    t->entry->print_request = what;
    return KR_APPLY_OK;
}

// The rows' applies that only store: a switch set to 1, a value kept as written.
#define KR_SWITCH(field)                                                                           \
    [](kr_option_target *t, const char *) {                                                        \
        t->opt->field = 1;                                                                         \
        return KR_APPLY_OK;                                                                        \
    }
// These write through t->entry, which is null when a settings file line is applied. A row that
// uses t->entry must therefore have no settings key.
#define KR_ENTRY_SWITCH(field)                                                                     \
    [](kr_option_target *t, const char *) {                                                        \
        t->entry->field = 1;                                                                       \
        return KR_APPLY_OK;                                                                        \
    }
// Keeps the pointer and does not copy the text, so the text must outlive the options. Words of
// argv do; any other caller has to keep its strings in place.
#define KR_TEXT(field)                                                                             \
    [](kr_option_target *t, const char *v) {                                                       \
        t->opt->field = v;                                                                         \
        return KR_APPLY_OK;                                                                        \
    }
#define KR_ENTRY_TEXT(field)                                                                       \
    [](kr_option_target *t, const char *v) {                                                       \
        t->entry->field = v;                                                                       \
        return KR_APPLY_OK;                                                                        \
    }
#define KR_PRINT(what) [](kr_option_target *t, const char *) { return print(t, what); }

constexpr kr_option_value NONE = KR_VALUE_NONE, NEXT = KR_VALUE_NEXT;
constexpr kr_option_kind SHAPES = KR_OPT_SHAPES, VIEW = KR_OPT_VIEW, INPUT = KR_OPT_INPUT,
                         OUTPUT = KR_OPT_OUTPUT, INFO = KR_OPT_INFO;

} // namespace

// In the order of the usage text. A new option is one row here; the table test checks that it
// parses, that --help and the manual show it and that kr-verify knows whether to carry it.
const kr_option_row KR_OPTIONS[] = {
    {"--headless", nullptr, NONE, SHAPES, KR_SWITCH(headless), nullptr, KR_SET_NONE,
     "run without a window: null renderer and audio, script clock", 1},
    {"--script", "FILE", NEXT, INPUT, KR_TEXT(script_path), nullptr, KR_SET_NONE,
     "read keys from FILE, one token per line (needs --headless)", 1},
    {"--dump-state", nullptr, NONE, OUTPUT, KR_SWITCH(dump_state), nullptr, KR_SET_NONE,
     "at the end, print the screen box and the state JSON on stdout", 1},
    {"--renderer", "R", KR_VALUE_JOINED, VIEW, renderer, nullptr, KR_SET_NONE,
     "R is 'sdl' (window, the default) or 'terminal' (ANSI)", 1},
    {"--sdl", nullptr, NONE, VIEW,
     [](kr_option_target *t, const char *) {
         // The same number that renderer stores for 'sdl'.
         t->opt->renderer_kind = 1;
         return KR_APPLY_OK;
     },
     nullptr, KR_SET_NONE, "the same as --renderer=sdl", 1},
    {"--version", nullptr, NONE, INFO, KR_PRINT(KR_PRINT_VERSION), nullptr, KR_SET_NONE,
     "print the build information and exit", 1},
    {"--licenses", nullptr, NONE, INFO, KR_PRINT(KR_PRINT_LICENSES), nullptr, KR_SET_NONE,
     "print the licence and notice of every part of this binary", 1},
    {"--video-drivers", nullptr, NONE, INFO, KR_PRINT(KR_PRINT_VIDEO_DRIVERS), nullptr, KR_SET_NONE,
     "list the video drivers SDL offers and exit", 1},
    {"--play-map", nullptr, NONE, SHAPES, KR_SWITCH(play_map), nullptr, KR_SET_NONE,
     "enter the overworld directly, without the title sequence", 1},
    {"--dev", nullptr, NONE, SHAPES, KR_SWITCH(dev), nullptr, KR_SET_NONE,
     "developer keys: Ctrl-Q ends the run without saving", 1},
    {"--enhanced", nullptr, NONE, SHAPES, enhanced, "enhanced", KR_SET_FIDELITY,
     "enhanced fidelity: same rules, without the DOS dead ends", 1},
    {"--auto-pass-polls", "N", NEXT, SHAPES,
     [](kr_option_target *t, const char *v) {
         // Nothing is refused here: text without leading digits sets 0, and "12x" sets 12.
         t->opt->auto_pass_polls = read_decimal_int(v);
         return KR_APPLY_OK;
     },
     nullptr, KR_SET_NONE, "pass a turn after N idle key polls in the overworld", 1},
    {"--keep-site-state", nullptr, NONE, SHAPES, KR_SWITCH(keep_site_state), nullptr, KR_SET_NONE,
     "keep a site's changes on leaving it (needs --enhanced)", 1},
    {"--dump-map", "FILE", NEXT, OUTPUT, KR_ENTRY_TEXT(dump_map_path), nullptr, KR_SET_NONE,
     "render one overworld frame into the PPM FILE and exit", 1},
    {"--dump-frame", "FILE", NEXT, OUTPUT, KR_TEXT(dump_frame), nullptr, KR_SET_NONE,
     "when the overworld loop ends, write its last frame into the PPM FILE", 0},
    {"--dump-each", nullptr, NONE, OUTPUT, KR_SWITCH(dump_each), nullptr, KR_SET_NONE,
     "print the screen box after every presentation", 1},
    {"--debug", "cli", KR_VALUE_MAYBE, OUTPUT, debug, nullptr, KR_SET_NONE,
     "write a PPM and the state JSON after every turn", 1},
    {"--debug-path", "D", NEXT, OUTPUT,
     [](kr_option_target *t, const char *v) {
         // Naming the directory is enough to turn the turn log on, in whichever order the two
         // options come.
         t->opt->debug_path = v;
         t->opt->debug_cli = 1;
         return KR_APPLY_OK;
     },
     nullptr, KR_SET_NONE, "directory for --debug cli (default /tmp; implies --debug cli)", 1},
    {"--debug-limit", "N", NEXT, OUTPUT, debug_limit, nullptr, KR_SET_NONE,
     "turns to log with --debug cli (default 200, 0 = no limit)", 1},
    {"--dump-screen", "F", NEXT, OUTPUT, KR_TEXT(dump_screen), nullptr, KR_SET_NONE,
     "save the first image the window shows into F", 1},
    {"--trace-rolls", "F", NEXT, OUTPUT, KR_ENTRY_TEXT(roll_trace_path), nullptr, KR_SET_NONE,
     "write one line per random draw into F", 1},
    {"--dump-ds", "F", NEXT, OUTPUT, KR_ENTRY_TEXT(dump_ds_path), nullptr, KR_SET_NONE,
     "at the end, write DS:0000-027F into F as hex digits", 1},
    {"--selftest", nullptr, NONE, SHAPES, KR_SWITCH(selftest), nullptr, KR_SET_NONE,
     "show the engine's self-test screen instead of the game", 1},
    {"--replay-report", "F", NEXT, OUTPUT, KR_ENTRY_TEXT(replay_path), nullptr, KR_SET_NONE,
     "at the end, write a JSON report of per-step digests into F", 1},
    {"--replay-digest", "N", NEXT, OUTPUT, replay_digest, nullptr, KR_SET_NONE,
     "2: the report also digests the whole DS mirror at each step", 1},
    {"--step-log", "F", NEXT, OUTPUT, KR_ENTRY_TEXT(step_log_path), nullptr, KR_SET_NONE,
     "stream one JSON line per screen change into F (for kr-verify)", 1},
    {"--record-keys", "F", NEXT, OUTPUT, KR_TEXT(record_keys), "record-keys", KR_SET_RECORD_KEYS,
     "write every key the session takes into the key script F, as it goes", 1},
    {"--record-bundle", "F", NEXT, OUTPUT,
     [](kr_option_target *t, const char *v) {
         t->entry->record.bundle_path = v;
         return KR_APPLY_OK;
     },
     nullptr, KR_SET_NONE, "write the session into the kr-verify bundle F", 1},
    {"--demo", "F", NEXT, INPUT, KR_TEXT(demo_path), nullptr, KR_SET_NONE,
     "play the recorded session F in the window, on copies of the folders; a key stops it", 1},
    {"--demo-speed", "N", NEXT, VIEW, demo_speed, "demo-speed", KR_SET_DEMO_SPEED,
     "play --demo N times as fast as it was played (1 to 64)", 1},
    {"--seed", "N", NEXT, SHAPES,
     [](kr_option_target *t, const char *v) {
         t->entry->seed_value = read_seed(v);
         return KR_APPLY_OK;
     },
     nullptr, KR_SET_NONE, "seed byte of the random generator (default 0; low 8 bits)", 1},
    {"--rng-state", "HEX", NEXT, SHAPES, rng_state, nullptr, KR_SET_NONE,
     "load the six generator register bytes (12 hex digits)", 1},
    {"--load-ds", "FILE", NEXT, INPUT, KR_TEXT(load_ds), nullptr, KR_SET_NONE,
     "resume the DS mirror from a --dump-ds checkpoint", 1},
    {"--rng-sequence", "N", NEXT, INFO,
     [](kr_option_target *t, const char *v) {
         t->entry->rng_sequence = read_signed(v);
         return KR_APPLY_OK;
     },
     nullptr, KR_SET_NONE, "print N random bytes and exit", 1},
    {"--cleanroom", nullptr, NONE, SHAPES, KR_SWITCH(cleanroom), nullptr, KR_SET_NONE,
     "draw with the engine's own substitute tiles", 1},
    {"--save-dir", "DIR", NEXT, INPUT, KR_TEXT(save_dir), "save-dir", KR_SET_SAVE_DIR,
     "directory of the PLAYER file (default saves)", 1},
    {"--data-dir", "DIR", NEXT, INPUT, KR_TEXT(data_dir), "data-dir", KR_SET_DATA_DIR,
     "directory of the game's files (default .)", 1},
    {"--check-data", nullptr, NONE, INFO, KR_ENTRY_SWITCH(check_data), nullptr, KR_SET_NONE,
     "check the game folder and the save folder, one line an item, and exit", 1},
    {"--ega", nullptr, NONE, SHAPES, KR_SWITCH(ega), nullptr, KR_SET_NONE,
     "draw with the 16-colour EGA art pack", 1},
    {"--ega-theme", "NAME", NEXT, SHAPES, KR_TEXT(ega_theme), "ega-theme", KR_SET_EGA_THEME,
     "EGA theme directory EGATHEME.NAME to start with", 1},
    {"--ega-theme-dir", "DIR", NEXT, INPUT, KR_TEXT(ega_theme_dir), "ega-theme-dir",
     KR_SET_EGA_THEME_DIR, "directory holding the EGA themes", 1},
    {"--fidelity", "F", NEXT, SHAPES, fidelity, "fidelity", KR_SET_FIDELITY,
     "'original' (the default) or 'enhanced' (as --enhanced)", 1},
    {"--aspect", "A", NEXT, VIEW, aspect, "aspect", KR_SET_ASPECT,
     "'4:3' (the default, rows 1.2 times as tall) or 'square' pixels", 1},
    {"--fullscreen", nullptr, NONE, VIEW, fullscreen, "fullscreen", KR_SET_FULLSCREEN,
     "start fullscreen (--windowed: in a window, the default)", 1},
    {"--windowed", nullptr, NONE, VIEW, windowed, "windowed", KR_SET_FULLSCREEN,
     "start in a window", 0},
    {"--scale", "N", NEXT, VIEW, scale, "scale", KR_SET_SCALE,
     "the window's first size: N times the picture (1 to 8, default 2)", 1},
    {"--volume", "N", NEXT, VIEW, volume, "volume", KR_SET_VOLUME,
     "the speaker's volume: 0 (silent) to 100 (the default)", 1},
    {"--mute", nullptr, NONE, VIEW, mute, "mute", KR_SET_MUTE,
     "no sound (--unmute: sound, as the volume sets it)", 1},
    {"--unmute", nullptr, NONE, VIEW, unmute, "unmute", KR_SET_MUTE, "sound at the volume set", 0},
    {"--config", "FILE", NEXT, INPUT, KR_ENTRY_TEXT(config_path), nullptr, KR_SET_NONE,
     "read the settings from FILE, not ~/.config/kr/kr.conf", 1},
    {"--no-config", nullptr, NONE, VIEW, KR_ENTRY_SWITCH(no_config), nullptr, KR_SET_NONE,
     "read no settings file", 1},
    {"--print-config", nullptr, NONE, INFO, KR_ENTRY_SWITCH(print_config), nullptr, KR_SET_NONE,
     "print the settings in force and where each came from, and exit", 1},
    {"--trace", "FILE", KR_VALUE_OPTIONAL, OUTPUT,
     [](kr_option_target *t, const char *v) {
         // "--trace" arrives as null and "--trace=" as an empty string; both become "-", so
         // trace_dest is non-null whenever the option was given.
         t->entry->trace_dest = v && *v ? v : "-";
         return KR_APPLY_OK;
     },
     nullptr, KR_SET_NONE, "log every seam call with its asm address (default stderr)", 1},
    {"--help", nullptr, NONE, INFO, KR_PRINT(KR_PRINT_USAGE), nullptr, KR_SET_NONE,
     "print this text and exit", 1},
    {"-h", nullptr, NONE, INFO, KR_PRINT(KR_PRINT_USAGE), nullptr, KR_SET_NONE,
     "the same as --help", 0},
};

#undef KR_SWITCH
#undef KR_ENTRY_SWITCH
#undef KR_TEXT
#undef KR_ENTRY_TEXT
#undef KR_PRINT

// Has to stand in this file, after the table: the header declares the array without a size, so
// sizeof cannot be used on it elsewhere.
const size_t KR_OPTIONS_COUNT = sizeof KR_OPTIONS / sizeof KR_OPTIONS[0];

const kr_key_help KR_KEYS[] = {
    {"Ctrl-Q", "enhanced: save as Q does and quit; with --dev: quit, unsaved"},
    {"closing the window", "save as Q does and quit; where Q may not, ask first"},
    {"Ctrl-T", "cycle the EGA tile theme (with --ega), in alphabetical order"},
    {"Alt-Enter, F11", "fullscreen on and off"},
    {"F12", "save the picture as shown as a PNG in the screenshots folder"},
    {"Pause, Ctrl-S", "enhanced: stop the game and its idle pass until pressed again"},
    {"the keypad", "its arrows, and 8, 2, 4, 6 with Num Lock, are the arrow keys"},
};

const size_t KR_KEYS_COUNT = sizeof KR_KEYS / sizeof KR_KEYS[0];

// "--seed" gives 1, "--dev" gives 0, and "--scale" gives -1 as it only changes the view. The
// comparison with the full name turns away a word that kr_option_find matched with a value joined
// to it.
int kr_option_carried(const char *word) {
    const kr_option_row *row = kr_option_find(word);
    if (!row || row->kind != KR_OPT_SHAPES || std::strcmp(word, row->name) != 0 ||
        std::strcmp(word, "--headless") == 0)
        return -1;
    // Among the rows that shape the run, values are written either as the next word or not at all,
    // so testing for KR_VALUE_NEXT is enough. A row of that kind with a joined value would wrongly
    // count as having none.
    return row->value == KR_VALUE_NEXT ? 1 : 0;
}

const kr_option_row *kr_option_find(const char *word) {
    for (const kr_option_row &row : KR_OPTIONS) {
        // One name can begin another, as --debug begins --debug-path. The prefix match alone is
        // therefore not enough: the character after it must end the word, or be '=' where the row
        // allows a joined value.
        size_t n = std::strlen(row.name);
        if (std::strncmp(word, row.name, n) != 0) continue;
        bool joined = row.value == KR_VALUE_JOINED || row.value == KR_VALUE_OPTIONAL;
        if (word[n] == 0 || (joined && word[n] == '=')) return &row;
    }
    return nullptr;
}

// Several keys can lead to one setting: "enhanced" and "fidelity" find different rows with the
// same setting id, and the row found decides how the value is read.
const kr_option_row *kr_option_for_setting_key(const char *key) {
    for (const kr_option_row &row : KR_OPTIONS)
        if (row.setting_key && is(row.setting_key, key)) return &row;
    return nullptr;
}

// A setting is named by the row that takes its value, or else by its first switch.
const kr_option_row *kr_option_for_setting(kr_setting_id id) {
    const kr_option_row *first = nullptr;
    for (const kr_option_row &row : KR_OPTIONS) {
        // Rows without a settings key are passed over, so asking for KR_SET_NONE finds nothing and
        // returns null.
        if (row.setting != id || !row.setting_key) continue;
        // For KR_SET_FIDELITY the --enhanced row comes first in the table, but --fidelity takes a
        // value and is the one returned.
        if (row.value == KR_VALUE_NEXT) return &row;
        // KR_SET_MUTE has only switches, so the first one, --mute, names it. Moving --unmute above
        // it would change the setting's name.
        if (!first) first = &row;
    }
    return first;
}

// Text that does not fit in size is cut short by snprintf, still ending in a null as long as size
// is not 0.
void kr_option_left(const kr_option_row &row, char *out, size_t size) {
    // Passing a null pointer to %s is undefined, so a row without a placeholder gets an empty
    // string.
    const char *p = row.placeholder ? row.placeholder : "";
    switch (row.value) {
    case KR_VALUE_NONE:
        std::snprintf(out, size, "%s", row.name);
        break;
    case KR_VALUE_NEXT:
    case KR_VALUE_MAYBE:
        std::snprintf(out, size, "%s %s", row.name, p);
        break;
    case KR_VALUE_JOINED:
        std::snprintf(out, size, "%s=%s", row.name, p);
        break;
    case KR_VALUE_OPTIONAL:
        std::snprintf(out, size, "%s[=%s]", row.name, p);
        break;
    }
}
