// Any bytes as a --load-ds checkpoint applied to a running overworld: the checkpoint replaces
// the DS mirror (position, creature tables, generator, counters) of a game whose world is a
// sector the checkpoint names, and the loop then plays a dozen moves and commands on what it
// loaded. Whatever the mirror holds, the rules stay inside their maps and tables.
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

struct keys {
    int next;
};

// Moves in every direction, a pass and a few command letters, then the input ends.
constexpr uint8_t KEYS[] = {0xF3, 0xF3, 0xF1, 0xF0, 0xF2, ' ', 'E', 'X', 'I', 'K', 0xF1, 0xF3};

int keys_poll(kr_ctx *ctx, uint8_t key[2]) {
    auto *k = static_cast<keys *>(ctx->input_state);
    if (k->next >= static_cast<int>(sizeof KEYS)) return -1;
    key[0] = KEYS[k->next++];
    key[1] = 0;
    return 1;
}
int keys_wait(kr_ctx *ctx, uint8_t key[2]) {
    return keys_poll(ctx, key) > 0 ? 1 : 0;
}

const kr_input_ops fixed_keys = {
    .name = "fuzz",
    .init = nullptr,
    .poll = keys_poll,
    .wait = keys_wait,
    .shutdown = nullptr,
};

// The sector files of one era and site, laid once: a world for whatever sector a checkpoint names.
void lay_sector(const std::string &dir, unsigned era, unsigned site) {
    static bool laid[16][16];
    if (laid[era][site]) return;
    laid[era][site] = true;
    static uint8_t map[4096], monx[256], tlkx[256];
    for (size_t i = 0; i < sizeof map; ++i)
        map[i] = static_cast<uint8_t>((i * 37 + i / 64 + era) & 0x3C);
    for (size_t i = 0; i < sizeof monx; ++i)
        monx[i] = static_cast<uint8_t>(i * 11 + site);
    for (size_t i = 0; i < sizeof tlkx; ++i)
        tlkx[i] = i % 9 ? static_cast<uint8_t>('A' + i % 26) : 0;
    std::string digits = std::to_string(era) + std::to_string(site);
    kr_fuzz::put(dir + "/mapx" + digits, map, sizeof map);
    kr_fuzz::put(dir + "/monx" + digits, monx, sizeof monx);
    kr_fuzz::put(dir + "/tlkx" + digits, tlkx, sizeof tlkx);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string &dir = kr_fuzz::scratch("load-ds");
    // The world opens the sector the checkpoint names, so that every sector's checkpoint is
    // taken (one naming another sector than the world's is refused before it is applied).
    uint8_t named[KR_DS_SIZE] = {};
    if (FILE *in = size ? fmemopen(const_cast<uint8_t *>(data), size, "r") : nullptr) {
        size_t stored = 0;
        kr_state_read_ds(named, in, &stored);
        std::fclose(in);
    }
    lay_sector(dir, named[KR_DS_ERA] & 15u, named[KR_DS_SITE] & 15u);
    std::string checkpoint = dir + "/checkpoint.txt";
    kr_fuzz::put(checkpoint, data, size);
    std::remove((dir + "/PLAYER").c_str());
    static kr_ctx ctx;
    kr_ctx_reset(&ctx);
    kr_vram_init(&ctx.vram);
    kr_state_init(ctx.ds);
    kr_rng_seed(&ctx, 0);
    ctx.opt.headless = 1;
    ctx.opt.cleanroom = 1;
    ctx.opt.enhanced = 1;
    ctx.opt.data_dir = dir.c_str();
    ctx.opt.save_dir = dir.c_str();
    ctx.opt.load_ds = checkpoint.c_str();
    ctx.renderer = &kr_renderer_null;
    ctx.audio = &kr_audio_null;
    ctx.clock = &kr_clock_script;
    keys k{0};
    ctx.input = &fixed_keys;
    ctx.input_state = &k;
    ctx.ds[KR_DS_PLAYER_NAME] = 'F';
    ctx.ds[KR_DS_ERA] = named[KR_DS_ERA];
    ctx.ds[KR_DS_SITE] = named[KR_DS_SITE];
    ctx.ds[KR_DS_PLANET] = named[KR_DS_PLANET];
    kr_fuzz::Quiet quiet;
    auto ow = std::make_unique<kr_overworld>();
    if (kr_overworld_init_state(&ctx, ow.get()) == 0) kr_overworld_loop(&ctx, ow.get());
    return 0;
}
