// Any bytes as a settings file: every line is read within its bounds, a bad one is reported
// and skipped, and nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "entry/settings.h"
#include "machine/ctx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static kr_ctx ctx;
    static kr_settings s;
    kr_ctx_reset(&ctx);
    s = kr_settings{};
    std::snprintf(s.path, sizeof s.path, "fuzz.conf");
    static FILE *sink = std::fopen("/dev/null", "w");
    if (!sink) return 0;
    kr_settings_apply_text(&ctx, &s, reinterpret_cast<const char *>(data), size, sink);
    kr_settings_print(&ctx, &s, sink);
    return 0;
}
