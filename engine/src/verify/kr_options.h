// The kr options a bundle carries, as the option table sorts them: every option that shapes the
// run is carried. A bundle is shared, so it carries only options that shape the
// run and name no file: an option that writes a file (or reads one the bundle does not hold)
// could, in a bundle from elsewhere, make kr-verify touch any path. The directories and the key
// script are taken apart and given to kr as scratch copies.
#pragma once

#include <string>
#include <vector>

struct vfy_kr_line {
    std::vector<std::string> kept; // the options a bundle carries, in the order given
    bool has_data = false, has_save = false, has_script = false, has_load_ds = false;
    std::string data_dir, save_dir, script, load_ds;
};

// Splits the words after "--" of kr-verify record: true, or false with the reason.
bool vfy_split_kr_options(const std::vector<std::string> &words, vfy_kr_line *out,
                          std::string *error);

// Whether kr-verify holds the files of this input option in a bundle (--data-dir, --script ...).
bool vfy_is_held_input(const char *name);

// The settings that a settings file gave in kr --print-config's text (print_config) and that
// shape the run, where the options leave them unset: "NAME = VALUE" each. kr-verify reads no
// settings file, so these did not shape the recorded run.
std::vector<std::string> vfy_settings_left_out(const std::string &print_config,
                                               const std::vector<std::string> &options);

// Checks the option list of a bundle: only carried options, each with its value.
bool vfy_check_carried(const std::vector<std::string> &words, std::string *error);
