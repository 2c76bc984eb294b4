// What the two sides of the file-system interface (fs_posix.cpp, fs_win32.cpp) share with
// fs_common.cpp: path pieces, the fault hook's answer and the names of temporaries.
#pragma once

#include <cstddef>

#include "files/fs.h"

// "dir/name" into out; false when it does not fit.
bool kr_fs_compose(char *out, size_t size, const char *dir, const char *name);
// The directory part of path ("." without one) into out; false when it does not fit. Both
// separators count on Windows.
bool kr_fs_dir_of(const char *path, char *out, size_t size);
// The last part of path, after its last separator.
const char *kr_fs_base_name(const char *path);
// Fails the call when the hook says so: true with errno set.
bool kr_fs_faulted(kr_fs_op op);
// The process id in a temporary's name "<base>.krtmp.<pid>[.<n>]" or "<base>.tmp.<pid>", else 0.
long kr_fs_temp_owner(const char *entry, const char *base);
// The name of temporary n (0 first) of target for process pid: false when it does not fit.
bool kr_fs_temp_name(char *out, size_t size, const char *target, long pid, int n);
// This process's id, and whether the process pid is provably gone.
long kr_fs_process_id();
bool kr_fs_process_gone(long pid);
// Removes path when it is a regular file (never what a link points to).
void kr_fs_remove_regular(const char *path);
// Forces what the system holds of the open file to the disk: 0 or -1 (kr_fs_sync's own step).
int kr_fs_force(FILE *f);

// The buffer kr_fs_read_input fills on either side: at most max bytes, kept NUL-terminated.
struct kr_fs_input_buffer {
    char *data;
    size_t used, cap;
};
// KR_INPUT_OK with a first buffer, else KR_INPUT_READ (errno ENOMEM).
kr_input_result kr_fs_input_start(kr_fs_input_buffer *b);
// Room for the next read: KR_INPUT_OK, KR_INPUT_TOO_LARGE once more than max bytes could come,
// or KR_INPUT_READ when memory ran out (errno ENOMEM).
kr_input_result kr_fs_input_room(kr_fs_input_buffer *b, size_t max);
// Hands the bytes to the caller when rc is KR_INPUT_OK, else frees them; errno stays as it was.
kr_input_result kr_fs_input_finish(kr_fs_input_buffer *b, kr_input_result rc, char **data,
                                   size_t *size);
