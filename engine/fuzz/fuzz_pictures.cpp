// Any bytes as a CGA picture and as an EGA picture, as they are and repeated to the length a
// picture must have, so the decoders run on any content: they read no more than 16,000 and
// 64,000 bytes and write only inside the frame.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "files/pictures.h"
#include "fuzz_support.h"
#include "machine/ctx.h"
#include "machine/frame.h"
#include "machine/state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string &dir = kr_fuzz::scratch("pictures");
    static kr_ctx ctx;
    static auto frame = std::make_unique<kr_frame>();
    kr_ctx_reset(&ctx);
    ctx.opt.data_dir = dir.c_str();
    ctx.opt.ega_theme_dir = dir.c_str();
    kr_fuzz::put(dir + "/PICRAW", data, size);
    kr_fuzz::put(dir + "/picraw-E", data, size);
    kr_pic_blit(&ctx, "picraw", frame.get());
    kr_pic_can_show_ega(&ctx, "picraw");
    kr_pic_blit_ega(&ctx, "picraw", frame.get());
    if (size == 0) return 0;
    // The same bytes over a full picture of each kind, with the size just below, at or past it.
    size_t extra = data[0] % 3;
    for (size_t full : {size_t{16000}, size_t{64000}}) {
        std::vector<uint8_t> pic(full - 1 + extra);
        // Repeated by doubling the copied part: a byte-by-byte loop was a third of the time.
        size_t have = std::min(size, pic.size());
        std::memcpy(pic.data(), data, have);
        while (have < pic.size()) {
            size_t n = std::min(have, pic.size() - have);
            std::memcpy(pic.data() + have, pic.data(), n);
            have += n;
        }
        kr_fuzz::put(dir + (full == 16000 ? "/PICFULL" : "/PICFULL.EGA"), pic.data(), pic.size());
    }
    kr_pic_blit(&ctx, "picfull", frame.get());
    kr_pic_blit_ega(&ctx, "picfull", frame.get());
    return 0;
}
