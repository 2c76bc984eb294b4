// Any bytes as the command line of kr-tilesheet (zero bytes between the words): every word list
// is a command whose kind and file agree, or the usage text. (kr-worldgen takes exactly two
// folder names and nothing else.)
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tilesheet_args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<std::string> words(1, "kr-tilesheet");
    words.emplace_back();
    for (size_t i = 0; i < size && words.size() < 64; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    kr_sheet_args a;
    if (kr_sheet_parse(static_cast<int>(words.size()), argv.data(), &a)) {
        if (a.scale < 1 || a.scale > 16 || !a.out || !a.kind) __builtin_trap();
        if ((std::strcmp(a.kind, "cleanroom") == 0) != (a.file == nullptr)) __builtin_trap();
    }
    return 0;
}
