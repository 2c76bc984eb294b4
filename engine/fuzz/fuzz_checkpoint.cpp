// Any bytes as a DS checkpoint: the reader stays inside the 1,616-byte mirror.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "machine/ctx.h"
#include "machine/state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!in) return 0;
    uint8_t ds[KR_DS_SIZE];
    FILE *quiet = std::fopen("/dev/null", "w");
    FILE *saved = stderr;
    stderr = quiet ? quiet : saved;
    kr_state_load_ds_stream(ds, in, "fuzz");
    stderr = saved;
    if (quiet) std::fclose(quiet);
    std::fclose(in);
    return 0;
}
