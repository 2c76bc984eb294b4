// Any bytes as the two files of kr-verify ds: two DS dumps (split at the first "\n==\n"), each
// read within the mirror, every differing byte named from the DS map.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "verify/verify.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool muted = [] {
        int null = open("/dev/null", O_WRONLY);
        return null >= 0 && dup2(null, 1) >= 0;
    }();
    (void)muted;
    const std::string &dir = kr_fuzz::scratch("verify-ds");
    const uint8_t *cut = nullptr;
    for (size_t i = 0; i + 4 <= size && !cut; ++i)
        if (std::memcmp(data + i, "\n==\n", 4) == 0) cut = data + i;
    size_t first = cut ? static_cast<size_t>(cut - data) : size;
    kr_fuzz::put(dir + "/a", data, first);
    kr_fuzz::put(dir + "/b", cut ? cut + 4 : data, cut ? size - first - 4 : size / 2);
    kr_fuzz::Quiet quiet;
    vfy_ds(dir + "/a", dir + "/b");
    return 0;
}
