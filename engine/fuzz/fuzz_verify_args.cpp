// Any bytes as kr-verify's command line (zero bytes between the words): every word list gives a
// command with its arguments or the reason it is refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "verify/args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kr_fuzz::command_line cl;
    kr_fuzz::words_of(&cl, "kr-verify", data, size, 256);
    vfy_command_line c = vfy_parse_args(cl.argc(), cl.argv.data());
    if (c.command == VFY_BAD && c.why.empty()) __builtin_trap();
    return 0;
}
