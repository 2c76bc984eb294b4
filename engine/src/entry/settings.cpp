/*
 * Reads the settings file, applies it to the game's options and prints what is in force.
 * kr_settings_read_file loads the text and kr_settings_apply_text cuts it into lines; each line
 * goes through the option table's row, or straight into the key map for "key" lines. kr_settings
 * remembers where each value came from. Command-line origins must be marked in it before the file
 * is read, since that is how a line knows to leave a setting alone. A bad line is reported and
 * skipped, and the others still count.
 */
#include "entry/settings.h"

#include <cstdlib>
#include <cstring>

#include <cstdio>
#include <strings.h>

#include "files/fs.h"
#include "machine/ctx.h"
#include "platform/key_script.h"

namespace {

constexpr size_t MAX_LINE = 1023; // characters of one line, without its end

bool is(const char *a, const char *b) {
    return std::strcmp(a, b) == 0;
}

// The row is used without a null test, so each id below KR_SET_COUNT needs one in the option
// table.
const char *name_of(kr_setting_id id) {
    return kr_option_for_setting(id)->setting_key;
}

// Sets the row's setting from text (null for a switch); 0, or -1 with the refusal in why.
int apply_row(kr_ctx *ctx, const kr_option_row &row, const char *text, char *why, size_t size) {
    // Writes to the live options; apply_line tries the value on a copy first, through the same
    // row.
    kr_option_target t{row.setting_key, &ctx->opt, nullptr, why, size};
    return row.apply(&t, text) == KR_APPLY_OK ? 0 : -1;
}

// A carriage return counts as blank, so a file with CR LF line ends reads the same as one with LF
// alone.
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// One table for both directions: kr_settings_key_code reads these names and key_text prints them.
struct key_name {
    const char *name;
    uint8_t code;
};
constexpr key_name KEY_WORDS[] = {
    {"UP", KR_KEY_UP},       {"DOWN", KR_KEY_DOWN},   {"LEFT", KR_KEY_LEFT},
    {"RIGHT", KR_KEY_RIGHT}, {"PAUSE", KR_KEY_PAUSE}, {"SP", KR_KEY_SPACE},
};

// A key as a "key" line names it, for --print-config.
void key_text(uint8_t code, char *out, size_t size) {
    // The words come first, so a space shows as SP instead of an invisible character. Other codes
    // from 0x21 to 0x7E show as the character itself, the rest in hex. The longest result, five
    // letters and a NUL, fits the caller's eight bytes.
    for (const key_name &k : KEY_WORDS)
        if (k.code == code) {
            std::snprintf(out, size, "%s", k.name);
            return;
        }
    if (code > 0x20 && code < 0x7F)
        std::snprintf(out, size, "%c", code);
    else
        std::snprintf(out, size, "0x%02X", code);
}

// "key = FROM TO": keys remapped one a line. 0, or -1 with the refusal in why.
int apply_key_line(kr_ctx *ctx, kr_settings *s, const char *value, int number, char *why,
                   size_t size) {
    // extra exists to detect a third word: "A B" scans as 2 and "A B C" as 3. Anything but 2 is
    // refused, including an empty value.
    char from[32] = {0}, to[32] = {0}, extra[2] = {0};
    if (std::sscanf(value, "%31s %31s %1s", from, to, extra) != 2) {
        std::snprintf(why, size,
                      "key takes two key names, the key and what it stands for "
                      "(got '%s')",
                      value);
        return -1;
    }
    // Code 0 is refused along with -1, because 0 in key_map means that the key is not remapped.
    int a = kr_settings_key_code(from), b = kr_settings_key_code(to);
    const char *bad = a <= 0 ? from : b <= 0 ? to : nullptr;
    if (bad) {
        std::snprintf(why, size,
                      "key: '%s' names no key (a character, UP, DOWN, LEFT, RIGHT, "
                      "PAUSE, SP, CR, ESC, TAB, BS or 0xNN)",
                      bad);
        return -1;
    }
    // A key mapped to itself is stored as 0, so "key = A A" undoes an earlier "key = A B". Of
    // several lines for one key the last wins, and its number is the one kept for printing.
    ctx->opt.key_map[a] = static_cast<uint8_t>(b == a ? 0 : b);
    s->key_lines[a] = number;
    return 0;
}

// One line of a settings file (without its end, NUL-terminated, at most MAX_LINE characters).
// 0 done (set, comment, blank, or set on the command line already), -1 bad (said on err).
int apply_line(kr_ctx *ctx, kr_settings *s, char *line, int number, FILE *err) {
    // Returns -1 so that callers can report and leave in one statement. Each fmt passed in must
    // take exactly one string.
    auto bad = [&](const char *fmt, const char *what) {
        std::fprintf(err, "kr: %s:%d: ", s->path, number);
        std::fprintf(err, fmt, what);
        std::fputc('\n', err);
        return -1;
    };
    char *p = line;
    while (blank(*p))
        ++p;
    size_t n = std::strlen(p);
    while (n > 0 && blank(p[n - 1]))
        p[--n] = 0;
    if (!*p || *p == '#') return 0;
    if (p[0] == '-' && p[1] == '-') p += 2; // "--aspect square" reads as "aspect square"
    char *name = p;
    // The name ends at the first character that is not a lower-case letter, a digit or a hyphen.
    // Both "volume = 5" and "volume 5" are accepted; "volume:5" is not, as the name is followed by
    // neither a blank nor an equals sign. The name is cut off only after that test, so the message
    // can still show the line as written.
    while ((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '-')
        ++p;
    char *name_end = p;
    while (blank(*p))
        ++p;
    bool has_equals = *p == '=';
    if (has_equals) ++p;
    while (blank(*p))
        ++p;
    if (name_end == name || (!has_equals && name_end == p && *p))
        return bad("not a setting line: '%s'", line);
    *name_end = 0;
    const char *value = p, *key = name;
    // Handled before the table lookup: a key line is no setting with an origin, and it may occur
    // many times.
    if (is(name, "key")) {
        char why[256];
        if (apply_key_line(ctx, s, value, number, why, sizeof why) != 0) return bad("%s", why);
        return 0;
    }
    // "original" stands alone for "fidelity = original", beside the switches' own names.
    if (!*value && !has_equals && is(name, "original")) {
        key = "fidelity";
        value = "original";
    }
    const kr_option_row *row = kr_option_for_setting_key(key);
    if (!row) {
        // Appends to the list in place. snprintf keeps the length at 255 or less, so at least one
        // byte is always left for the NUL and a long list is cut short.
        char known[256] = "";
        for (int i = 0; i < KR_SET_COUNT; ++i) {
            size_t at = std::strlen(known);
            std::snprintf(known + at, sizeof known - at, "%s%s",
                          i == 0                  ? ""
                          : i + 1 == KR_SET_COUNT ? " and "
                                                  : ", ",
                          name_of(static_cast<kr_setting_id>(i)));
        }
        std::fprintf(err, "kr: %s:%d: unknown setting '%s' (a settings file holds %s)\n", s->path,
                     number, name, known);
        return -1;
    }
    kr_setting_id id = row->setting;
    // A switch may stand alone, as in "mute", or have a value, which its row then judges. Any
    // other setting without a value is refused.
    bool is_switch = row->value == KR_VALUE_NONE;
    if (!*value && !is_switch) return bad("%s needs a value", row->setting_key);
    // A directory may start with ~ for the home directory.
    char expanded[KR_SETTINGS_VALUE_SIZE];
    // Only a lone "~" or a leading "~/" is expanded: with HOME=/home/u, "~/games" becomes
    // "/home/u/games". "~name/x" is left as it stands.
    bool names_file = row->kind == KR_OPT_INPUT || row->kind == KR_OPT_OUTPUT;
    if (names_file && value[0] == '~' && (value[1] == '/' || !value[1])) {
        const char *home = std::getenv("HOME");
        if (!home || !*home) return bad("%s starts with ~, but HOME is not set", row->setting_key);
        // snprintf returns the length the whole text needs, so a result equal to the buffer size
        // already means the path was cut.
        if (std::snprintf(expanded, sizeof expanded, "%s%s", home, value + 1) >=
            static_cast<int>(sizeof expanded))
            return bad("the %s is too long", row->setting_key);
        value = expanded;
    }
    // The value is checked on a scratch copy of the options, then kept and set for real.
    char why[KR_SETTINGS_VALUE_SIZE + 128];
    // Null tells the row that a switch was given without a value, which differs from an empty
    // text.
    const char *given = is_switch && !*value ? nullptr : value;
    kr_options trial = ctx->opt;
    kr_option_target t{row->setting_key, &trial, nullptr, why, sizeof why};
    if (row->apply(&t, given) != KR_APPLY_OK) return bad("%s", why);
    // Comes after the trial, so a wrong value in the file is reported even when the command line
    // overrides the setting.
    if (s->origin[id].source == KR_FROM_COMMAND_LINE) return 0; // the command line overrides
    // value points into the line buffer or into expanded, and both are gone when the reading ends.
    // The copy in s outlives them, so a row that keeps the pointer still has its text; s must
    // therefore last as long as the options. The second apply needs no check because the same
    // value has just passed.
    std::snprintf(s->values[id], sizeof s->values[id], "%s", value);
    apply_row(ctx, *row, given ? s->values[id] : nullptr, why, sizeof why);
    s->origin[id] = {KR_FROM_FILE, number};
    return 0;
}

// The value in force as --print-config shows it.
void value_text(const kr_ctx *ctx, kr_setting_id id, char *out, size_t size) {
    const kr_options &o = ctx->opt;
    // A null or an empty string both show the fallback, which is the default or a note in
    // brackets.
    auto text = [&](const char *v, const char *fallback) {
        std::snprintf(out, size, "%s", v && *v ? v : fallback);
    };
    switch (id) {
    case KR_SET_DATA_DIR:
        text(o.data_dir, ".");
        break;
    case KR_SET_SAVE_DIR:
        text(o.save_dir, "saves");
        break;
    case KR_SET_FIDELITY:
        text(o.enhanced == 1 ? "enhanced" : "original", "");
        break;
    case KR_SET_ASPECT:
        text(o.aspect == 1 ? "square" : "4:3", "");
        break;
    case KR_SET_FULLSCREEN:
        text(o.fullscreen ? "yes" : "no", "");
        break;
    case KR_SET_SCALE:
        // Zero or less counts as not set and shows as 2; the demo speed below likewise never shows
        // less than 1.
        std::snprintf(out, size, "%d", o.scale > 0 ? o.scale : 2);
        break;
    case KR_SET_VOLUME:
        std::snprintf(out, size, "%d", o.volume);
        break;
    case KR_SET_MUTE:
        std::snprintf(out, size, "%s", o.mute ? "yes" : "no");
        break;
    case KR_SET_EGA_THEME:
        text(o.ega_theme, "default");
        break;
    case KR_SET_EGA_THEME_DIR:
        text(o.ega_theme_dir, "(searched: the data directory, ../references/krupgrade, "
                              "references/krupgrade)");
        break;
    case KR_SET_RECORD_KEYS:
        text(o.record_keys, "(no recording)");
        break;
    case KR_SET_DEMO_SPEED:
        std::snprintf(out, size, "%d", o.demo_speed > 1 ? o.demo_speed : 1);
        break;
    // These ids are not settings, but out still gets a terminated string.
    case KR_SET_NONE:
    case KR_SET_COUNT:
        out[0] = 0;
        break;
    }
}

} // namespace

// The text needs no NUL at its end, as len alone bounds it. Returns the number of bad lines; the
// good ones are applied. A final line end starts no further line, so "a\n" counts as one.
int kr_settings_apply_text(kr_ctx *ctx, kr_settings *s, const char *text, size_t len, FILE *err) {
    int bad = 0, number = 0;
    size_t at = 0;
    char line[MAX_LINE + 1];
    while (at < len) {
        ++number;
        size_t end = at;
        while (end < len && text[end] != '\n')
            ++end;
        size_t n = end - at;
        if (n > MAX_LINE) {
            std::fprintf(err, "kr: %s:%d: line longer than %zu characters\n", s->path, number,
                         MAX_LINE);
            ++bad;
        } else if (std::memchr(text + at, 0, n)) {
            std::fprintf(err, "kr: %s:%d: not a line of text\n", s->path, number);
            ++bad;
        } else {
            // Copied because apply_line writes NULs into its line, while text is const.
            std::memcpy(line, text + at, n);
            line[n] = 0;
            if (apply_line(ctx, s, line, number, err) != 0) ++bad;
        }
        at = end + 1;
    }
    return bad;
}

// s->path must be set beforehand. A missing file is normal and gives no message; other failures to
// open or read leave the options as they were.
void kr_settings_read_file(kr_ctx *ctx, kr_settings *s, FILE *err) {
    kr_fs_status st = kr_fs_stat(s->path);
    if (st.kind == KR_FS_NONE) {
        s->state = KR_SETTINGS_ABSENT;
        return;
    }
    // Assumed until the text has been read, so each early return below leaves the right state.
    s->state = KR_SETTINGS_UNREADABLE;
    if (st.kind != KR_FS_REGULAR) { // a pipe would block the open; a directory is no file
        std::fprintf(err, "kr: %s: not a regular file; the settings are ignored\n", s->path);
        return;
    }
    FILE *in = std::fopen(s->path, "rb");
    if (!in) {
        std::fprintf(err, "kr: %s: cannot be read; the settings are ignored\n", s->path);
        return;
    }
    char *text = static_cast<char *>(std::malloc(KR_SETTINGS_MAX_BYTES + 1));
    if (!text) {
        std::fclose(in);
        return;
    }
    // Asks for one byte more than the limit, which is how a file that is too long is told from one
    // that just fits.
    size_t len = std::fread(text, 1, KR_SETTINGS_MAX_BYTES + 1, in);
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        std::fprintf(err, "kr: %s: cannot be read; the settings are ignored\n", s->path);
        std::free(text);
        return;
    }
    if (len > KR_SETTINGS_MAX_BYTES) {
        std::fprintf(err, "kr: %s: longer than %zu bytes; the rest is ignored\n", s->path,
                     KR_SETTINGS_MAX_BYTES);
        len = KR_SETTINGS_MAX_BYTES;
        // Goes back to just after the last line end. If there is none within the limit, nothing is
        // left and no setting is applied.
        while (len > 0 && text[len - 1] != '\n')
            --len; // no line cut in two
    }
    s->state = KR_SETTINGS_READ;
    // The count of bad lines is not used: each was reported already, and the run goes on.
    kr_settings_apply_text(ctx, s, text, len, err);
    std::free(text);
}

void kr_settings_print(const kr_ctx *ctx, const kr_settings *s, FILE *out) {
    // Indexed by the state's value, so the order must follow the KR_SETTINGS_ constants; the mask
    // keeps the index within the four entries.
    static constexpr const char *STATES[] = {"not read", "not there", "read", "unreadable"};
    if (s->path[0])
        std::fprintf(out, "settings file: %s (%s)\n", s->path, STATES[s->state & 3]);
    else
        std::fprintf(out, "settings file: none (%s)\n",
                     s->state == KR_SETTINGS_NOT_LOOKED ? "--no-config, or neither "
                                                          "XDG_CONFIG_HOME nor HOME is set"
                                                        : "not read");
    for (int i = 0; i < KR_SET_COUNT; ++i) {
        char value[KR_SETTINGS_VALUE_SIZE + 128];
        value_text(ctx, static_cast<kr_setting_id>(i), value, sizeof value);
        const kr_setting_origin &o = s->origin[i];
        if (o.source == KR_FROM_FILE)
            std::fprintf(out, "%s = %s  (%s:%d)\n", name_of(static_cast<kr_setting_id>(i)), value,
                         s->path, o.line);
        else
            std::fprintf(out, "%s = %s  (%s)\n", name_of(static_cast<kr_setting_id>(i)), value,
                         o.source == KR_FROM_COMMAND_LINE ? "command line" : "default");
    }
    for (int k = 0; k < 256; ++k) {
        // 0 marks a key that stands for itself. The origin needs no lookup, as in this file only
        // "key" lines fill the map, and they store their line number with it.
        if (!ctx->opt.key_map[k]) continue;
        char from[8], to[8];
        key_text(static_cast<uint8_t>(k), from, sizeof from);
        key_text(ctx->opt.key_map[k], to, sizeof to);
        std::fprintf(out, "key = %s %s  (%s:%d)\n", from, to, s->path, s->key_lines[k]);
    }
}

// Returns the code, or -1 when the name is no key. The words are matched without regard to case,
// so "up" works as "UP" does.
int kr_settings_key_code(const char *name) {
    if (!name || !*name) return -1;
    for (const key_name &k : KEY_WORDS)
        if (strcasecmp(name, k.name) == 0) return k.code;
    if (!name[1] && name[0] >= 'a' && name[0] <= 'z')
        return name[0] & 0xDF; // keys arrive upper-cased
    // A lone character must be printable and not a space. Bytes above 0x7F are refused whether
    // char is signed or not: they are either negative or too large.
    if (!name[1] && (name[0] <= 0x20 || name[0] >= 0x7F)) return -1;
    int code = kr_key_token_code(name);
    // The code has to fit the 256 entries of key_map. 0 can get through here, and apply_key_line
    // turns it down.
    return code >= 0 && code <= 0xFF ? code : -1;
}
