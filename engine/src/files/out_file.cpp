#include "files/out_file.h"

#include <cerrno>
#include <cstring>

#include "files/fs.h"
#include "machine/ctx.h"
#include "machine/frame.h"
#include "machine/replay.h"
#include "machine/trace.h"

namespace {

using put_image = int (*)(const kr_frame *, FILE *, const uint8_t *);

int write_image(const kr_frame *f, const char *path, const uint8_t *palette, put_image put) {
    if (!f || !path || !palette) return -1;
    kr_out_file out;
    if (kr_out_open(&out, path) != 0) return -1;
    if (put(f, out.stream, palette) != 0) {
        kr_out_abandon(&out);
        return -1;
    }
    return kr_out_commit(&out);
}

} // namespace

int kr_out_open(kr_out_file *out, const char *path) {
    *out = kr_out_file{};
    if (!path || !path[0]) {
        errno = ENOENT;
        return -1;
    }
    // What the path names, links followed, decides: the name the links end at is only used for
    // a regular file or a name not taken yet.
    kr_fs_status st = kr_fs_stat(path);
    if (st.kind == KR_FS_DIR) {
        errno = EISDIR;
        return -1;
    }
    std::snprintf(out->target, sizeof out->target, "%s", path);
    if (st.kind == KR_FS_OTHER) {
        out->stream = kr_fs_open_direct(path);
        out->direct = 1;
        return out->stream ? 0 : -1;
    }
    // A name of the system's (/dev/stdout onto a file the shell opened) is written as it stands,
    // at its end: replacing the file would leave the shell's own writes in the old one.
    bool system_name = std::strncmp(path, "/dev/", 5) == 0 || std::strncmp(path, "/proc/", 6) == 0;
    if (st.kind == KR_FS_REGULAR && system_name) {
        out->stream = std::fopen(path, "a");
        out->direct = 1;
        return out->stream ? 0 : -1;
    }
    if (kr_fs_resolve(path, out->target, sizeof out->target) != 0) return -1;
    // A file made read-only is not replaced, as it was not overwritten before.
    if (st.kind == KR_FS_REGULAR && !kr_fs_may_rewrite(out->target)) {
        errno = EACCES;
        return -1;
    }
    out->stream = kr_fs_create_temp(out->target, out->temp, sizeof out->temp);
    if (!out->stream) return -1;
    if (st.kind == KR_FS_REGULAR) kr_fs_copy_mode(out->stream, out->target);
    return 0;
}

int kr_out_commit(kr_out_file *out) {
    if (!out->stream) {
        errno = EBADF;
        return -1;
    }
    bool ok = std::ferror(out->stream) == 0;
    int error = ok ? 0 : errno;
    auto failed = [&](bool call_ok) {
        if (!call_ok && ok) {
            ok = false;
            error = errno;
        }
    };
    failed(kr_fs_flush(out->stream) == 0);
    // A file put in place is forced to the disk first, so a crash leaves the old one or the
    // complete new one; a device or pipe has nothing to force.
    if (!out->direct && ok) failed(kr_fs_sync(out->stream) == 0);
    failed(kr_fs_close(out->stream) == 0);
    out->stream = nullptr;
    if (out->direct) {
        if (!ok) errno = error ? error : EIO;
        return ok ? 0 : -1;
    }
    int renamed = ok ? kr_fs_rename_over(out->temp, out->target) : -1;
    if (renamed == 0) return 0;
    if (ok) error = errno;
    if (renamed != KR_FS_RENAMED_UNSYNCED) std::remove(out->temp);
    errno = error ? error : EIO;
    return -1;
}

void kr_out_abandon(kr_out_file *out) {
    if (!out->stream) return;
    std::fclose(out->stream);
    out->stream = nullptr;
    if (!out->direct) std::remove(out->temp);
}

int kr_frame_write_ppm(const kr_frame *f, const char *path, const uint8_t *palette) {
    return write_image(f, path, palette, kr_frame_put_ppm);
}
int kr_frame_write_ppm16(const kr_frame *f, const char *path, const uint8_t *palette) {
    return write_image(f, path, palette, kr_frame_put_ppm16);
}
int kr_frame_write_bmp(const kr_frame *f, const char *path, const uint8_t *palette) {
    return write_image(f, path, palette, kr_frame_put_bmp);
}
int kr_frame_write_bmp16(const kr_frame *f, const char *path, const uint8_t *palette) {
    return write_image(f, path, palette, kr_frame_put_bmp16);
}

int kr_frame_write_ppm_own(const kr_frame *f, const char *path) {
    if (!f) return -1;
    uint8_t palette[48];
    if (f->ega == 1) {
        kr_frame_palette_ega(palette);
        return kr_frame_write_ppm16(f, path, palette);
    }
    kr_frame_palette(palette);
    return kr_frame_write_ppm(f, path, palette);
}

int kr_replay_write(kr_ctx *ctx, const char *path) {
    if (!ctx->replay || !path) return -1;
    kr_out_file out;
    if (kr_out_open(&out, path) != 0) return -1;
    // MEND: a failed report removes only the run's own temporary, never what the path names (a
    // link, a device node): the failure path once deleted whatever stood there.
    if (kr_replay_put(ctx, out.stream) != 0) {
        kr_out_abandon(&out);
        return -1;
    }
    return kr_out_commit(&out);
}

int kr_trace_open(kr_ctx *ctx, const char *dest, kr_out_file *file) {
    *file = kr_out_file{};
    if (!dest || !dest[0] || dest[0] == '-') {
        kr_trace_start(ctx, stderr);
        return 0;
    }
    if (kr_out_open(file, dest) != 0) return -1;
    kr_trace_start(ctx, file->stream);
    return 0;
}

int kr_trace_finish(kr_ctx *ctx, kr_out_file *file) {
    kr_trace_close(ctx);
    return file->stream ? kr_out_commit(file) : 0;
}
