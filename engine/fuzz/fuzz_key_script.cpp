// Any bytes as a key script: the reader never reads out of bounds and never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!in) return 0;
    kr_key_script s{};
    kr_key_script_parse(&s, in, "fuzz", nullptr);
    kr_key_script_free(&s);
    std::fclose(in);
    return 0;
}
