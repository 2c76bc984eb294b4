// Any bytes as the two folders of a world copy: the source and the copy (with its record), each
// laid out of its half of the input as files, folders, links and named pipes. The sync reads
// only regular files of a bounded size, writes only inside the copy, and says why it stops.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "files/world_copy.h"
#include "fuzz_support.h"
#include "fuzz_support_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string &root = kr_fuzz::scratch("world-copy-sync");
    std::string source = root + "/source", copy = root + "/copy";
    // The two halves are split at the first "\n==\n".
    const uint8_t *cut = nullptr;
    for (size_t i = 0; i + 4 <= size && !cut; ++i)
        if (std::memcmp(data + i, "\n==\n", 4) == 0) cut = data + i;
    size_t first = cut ? static_cast<size_t>(cut - data) : size;
    kr_fuzz::lay_tree(source, data, first);
    kr_fuzz::lay_tree(copy, cut ? cut + 4 : data + size, cut ? size - first - 4 : 0);
    kr_fuzz::Quiet quiet;
    kr_copy_report report;
    kr_world_copy_sync(source.c_str(), copy.c_str(), &report);
    kr_world_copy_sync(source.c_str(), copy.c_str(), &report); // the second start finds its record
    if (!std::memchr(report.error, 0, sizeof report.error)) __builtin_trap();
    return 0;
}
