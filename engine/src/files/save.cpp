#include "files/save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/fs.h"
#include "files/safe_file.h"
#include "gen_content.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"

namespace {

constexpr size_t PATH_SIZE = 1024;

const char *save_dir(const kr_ctx *ctx) {
    return ctx->opt.save_dir && ctx->opt.save_dir[0] ? ctx->opt.save_dir : "saves";
}

// MEND: a path that does not fit is refused rather than cut short, which would read or write
// some other file.
bool player_path(const kr_ctx *ctx, char *path) {
    int n = kr_save_path(ctx, path, PATH_SIZE);
    return n >= 0 && static_cast<size_t>(n) < PATH_SIZE;
}

// The existing file read as Load reads it: at most 384 bytes, with the count and the size.
struct player_image {
    uint8_t bytes[KR_SAVE_FILE_SIZE];
    size_t count;   // bytes read
    long long size; // the file's size, -1 when it could not be opened or has none
    bool opened;
    bool unreadable; // a regular file stands there but could not be opened
};

player_image read_player(const char *path) {
    player_image im{};
    im.size = -1;
    // MEND: only a regular file is read; a named pipe called PLAYER would block the run for good.
    FILE *in = kr_fs_open_read(path);
    if (!in) {
        im.unreadable = errno != ENOENT && kr_fs_stat(path).kind == KR_FS_REGULAR;
        return im;
    }
    im.opened = true;
    im.size = kr_fs_file_size(in);
    if (im.size >= 0) im.count = std::fread(im.bytes, 1, sizeof im.bytes, in);
    std::fclose(in);
    return im;
}

// The extra block: "KRSX", version 1, the conveyance, the return flag and cell, then the
// record's Fletcher-16 checksum (low byte first); the rest zero.
constexpr uint8_t EXTRA_MAGIC[4] = {'K', 'R', 'S', 'X'};
constexpr uint8_t EXTRA_VERSION = 1;

uint16_t record_sum(const uint8_t *record) {
    unsigned a = 0, b = 0;
    for (int i = 0; i < KR_PLAYER_RECORD_SIZE; ++i) {
        a = (a + record[i]) % 255;
        b = (b + a) % 255;
    }
    return static_cast<uint16_t>(b << 8 | a);
}

bool is_conveyance(uint8_t t) {
    return t == KR_RIDE_HORSE || t == KR_RIDE_FRIGATE || t == KR_RIDE_PLANE || t == KR_RIDE_ROCKET;
}

bool has_extra_magic(const uint8_t *image) {
    return std::memcmp(image + KR_SAVE_EXTRA_AT, EXTRA_MAGIC, sizeof EXTRA_MAGIC) == 0;
}

void put_extra(uint8_t *image, const kr_save_extra *extra) {
    uint8_t *b = image + KR_SAVE_EXTRA_AT;
    if (!extra) {
        // A tail that holds no block of ours stays as it was, byte for byte.
        if (has_extra_magic(image)) std::memset(b, 0, KR_SAVE_EXTRA_SIZE);
        return;
    }
    std::memset(b, 0, KR_SAVE_EXTRA_SIZE);
    std::memcpy(b, EXTRA_MAGIC, sizeof EXTRA_MAGIC);
    b[4] = EXTRA_VERSION;
    b[5] = extra->transport;
    b[6] = extra->has_return ? 1 : 0;
    b[7] = extra->return_x;
    b[8] = extra->return_y;
    uint16_t sum = record_sum(image);
    b[9] = static_cast<uint8_t>(sum);
    b[10] = static_cast<uint8_t>(sum >> 8);
    if (extra->has_dungeon) {
        b[11] = 1;
        b[12] = extra->floor;
        b[13] = extra->light;
        b[14] = static_cast<uint8_t>(extra->facing_x);
        b[15] = static_cast<uint8_t>(extra->facing_y);
    }
}

// One line on standard error: what could not be written where, and why.
void say_store_failure(const char *what, const char *path, kr_replace_result r, int error) {
    const char *why = r == KR_REPLACE_IO_FAILED ? std::strerror(error ? error : EIO)
                      : r == KR_REPLACE_REFUSED && error == EPERM ? "refused: a link not followed"
                      : r == KR_REPLACE_REFUSED ? "refused: not a regular file this user may write"
                                                : "the folder takes no new file";
    std::fprintf(stderr, "kr: could not write %s to '%s' (%s)\n", what, path, why);
}

// One step along a row or a column: (1, 0), (-1, 0), (0, 1) or (0, -1).
bool is_facing(int8_t x, int8_t y) {
    return (x == 0) != (y == 0) && x >= -1 && x <= 1 && y >= -1 && y <= 1;
}

} // namespace

int kr_save_path(const kr_ctx *ctx, char *buffer, size_t size) {
    return std::snprintf(buffer, size, "%s/%s", save_dir(ctx), "PLAYER");
}

int kr_save_blank_template(uint8_t *buffer) {
    std::memset(buffer, 0, KR_SAVE_FILE_SIZE);
    buffer[KR_PLAYER_RECORD_SIZE] = KR_SAVE_TAIL_MARK;
    return 0;
}

int kr_save_ensure(kr_ctx *ctx) {
    const char *dir = save_dir(ctx);
    kr_fs_status st = kr_fs_stat(dir);
    if (st.kind == KR_FS_NONE) {
        // Made now, or by someone else meanwhile: only a directory that is not there fails.
        if (kr_fs_mkdir(dir) != 0 && !kr_fs_is_dir(dir)) return 2;
    } else if (st.kind != KR_FS_DIR) {
        return 2;
    }
    char path[PATH_SIZE];
    if (!player_path(ctx, path)) return 2;
    st = kr_fs_stat(path);
    if (st.kind != KR_FS_NONE) {
        // MEND: something that is not a regular file (a directory called PLAYER) is unusable
        // too, not only a file too short to hold a record.
        return (st.kind != KR_FS_REGULAR || st.size <= 255) ? 2 : 0;
    }
    uint8_t blank[KR_SAVE_FILE_SIZE];
    kr_save_blank_template(blank);
    // MEND: the blank file goes through the same temporary-and-rename as a store, so a crash
    // cannot leave a short PLAYER that every later run would refuse as unusable.
    kr_replace_result r = kr_replace_file(path, blank, sizeof blank, 0);
    if (r == KR_REPLACE_OPEN_FAILED) return 2;
    if (r != KR_REPLACE_OK) {
        // MEND: a blank PLAYER that could not be written is said, and counts as a failed save.
        say_store_failure("the blank PLAYER", path, r, errno);
        kr_ctx_note_store(ctx, path, false);
        return 3;
    }
    ctx->save_created = 1;
    return 1;
}

int kr_save_load(kr_ctx *ctx) {
    char path[PATH_SIZE];
    if (!player_path(ctx, path)) return 2;
    player_image im = read_player(path);
    if (!im.opened || im.size < 0) return 2;
    if (im.count < static_cast<size_t>(KR_PLAYER_RECORD_SIZE) || im.size > KR_SAVE_FILE_SIZE)
        return 2;
    std::memcpy(ctx->ds + KR_DS_PLAYER_RECORD, im.bytes, KR_PLAYER_RECORD_SIZE);
    return ctx->ds[KR_DS_PLAYER_RECORD] == 0 ? 1 : 0;
}

int kr_save_store(kr_ctx *ctx) {
    return kr_save_store_extra(ctx, nullptr);
}

int kr_save_read_extra(const kr_ctx *ctx, kr_save_extra *out) {
    char path[PATH_SIZE];
    if (!out || !player_path(ctx, path)) return 1;
    player_image im = read_player(path);
    if (!im.opened || im.size != KR_SAVE_FILE_SIZE || im.count != sizeof im.bytes) return 1;
    const uint8_t *b = im.bytes + KR_SAVE_EXTRA_AT;
    if (!has_extra_magic(im.bytes) || b[4] != EXTRA_VERSION || b[6] > 1) return 1;
    if ((b[5] != 0 && !is_conveyance(b[5])) || b[7] > 63 || b[8] > 63) return 1;
    uint16_t sum = record_sum(ctx->ds + KR_DS_PLAYER_RECORD);
    if (b[9] != static_cast<uint8_t>(sum) || b[10] != static_cast<uint8_t>(sum >> 8)) return 1;
    auto fx = static_cast<int8_t>(b[14]), fy = static_cast<int8_t>(b[15]);
    if (b[11] > 1 || (b[11] == 1 && (b[12] > 15 || !is_facing(fx, fy)))) return 1;
    if (b[11] == 0 && (b[12] || b[13] || b[14] || b[15])) return 1;
    *out = {b[5], b[6], b[7], b[8], b[11], b[12], b[13], fx, fy};
    return 0;
}

int kr_save_store_extra(kr_ctx *ctx, const kr_save_extra *extra) {
    char path[PATH_SIZE];
    if (!player_path(ctx, path)) return 2;
    player_image im = read_player(path);
    // MEND: a PLAYER that is there but cannot be read is not replaced by one with a blank tail:
    // the store fails (3) and the file stays as it is.
    if (im.unreadable) {
        kr_ctx_note_store(ctx, path, false);
        return 3;
    }
    if (!im.opened || im.size > KR_SAVE_FILE_SIZE) {
        kr_save_blank_template(im.bytes);
    } else if (im.count < sizeof im.bytes) {
        // A file of 256..383 bytes keeps its own bytes and gains zeros, with no 0x1A added.
        std::memset(im.bytes + im.count, 0, sizeof im.bytes - im.count);
    }
    std::memcpy(im.bytes, ctx->ds + KR_DS_PLAYER_RECORD, KR_PLAYER_RECORD_SIZE);
    put_extra(im.bytes, extra);
    // MEND: DOS rewrote PLAYER in place, so a failed or interrupted write lost the character.
    // The image goes into a temporary beside it, forced to disk, then renamed over PLAYER; a
    // PLAYER that is a link is replaced where the link points, keeping its mode. A PLAYER made
    // read-only (by its own mode, for every user, root too) or that is no file is refused (2).
    kr_replace_result r = kr_replace_file(path, im.bytes, sizeof im.bytes, 0);
    int result = r == KR_REPLACE_OK ? 0 : r == KR_REPLACE_IO_FAILED ? 3 : 2;
    if (result != 0) say_store_failure("the character", path, r, errno);
    kr_ctx_note_store(ctx, path, result == 0);
    return result;
}

const char *kr_save_load_problem(const kr_ctx *ctx) {
    char path[PATH_SIZE];
    if (!player_path(ctx, path)) return "the path is too long";
    kr_fs_status st = kr_fs_stat(path);
    switch (st.kind) {
    case KR_FS_NONE:
        return "there is no such file";
    case KR_FS_DIR:
        return "it is a directory";
    case KR_FS_OTHER:
        return "it is not a regular file";
    default:
        break;
    }
    if (st.size < KR_PLAYER_RECORD_SIZE) return "the file is too short to hold a character";
    if (st.size > KR_SAVE_FILE_SIZE) return "the file is too long to be a PLAYER file";
    return "the file cannot be read";
}

int kr_save_record_present(const kr_ctx *ctx) {
    return ctx->ds[KR_DS_PLAYER_RECORD] != 0 ? 1 : 0;
}

const kr_save_policy *kr_save_policy_for(const kr_ctx *ctx) {
    return ctx->opt.enhanced == 1 ? &KR_SAVE_POLICY_ENHANCED : &KR_SAVE_POLICY_ORIGINAL;
}

const char *kr_save_refusal(const kr_ctx *ctx, const kr_save_policy *policy) {
    const uint8_t *ds = ctx->ds;
    if (!policy->allow_in_site && ds[KR_DS_SITE] != 0) return KR_S_ONLY_OUTDOORS;
    if (!policy->allow_off_earth && ds[KR_DS_PLANET] != 0) return KR_S_ONLY_ON_EARTH;
    if (!policy->allow_mounted && ds[KR_DS_TRANSPORT] < KR_ON_FOOT) return KR_S_ONLY_ON_FOOT;
    return nullptr;
}
