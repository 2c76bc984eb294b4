// Finding, reading and decoding the game's pictures into a pixel frame.
#include "files/pictures.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "files/fs.h"
#include "machine/ctx.h"
#include "machine/frame.h"
#include "machine/trace.h"

namespace {

constexpr size_t PATH_SIZE = 1024;
constexpr int MAX_CANDIDATES = 16;

struct pic_paths {
    char path[MAX_CANDIDATES][PATH_SIZE];
    int count;
};

bool set(const char *dir) {
    return dir && dir[0];
}

// The first max characters of name with a..z raised.
void upper_case(const char *name, size_t max, char *out) {
    size_t n = 0;
    for (; name[n] && n < max; ++n)
        out[n] = name[n] >= 'a' && name[n] <= 'z' ? static_cast<char>(name[n] - 32) : name[n];
    out[n] = 0;
}

void add(pic_paths *p, const char *dir, const char *name, const char *suffix) {
    if (p->count >= MAX_CANDIDATES) return;
    int n = std::snprintf(p->path[p->count], PATH_SIZE, "%s/%s%s", dir, name, suffix);
    if (n >= 0 && static_cast<size_t>(n) < PATH_SIZE) p->count++;
}

// The spellings of kr_pic_cga_spellings, in the content directory.
void cga_candidates(const kr_ctx *ctx, const char *name, pic_paths *p) {
    const char *dir = set(ctx->opt.data_dir) ? ctx->opt.data_dir : ".";
    char spelt[KR_PIC_CGA_SPELLINGS][32];
    kr_pic_cga_spellings(name, spelt);
    p->count = 0;
    for (const char *s : spelt)
        add(p, dir, s, "");
}

// In each directory: B-E, upper B-E, B.EGA, upper B.EGA.
void ega_candidates(const kr_ctx *ctx, const char *name, pic_paths *p) {
    const char *dirs[4];
    int n = 0;
    if (set(ctx->opt.ega_theme_dir)) dirs[n++] = ctx->opt.ega_theme_dir;
    if (set(ctx->opt.data_dir)) dirs[n++] = ctx->opt.data_dir;
    dirs[n++] = "../references/krupgrade";
    dirs[n++] = "references/krupgrade";
    char base[40], upper[40];
    std::snprintf(base, sizeof base, "%s", name);
    upper_case(base, 39, upper);
    p->count = 0;
    for (int i = 0; i < n; ++i) {
        add(p, dirs[i], base, "-E");
        add(p, dirs[i], upper, "-E");
        add(p, dirs[i], base, ".EGA");
        add(p, dirs[i], upper, ".EGA");
    }
}

// True when path opens and the file is at least min bytes long.
bool has_size(const char *path, long long min) {
    FILE *in = kr_fs_open_read(path); // a regular file only: a pipe would block
    if (!in) return false;
    long long size = kr_fs_file_size(in);
    std::fclose(in);
    return size >= min;
}

bool any_has_size(const pic_paths &p, long long min) {
    for (int i = 0; i < p.count; ++i)
        if (has_size(p.path[i], min)) return true;
    return false;
}

// Reads exactly n bytes from the start of the first candidate that has them.
bool read_first(const pic_paths &p, uint8_t *buf, size_t n) {
    for (int i = 0; i < p.count; ++i) {
        FILE *in = kr_fs_open_read(p.path[i]);
        if (!in) continue;
        long long size = kr_fs_file_size(in);
        bool ok = size >= static_cast<long long>(n) && std::fread(buf, 1, n, in) == n;
        std::fclose(in);
        if (ok) return true;
    }
    return false;
}

// The two CGA banks: screen row y starts at (y AND 1) x 8000 + (y >> 1) x 80, four pixels a
// byte, the leftmost in bits 7..6.
void decode_cga(const uint8_t *buf, kr_frame *frame) {
    for (int y = 0; y < KR_FRAME_H; ++y) {
        const uint8_t *row = buf + (y & 1) * 8000 + (y >> 1) * 80;
        uint8_t *out = frame->pixels + y * KR_FRAME_W;
        for (int j = 0; j < KR_FRAME_W / 4; ++j)
            for (int k = 0; k < 4; ++k)
                out[4 * j + k] = (row[j] >> (6 - 2 * k)) & 3;
    }
}

} // namespace

void kr_pic_cga_spellings(const char *name, char out[KR_PIC_CGA_SPELLINGS][32]) {
    std::snprintf(out[0], 32, "%s", name);
    upper_case(name, 31, out[1]);
}

int kr_pic_backend_has_frames(const kr_ctx *ctx) {
    return ctx && ctx->renderer && ctx->renderer->present_frame ? 1 : 0;
}

int kr_pic_can_show(const kr_ctx *ctx, const char *name) {
    if (!kr_pic_backend_has_frames(ctx) || !name) return 0;
    pic_paths p;
    cga_candidates(ctx, name, &p);
    return any_has_size(p, KR_PIC_CGA_BYTES) ? 1 : 0;
}

int kr_pic_blit(kr_ctx *ctx, const char *name, kr_frame *frame) {
    if (!ctx || !name) return 1;
    pic_paths p;
    cga_candidates(ctx, name, &p);
    uint8_t buf[KR_PIC_CGA_BYTES];
    if (!frame || !read_first(p, buf, sizeof buf)) {
        kr_trace(ctx, "pic", "535A", "name=%s loaded=0", name);
        return 1;
    }
    decode_cga(buf, frame);
    frame->ega = 0;
    kr_trace(ctx, "pic", "535A", "name=%s loaded=1 bytes=%d", name, KR_PIC_CGA_BYTES);
    return 0;
}

int kr_pic_can_show_ega(const kr_ctx *ctx, const char *name) {
    if (!ctx || !name) return 0;
    pic_paths p;
    ega_candidates(ctx, name, &p);
    return any_has_size(p, KR_PIC_EGA_BYTES) ? 1 : 0;
}

int kr_pic_blit_ega(kr_ctx *ctx, const char *name, kr_frame *frame) {
    if (!ctx || !name) return 1;
    pic_paths p;
    ega_candidates(ctx, name, &p);
    static_assert(sizeof(kr_frame::pixels) == KR_PIC_EGA_BYTES, "one byte a pixel");
    uint8_t buf[KR_PIC_EGA_BYTES];
    if (!frame || !read_first(p, buf, sizeof buf)) {
        kr_trace(ctx, "pic_ega", "-", "base=%s loaded=0", name);
        return 1;
    }
    // Only the low four bits are the colour index.
    for (int i = 0; i < KR_PIC_EGA_BYTES; ++i)
        frame->pixels[i] = buf[i] & 0x0F;
    frame->ega = 1;
    kr_trace(ctx, "pic_ega", "-", "base=%s loaded=1 bytes=%d", name, KR_PIC_EGA_BYTES);
    return 0;
}
