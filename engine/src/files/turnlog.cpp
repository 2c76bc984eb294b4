#include "files/turnlog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/fs.h"
#include "files/out_file.h"
#include "machine/ctx.h"
#include "machine/dump.h"
#include "machine/frame.h"

namespace {

// Said once a run.
void report_failure(kr_ctx *ctx, int error) {
    if (ctx->turnlog_failure_said) return;
    ctx->turnlog_failure_said = 1;
    std::fprintf(stderr, "kr: --debug cannot write into %s (%s); logging disabled\n",
                 ctx->opt.debug_path, std::strerror(error));
}

// Creates one directory; errno of the failure, or 0 when it was made or already stands there.
int make_dir(const char *path) {
    errno = 0;
    if (kr_fs_mkdir(path) == 0) return 0;
    int error = errno ? errno : EIO;
    return kr_fs_is_dir(path) ? 0 : error;
}

} // namespace

bool kr_turnlog_writes(const kr_ctx *ctx, unsigned turn) {
    return ctx->opt.debug_cli && ctx->opt.debug_path &&
           (ctx->opt.debug_limit == 0 || turn <= static_cast<unsigned>(ctx->opt.debug_limit));
}

void kr_turnlog(kr_ctx *ctx, const kr_frame *pixels, unsigned turn) {
    if (!ctx->opt.debug_cli || !pixels || !ctx->opt.debug_path) return;
    if (!kr_turnlog_writes(ctx, turn)) { // past --debug-limit
        if (!ctx->turnlog_limit_said)
            std::fprintf(stderr,
                         "kr: --debug stopped after %u turns (--debug-limit, 0 lifts the cap)\n",
                         static_cast<unsigned>(ctx->opt.debug_limit));
        ctx->turnlog_limit_said = 1;
        return;
    }
    const char *path = ctx->opt.debug_path;
    const char *slash = std::strrchr(path, '/');
    if (slash && slash != path && slash - path < 512) {
        char parent[512];
        std::snprintf(parent, sizeof parent, "%.*s", static_cast<int>(slash - path), path);
        make_dir(parent); // only one level; a failure shows up below
    }
    if (int error = make_dir(path)) return report_failure(ctx, error);

    char file[KR_TURNLOG_NAME_SIZE];
    // MEND: a name cut short by its buffer made every turn write into one file.
    int n = std::snprintf(file, sizeof file, "%s/turn-%05u.ppm", path, turn);
    if (n < 0 || static_cast<size_t>(n) >= sizeof file) return report_failure(ctx, ENAMETOOLONG);
    errno = 0;
    // MEND: the image is written in the frame's own palette; with EGA art the 4-colour palette
    // turned every colour above 3 into one of four.
    if (kr_frame_write_ppm_own(pixels, file) != 0) return report_failure(ctx, errno ? errno : EIO);

    char json[KR_JSON_BUF];
    if (kr_state_json(ctx, json, sizeof json) <= 0) return;
    n = std::snprintf(file, sizeof file, "%s/turn-%05u.json", path, turn);
    if (n < 0 || static_cast<size_t>(n) >= sizeof file) return report_failure(ctx, ENAMETOOLONG);
    kr_out_file out;
    if (kr_out_open(&out, file) != 0) return report_failure(ctx, errno);
    std::fputs(json, out.stream);
    if (kr_out_commit(&out) != 0) report_failure(ctx, errno);
}
