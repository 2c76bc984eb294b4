#include "verify/kr_options.h"

#include <cstring>

#include "platform/key_script.h"

namespace {

// Options that change what the run does and name no file: those a recording carries too.
int carried(const std::string &word) { return kr_recording_carries(word.c_str()); }

bool refuse(std::string *error, const std::string &word) {
    *error = "'" + word + "' is not carried in a bundle; a bundle carries only options that shape "
             "the run and name no file (docs/verify.md)";
    return false;
}

} // namespace

bool vfy_split_kr_options(const std::vector<std::string> &words, vfy_kr_line *out, std::string *error) {
    *out = vfy_kr_line();
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string &w = words[i];
        bool has_value = i + 1 < words.size();
        struct path_option {
            const char *name;
            bool *given;
            std::string *value;
        } paths[] = {{"--data-dir", &out->has_data, &out->data_dir},
                     {"--save-dir", &out->has_save, &out->save_dir},
                     {"--script", &out->has_script, &out->script},
                     {"--load-ds", &out->has_load_ds, &out->load_ds}};
        bool taken = false;
        for (path_option &p : paths) {
            if (w != p.name) continue;
            if (!has_value) {
                *error = "'" + w + "' needs a value";
                return false;
            }
            *p.given = true;
            *p.value = words[++i];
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
        if (takes_value && ++i >= words.size()) {
            *error = "'" + words[i - 1] + "' has no value";
            return false;
        }
    }
    return true;
}
