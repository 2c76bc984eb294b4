// Any bytes as a world and a game: a surface map, creature file and talk file (also every site's,
// towers' and dungeons' levels among them), the stroke table of their creature sprites, a player
// record and a run of keys, played headless through the overworld loop. The rules must
// stay inside their maps and tables whatever the sector files, the record and the keys hold.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "game/loop.h"
#include "game/overworld.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/rng.h"
#include "machine/state.h"
#include "machine/vram.h"

namespace {

const std::string &scratch() { return kr_fuzz::scratch("overworld"); }

void put(const std::string &name, const uint8_t *data, size_t size) {
    kr_fuzz::put(scratch() + "/" + name, data, size);
}

struct keys {
    const uint8_t *next, *end;
};

int keys_poll(kr_ctx *ctx, uint8_t key[2]) {
    auto *k = static_cast<keys *>(ctx->input_state);
    if (k->next >= k->end) return -1;
    uint8_t b = *k->next++;
    if (b == 0xFF) return 0; // no key this poll
    // Arrows are frequent in play: the high bytes stand for them.
    key[0] = b >= 0xF0 ? static_cast<uint8_t>(0xF0 + (b & 3)) : b;
    key[1] = 0;
    return 1;
}
int keys_wait(kr_ctx *ctx, uint8_t key[2]) { return keys_poll(ctx, key) > 0 ? 1 : 0; }

const kr_input_ops fuzz_keys = {
    .name = "fuzz",
    .init = nullptr,
    .poll = keys_poll,
    .wait = keys_wait,
    .shutdown = nullptr,
};

constexpr size_t MAP = 4096, MONX = 256, RECORD = 256, TLKX = 256, STROKES = 2048;

} // namespace

// Layout: two setting bytes (seed; enhanced and keep-site-state), a count of key bytes, the body
// repeated to fill the map, the creature file, the player record, the talk file and the stroke
// table, then the
// keys themselves.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) return 0;
    const uint8_t *settings = data;
    size_t n_keys = std::min<size_t>(data[2] * 4u, size - 4);
    const uint8_t *body = data + 3;
    size_t body_len = size - 3 - n_keys;
    static uint8_t files[MAP + MONX + RECORD + TLKX + STROKES];
    for (size_t i = 0; i < sizeof files; ++i) files[i] = body[i % body_len];
    for (int site = 0; site <= 5; ++site) {
        std::string digits = "3" + std::to_string(site);
        put("mapx" + digits, files, MAP);
        put("monx" + digits, files + MAP, MONX);
        put("tlkx" + digits, files + MAP + MONX + RECORD, TLKX);
    }
    put("monsters", files + MAP + MONX + RECORD + TLKX, STROKES);
    std::remove((scratch() + "/PLAYER").c_str());
    const uint8_t *record = files + MAP + MONX;
    keys k{data + size - n_keys, data + size};
    static kr_ctx ctx;
    kr_ctx_reset(&ctx);
    kr_vram_init(&ctx.vram);
    kr_state_init(ctx.ds);
    kr_rng_seed(&ctx, settings[0]);
    ctx.opt.headless = 1;
    ctx.opt.cleanroom = 1;
    ctx.opt.enhanced = settings[1] & 1;
    ctx.opt.keep_site_state = ctx.opt.enhanced && (settings[1] & 2);
    ctx.opt.data_dir = scratch().c_str();
    ctx.opt.save_dir = scratch().c_str();
    ctx.renderer = &kr_renderer_null;
    ctx.audio = &kr_audio_null;
    ctx.clock = &kr_clock_script;
    ctx.input = &fuzz_keys;
    ctx.input_state = &k;
    std::memcpy(ctx.ds + KR_DS_PLAYER_RECORD, record, RECORD);
    ctx.ds[KR_DS_ERA] = 3; // the sector files above are era 3's
    ctx.ds[KR_DS_SITE] %= 6;
    auto ow = std::make_unique<kr_overworld>();
    if (kr_overworld_init_state(&ctx, ow.get()) == 0) kr_overworld_loop(&ctx, ow.get());
    return 0;
}
