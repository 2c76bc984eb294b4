// Any bytes as every kind of sector file, each its own bytes, under any spelling of any sector on
// any world: the loaders read no more than their sizes, talk texts stay inside the 256-byte
// block and the caller's buffer, and the stores write the map and the creature file back.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "files/world.h"
#include "fuzz_support.h"
#include "game/overworld.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/state.h"

namespace {

const std::string &data_dir() {
    return kr_fuzz::scratch("sectors");
}

void put(const char *name, const uint8_t *data, size_t size) {
    kr_fuzz::put(data_dir() + "/" + name, data, size);
}

} // namespace

// Layout: a planet byte, a sector byte (era in the low nibble, site in the high), a byte choosing
// each kind's spelling, then the bytes of the four files, split in four at places the input
// chooses (the map, the creature file, the talk file, the stroke table).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 6) return 0;
    uint8_t planet = data[0] % 12;
    uint16_t sector = static_cast<uint16_t>((data[1] & 0x0F) | ((data[1] >> 4) % 6) << 8);
    uint8_t spelling = data[2];
    const uint8_t *body = data + 6;
    size_t len = size - 6, cut[5] = {0, 0, 0, 0, len};
    for (int i = 1; i < 4; ++i)
        cut[i] = cut[i - 1] + (len - cut[i - 1]) * data[2 + i] / 255;
    kr_fuzz::clear_dir(data_dir());
    std::error_code ec;
    std::filesystem::create_directory(data_dir() + "/updated", ec);
    const kr_world_kind kinds[3] = {KR_WORLD_KIND_MAP, KR_WORLD_KIND_MONX, KR_WORLD_KIND_TLKX};
    for (int k = 0; k < 3; ++k) {
        const char *parts[8];
        int count = kr_world_spellings(kinds[k], planet, parts);
        char name[64];
        std::snprintf(name, sizeof name, "%s%u%u", parts[(spelling >> (2 * k)) % count],
                      sector & 15u, (sector >> 8) & 15u);
        put(name, body + cut[k], cut[k + 1] - cut[k]);
    }
    put("monsters", body + cut[3], cut[4] - cut[3]);
    static kr_ctx ctx;
    kr_ctx_reset(&ctx);
    kr_state_init(ctx.ds);
    ctx.ds[KR_DS_PLANET] = planet;
    ctx.opt.data_dir = data_dir().c_str();
    kr_fuzz::Quiet quiet;
    // One overworld for the process, cleared for each unit (a new one came from fresh pages).
    static kr_overworld overworld;
    overworld = kr_overworld{};
    kr_overworld *ow = &overworld;
    kr_world_load(&ctx, ow, 1, sector);
    kr_world_load(&ctx, ow, 0, sector);
    kr_world_load_tlkx(&ctx, ow, sector);
    kr_world_load_strokes(&ctx, ow);
    char text[40];
    for (int n = 0; n < 260; ++n)
        kr_world_tlkx_record(ow, n, text, size % sizeof text + 1);
    if (ow->map_loaded) kr_world_store(&ctx, ow, 1);
    if (ow->monx_loaded) kr_world_store(&ctx, ow, 0);
    return 0;
}
