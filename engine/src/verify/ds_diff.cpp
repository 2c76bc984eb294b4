// kr-verify ds A B: two --dump-ds files (or checkpoints) compared byte by byte, the differing
// bytes named from the DS map and grouped by field.
#include <cstdio>
#include <string>

#include "machine/ctx.h"
#include "machine/state.h"
#include "verify/names.h"
#include "verify/verify.h"

namespace {

// Prints the reason itself, so vfy_ds has just to return 2. On success count tells how many bytes
// the file gave, which may be fewer than KR_DS_SIZE.
bool read_dump(const std::string &path, uint8_t ds[KR_DS_SIZE], size_t *count) {
    FILE *in = std::fopen(path.c_str(), "r");
    if (!in) {
        std::fprintf(stderr, "kr-verify: cannot open '%s'\n", path.c_str());
        return false;
    }
    int rc = kr_state_read_ds(ds, in, count);
    std::fclose(in);
    if (rc == KR_DS_READ_TOO_LARGE)
        std::fprintf(stderr, "kr-verify: '%s' is larger than the DS mirror (%d bytes)\n",
                     path.c_str(), KR_DS_SIZE);
    else if (rc != KR_DS_READ_OK)
        std::fprintf(stderr, "kr-verify: '%s' is empty or not whitespace-separated hex\n",
                     path.c_str());
    return rc == KR_DS_READ_OK;
}

} // namespace

// Returns 0 for equal dumps, 1 for a difference and 2 when a file cannot be read.
int vfy_ds(const std::string &a, const std::string &b) {
    uint8_t da[KR_DS_SIZE] = {}, db[KR_DS_SIZE] = {};
    size_t na = 0, nb = 0;
    if (!read_dump(a, da, &na) || !read_dump(b, db, &nb)) return 2;
    // Past the end of the shorter dump there is nothing to compare with: dumps of 10 and 8 bytes
    // are compared over 8. The difference in length alone still makes the result 1.
    size_t n = na < nb ? na : nb;
    if (na != nb)
        std::printf("kr-verify: %s holds %zu bytes and %s %zu; the first %zu are compared\n",
                    a.c_str(), na, b.c_str(), nb, n);
    size_t differing = 0;
    for (size_t i = 0; i < n; ++i)
        differing += da[i] != db[i];
    if (!differing) {
        std::printf("kr-verify: the same %zu bytes (DS:0000 to DS:%04zX)\n", n, n - 1);
        return na == nb ? 0 : 1;
    }
    std::printf("kr-verify: %zu of %zu bytes differ (%s -> %s)\n", differing, n, a.c_str(),
                b.c_str());
    std::string field;
    for (size_t i = 0; i < n; ++i) {
        if (da[i] == db[i]) continue;
        std::string f = vfy_ds_field_name(static_cast<int>(i));
        // Offsets rise, so a heading is printed when the field changes and its bytes follow
        // beneath. Equal bytes were skipped above, so a field without differences gets no heading.
        if (f != field) {
            std::printf("%s\n", f.c_str());
            field = f;
        }
        std::printf("  %s %02x -> %02x\n", vfy_ds_byte_name(static_cast<int>(i)).c_str(), da[i],
                    db[i]);
    }
    return 1;
}
