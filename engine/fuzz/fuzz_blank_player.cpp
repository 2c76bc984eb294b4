// Any bytes as the PLAYER that character creation checks before its form: the check (ensure)
// sees a usable, blank, short, long or missing file and never writes over one that is there;
// the load and the folder check read it within bounds.
#include "files/data_check.h"
#include "files/save.h"
#include "fuzz_support.h"
#include "machine/ctx.h"
#include "machine/state.h"

namespace {

void ignore(void *, const kr_check_line *) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string &dir = kr_fuzz::scratch("blank-player");
    std::string path = dir + "/PLAYER";
    // The first byte chooses a missing file; the rest is the file.
    bool missing = size > 0 && data[0] == 0xEE;
    std::remove(path.c_str());
    if (!missing) kr_fuzz::put(path, data, size);
    static kr_ctx ctx;
    kr_ctx_reset(&ctx);
    kr_state_init(ctx.ds);
    ctx.opt.save_dir = dir.c_str();
    ctx.opt.data_dir = dir.c_str();
    int ensured = kr_save_ensure(&ctx);
    if (ensured == 0 || ensured == 1) {
        if (kr_save_load(&ctx) != 2) kr_save_record_present(&ctx);
    }
    // The save lines of the folder check: the rest of it reads no PLAYER, and its stats of
    // every sector name took three quarters of this target's time.
    kr_check_summary summary{};
    kr_check_saves(&ctx, ignore, nullptr, &summary);
    return 0;
}
