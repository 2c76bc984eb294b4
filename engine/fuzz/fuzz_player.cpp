// Any bytes as the PLAYER file: Load stays inside its 384-byte read, and a record that loads is
// shown by the status views and stored again without reading outside a table.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "files/save.h"
#include "game/status.h"
#include "machine/ctx.h"
#include "machine/state.h"
#include "machine/vram.h"

namespace {

const std::string &save_dir() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/kr-fuzz-player-XXXXXX";
        return std::string(mkdtemp(tmpl) ? tmpl : "/tmp");
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string path = save_dir() + "/PLAYER";
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    static kr_ctx ctx;
    kr_ctx_reset(&ctx);
    kr_vram_init(&ctx.vram);
    kr_state_init(ctx.ds);
    ctx.opt.save_dir = save_dir().c_str();
    if (kr_save_load(&ctx) != 2) {
        kr_status_draw(&ctx);
        kr_status_draw_full(&ctx);
        kr_status_draw_character(&ctx);
        kr_save_store(&ctx);
    }
    return 0;
}
