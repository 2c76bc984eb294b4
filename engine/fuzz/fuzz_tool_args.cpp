// Any bytes as the command line of kr-tilesheet (zero bytes between the words): every word list
// is a command whose kind and file agree, or the usage text. (kr-worldgen's is
// fuzz_worldgen_args.)
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tilesheet_args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kr_fuzz::command_line cl;
    kr_fuzz::words_of(&cl, "kr-tilesheet", data, size, 64);
    kr_sheet_args a;
    if (kr_sheet_parse(cl.argc(), cl.argv.data(), &a)) {
        if (a.scale < 1 || a.scale > 16 || !a.out || !a.kind) __builtin_trap();
        if ((std::strcmp(a.kind, "cleanroom") == 0) != (a.file == nullptr)) __builtin_trap();
    }
    return 0;
}
