// Any bytes as a tile cache or an EGATILES file, from memory and through the file readers. The
// bytes are also laid over a well-formed cache behind its 16-byte header, so the reader gets
// past the header checks, and the first two bytes then change one header byte, so each check
// is met on its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files/tiles_cache.h"
#include "files/tiles_ega.h"
#include "fuzz_support.h"
#include "machine/tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static auto set = std::make_unique<kr_tileset>();
    static auto ega = std::make_unique<kr_ega_tiles>();
    static const std::string dir = kr_fuzz::scratch("tiles");
    static const std::string file = dir + "/cache";
    const char *path = file.c_str();

    kr_tiles_cache_parse(data, size, set.get());
    constexpr size_t HEADER = 16;
    uint8_t cache[KR_TILE_CACHE_SIZE] = {'K', 'R', 'T', 'L', 1, 64, 16, 16, 64};
    size_t room = sizeof cache - HEADER;
    std::memcpy(cache + HEADER, data, size < room ? size : room);
    kr_tiles_cache_parse(cache, sizeof cache, set.get());
    if (size >= 2) {
        cache[data[0] % HEADER] = data[1];
        kr_tiles_cache_parse(cache, sizeof cache, set.get());
    }

    kr_fuzz::put(path, data, size);
    kr_tiles_cache_load(path, set.get());
    kr_tiles_ega_read_file(ega.get(), path, dir.c_str());
    std::remove(path);
    return 0;
}
