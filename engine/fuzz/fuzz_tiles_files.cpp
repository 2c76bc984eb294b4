// Any bytes as a tile cache or an EGATILES file, from memory and through the file readers. The
// bytes are also laid over a well-formed cache, so the header checks are reached.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files/tiles_cache.h"
#include "files/tiles_ega.h"
#include "machine/tiles.h"

namespace {

void write_file(const char *path, const uint8_t *data, size_t size) {
    if (FILE *f = std::fopen(path, "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static auto set = std::make_unique<kr_tileset>();
    static auto ega = std::make_unique<kr_ega_tiles>();
    static char path[64];
    if (!path[0]) std::snprintf(path, sizeof path, "/tmp/kr-fuzz-tiles-%ld", (long)getpid());

    kr_tiles_cache_parse(data, size, set.get());
    uint8_t cache[KR_TILE_CACHE_SIZE] = {'K', 'R', 'T', 'L', 1, 64, 16, 16, 64};
    std::memcpy(cache, data, size < sizeof cache ? size : sizeof cache);
    kr_tiles_cache_parse(cache, sizeof cache, set.get());

    write_file(path, data, size);
    kr_tiles_cache_load(path, set.get());
    kr_tiles_ega_read_file(ega.get(), path, "/tmp");
    std::remove(path);
    return 0;
}
