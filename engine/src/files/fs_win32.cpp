// The file-system interface on Windows. Paths arrive as UTF-8 and reach the system as wide
// strings; files are opened through CreateFileW and handed to the C streams as descriptors in
// binary mode. A store's temporary replaces its target with MoveFileExW, written through to the
// disk before the call returns.
#include "files/fs.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "files/fs_parts.h"

namespace {

// A UTF-8 string as a wide one; long enough for every path the engine builds.
class wide {
  public:
    explicit wide(const char *utf8) {
        ok_ = utf8 && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, text_,
                                          static_cast<int>(sizeof text_ / sizeof text_[0])) > 0;
        if (!ok_) text_[0] = 0;
    }
    bool ok() const { return ok_; }
    const wchar_t *c_str() const { return text_; }

  private:
    wchar_t text_[2048];
    bool ok_;
};

bool to_utf8(const wchar_t *w, char *out, size_t size) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, out, static_cast<int>(size), nullptr, nullptr);
    return n > 0;
}

// errno for the system's last error, as the callers print it.
void set_errno_from_system() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        errno = EACCES;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        errno = EEXIST;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        errno = ENAMETOOLONG;
        break;
    default:
        errno = EIO;
        break;
    }
}

DWORD attributes(const char *path) {
    wide w(path);
    return w.ok() ? GetFileAttributesW(w.c_str()) : INVALID_FILE_ATTRIBUTES;
}

// Hands an open handle to a C stream; the handle is closed when that fails.
FILE *stream_of(HANDLE h, int flags, const char *mode) {
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
        return nullptr;
    }
    FILE *f = _fdopen(fd, mode);
    if (!f) _close(fd);
    return f;
}

HANDLE open_handle(const char *path, DWORD access, DWORD disposition, DWORD flags = 0) {
    wide w(path);
    if (!w.ok()) {
        errno = ENOENT;
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h =
        CreateFileW(w.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) set_errno_from_system();
    return h;
}

HANDLE handle_of(FILE *f) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
}

const char *kind_text(DWORD type) {
    if (type == FILE_TYPE_PIPE) return "a named pipe";
    if (type == FILE_TYPE_CHAR) return "a device";
    return "not a regular file";
}

} // namespace

kr_fs_status kr_fs_stat(const char *path) {
    wide w(path);
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!w.ok() || !GetFileAttributesExW(w.c_str(), GetFileExInfoStandard, &a))
        return {KR_FS_NONE, 0};
    if (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {KR_FS_DIR, 0};
    if (a.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return {KR_FS_OTHER, 0};
    long long size = (static_cast<long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
    return {KR_FS_REGULAR, size};
}

bool kr_fs_writable(const char *path) {
    DWORD a = attributes(path);
    return a != INVALID_FILE_ATTRIBUTES &&
           ((a & FILE_ATTRIBUTE_DIRECTORY) || !(a & FILE_ATTRIBUTE_READONLY));
}

// The read-only mark of a folder does not keep files out of it on Windows; what a folder
// allows shows only when something is made in it.
bool kr_fs_dir_allows(const char *path, bool) {
    return kr_fs_is_dir(path);
}

int kr_fs_mkdir(const char *path) {
    wide w(path);
    if (w.ok() && CreateDirectoryW(w.c_str(), nullptr)) return 0;
    set_errno_from_system();
    return -1;
}

int kr_fs_program_path(char *out, size_t size) {
    if (!out || size == 0) return -1;
    wchar_t w[2048];
    DWORD n = GetModuleFileNameW(nullptr, w, sizeof w / sizeof w[0]);
    if (n == 0 || n >= sizeof w / sizeof w[0] || !to_utf8(w, out, size)) return -1;
    for (char *p = out; *p; ++p)
        if (*p == '\\') *p = '/';
    return 0;
}

void kr_fs_binary_io() {
    _fmode = _O_BINARY;
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

FILE *kr_fs_fopen(const char *path, const char *mode) {
    wide w(path), m(mode);
    if (!w.ok() || !m.ok()) {
        errno = ENOENT;
        return nullptr;
    }
    return _wfopen(w.c_str(), m.c_str());
}

FILE *kr_fs_create_new(const char *path) {
    HANDLE h = path ? open_handle(path, GENERIC_WRITE, CREATE_NEW) : INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    FILE *f = stream_of(h, _O_WRONLY, "wb");
    if (!f) {
        int e = errno;
        wide w(path);
        DeleteFileW(w.c_str());
        errno = e;
    }
    return f;
}

long kr_fs_process_id() {
    return static_cast<long>(GetCurrentProcessId());
}

// A process that the system no longer knows, or that has ended, is gone.
bool kr_fs_process_gone(long pid) {
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!p) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    bool ended = GetExitCodeProcess(p, &code) && code != STILL_ACTIVE;
    CloseHandle(p);
    return ended;
}

void kr_fs_remove_regular(const char *path) {
    wide w(path);
    if (w.ok() && kr_fs_stat(path).kind == KR_FS_REGULAR) DeleteFileW(w.c_str());
}

int kr_fs_list(const char *dir, int (*visit)(void *arg, const char *name), void *arg) {
    char pattern[1100];
    if (!dir || !kr_fs_compose(pattern, sizeof pattern, dir, "*")) return -1;
    wide w(pattern);
    WIN32_FIND_DATAW e;
    HANDLE h = w.ok() ? FindFirstFileW(w.c_str(), &e) : INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
    do {
        char name[1024];
        if (!to_utf8(e.cFileName, name, sizeof name)) continue;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (visit(arg, name) != 0) break;
    } while (FindNextFileW(h, &e));
    FindClose(h);
    return 0;
}

long long kr_fs_file_size(FILE *f) {
    if (!f) return -1;
    HANDLE h = handle_of(f);
    LARGE_INTEGER size;
    if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size))
        return -1;
    return size.QuadPart;
}

int kr_fs_force(FILE *f) {
    if (FlushFileBuffers(handle_of(f))) return 0;
    set_errno_from_system();
    return -1;
}

// MOVEFILE_WRITE_THROUGH returns only once the new name is on the disk, which is what the
// directory's own sync does on POSIX systems.
int kr_fs_rename_over(const char *from, const char *to) {
    if (!from || !to || kr_fs_faulted(KR_FS_OP_RENAME)) return -1;
    wide f(from), t(to);
    if (!f.ok() || !t.ok() ||
        !MoveFileExW(f.c_str(), t.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        set_errno_from_system();
        return -1;
    }
    int hook = kr_fs_fault(KR_FS_OP_DIRSYNC);
    if (hook > 0) {
        errno = hook;
        return KR_FS_RENAMED_UNSYNCED;
    }
    return 0;
}

FILE *kr_fs_open_read(const char *path) {
    if (!path || kr_fs_faulted(KR_FS_OP_OPEN)) return nullptr;
    DWORD a = attributes(path);
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) {
        std::fprintf(stderr, "kr: '%s' is a directory, not a file; not read\n", path);
        errno = EINVAL;
        return nullptr;
    }
    HANDLE h = open_handle(path, GENERIC_READ, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    DWORD type = GetFileType(h);
    if (type != FILE_TYPE_DISK) {
        std::fprintf(stderr, "kr: '%s' is %s, not a file; not read\n", path, kind_text(type));
        CloseHandle(h);
        errno = EINVAL;
        return nullptr;
    }
    return stream_of(h, _O_RDONLY, "rb");
}

// The Windows side reads a file or a device whole, never more than max bytes. A pipe, where one
// is taken, is read until its writer closes it: Windows has no wait on it that ends by itself.
kr_input_result kr_fs_read_input(const char *path, size_t max, bool pipes, int, char **data,
                                 size_t *size) {
    *data = nullptr;
    *size = 0;
    if (!path) {
        errno = ENOENT;
        return KR_INPUT_OPEN;
    }
    DWORD a = attributes(path);
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EISDIR;
        return KR_INPUT_KIND;
    }
    HANDLE h = open_handle(path, GENERIC_READ, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return KR_INPUT_OPEN;
    if (GetFileType(h) == FILE_TYPE_PIPE && !pipes) {
        CloseHandle(h);
        errno = EINVAL;
        return KR_INPUT_KIND;
    }
    kr_fs_input_buffer b;
    kr_input_result rc = kr_fs_input_start(&b);
    while (rc == KR_INPUT_OK) {
        if ((rc = kr_fs_input_room(&b, max)) != KR_INPUT_OK) break;
        DWORD want = b.cap - b.used > 65536 ? 65536 : static_cast<DWORD>(b.cap - b.used), got = 0;
        if (!ReadFile(h, b.data + b.used, want, &got, nullptr)) {
            if (GetLastError() == ERROR_BROKEN_PIPE) break; // the writer closed the pipe
            set_errno_from_system();
            rc = KR_INPUT_READ;
            break;
        }
        if (got == 0) break;
        b.used += got;
        if (b.used > max) rc = KR_INPUT_TOO_LARGE;
    }
    int e = errno;
    CloseHandle(h);
    errno = e;
    return kr_fs_input_finish(&b, rc, data, size);
}

// Links are not followed on Windows: the name is the file.
int kr_fs_resolve(const char *path, char *out, size_t size) {
    if (!path || !out || size == 0) return -1;
    int n = std::snprintf(out, size, "%s", path);
    return n >= 0 && static_cast<size_t>(n) < size ? 0 : -1;
}

bool kr_fs_may_rewrite(const char *path) {
    DWORD a = attributes(path);
    return a != INVALID_FILE_ATTRIBUTES &&
           !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) &&
           !(a & FILE_ATTRIBUTE_READONLY);
}

// A new file takes the permissions of its folder on Windows, as the old one had them.
void kr_fs_copy_mode(FILE *, const char *) {}

FILE *kr_fs_open_in_place(const char *path) {
    if (!path || kr_fs_faulted(KR_FS_OP_OPEN)) return nullptr;
    HANDLE h = open_handle(path, GENERIC_WRITE, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        errno = EINVAL;
        return nullptr;
    }
    return stream_of(h, _O_WRONLY, "wb");
}

int kr_fs_truncate(FILE *f, long long size) {
    if (!f || std::fflush(f) != 0) return -1;
    HANDLE h = handle_of(f);
    LARGE_INTEGER at;
    at.QuadPart = size;
    if (SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h)) return 0;
    set_errno_from_system();
    return -1;
}

FILE *kr_fs_open_direct(const char *path) {
    if (!path || kr_fs_faulted(KR_FS_OP_OPEN)) return nullptr;
    HANDLE h = open_handle(path, GENERIC_WRITE, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    if (GetFileType(h) == FILE_TYPE_DISK) {
        CloseHandle(h);
        errno = EINVAL;
        return nullptr;
    }
    return stream_of(h, _O_WRONLY, "wb");
}

int kr_fs_make_temp_dir(char *out, size_t size) {
    wchar_t base[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, base);
    char dir[1024];
    if (!out || n == 0 || n > MAX_PATH || !to_utf8(base, dir, sizeof dir)) return -1;
    for (int i = 0; i < 100; ++i) {
        int len = std::snprintf(out, size, "%skr-demo.%lu.%d", dir, GetCurrentProcessId(), i);
        if (len < 0 || static_cast<size_t>(len) >= size) return -1;
        if (kr_fs_mkdir(out) == 0) return 0;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

namespace {

int remove_entry(void *arg, const char *name) {
    char path[1200];
    if (!kr_fs_compose(path, sizeof path, static_cast<const char *>(arg), name)) return 0;
    wide w(path);
    if (w.ok() && !DeleteFileW(w.c_str())) RemoveDirectoryW(w.c_str());
    return 0;
}

} // namespace

void kr_fs_remove_flat(const char *dir) {
    if (!dir) return;
    kr_fs_list(dir, remove_entry, const_cast<char *>(dir));
    wide w(dir);
    if (w.ok()) RemoveDirectoryW(w.c_str());
}
