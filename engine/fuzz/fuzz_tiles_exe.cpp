// Any bytes as a game executable: extraction stays inside the file and fails cleanly. The
// bytes are tried as they are, laid over a well-formed executable's tile images (its address
// table stays whole, so the image checks are reached), and the first three bytes then change
// one byte of the address table, so each step check is met on its own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fake_exe.h"
#include "files/tiles_cache.h"
#include "machine/tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static auto set = std::make_unique<kr_tileset>();
    static const std::string good = kr_test::fake_exe(KR_EXE_TILES_END + 16);
    kr_tiles_extract_from_memory(data, size, set.get());

    std::string exe = good;
    size_t room = exe.size() - KR_EXE_TILE_IMAGES;
    std::memcpy(&exe[KR_EXE_TILE_IMAGES], data, size < room ? size : room);
    size_t length = KR_EXE_TILES_END - 1 + (size ? data[0] % 18 : 0); // around the minimum
    const auto *bytes = reinterpret_cast<const uint8_t *>(exe.data());
    kr_tiles_extract_from_memory(bytes, length, set.get());
    if (size >= 3) {
        exe[KR_EXE_TILE_TABLE + data[1] % 128] = static_cast<char>(data[2]);
        kr_tiles_extract_from_memory(bytes, exe.size(), set.get());
    }
    return 0;
}
