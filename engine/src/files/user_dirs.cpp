#include "files/user_dirs.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/fs.h"
#include "files/tiles_cache.h"
#include "files/world.h"
#include "machine/ctx.h"

namespace {

bool fits(int n, size_t size) { return n >= 0 && static_cast<size_t>(n) < size; }

} // namespace

int kr_user_data_dir(char *out, size_t size) {
    if (!out || size == 0) return -1;
    out[0] = 0;
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return fits(std::snprintf(out, size, "%s/kr", xdg), size) ? 0 : -1;
    const char *home = std::getenv("HOME");
    if (!home || !home[0]) return -1;
    return fits(std::snprintf(out, size, "%s/.local/share/kr", home), size) ? 0 : -1;
}

int kr_installed_world_dir(char *out, size_t size) {
    if (!out || size == 0) return -1;
    out[0] = 0;
    char exe[1024];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return -1;
    exe[n] = 0;
    // PREFIX/games/kr (or PREFIX/bin/kr): cut the program's name and its folder.
    for (int cut = 0; cut < 2; ++cut) {
        char *slash = std::strrchr(exe, '/');
        if (!slash) return -1;
        *slash = 0;
    }
    if (!fits(std::snprintf(out, size, "%s/share/kr/world", exe), size)) return -1;
    char manifest[1100];
    if (!fits(std::snprintf(manifest, sizeof manifest, "%s/MANIFEST.txt", out), sizeof manifest) ||
        kr_fs_stat(manifest).kind != KR_FS_REGULAR) {
        out[0] = 0;
        return -1;
    }
    return 0;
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
        if (*p != '/') continue;
        *p = 0;
        if (!kr_fs_is_dir(buf) && kr_fs_mkdir(buf) != 0 && !kr_fs_is_dir(buf)) return -1;
        *p = '/';
    }
    if (kr_fs_is_dir(buf)) return 0;
    return kr_fs_mkdir(buf) == 0 || kr_fs_is_dir(buf) ? 0 : -1;
}
