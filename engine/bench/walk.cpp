/*
 * Feeds the overworld loop a fixed key sequence from memory, so that equal walks do equal work.
 * WalkWorld prepares the files, WalkGame opens them in a headless context and installs walk_input,
 * and run() rewinds the shared Walk before entering the loop. The loop then draws its keys through
 * walk_poll until the count is used up.
 */
#include "walk.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "game/loop.h"
#include "game/sites.h"
#include "machine/ds_map.h"
#include "machine/replay.h"
#include "machine/state.h"
#include "machine/vram.h"

namespace kr_bench {

namespace {

int walk_poll(kr_ctx *ctx, uint8_t key[2]) {
    auto *w = static_cast<Walk *>(ctx->input_state);
    if (w->next >= w->count) return -1;
    // The creatures fight back: hit points and food are topped up before every key, so each
    // key of the walk is the move of a living character (a dead one starves on its first
    // refused step and ends the loop early).
    ctx->ds[KR_DS_HP] = 0x99;
    ctx->ds[KR_DS_FOOD] = 0x99;
    // Surface legs last 37 keys: keys 0 to 36 are 0xF3, 37 to 73 are 0xF1, and key 148 starts the
    // cycle again (148 / 37 % 4 = 0).
    static const uint8_t legs[4] = {0xF3, 0xF1, 0xF2, 0xF0};
    static const uint8_t round[8] = {0xF0, 0xF0, 0xF3, 0xF0, 0xF0, 0xF2, 0xF1, 0xF0};
    long i = w->next++;
    key[0] = w->dungeon ? round[i % 8] : legs[(i / 37) % 4];
    key[1] = 0;
    return 1;
}
// Never blocks: the -1 that walk_poll gives at the end of the keys becomes 0 here.
int walk_wait(kr_ctx *ctx, uint8_t key[2]) {
    return walk_poll(ctx, key) > 0 ? 1 : 0;
}

const kr_input_ops walk_input = {
    .name = "walk",
    .init = nullptr,
    .poll = walk_poll,
    .wait = walk_wait,
    .shutdown = nullptr,
};

void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out) return;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

constexpr int DUNGEON_X = 15, DUNGEON_Y = 46; // the demonstration dungeon's entrance, era 3

} // namespace

WalkWorld::WalkWorld(Place place) {
    char tmpl[] = "/tmp/kr-bench-XXXXXX";
    dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    if (place != Place::plain) {
        std::error_code ec;
        std::filesystem::copy(KR_WORLD_DIR, dir, std::filesystem::copy_options::recursive, ec);
        return;
    }
    std::vector<uint8_t> map(4096, 0x08);
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c) {
            // Later tests overwrite earlier ones: row 39, column 25 lies in the lake (25 + 1 < 40)
            // but ends as 0x0C, since 273 + 75 = 348 = 29 * 12.
            uint8_t &b = map[static_cast<size_t>(r * 64 + c)];
            if ((c - 20) * (c - 20) + (r - 40) * (r - 40) < 40) b = 0x00; // a lake
            if (c == 50) b = 0x01;                                        // a river
            if (r == 10 && c % 3 == 0) b = 0x04;                          // swamps
            if ((r * 7 + c * 3) % 29 == 0) b = 0x0C;                      // woods
        }
    write_file(dir + "/mapx30", map);
    write_file(dir + "/monx30", std::vector<uint8_t>(256, 0));
}

WalkWorld::~WalkWorld() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// world is the first member, so its folder exists before this body runs. ctx borrows pointers to
// world.dir and walk, which must stay in place as long as ctx is used.
WalkGame::WalkGame(Place place, bool report) : world(place) {
    kr_ctx_reset(&ctx);
    kr_vram_init(&ctx.vram);
    kr_state_init(ctx.ds);
    ctx.opt.headless = 1;
    ctx.opt.cleanroom = 1;
    ctx.opt.data_dir = world.dir.c_str();
    ctx.opt.save_dir = world.dir.c_str();
    ctx.renderer = &kr_renderer_null;
    ctx.audio = &kr_audio_null;
    ctx.clock = &kr_clock_script;
    ctx.input = &walk_input;
    ctx.input_state = &walk;
    kr_clock_script.init(&ctx);
    if (report) kr_replay_begin(&ctx);
    opened = kr_overworld_init(&ctx, ow.get()) == 0 && ow->map_loaded;
    if (opened && place == Place::dungeon) {
        ow->x = DUNGEON_X;
        ow->y = DUNGEON_Y;
        kr_overworld_enter(&ctx, ow.get());
        walk.dungeon = true;
        // Entering counts as opened only if the site actually changed to the expected one.
        opened = ow->cur_site == 5;
    }
}

WalkGame::~WalkGame() {
    kr_replay_end(&ctx);
    kr_clock_script.shutdown(&ctx);
}

void WalkGame::run(long moves) {
    ctx.ds[KR_DS_LIGHT] = 150; // inside, the corridor is drawn on every step
    ctx.ds[KR_DS_HP] = 0x99;
    ctx.ds[KR_DS_FOOD] = 0x99;
    // walk_poll refills only the first food byte before each key, so this one is set once per
    // walk.
    ctx.ds[KR_DS_FOOD + 1] = 0x99;
    ctx.input_ended = 0;
    if (ctx.replay) ctx.replay->step_count = 0;
    walk.count = moves;
    // Only the key index restarts; the position carries over from the previous walk.
    walk.next = 0;
    kr_overworld_loop(&ctx, ow.get());
}

const char *place_name(Place place) {
    switch (place) {
    case Place::plain:
        return "plain";
    case Place::demo:
        return "demo";
    case Place::dungeon:
        return "dungeon";
    }
    return "?";
}

} // namespace kr_bench
