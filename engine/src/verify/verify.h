// The three commands of kr-verify. Each returns the exit status: 0 PASS (or the same), 1 a
// divergence (or a difference), 2 a bad bundle, bad input or a check that could not run.
#pragma once

#include <string>
#include <vector>

struct vfy_args {
    const char *argv0 = nullptr;
    std::string bundle;
    std::string kr; // --kr PATH
    bool has_data = false, has_save = false;
    std::string data_dir, save_dir;      // check: the user's directories
    std::vector<std::string> kr_options; // record: the words after "--"
};

int vfy_record(const vfy_args &args);
int vfy_check(const vfy_args &args);
int vfy_ds(const std::string &a, const std::string &b);
