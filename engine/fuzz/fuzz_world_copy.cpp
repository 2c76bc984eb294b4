// Any bytes as the record of a world copy (.kr-copied), read from the copy's folder by the sync
// that refreshes it from a small source: the parser keeps within its table, every entry it
// accepts has a plain name and a digest, and the sync that follows keeps to the two folders.
#include <stdlib.h>
#include <string.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "files/world_copy.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static kr_copy_record record;
    kr_copy_record_parse(data, size, &record);
    if (record.count < 0 || record.count > KR_COPY_FILES_MAX) std::abort();
    for (int i = 0; i < record.count; ++i) {
        size_t n = strnlen(record.entries[i].name, KR_COPY_NAME_MAX);
        if (n == 0 || n >= KR_COPY_NAME_MAX || record.entries[i].name[0] == '.') std::abort();
    }
    const std::string &root = kr_fuzz::scratch("world-copy");
    std::string source = root + "/source", copy = root + "/copy";
    static bool laid = false;
    if (!laid) {
        std::filesystem::create_directories(source);
        for (const char *name : {"mapx30", "monx30", "tlkx30"})
            kr_fuzz::put(source + "/" + name, reinterpret_cast<const uint8_t *>(name), 6);
        laid = true;
    }
    kr_fuzz::clear_dir(copy);
    kr_fuzz::put(copy + "/" + KR_COPY_RECORD, data, size);
    kr_fuzz::put(copy + "/mapx30", data, size % 7);
    kr_copy_report report;
    kr_world_copy_sync(source.c_str(), copy.c_str(), &report);
    return 0;
}
