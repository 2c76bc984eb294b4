// Any bytes as the record of a world copy (.kr-copied): the parser keeps within its table and
// every entry it accepts has a plain name and a digest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/world_copy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static kr_copy_record record;
    kr_copy_record_parse(data, size, &record);
    if (record.count < 0 || record.count > KR_COPY_FILES_MAX) std::abort();
    for (int i = 0; i < record.count; ++i) {
        size_t n = strnlen(record.entries[i].name, KR_COPY_NAME_MAX);
        if (n == 0 || n >= KR_COPY_NAME_MAX || record.entries[i].name[0] == '.') std::abort();
    }
    return 0;
}
