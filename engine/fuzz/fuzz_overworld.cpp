// Any bytes as a world and a game: a PLAYER file (record and tail), a map, creature file and talk
// file of every site of the record's era (towers' and dungeons' levels among them), the stroke
// table of their creature sprites and a run of keys, played headless through the overworld loop.
// The rules must stay inside their maps and tables whatever the sector files, the record and the
// keys hold.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/save.h"
#include "fuzz_support.h"
#include "game/loop.h"
#include "game/overworld.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/rng.h"
#include "machine/state.h"
#include "machine/vram.h"

namespace {

const std::string &scratch() {
    return kr_fuzz::scratch("overworld");
}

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
int keys_wait(kr_ctx *ctx, uint8_t key[2]) {
    return keys_poll(ctx, key) > 0 ? 1 : 0;
}

const kr_input_ops fuzz_keys = {
    .name = "fuzz",
    .init = nullptr,
    .poll = keys_poll,
    .wait = keys_wait,
    .shutdown = nullptr,
};

constexpr size_t MAP = 4096, MONX = 256, PLAYER = 384, TLKX = 256, STROKES = 2048;

} // namespace

// Layout: two setting bytes (seed; enhanced and keep-site-state), a count of key bytes, the body
// repeated to fill the files, then the keys themselves. The body gives, in turn, PLAYER (its
// 384 bytes: the record, and the tail with the extra block the world open reads), the stroke
// table, and for each site of the record's era its own map, creature and talk file, each from
// another stretch of the body. PLAYER is read as a run reads it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) return 0;
    const uint8_t *settings = data;
    size_t n_keys = std::min<size_t>(data[2] * 4u, size - 4);
    const uint8_t *body = data + 3;
    size_t body_len = size - 3 - n_keys;
    constexpr size_t SITE = MAP + MONX + TLKX;
    static uint8_t files[PLAYER + STROKES + 6 * SITE];
    for (size_t i = 0; i < PLAYER; ++i)
        files[i] = body[i % body_len];
    // The same body repeated would give every file the same bytes: each stretch starts further on.
    for (size_t i = PLAYER; i < sizeof files; ++i)
        files[i] = body[(i + i / SITE * 977) % body_len];
    put("PLAYER", files, PLAYER);
    put("monsters", files + PLAYER, STROKES);
    unsigned era = files[KR_DS_ERA - KR_DS_PLAYER_RECORD] & 0x0F;
    for (int site = 0; site <= 5; ++site) {
        std::string digits = std::to_string(era) + std::to_string(site);
        const uint8_t *f = files + PLAYER + STROKES + site * SITE;
        put("mapx" + digits, f, MAP);
        put("monx" + digits, f + MAP, MONX);
        put("tlkx" + digits, f + MAP + MONX, TLKX);
    }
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
    kr_fuzz::Quiet quiet;
    kr_save_load(&ctx);
    // One overworld for the process, cleared for each unit: a new one of 107 KB a unit came from
    // fresh pages of the sanitizer's allocator every time.
    static kr_overworld ow;
    ow = kr_overworld{};
    if (kr_overworld_init_state(&ctx, &ow) == 0) kr_overworld_loop(&ctx, &ow);
    return 0;
}
