/*
 * Refreshes a writable copy of a folder by weighing three digests for a file: the source's now,
 * the one recorded at the last sync, and that of the copy's own bytes. A sync parses the old
 * record, lists the source, decides file by file while building the next record, and writes that
 * record last, if it differs. Two neighbours share the helpers: one renames the copy aside and
 * syncs into the empty place, the other compares bytes without the record.
 */
#include "files/world_copy.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/fs.h"
#include "files/safe_file.h"
#include "files/user_dirs.h"
#include "machine/sha256.h"

namespace {

constexpr size_t PATH_SIZE = 1024;
// A full record fits: a heading of at most 174 bytes and 1024 lines of at most 129 bytes make
// 132270, about half of this.
constexpr size_t RECORD_MAX = 256 * 1024;

// snprintf returns the length it wanted, without the terminator: for a size of 1024, a result of
// 1023 fits and 1024 was cut.
bool fits(int n, size_t size) {
    return n >= 0 && static_cast<size_t>(n) < size;
}

// World file names are plain: letters, digits, '.', '_' and '-', not starting with a dot.
bool plain_name(const char *name, size_t len) {
    // 63 characters pass and 64 do not, as the terminator needs the last byte of an entry's name.
    // Refusing a leading dot also keeps the record itself out of the listing.
    if (len == 0 || len >= KR_COPY_NAME_MAX || name[0] == '.') return false;
    for (size_t i = 0; i < len; ++i) {
        char ch = name[i];
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                  (ch >= '0' && ch <= '9') || ch == '.' || ch == '_' || ch == '-';
        if (!ok) return false;
    }
    return true;
}

int hex_value(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

const kr_copy_entry *find(const kr_copy_record &r, const char *name) {
    for (int i = 0; i < r.count; ++i)
        if (std::strcmp(r.entries[i].name, name) == 0) return &r.entries[i];
    return nullptr;
}

// The whole file, when it is a regular one of at most max bytes: a malloc'ed buffer, or null
// with errno set (EFBIG for a file past max, EINVAL for what is not a regular file).
uint8_t *read_whole(const char *path, long long max, size_t *size) {
    *size = 0;
    kr_fs_kind kind = kr_fs_stat(path).kind;
    if (kind != KR_FS_REGULAR) {
        errno = kind == KR_FS_NONE ? ENOENT : kind == KR_FS_DIR ? EISDIR : EINVAL;
        return nullptr;
    }
    char *text = nullptr;
    kr_input_result r = kr_fs_read_input(path, static_cast<size_t>(max), false, 0, &text, size);
    if (r == KR_INPUT_TOO_LARGE)
        errno = EFBIG;
    else if (r == KR_INPUT_KIND)
        errno = EINVAL;
    return reinterpret_cast<uint8_t *>(text);
}

// Why a world file could not be read, for "cannot read <path> (<why>)".
const char *unread_reason(int e) {
    return e == EFBIG ? "larger than any world file, 1 MiB" : std::strerror(e ? e : EIO);
}

void digest(const uint8_t *bytes, size_t size, uint8_t out[32]) {
    kr_sha256 s;
    kr_sha256_init(&s);
    kr_sha256_update(&s, bytes, size);
    kr_sha256_final(&s, out);
}

struct source_list {
    char (*names)[KR_COPY_NAME_MAX];
    int count;
    int too_many;
};

int collect(void *arg, const char *name) {
    auto *l = static_cast<source_list *>(arg);
    if (!plain_name(name, std::strlen(name))) return 0;
    // The names array has exactly KR_COPY_FILES_MAX slots. One plain name more sets the flag
    // instead of being dropped in silence, and the sync then refuses the whole source.
    if (l->count >= KR_COPY_FILES_MAX) {
        l->too_many = 1;
        return 1;
    }
    std::snprintf(l->names[l->count++], KR_COPY_NAME_MAX, "%s", name);
    return 0;
}

void note_kept(kr_copy_report *r, const char *name) {
    size_t used = std::strlen(r->kept_names);
    size_t room = sizeof r->kept_names - used;
    if (used && r->kept_names[used - 1] == '.') return; // already cut short
    if (std::strlen(name) + 6 < room)
        std::snprintf(r->kept_names + used, room, "%s%s", used ? ", " : "", name);
    else if (room > 5)
        std::snprintf(r->kept_names + used, room, ", ...");
}

// fmt is given two strings, what and the errno text; a message with no use for the second ends in
// %.0s, which takes the argument and prints nothing. Call it before anything else can change
// errno.
int fail(kr_copy_report *r, const char *fmt, const char *what) {
    // A reason cut short is still a reason.
    if (std::snprintf(r->error, sizeof r->error, fmt, what, std::strerror(errno ? errno : EIO)) < 0)
        r->error[0] = 0;
    return -1;
}

int fail2(kr_copy_report *r, const char *fmt, const char *what, const char *why) {
    if (std::snprintf(r->error, sizeof r->error, fmt, what, why) < 0) r->error[0] = 0;
    return -1;
}

// One source file into the copy: copied, updated, kept or already the same.
int sync_file(const char *source, const char *copy, const char *name, const kr_copy_record &old,
              kr_copy_record *next, kr_copy_report *r) {
    char from[PATH_SIZE], to[PATH_SIZE];
    if (!fits(std::snprintf(from, sizeof from, "%s/%s", source, name), sizeof from) ||
        !fits(std::snprintf(to, sizeof to, "%s/%s", copy, name), sizeof to))
        return fail(r, "the path of %s is too long%.0s", name);
    size_t size = 0;
    if (kr_fs_stat(from).kind != KR_FS_REGULAR) return 0; // a folder or the like: not a world file
    errno = 0;
    uint8_t *bytes = read_whole(from, KR_COPY_FILE_MAX, &size);
    if (!bytes) return fail2(r, "cannot read %s (%s)", from, unread_reason(errno));
    // The source's digest is recorded even when the copy's own file is kept. Say A was copied, the
    // game wrote G and the source became B: G matches neither, so it is kept and B is recorded.
    // The next start finds B unchanged and leaves G unread; a later source C finds G unlike B and
    // keeps it again.
    kr_copy_entry &e = next->entries[next->count++];
    std::snprintf(e.name, sizeof e.name, "%s", name);
    digest(bytes, size, e.sha256);
    const kr_copy_entry *was = find(old, name);
    kr_fs_status st = kr_fs_stat(to);
    int rc = 0;
    bool write = false;
    // Tested before the record, so a file deleted from the copy comes back even when the source is
    // unchanged.
    if (st.kind == KR_FS_NONE) {
        write = true;
        r->copied++;
    } else if (was && std::memcmp(was->sha256, e.sha256, 32) == 0) {
        r->same++; // the source has not changed since the copy was made: whatever is there stays
    } else {
        size_t have_size = 0;
        errno = 0;
        uint8_t *have = read_whole(to, KR_COPY_FILE_MAX, &have_size);
        // MEND: a copy that cannot be read is no file the game has written: the sync fails
        // saying why, and the file stays.
        if (!have) {
            int e = errno;
            std::free(bytes);
            return fail2(r, "cannot read %s (%s)", to, unread_reason(e));
        }
        uint8_t have_sha[32] = {};
        digest(have, have_size, have_sha);
        std::free(have);
        // Equal bytes need no write. This also lets a sync that stopped halfway resume: the files
        // it had written match the source although the old record does not show them.
        if (std::memcmp(have_sha, e.sha256, 32) == 0) {
            r->same++;
        } else if (was && std::memcmp(have_sha, was->sha256, 32) == 0) {
            write = true; // untouched since it was copied: the newer source replaces it
            r->updated++;
        } else {
            r->kept++; // the game (or the player) changed it: it stays
            note_kept(r, name);
        }
    }
    // The safe rewrite: an exclusive temporary beside the file, forced to disk, renamed.
    if (write && kr_replace_file(to, bytes, size, 0) != KR_REPLACE_OK)
        rc = fail(r, "cannot write %s (%s)", to);
    std::free(bytes);
    return rc;
}

int write_record(const char *copy, const char *source, const kr_copy_record &rec,
                 kr_copy_report *r) {
    char path[PATH_SIZE];
    if (!fits(std::snprintf(path, sizeof path, "%s/%s", copy, KR_COPY_RECORD), sizeof path))
        return fail(r, "the path of %s is too long%.0s", KR_COPY_RECORD);
    // A line takes at most 64 digits, a space, 63 name characters and a newline, 129 bytes of the
    // 132 allowed, and the heading stays under 256. So nothing below is cut and used stays the
    // true length.
    size_t cap = 256 + static_cast<size_t>(rec.count) * (KR_COPY_NAME_MAX + 68);
    char *text = static_cast<char *>(std::malloc(cap));
    if (!text) return fail(r, "no memory for %s%.0s", KR_COPY_RECORD);
    size_t used = static_cast<size_t>(std::snprintf(
        text, cap, "# kr: the SHA-256 of each file as it was copied from %.120s\n", source));
    for (int i = 0; i < rec.count; ++i) {
        char hex[65];
        kr_hex_digest(rec.entries[i].sha256, hex);
        used += static_cast<size_t>(
            std::snprintf(text + used, cap - used, "%s %s\n", hex, rec.entries[i].name));
    }
    int rc =
        kr_replace_file(path, reinterpret_cast<const uint8_t *>(text), used, 0) == KR_REPLACE_OK
            ? 0
            : fail(r, "cannot write %s (%s)", path);
    std::free(text);
    return rc;
}

// True when both hold the same names with the same digests: the record need not be rewritten
// (and forced to disk) on a start that changed nothing.
bool same_record(const kr_copy_record &a, const kr_copy_record &b) {
    // Names are unique within a record, so equal counts and a match for each of b's entries mean
    // equal sets, whatever their order.
    if (a.count != b.count) return false;
    for (int i = 0; i < b.count; ++i) {
        const kr_copy_entry *e = find(a, b.entries[i].name);
        if (!e || std::memcmp(e->sha256, b.entries[i].sha256, 32) != 0) return false;
    }
    return true;
}

} // namespace

// Null bytes, as from a missing file, give an empty record and 0; only a null record gives -1.
int kr_copy_record_parse(const uint8_t *bytes, size_t size, kr_copy_record *record) {
    if (!record) return -1;
    record->count = 0;
    if (!bytes) return 0;
    size_t at = 0;
    while (at < size && record->count < KR_COPY_FILES_MAX) {
        size_t end = at;
        while (end < size && bytes[end] != '\n')
            ++end;
        const char *line = reinterpret_cast<const char *>(bytes + at);
        size_t len = end - at;
        at = end + 1;
        // A valid line has at least 66 bytes: digits at 0 to 63, a space at 64, the name from 65.
        // The heading fails here or at its '#', which is no hex digit.
        if (len < 66 || line[64] != ' ') continue;
        // The entry is filled in place just past the counted ones and kept only by raising count,
        // so a bad line is overwritten by the next. find sees counted entries only, so the first
        // of two equal names wins.
        kr_copy_entry &e = record->entries[record->count];
        bool ok = plain_name(line + 65, len - 65);
        for (int i = 0; i < 32 && ok; ++i) {
            int hi = hex_value(line[2 * i]), lo = hex_value(line[2 * i + 1]);
            ok = hi >= 0 && lo >= 0;
            e.sha256[i] = static_cast<uint8_t>(hi << 4 | lo);
        }
        if (!ok) continue;
        std::memcpy(e.name, line + 65, len - 65);
        e.name[len - 65] = 0;
        if (find(*record, e.name) == nullptr) record->count++;
    }
    return 0;
}

// The first failure ends the sync. A file gone from the source drops out of the record but is not
// deleted from the copy.
int kr_world_copy_sync(const char *source, const char *copy, kr_copy_report *report) {
    kr_copy_report local;
    kr_copy_report *r = report ? report : &local;
    // Zeroing also makes kept_names an empty string, which note_kept needs before it can append.
    std::memset(r, 0, sizeof *r);
    errno = 0;
    if (!source || !copy) return fail(r, "no folder given%.0s%.0s", "");
    if (kr_make_dirs(copy) != 0) return fail(r, "cannot create %s (%s)", copy);
    auto *old = static_cast<kr_copy_record *>(std::calloc(1, sizeof(kr_copy_record)));
    auto *next = static_cast<kr_copy_record *>(std::calloc(1, sizeof(kr_copy_record)));
    source_list list{
        static_cast<char(*)[KR_COPY_NAME_MAX]>(std::calloc(KR_COPY_FILES_MAX, KR_COPY_NAME_MAX)), 0,
        0};
    int rc = 0;
    if (!old || !next || !list.names) {
        rc = fail(r, "no memory to copy %s%.0s", source);
    } else {
        char path[PATH_SIZE];
        size_t size = 0;
        uint8_t *bytes = nullptr;
        // Without a readable record, old stays empty; a file in the copy that differs from the
        // source then counts as kept, since nothing shows it was untouched.
        if (fits(std::snprintf(path, sizeof path, "%s/%s", copy, KR_COPY_RECORD), sizeof path))
            bytes = read_whole(path, RECORD_MAX, &size);
        kr_copy_record_parse(bytes, size, old);
        std::free(bytes);
        if (kr_fs_list(source, collect, &list) != 0)
            rc = fail(r, "cannot read %s (%s)", source);
        else if (list.too_many)
            rc = fail(r, "%s holds too many files%.0s", source);
        for (int i = 0; rc == 0 && i < list.count; ++i)
            rc = sync_file(source, copy, list.names[i], *old, next, r);
        // Skipped after a failure: the old record stays, and the next sync judges by it.
        if (rc == 0 && !same_record(*old, *next)) rc = write_record(copy, source, *next, r);
    }
    std::free(old);
    std::free(next);
    std::free(list.names);
    return rc;
}

int kr_world_copy_afresh(const char *source, const char *copy, char *aside, size_t size,
                         kr_copy_report *report) {
    kr_copy_report scratch;
    kr_copy_report *r = report ? report : &scratch;
    std::memset(r, 0, sizeof *r);
    if (!source || !copy || !aside || size == 0) return -1;
    aside[0] = 0;
    // The first byte of aside serves as the loop's flag: a taken name clears it and the next
    // number is tried, up to 999. With ".old-1" and ".old-2" taken, N is 3.
    for (int n = 1; n < 1000 && !aside[0]; ++n) {
        int len = std::snprintf(aside, size, "%s.old-%d", copy, n);
        if (len < 0 || static_cast<size_t>(len) >= size) {
            aside[0] = 0;
            std::snprintf(r->error, sizeof r->error, "the path %s is too long", copy);
            return -1;
        }
        if (kr_fs_stat(aside).kind != KR_FS_NONE) aside[0] = 0;
    }
    if (!aside[0]) {
        std::snprintf(r->error, sizeof r->error, "no free name beside %s", copy);
        return -1;
    }
    if (kr_fs_rename_over(copy, aside) < 0) {
        std::snprintf(r->error, sizeof r->error, "cannot rename %s to %s (%s)", copy, aside,
                      std::strerror(errno));
        return -1;
    }
    // With the old copy renamed away, the sync creates the folder anew, finds no record and copies
    // the source's plain-named regular files.
    return kr_world_copy_sync(source, copy, r);
}

// Looks at bytes alone, so a newer source counts as a change too. Files found only in the copy are
// ignored, and a source that cannot be listed gives false.
bool kr_world_copy_changed(const char *source, const char *copy) {
    if (!source || !copy) return false;
    source_list list{
        static_cast<char(*)[KR_COPY_NAME_MAX]>(std::calloc(KR_COPY_FILES_MAX, KR_COPY_NAME_MAX)), 0,
        0};
    if (!list.names) return false;
    bool changed = false;
    if (kr_fs_list(source, collect, &list) == 0)
        for (int i = 0; !changed && i < list.count; ++i) {
            char from[PATH_SIZE], to[PATH_SIZE];
            if (!fits(std::snprintf(from, sizeof from, "%s/%s", source, list.names[i]),
                      sizeof from) ||
                !fits(std::snprintf(to, sizeof to, "%s/%s", copy, list.names[i]), sizeof to))
                continue;
            size_t a_size = 0, b_size = 0;
            uint8_t *a = read_whole(from, KR_COPY_FILE_MAX, &a_size);
            uint8_t *b = a ? read_whole(to, KR_COPY_FILE_MAX, &b_size) : nullptr;
            // A source file that cannot be read is passed over, while an unreadable one in the
            // copy counts as changed. Sizes are compared first, so memcmp stays within both
            // buffers.
            if (a) changed = !b || a_size != b_size || std::memcmp(a, b, a_size) != 0;
            std::free(a);
            std::free(b);
        }
    std::free(list.names);
    return changed;
}
