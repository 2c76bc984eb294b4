// Any bytes as the key script the replay report lists: the token reader keeps to its 1,024
// tokens of 15 characters and 255-byte pieces, and the report written from it is whole.
#include "fuzz_support.h"
#include "machine/ctx.h"
#include "machine/replay.h"
#include "machine/state.h"
#include "machine/vram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static kr_ctx ctx;
    kr_ctx_reset(&ctx);
    kr_vram_init(&ctx.vram);
    kr_state_init(ctx.ds);
    kr_replay_begin(&ctx);
    kr_replay_set_keys(&ctx, reinterpret_cast<const char *>(data), size);
    kr_replay_record(&ctx);
    if (FILE *out = std::fopen("/dev/null", "w")) {
        kr_replay_put(&ctx, out);
        std::fclose(out);
    }
    kr_replay_end(&ctx);
    return 0;
}
