/*
 * Sorts the words of a kr command line into those a bundle keeps, those that name input files it
 * holds itself, and those it refuses. vfy_split_kr_options does this for a full command line, and
 * vfy_check_carried applies the same rule to a list of kept words alone. Both step over a value
 * together with its option, so a value is not taken for an option. vfy_settings_left_out lists the
 * settings from a file that the given options do not repeat.
 */
#include "verify/kr_options.h"

#include <cstring>

#include "entry/option_table.h"

namespace {

// The options whose files a bundle holds: kr-verify gives kr scratch copies in their place.
struct held_input {
    // given and value are pointers to members, so one row tells the loop which flag and which
    // string of a vfy_kr_line to set.
    const char *name;
    bool vfy_kr_line::*given;
    std::string vfy_kr_line::*value;
};
const held_input HELD[] = {{"--data-dir", &vfy_kr_line::has_data, &vfy_kr_line::data_dir},
                           {"--save-dir", &vfy_kr_line::has_save, &vfy_kr_line::save_dir},
                           {"--script", &vfy_kr_line::has_script, &vfy_kr_line::script},
                           {"--load-ds", &vfy_kr_line::has_load_ds, &vfy_kr_line::load_ds}};

// Options that change what the run does and name no file: those a recording carries too.
int carried(const std::string &word) {
    // Below 0 the word is not carried, 0 means it stands alone, and above 0 the next word is its
    // value.
    return kr_option_carried(word.c_str());
}

bool refuse(std::string *error, const std::string &word) {
    *error = "'" + word +
             "' is not carried in a bundle; a bundle carries only options that shape "
             "the run and name no file (docs/verify.md)";
    return false;
}

} // namespace

bool vfy_is_held_input(const char *name) {
    for (const held_input &h : HELD)
        if (std::strcmp(h.name, name) == 0) return true;
    return false;
}

std::vector<std::string> vfy_settings_left_out(const std::string &print_config,
                                               const std::vector<std::string> &options) {
    std::vector<std::string> left;
    size_t at = 0;
    while (at < print_config.size()) {
        size_t end = print_config.find('\n', at);
        if (end == std::string::npos) end = print_config.size();
        std::string line = print_config.substr(at, end - at);
        at = end + 1;
        // "NAME = VALUE  (FILE:LINE)" for a setting the file gave.
        size_t eq = line.find(" = "), open = line.rfind("  (");
        if (eq == std::string::npos || open == std::string::npos || open < eq || line.back() != ')')
            continue;
        // For "a = 1  (f:2)" open is 5, and the text between the brackets is the 3 characters from
        // offset 8, f:2.
        std::string origin = line.substr(open + 3, line.size() - open - 4);
        if (origin == "default" || origin == "command line") continue;
        const kr_option_row *row = kr_option_for_setting_key(line.substr(0, eq).c_str());
        if (!row || row->kind != KR_OPT_SHAPES) continue;
        bool given = false;
        for (const std::string &w : options) {
            const kr_option_row *o = kr_option_find(w.c_str());
            if (o && o->setting == row->setting && w == o->name) given = true;
        }
        if (!given) left.push_back(line.substr(0, open));
    }
    return left;
}

bool vfy_split_kr_options(const std::vector<std::string> &words, vfy_kr_line *out,
                          std::string *error) {
    *out = vfy_kr_line();
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string &w = words[i];
        bool has_value = i + 1 < words.size();
        bool taken = false;
        for (const held_input &h : HELD) {
            if (w != h.name) continue;
            if (!has_value) {
                *error = "'" + w + "' needs a value";
                return false;
            }
            out->*h.given = true;
            // Taken as it stands, even if it looks like an option; a repeated option overwrites
            // the earlier value. w still refers to the option word, so the remaining rows do not
            // match.
            out->*h.value = words[++i];
            taken = true;
        }
        if (taken || w == "--headless") continue; // a bundle always runs headless
        int takes_value = carried(w);
        if (takes_value < 0) return refuse(error, w);
        out->kept.push_back(w);
        if (takes_value) {
            if (!has_value) {
                *error = "'" + w + "' needs a value";
                return false;
            }
            out->kept.push_back(words[++i]);
        }
    }
    if (!out->has_script) {
        *error = "a bundle needs the key script: give --script FILE among the kr options";
        return false;
    }
    return true;
}

bool vfy_check_carried(const std::vector<std::string> &words, std::string *error) {
    for (size_t i = 0; i < words.size(); ++i) {
        int takes_value = carried(words[i]);
        if (takes_value < 0) return refuse(error, words[i]);
        // The step onto the value happens inside the test, so the message names words[i - 1]. The
        // value's own text is not checked.
        if (takes_value && ++i >= words.size()) {
            *error = "'" + words[i - 1] + "' has no value";
            return false;
        }
    }
    return true;
}
