#include "files/user_dirs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/fs.h"
#include "files/tiles_cache.h"
#include "files/world.h"
#include "machine/ctx.h"

namespace {

bool fits(int n, size_t size) {
    return n >= 0 && static_cast<size_t>(n) < size;
}

// "base/sub" into out when it holds the world's MANIFEST.txt; out is emptied when not.
bool world_with_manifest(char *out, size_t size, const char *base, const char *sub) {
    char manifest[1100];
    bool found =
        fits(std::snprintf(out, size, "%s/%s", base, sub), size) &&
        fits(std::snprintf(manifest, sizeof manifest, "%s/MANIFEST.txt", out), sizeof manifest) &&
        kr_fs_stat(manifest).kind == KR_FS_REGULAR;
    if (!found) out[0] = 0;
    return found;
}

} // namespace

#ifdef _WIN32
namespace {

// The folder the environment variable names, with below it: 0, or -1 when it is unset.
int below_variable(char *out, size_t size, const char *variable, const char *below) {
    if (!out || size == 0) return -1;
    out[0] = 0;
    const char *base = std::getenv(variable);
    if (!base || !base[0]) return -1;
    return fits(std::snprintf(out, size, "%s\\%s", base, below), size) ? 0 : -1;
}

} // namespace

// %LOCALAPPDATA%\kr: the saves and the world copy stay on this machine.
int kr_user_data_dir(char *out, size_t size) {
    return below_variable(out, size, "LOCALAPPDATA", "kr");
}

// %APPDATA%\kr\kr.conf: the settings travel with the user's roaming profile.
int kr_user_settings_path(char *out, size_t size) {
    return below_variable(out, size, "APPDATA", "kr\\kr.conf");
}
#else
int kr_user_data_dir(char *out, size_t size) {
    if (!out || size == 0) return -1;
    out[0] = 0;
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return fits(std::snprintf(out, size, "%s/kr", xdg), size) ? 0 : -1;
    const char *home = std::getenv("HOME");
    if (!home || !home[0]) return -1;
    return fits(std::snprintf(out, size, "%s/.local/share/kr", home), size) ? 0 : -1;
}

int kr_user_settings_path(char *out, size_t size) {
    if (!out || size == 0) return -1;
    out[0] = 0;
    const char *xdg = std::getenv("XDG_CONFIG_HOME"), *home = std::getenv("HOME");
    int n;
    if (xdg && xdg[0] == '/') // a relative XDG_CONFIG_HOME is to be ignored
        n = std::snprintf(out, size, "%s/kr/kr.conf", xdg);
    else if (home && *home)
        n = std::snprintf(out, size, "%s/.config/kr/kr.conf", home);
    else
        return -1;
    return fits(n, size) ? 0 : -1;
}
#endif

int kr_installed_world_dir(char *out, size_t size) {
    if (!out || size == 0) return -1;
    out[0] = 0;
    char exe[1024];
#if defined(__EMSCRIPTEN__)
    // The page packs the world at /usr/share/kr/world, as if kr stood in /usr/bin.
    std::snprintf(exe, sizeof exe, "/usr/bin/kr");
#else
    if (kr_fs_program_path(exe, sizeof exe) != 0) return -1;
#endif
    // The program's name cut off: its folder, then the folder above it.
    char *slash = std::strrchr(exe, '/');
    if (!slash) return -1;
    *slash = 0;
#ifdef _WIN32
    // The unpacked zip: kr.exe with world\ beside it.
    if (world_with_manifest(out, size, exe, "world")) return 0;
#endif
    slash = std::strrchr(exe, '/');
    if (!slash) return -1;
    *slash = 0;
    // PREFIX/games/kr (or PREFIX/bin/kr): PREFIX/share/kr/world.
    return world_with_manifest(out, size, exe, "share/kr/world") ? 0 : -1;
}

bool kr_dir_is_demo_world(const char *dir) {
    char manifest[1100];
    if (!fits(std::snprintf(manifest, sizeof manifest, "%s/MANIFEST.txt", dir && *dir ? dir : "."),
              sizeof manifest) ||
        kr_fs_stat(manifest).kind != KR_FS_REGULAR)
        return false;
    static constexpr char HEAD[] = "# The demonstration world";
    char first[sizeof HEAD] = {0};
    FILE *in = kr_fs_open_read(manifest);
    if (!in) return false;
    size_t n = std::fread(first, 1, sizeof HEAD - 1, in);
    std::fclose(in);
    return n == sizeof HEAD - 1 && std::memcmp(first, HEAD, n) == 0;
}

bool kr_dir_has_game_files(const kr_ctx *ctx, const char *dir) {
    kr_ctx *probe = static_cast<kr_ctx *>(std::malloc(sizeof(kr_ctx)));
    if (!probe) return false;
    *probe = *ctx;
    probe->opt.data_dir = dir;
    char path[1024];
    bool found = kr_tiles_find_exe(path, sizeof path, probe) == 0;
    const char *parts[8];
    int n = kr_world_spellings(KR_WORLD_KIND_MAP, 0, parts);
    for (int era = 0; era <= 4 && !found; ++era)
        for (int i = 0; i < n && !found; ++i) {
            int len = kr_world_path(path, sizeof path, probe, parts[i], static_cast<uint16_t>(era));
            found = fits(len, sizeof path) && kr_fs_stat(path).kind == KR_FS_REGULAR;
        }
    std::free(probe);
    return found;
}

int kr_make_dirs(const char *path) {
    if (!path || !path[0]) return -1;
    char buf[1024];
    if (!fits(std::snprintf(buf, sizeof buf, "%s", path), sizeof buf)) return -1;
    for (char *p = buf + 1; *p; ++p) {
        if (*p != '/' && !(KR_FS_SEPARATOR[0] == '\\' && *p == '\\')) continue;
        char sep = *p;
        *p = 0;
        if (!kr_fs_is_dir(buf) && kr_fs_mkdir(buf) != 0 && !kr_fs_is_dir(buf)) return -1;
        *p = sep;
    }
    if (kr_fs_is_dir(buf)) return 0;
    return kr_fs_mkdir(buf) == 0 || kr_fs_is_dir(buf) ? 0 : -1;
}
