// Any bytes as every kind of sector file: the loaders read no more than their sizes, talk
// texts stay inside the 256-byte block and the caller's buffer, and a store writes it back.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "files/world.h"
#include "fuzz_support.h"
#include "game/overworld.h"
#include "machine/ctx.h"
#include "machine/state.h"

namespace {

const std::string &data_dir() { return kr_fuzz::scratch("sectors"); }

void put(const char *name, const uint8_t *data, size_t size) {
    kr_fuzz::put(data_dir() + "/" + name, data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    for (const char *name : {"mapx30", "monx30", "tlkx30", "monsters"}) put(name, data, size);
    static kr_ctx ctx;
    kr_ctx_reset(&ctx);
    kr_state_init(ctx.ds);
    ctx.opt.data_dir = data_dir().c_str();
    auto ow = std::make_unique<kr_overworld>();
    kr_world_load(&ctx, ow.get(), 1, 0x0003);
    kr_world_load(&ctx, ow.get(), 0, 0x0003);
    kr_world_load_tlkx(&ctx, ow.get(), 0x0003);
    kr_world_load_strokes(&ctx, ow.get());
    char text[40];
    for (int n = 0; n < 260; ++n) kr_world_tlkx_record(ow.get(), n, text, size % sizeof text + 1);
    if (ow->map_loaded) kr_world_store(&ctx, ow.get(), 1);
    return 0;
}
