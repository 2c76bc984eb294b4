/*
 * Points the options at the installed demonstration world when no data folder is named, the
 * current one has no game files and an installed world is found. Paths in the user's data folder
 * are built and, if asked, the copy is synchronised before the options change, so a failure leaves
 * them as they were.
 */
#include "entry/default_world.h"

#include <cstdio>

#include "files/fs.h"
#include "files/user_dirs.h"
#include "files/world_copy.h"
#include "machine/ctx.h"

namespace {

// snprintf returns the length wanted without the terminator, so 1024 characters in a 1024-byte
// buffer already count as cut off.
bool fits(int n, size_t size) {
    return n >= 0 && static_cast<size_t>(n) < size;
}

void say_sync(const char *source, const kr_copy_report &r, bool first) {
    // A missing record alone does not make a first copy: a nonzero same, kept or updated count
    // turns the message into a refresh.
    if (first && !r.same && !r.kept && !r.updated) {
        std::fprintf(stderr, "kr: copied the demonstration world from %s (%d files)\n", source,
                     r.copied);
        return;
    }
    // An unchanged copy stays silent.
    if (!r.copied && !r.updated && !r.kept) return;
    std::fprintf(stderr, "kr: refreshed the world copy from %s: %d updated, %d new", source,
                 r.updated, r.copied);
    if (r.kept) std::fprintf(stderr, "; kept %d the game has written (%s)", r.kept, r.kept_names);
    std::fputc('\n', stderr);
}

} // namespace

// The options keep pointers into w, so it must outlive their use. A return of 0 may also mean
// nothing was chosen and w is still unfilled.
int kr_use_default_world(kr_ctx *ctx, int sync, kr_default_world *w) {
    kr_options &o = ctx->opt;
    if ((o.data_dir && o.data_dir[0]) || kr_dir_has_game_files(ctx, ".")) return 0;
    char source[1024], home[900];
    if (kr_installed_world_dir(source, sizeof source) != 0) return 0;
    if (kr_user_data_dir(home, sizeof home) != 0) {
        std::fprintf(stderr, "kr: no game files here, and neither HOME nor XDG_DATA_HOME is set "
                             "for a copy of the demonstration world; give --data-dir\n");
        return 1;
    }
    const char *sep = KR_FS_SEPARATOR;
    if (!fits(std::snprintf(w->data_dir, sizeof w->data_dir, "%s%sworld", home, sep),
              sizeof w->data_dir) ||
        !fits(std::snprintf(w->save_dir, sizeof w->save_dir, "%s%ssaves", home, sep),
              sizeof w->save_dir)) {
        std::fprintf(stderr, "kr: the data folder path %s is too long; give --data-dir\n", home);
        return 1;
    }
    char record[1100];
    std::snprintf(record, sizeof record, "%s/%s", w->data_dir, KR_COPY_RECORD);
    // Looked up before the sync, so it describes the folder as this run found it.
    bool first = kr_fs_stat(record).kind == KR_FS_NONE;
    if (sync) {
        kr_copy_report r;
        if (kr_world_copy_sync(source, w->data_dir, &r) != 0) {
            std::fprintf(stderr,
                         "kr: cannot copy the demonstration world into %s: %s; give "
                         "--data-dir\n",
                         w->data_dir, r.error);
            return 1;
        }
        say_sync(source, r, first);
        std::snprintf(w->source, sizeof w->source, "%s", source);
        ctx->world_source = w->source;
    } else if (first) {
        std::snprintf(w->data_dir, sizeof w->data_dir, "%s", source); // no copy yet: the source
    }
    o.data_dir = w->data_dir;
    // An empty save folder counts as unset; one already named stays.
    if (!o.save_dir || !o.save_dir[0]) o.save_dir = w->save_dir;
    o.cleanroom = 1; // the demonstration world carries no game executable
    std::fprintf(stderr,
                 "kr: no game files here and no --data-dir: %s the demonstration world "
                 "in %s with the engine's own tiles (saves in %s)\n",
                 sync ? "playing" : "checking", o.data_dir, o.save_dir);
    return 0;
}
