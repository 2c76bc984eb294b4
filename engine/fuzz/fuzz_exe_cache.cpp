// Any bytes as the game executable and the tile cache together: the check of the cache against
// the executable's digest, the extraction and the rewrite of the cache hold for any pair. The
// first byte chooses the pair: a cache made from this executable, one from another, the bytes
// as the cache, or no cache; the bytes are laid over a well-formed executable's images (the
// address table stays whole) or stand as the executable themselves.
#include <cstring>
#include <memory>
#include <string>

#include "fake_exe.h"
#include "files/tiles_cache.h"
#include "fuzz_support.h"
#include "machine/ctx.h"
#include "machine/sha256.h"
#include "machine/tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const std::string &dir = kr_fuzz::scratch("exe-cache");
    static const std::string good = kr_test::fake_exe(KR_EXE_TILES_END + 16);
    static auto set = std::make_unique<kr_tileset>();
    uint8_t mode = data[0];
    const uint8_t *body = data + 1;
    size_t n = size - 1;
    std::string exe_path = dir + "/MORVANIA.EXE", cache_path = dir + "/tiles.krtl";
    std::string exe = good;
    if (mode & 4) {
        exe.assign(reinterpret_cast<const char *>(body), n);
    } else {
        size_t room = exe.size() - KR_EXE_TILE_IMAGES;
        std::memcpy(&exe[KR_EXE_TILE_IMAGES], body, n < room ? n : room);
    }
    kr_fuzz::put(exe_path, reinterpret_cast<const uint8_t *>(exe.data()), exe.size());
    std::remove(cache_path.c_str());
    switch (mode & 3) {
    case 0: // a cache of this executable, or of the well-formed one
    case 1: {
        const std::string &from = (mode & 3) == 0 ? exe : good;
        if (kr_tiles_extract_from_memory(reinterpret_cast<const uint8_t *>(from.data()),
                                         from.size(), set.get()) == 0) {
            kr_sha256 h;
            kr_sha256_init(&h);
            kr_sha256_update(&h, from.data(), from.size());
            kr_sha256_final(&h, set->exe_sha256);
            kr_tiles_cache_store(cache_path.c_str(), set.get());
        }
        break;
    }
    case 2:
        kr_fuzz::put(cache_path, body, n);
        break;
    default:
        break;
    }
    static kr_ctx ctx;
    kr_ctx_reset(&ctx);
    ctx.opt.data_dir = dir.c_str();
    ctx.opt.save_dir = dir.c_str();
    char exe_buf[512] = "", cache_buf[512] = "";
    kr_tiles_open(&ctx, set.get(), exe_buf, sizeof exe_buf, cache_buf, sizeof cache_buf);
    // With the executable gone the cache stands alone.
    std::remove(exe_path.c_str());
    exe_buf[0] = 0;
    kr_tiles_open(&ctx, set.get(), exe_buf, sizeof exe_buf, cache_buf, sizeof cache_buf);
    return 0;
}
