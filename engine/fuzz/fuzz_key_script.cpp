// Any bytes as a key script: the reader never reads out of bounds and never crashes; its first
// line is also read as a recording's, whose words stay within the line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!in) return 0;
    kr_key_script s{};
    kr_key_script_parse(&s, in, "fuzz", nullptr);
    kr_key_script_free(&s);
    std::rewind(in);
    char line[1024];
    char *words[32];
    if (std::fgets(line, sizeof line, in)) {
        int n = kr_key_script_header(line, words, 32);
        for (int i = 0; i < n; ++i)
            if (words[i] < line || words[i] + std::strlen(words[i]) >= line + sizeof line)
                __builtin_trap();
    }
    std::fclose(in);
    return 0;
}
