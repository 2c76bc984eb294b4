// Rewriting a file that later runs read back, so that a crash or a failed write never leaves it
// half-written: the new bytes go into "<target>.krtmp" beside it, are forced to the disk, and
// the temporary then replaces the target in one step.
#pragma once

#include <cstddef>
#include <cstdint>

enum kr_replace_result : int {
    KR_REPLACE_OK = 0,
    KR_REPLACE_OPEN_FAILED = 1, // the temporary could not be created
    KR_REPLACE_IO_FAILED = 2,   // a write, the flush, the sync, the close or the rename failed
};

// Writes the n bytes; with keep_tail, everything of the existing target beyond its first n
// bytes follows them. On failure the temporary is deleted and the target is untouched.
kr_replace_result kr_replace_file(const char *target, const uint8_t *data, size_t n, int keep_tail);
