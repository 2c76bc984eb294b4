// The few file-system operations the engine needs beyond <cstdio>: status, access, directory
// creation and listing, forcing a file to disk, and the replace-by-rename store. Declared here
// so the other layers stay free of operating-system headers; files/fs_posix.cpp implements them
// on POSIX systems and files/fs_win32.cpp on Windows, where every path is UTF-8 and is turned
// into a wide one for the system, and both separators are accepted. What the two share is in
// files/fs_common.cpp.
// Every open, write, fsync, close, rename and directory sync of a store passes kr_fs_fault, so a
// test build can make any one of them fail (engine/tests/fs_fault.cpp).
#pragma once

#include <cstddef>
#include <cstdio>

// The separator the system writes in the paths it shows (either is accepted on Windows).
#ifdef _WIN32
inline constexpr char KR_FS_SEPARATOR[] = "\\";
#else
inline constexpr char KR_FS_SEPARATOR[] = "/";
#endif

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
// The path of the running program: 0, or -1 when it cannot be found or does not fit.
int kr_fs_program_path(char *out, size_t size);
// Makes the standard streams, and every stream opened after, read and write bytes as they are:
// Windows would turn every line end into two bytes and stop reading at a Ctrl-Z. Nothing on
// POSIX systems.
void kr_fs_binary_io();
// The current UTC time for a file name, "%Y-%m-%dT%H:%M:%SZ"; on Windows, whose names cannot
// hold a colon, "%Y-%m-%dT%H-%M-%SZ".
void kr_fs_utc_stamp(char *out, size_t size);
// The folder for debug output when none is named: "/tmp"; on Windows %TEMP% (else ".").
const char *kr_fs_temp_dir();
// Creates path for writing, only when nothing stands there yet ("wbx", which not every C
// library knows): null with errno EEXIST when something does.
FILE *kr_fs_create_new(const char *path);
// Opens path with the mode of fopen, the name taken as UTF-8 on every system.
FILE *kr_fs_fopen(const char *path, const char *mode);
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
// Writes n bytes to the stream: the count written (n, or less with errno set).
size_t kr_fs_write(FILE *f, const void *data, size_t n);
// Hands what the stream holds to the system: 0 or -1.
int kr_fs_flush(FILE *f);
// Closes the stream: 0, or -1 when the close (and the write it did) failed. The stream is gone
// either way.
int kr_fs_close(FILE *f);
// Renames from onto to in one step, replacing to, and forces the directory entry to the disk:
// 0; -1 with neither file changed; KR_FS_RENAMED_UNSYNCED when the rename was made but the
// directory could not be forced to the disk (a power cut may still undo it).
inline constexpr int KR_FS_RENAMED_UNSYNCED = 1;
int kr_fs_rename_over(const char *from, const char *to);

// The calls that may be made to fail, and the hook each passes first. The engine's own answer
// (fs_fault_none.cpp) is always 0: make the call. A test build links its own: an errno value
// fails the call with that error, KR_FS_SKIP answers success without making it (a sync).
enum kr_fs_op {
    KR_FS_OP_OPEN = 0,
    KR_FS_OP_WRITE,
    KR_FS_OP_FSYNC,
    KR_FS_OP_CLOSE,
    KR_FS_OP_RENAME,
    KR_FS_OP_DIRSYNC,
    KR_FS_OP_COUNT
};
inline constexpr int KR_FS_SKIP = -1;
int kr_fs_fault(kr_fs_op op);

// Opens what the engine reads (PLAYER, a sector file, a picture, the executable, the cache):
// only a regular file, and without ever blocking on a named pipe. Anything else that stands at
// path is said on standard error, naming the path ("kr: 'saves/PLAYER' is a named pipe, not a
// file; not read"), and gives null like a file that is not there.
FILE *kr_fs_open_read(const char *path);

// Reads what path names whole into a malloc'ed buffer (the caller frees it), at most max
// bytes: a regular file or a device, and a pipe when pipes is true. A pipe is read until its
// writer closes it, but a wait of idle_ms with nothing coming through it (no program ever
// opened it for writing, or one that stopped writing) ends the read. Opening never blocks.
enum kr_input_result : int {
    KR_INPUT_OK = 0,
    KR_INPUT_OPEN,      // cannot be opened (errno)
    KR_INPUT_KIND,      // a directory, a socket, or a pipe where none is taken
    KR_INPUT_TOO_LARGE, // more than max bytes
    KR_INPUT_IDLE,      // a pipe through which nothing came for idle_ms
    KR_INPUT_READ,      // a read failed (errno)
};
kr_input_result kr_fs_read_input(const char *path, size_t max, bool pipes, int idle_ms, char **data,
                                 size_t *size);

// Follows the symbolic links that path names, at most 32 of them (a relative link from the
// link's own directory), to the name they end at. 0, or -1 when out is too small, they loop,
// or a link is one another user may have planted (then said on standard error, errno EPERM):
// a link is followed only when it is this user's own or its folder may be written by no one
// but this user and root.
int kr_fs_resolve(const char *path, char *out, size_t size);

// True when path is a regular file that may be rewritten: some write bit of its own mode is
// set (a file made read-only stays so even for root) and this process may write it.
bool kr_fs_may_rewrite(const char *path);

// Creates a new file beside target for writing, exclusively and never through a link, named
// "<target>.krtmp.<pid>" (with ".<n>" after it when that name is taken); name receives the
// name. Temporaries of target left by runs that are provably gone are removed first.
// null with errno on failure.
FILE *kr_fs_create_temp(const char *target, char *name, size_t size);
// Removes the temporaries of target ("<target>.krtmp.<pid>[.<n>]", and "<target>.tmp.<pid>"
// of earlier cache stores) whose process is gone; only regular files are removed.
void kr_fs_sweep_temps(const char *target);
// Gives the open file the permission bits of like (and, when this process may, its owner).
void kr_fs_copy_mode(FILE *f, const char *like);
// Opens an existing regular file for writing in place: no truncation, not through a link.
FILE *kr_fs_open_in_place(const char *path);
// Cuts the open file to size bytes: 0 or -1.
int kr_fs_truncate(FILE *f, long long size);
// Makes a new directory of this process's own below $TMPDIR (else /tmp; on Windows the user's
// temporary folder): 0 with its name in out, or -1.
int kr_fs_make_temp_dir(char *out, size_t size);
// Removes the entries of dir (one level: files, and directories that are empty) and dir itself.
void kr_fs_remove_flat(const char *dir);

// Opens what is not a regular file (a device, a pipe, a terminal) for writing as it stands:
// nothing is created or truncated, and a pipe nobody reads fails (ENXIO) instead of blocking.
FILE *kr_fs_open_direct(const char *path);
