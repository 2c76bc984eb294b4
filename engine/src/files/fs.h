// The few file-system operations the engine needs beyond <cstdio>: status, access, directory
// creation and listing, forcing a file to disk, and the replace-by-rename store. Declared here
// so the core stays free of operating-system headers; engine/src/platform/fs.cpp implements them.
#pragma once

#include <cstddef>
#include <cstdio>

enum kr_fs_kind { KR_FS_NONE = 0, KR_FS_REGULAR, KR_FS_DIR, KR_FS_OTHER };

struct kr_fs_status {
    kr_fs_kind kind; // KR_FS_NONE when the status cannot be read
    long long size;
};

kr_fs_status kr_fs_stat(const char *path);
bool kr_fs_is_dir(const char *path);
bool kr_fs_writable(const char *path);
// True when path is a directory this process may search and read (write false) or search and
// write (write true).
bool kr_fs_dir_allows(const char *path, bool write);
int kr_fs_mkdir(const char *path); // one level; 0 or -1
long kr_fs_pid();

// Calls visit(arg, name) for each entry of dir except "." and ".."; a non-zero answer stops the
// walk. Returns 0, or -1 when the directory cannot be read.
int kr_fs_list(const char *dir, int (*visit)(void *arg, const char *name), void *arg);

// Looks for name in dir regardless of case: out receives "dir/name" as it stands on disk (the
// exact spelling first). Returns 0 when an entry exists, 1 when none, -1 when out is too small.
int kr_fs_find_nocase(const char *dir, const char *name, char *out, size_t size);

// The size of an open regular file, or -1 when it is not one or its size cannot be found.
long long kr_fs_file_size(FILE *f);
// Flushes the stream and forces its data to the disk: 0 or -1.
int kr_fs_sync(FILE *f);
// Renames from onto to in one step, replacing to, and forces the directory entry to the disk:
// 0, or -1 with neither file changed.
int kr_fs_rename_over(const char *from, const char *to);

// Writes the bytes to tmp_path, flushes and forces them to disk, closes, and renames the file
// onto path. Any failure removes the temporary file; returns 0 or -1.
int kr_fs_replace(const char *path, const char *tmp_path, const void *bytes, size_t size);
