// Rewriting a file that later runs read back (PLAYER, the sector files, the tile cache), so that
// a crash or a failed write never leaves it half-written and a refused write changes nothing:
// the new bytes go into an exclusive temporary beside the file the name leads to (through any
// symbolic link), are forced to the disk, and the temporary then replaces that file in one
// step, keeping its permission bits.
#pragma once

#include <cstddef>
#include <cstdint>

enum kr_replace_result : int {
    KR_REPLACE_OK = 0,
    KR_REPLACE_OPEN_FAILED = 1, // the directory refuses a temporary and the file cannot be
                                // written in place either
    KR_REPLACE_IO_FAILED = 2,   // the temporary's open (a full or failing disk), a write, the
                                // flush, the sync, the close, the rename or the directory's sync
                                // failed; only after the last is the new file in place
    KR_REPLACE_REFUSED = 3,     // the name leads to something that is not a regular file, or to
                                // a file that is read-only (by its own mode, or for this user)
};

// Writes the n bytes; with keep_tail, everything of the existing target beyond its first n
// bytes follows them. On any failure the temporary is deleted and the target is as it was,
// except after a failed directory sync, when the complete new file stands in its place.
// When the directory takes no temporary but the file itself may be written, it is rewritten
// in place, forced to disk, and standard error says that the save was not atomic.
kr_replace_result kr_replace_file(const char *target, const uint8_t *data, size_t n, int keep_tail);
