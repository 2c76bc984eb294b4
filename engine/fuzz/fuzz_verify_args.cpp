// Any bytes as kr-verify's command line (zero bytes between the words): every word list gives a
// command with its arguments or the reason it is refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "verify/args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<std::string> words(1, "kr-verify");
    words.emplace_back();
    for (size_t i = 0; i < size && words.size() < 256; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    vfy_command_line c = vfy_parse_args(static_cast<int>(words.size()), argv.data());
    if (c.command == VFY_BAD && c.why.empty()) __builtin_trap();
    return 0;
}
