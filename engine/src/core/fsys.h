// The few file-system operations the engine needs beyond <cstdio>. Declared here so the core
// stays free of operating-system headers; each platform implements them (fsys_posix.cpp).
#pragma once

#include <cstdint>
#include <cstdio>

struct kr_fstat {
    int32_t exists;
    int32_t is_dir;
    int32_t is_regular;
    int64_t size; // bytes, for a regular file
};

// 0 with st filled when path exists; -1 with st zeroed when it does not or cannot be queried.
int kr_fsys_stat(const char *path, kr_fstat *st);

// 0 = created, 1 = something of that name already exists, -1 = could not be created.
int kr_fsys_mkdir(const char *path);

// 1 when path is a directory this process may search and read (write = 0) or search and
// write (write = 1), else 0.
int kr_fsys_dir_allows(const char *path, int write);

// 1 when the existing file at path may be written by this process, else 0.
int kr_fsys_file_writable(const char *path);

// Size of an open regular file, or -1 when it is not one or its size cannot be found.
int64_t kr_fsys_size(FILE *f);

// Flushes the stream and forces its data to the disk: 0 or -1.
int kr_fsys_sync(FILE *f);

// Moves from onto to in one step, replacing to, and forces the directory entry to the disk:
// 0 or -1 (on -1 neither file has changed).
int kr_fsys_replace(const char *from, const char *to);
