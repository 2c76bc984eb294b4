// The one table of kr's options. Each row names an option, how its value is written, what kind
// of option it is, how it sets the run's options and its key in the settings file. The command
// line parser, the usage text of --help, the manual page kr(6), the settings file and the lists
// of what kr-verify carries in a bundle are all read from it.
#pragma once

#include <cstddef>
#include <cstdint>

struct kr_options;
struct kr_entry_opts;

// What an option does to a run, which is what kr-verify needs to know about it.
enum kr_option_kind : int {
    KR_OPT_SHAPES, // changes what the run does and names no file: a bundle carries it
    KR_OPT_VIEW,   // changes only how the run is shown (a window's look, the settings source)
    KR_OPT_INPUT,  // names a file or folder the run reads
    KR_OPT_OUTPUT, // names a file the run writes, or shapes what an output holds
    KR_OPT_INFO,   // prints something and ends the run
};

// How the option's value is written.
enum kr_option_value : int {
    KR_VALUE_NONE,     // a switch
    KR_VALUE_NEXT,     // the next word; without one the option is not recognised
    KR_VALUE_MAYBE,    // the next word when there is one (the apply decides whether it is taken)
    KR_VALUE_JOINED,   // after '=' in the same word: --renderer=R
    KR_VALUE_OPTIONAL, // after '=' when present: --trace[=FILE]
};

// The options a settings file may hold; each is set by one or more rows of the table.
enum kr_setting_id : int {
    KR_SET_NONE = -1,
    KR_SET_DATA_DIR,
    KR_SET_SAVE_DIR,
    KR_SET_FIDELITY,
    KR_SET_ASPECT,
    KR_SET_FULLSCREEN,
    KR_SET_SCALE,
    KR_SET_EGA_THEME,
    KR_SET_EGA_THEME_DIR,
    KR_SET_RECORD_KEYS,
    KR_SET_DEMO_SPEED,
    KR_SET_VOLUME,
    KR_SET_MUTE,
    KR_SET_COUNT
};

// What a row's apply writes into.
struct kr_option_target {
    const char *name; // the option as the user wrote it: "--scale", or "scale" in a settings file
    kr_options *opt;
    kr_entry_opts *entry; // null where only kr_options are set (the settings file)
    char *why;            // the refusal or warning: the name, then the rest without "kr: "
    size_t why_size;
};

enum kr_apply_result : int {
    KR_APPLY_OK,
    KR_APPLY_REFUSED,    // why holds the refusal; the run ends with status 2
    KR_APPLY_WARNED,     // why holds a warning; the option is ignored and the run goes on
    KR_APPLY_VALUE_LEFT, // KR_VALUE_MAYBE: warned, and the next word is read as a word of its own
};

// value is null for a switch (and for a KR_VALUE_MAYBE or KR_VALUE_OPTIONAL option given
// without one).
using kr_option_apply = kr_apply_result (*)(kr_option_target *t, const char *value);

struct kr_option_row {
    const char *name;        // "--script"
    const char *placeholder; // "FILE", or null for a switch
    kr_option_value value;
    kr_option_kind kind;
    kr_option_apply apply;
    const char *setting_key; // the settings file's name for it ("aspect"), or null
    kr_setting_id setting;   // the setting it sets, or KR_SET_NONE
    const char *summary;     // one line, as the usage text shows it
    int in_usage;            // 0: listed in the manual only
};

extern const kr_option_row KR_OPTIONS[];
extern const size_t KR_OPTIONS_COUNT;

// The keys while playing, listed after the options in --help and the manual.
struct kr_key_help {
    const char *keys;
    const char *summary;
};
extern const kr_key_help KR_KEYS[];
extern const size_t KR_KEYS_COUNT;

// The row whose option word is word (for a joined value, the word up to its '='), or null.
const kr_option_row *kr_option_find(const char *word);

// The options a bundle and a recording's first line carry: those that shape the run and name no
// file, written as their own words (--headless aside: a bundle and a replay run headless anyway).
// 1 for such an option taking a value, 0 for one without, -1 for any other word.
int kr_option_carried(const char *word);

// The row of a settings file line's name, or null.
const kr_option_row *kr_option_for_setting_key(const char *key);

// The row that gives a setting its value in the settings file (its key names the setting).
const kr_option_row *kr_option_for_setting(kr_setting_id id);

// The option as the usage text's left column writes it: "--script FILE", "--trace[=FILE]".
void kr_option_left(const kr_option_row &row, char *out, size_t size);

// What --help, --version, --licenses and --video-drivers ask the entry to print.
enum kr_print_request : int32_t {
    KR_PRINT_NOTHING,
    KR_PRINT_USAGE,
    KR_PRINT_VERSION,
    KR_PRINT_LICENSES,
    KR_PRINT_VIDEO_DRIVERS,
};
