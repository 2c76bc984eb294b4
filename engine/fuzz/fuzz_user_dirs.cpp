// Any bytes as the user's environment: HOME, XDG_DATA_HOME and XDG_CONFIG_HOME (zero bytes
// between them; a missing one is unset). The data folder and the settings file named from them
// fit their buffers or are refused, and the folders made for the data folder stay in scratch.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "files/user_dirs.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *names[3] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    std::string values[3];
    int n = 0;
    for (size_t i = 0; i < size && n < 3; ++i) {
        if (data[i] == 0)
            ++n;
        else
            values[n] += static_cast<char>(data[i]);
    }
    for (int i = 0; i < 3; ++i) {
        if (i <= n)
            setenv(names[i], values[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
    char out[1024];
    if (kr_user_data_dir(out, sizeof out) == 0) {
        // Only a folder under scratch is made: the rest of the name, with its parents.
        const std::string &under = kr_fuzz::scratch("user-dirs");
        std::string rest = out;
        if (rest.find("..") == std::string::npos && rest.size() < 200) {
            kr_make_dirs((under + "/" + rest).c_str());
            // Gone before the next unit (kept, they filled the file system's inodes in hours):
            // the first folder of the rest, with all it holds.
            size_t first = rest.find_first_not_of('/');
            if (first != std::string::npos) {
                std::error_code ec;
                std::filesystem::remove_all(
                    under + "/" + rest.substr(first, rest.find('/', first) - first), ec);
            }
        }
    }
    kr_user_settings_path(out, sizeof out);
    kr_user_settings_path(out, 16);
    kr_installed_world_dir(out, sizeof out);
    return 0;
}
