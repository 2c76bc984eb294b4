// Any bytes as the PLAYER file: Load stays inside its 384-byte read, the extra block of an
// enhanced save is accepted only well-formed, and a record that loads is shown by the status
// views and stored again (with the block it held) without reading outside a table.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "files/save.h"
#include "fuzz_support.h"
#include "game/status.h"
#include "machine/ctx.h"
#include "machine/state.h"
#include "machine/vram.h"

namespace {

const std::string &save_dir() {
    return kr_fuzz::scratch("player");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string path = save_dir() + "/PLAYER";
    kr_fuzz::put(path, data, size);
    static kr_ctx ctx;
    kr_ctx_reset(&ctx);
    kr_vram_init(&ctx.vram);
    kr_state_init(ctx.ds);
    ctx.opt.save_dir = save_dir().c_str();
    if (kr_save_load(&ctx) != 2) {
        kr_save_extra extra{};
        bool kept = kr_save_read_extra(&ctx, &extra) == 0;
        uint8_t t = extra.transport;
        bool ride_ok = t == 0 || t == 0x22 || t == 0x24 || t == 0x26 || t == 0x28;
        if (kept &&
            (!ride_ok || extra.has_return > 1 || extra.return_x > 63 || extra.return_y > 63))
            __builtin_trap(); // a block out of range was accepted
        kr_status_draw(&ctx);
        kr_status_refresh(&ctx);
        kr_status_draw_full(&ctx);
        kr_status_draw_character(&ctx);
        kr_save_store_extra(&ctx, kept ? &extra : nullptr);
    }
    return 0;
}
