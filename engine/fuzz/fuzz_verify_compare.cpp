// Any bytes as a bundle and the step log of a run (split at the first "\n==\n"), compared as
// kr-verify check compares them once they part: the explanation of the first differing line
// (its place chosen by the first byte) reads both within their bounds, whatever they hold.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "verify/bundle.h"
#include "verify/divergence.h"
#include "verify/process.h"
#include "verify/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool muted = [] {
        int null = open("/dev/null", O_WRONLY);
        return null >= 0 && dup2(null, 1) >= 0;
    }();
    (void)muted;
    if (size < 1) return 0;
    const std::string &dir = kr_fuzz::scratch("verify-compare");
    const uint8_t *body = data + 1, *end = data + size, *cut = nullptr;
    for (const uint8_t *p = body; p + 4 <= end && !cut; ++p)
        if (std::memcmp(p, "\n==\n", 4) == 0) cut = p;
    std::string bundle = dir + "/bundle.jsonl";
    kr_fuzz::put(bundle, body, static_cast<size_t>((cut ? cut : end) - body));
    vfy_session s;
    s.steps = dir + "/steps.jsonl";
    s.err = dir + "/err.txt";
    kr_fuzz::put(s.steps, cut ? cut + 4 : end, cut ? static_cast<size_t>(end - cut - 4) : 0);
    kr_fuzz::put(s.err, body, (size - 1) % 97);
    vfy_lines lines;
    if (!lines.open(bundle)) return 0;
    vfy_bundle_head head;
    std::string first, why;
    if (!vfy_bundle_read_head(&lines, &head, &first, &why)) return 0;
    vfy_process p;
    p.started = true;
    p.status = data[0] & 3;
    kr_fuzz::Quiet quiet;
    vfy_explain(bundle, head, s, p, data[0] >> 2);
    return 0;
}
