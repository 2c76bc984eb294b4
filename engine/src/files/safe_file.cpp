#include "files/safe_file.h"

#include <cstdio>

#include "files/fs.h"

namespace {

// Appends the part of target beyond its first skip bytes to out, in 512-byte chunks.
// A target that is missing or cannot be read has no tail.
bool copy_tail(const char *target, size_t skip, FILE *out) {
    FILE *in = std::fopen(target, "rb");
    if (!in) return true;
    bool ok = std::fseek(in, static_cast<long>(skip), SEEK_SET) == 0;
    uint8_t chunk[512];
    while (ok) {
        size_t got = std::fread(chunk, 1, sizeof chunk, in);
        if (got > 0 && std::fwrite(chunk, 1, got, out) != got) ok = false;
        if (got < sizeof chunk) {
            if (std::ferror(in)) ok = false;
            break;
        }
    }
    std::fclose(in);
    return ok;
}

} // namespace

kr_replace_result kr_replace_file(const char *target, const uint8_t *data, size_t n, int keep_tail) {
    char temp[1100];
    int len = std::snprintf(temp, sizeof temp, "%s.krtmp", target);
    if (len < 0 || static_cast<size_t>(len) >= sizeof temp) return KR_REPLACE_OPEN_FAILED;
    FILE *out = std::fopen(temp, "wb");
    if (!out) return KR_REPLACE_OPEN_FAILED;
    bool ok = std::fwrite(data, 1, n, out) == n;
    if (ok && keep_tail) ok = copy_tail(target, n, out);
    if (ok) ok = kr_fs_sync(out) == 0;
    if (std::fclose(out) != 0) ok = false;
    if (ok) ok = kr_fs_rename_over(temp, target) == 0;
    if (ok) return KR_REPLACE_OK;
    std::remove(temp);
    return KR_REPLACE_IO_FAILED;
}
