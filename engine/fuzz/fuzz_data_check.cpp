// Any bytes as a game folder and a save folder for the folder check (kr --check-data): files of
// any size and content, folders, links and named pipes under any name. The check opens only
// regular files, reads each within its bounds and gives one line an item.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "files/data_check.h"
#include "fuzz_support.h"
#include "fuzz_support_tree.h"
#include "machine/ctx.h"

namespace {

void ignore(void *arg, const kr_check_line *line) {
    auto *n = static_cast<size_t *>(arg);
    *n += std::strlen(line->item) + std::strlen(line->detail);
}

} // namespace

// Layout: a byte of options (cleanroom, EGA), then the game folder's entries, "\n==\n", the save
// folder's.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const std::string &root = kr_fuzz::scratch("data-check");
    std::string game = root + "/game", saves = root + "/saves";
    const uint8_t *body = data + 1, *end = data + size, *cut = nullptr;
    for (const uint8_t *p = body; p + 4 <= end && !cut; ++p)
        if (std::memcmp(p, "\n==\n", 4) == 0) cut = p;
    kr_fuzz::lay_tree(game, body, static_cast<size_t>((cut ? cut : end) - body));
    kr_fuzz::lay_tree(saves, cut ? cut + 4 : end, cut ? static_cast<size_t>(end - cut - 4) : 0);
    static kr_ctx ctx;
    kr_ctx_reset(&ctx);
    ctx.opt.data_dir = game.c_str();
    ctx.opt.save_dir = saves.c_str();
    ctx.opt.cleanroom = data[0] & 1;
    ctx.opt.ega = (data[0] >> 1) & 1;
    kr_fuzz::Quiet quiet;
    size_t seen = 0;
    kr_check_summary summary;
    kr_check_data(&ctx, ignore, &seen, &summary);
    kr_check_saves(&ctx, ignore, &seen, &summary);
    char hint[512];
    kr_check_data_hint(&ctx, hint, sizeof hint);
    return 0;
}
