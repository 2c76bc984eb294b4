// Any bytes as a settings file, read from its folder as a run reads it (at most its bound of
// bytes): every line is read within its bounds, a bad one is reported and skipped, and the
// settings in force print whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "entry/settings.h"
#include "fuzz_support.h"
#include "machine/ctx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static kr_ctx ctx;
    static kr_settings s;
    kr_ctx_reset(&ctx);
    s = kr_settings{};
    std::string path = kr_fuzz::scratch("settings") + "/kr.conf";
    kr_fuzz::put(path, data, size);
    std::snprintf(s.path, sizeof s.path, "%s", path.c_str());
    static FILE *sink = std::fopen("/dev/null", "w");
    if (!sink) return 0;
    kr_settings_read_file(&ctx, &s, sink);
    kr_settings_print(&ctx, &s, sink);
    return 0;
}
