#include "game/overworld.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/data_check.h"
#include "files/fs.h"
#include "files/save.h"
#include "files/tiles_cache.h"
#include "files/tiles_ega.h"
#include "files/world.h"
#include "game/creatures.h"
#include "game/dungeon.h"
#include "game/dungeon_map.h"
#include "game/loop.h"
#include "game/movement.h"
#include "game/sites.h"
#include "game/status.h"
#include "game/view.h"
#include "gen_content.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/seams.h"
#include "machine/state.h"

namespace {

constexpr uint8_t ROCKET = 0x50;

bool tiles_builtin(const kr_overworld *ow) {
    return std::strncmp(ow->tiles.source, "builtin:", 8) == 0;
}

int open_tiles(kr_ctx *ctx, kr_overworld *ow) {
    if (ctx->opt.cleanroom) {
        int r = kr_tiles_builtin(&ow->tiles);
        if (r != KR_TILES_OK) {
            std::snprintf(ow->message, sizeof ow->message, "tiles: %s", kr_tiles_result_text(r));
            std::snprintf(ow->reason, sizeof ow->reason, "tiles: %s", kr_tiles_result_text(r));
            return -1;
        }
        std::fprintf(stderr, "kr: cleanroom assets: tiles from %s\n", ow->tiles.source);
        return 0;
    }
    int r = kr_tiles_open(ctx, &ow->tiles, nullptr, 0, nullptr, 0);
    if (r != KR_TILES_OK) {
        // MEND: where the search looked, so the player can point --data-dir at the right place.
        char why[320];
        kr_tiles_explain(ctx, r, why, sizeof why);
        std::snprintf(ow->message, sizeof ow->message, "tiles: %s", why);
        std::snprintf(ow->reason, sizeof ow->reason, "tiles: %s", kr_tiles_result_text(r));
        ow->folder_fault = 1;
        return -1;
    }
    return 0;
}

void open_ega(kr_ctx *ctx, kr_overworld *ow) {
    ow->ega_on = 0;
    if (ctx->opt.ega != 1) return;
    int r = kr_tiles_ega_open(ctx, &ow->ega_tiles, ctx->opt.ega_theme);
    if (r != KR_EGA_OK) {
        std::fprintf(stderr, "kr: --ega requested but no EGA tiles (%s); drawing in CGA\n",
                     kr_tiles_ega_result_text(r));
        return;
    }
    ow->ega_on = 1;
    std::snprintf(ow->ega_theme_name, sizeof ow->ega_theme_name, "%s",
                  ctx->opt.ega_theme && ctx->opt.ega_theme[0] ? ctx->opt.ega_theme : "default");
    std::fprintf(stderr, "kr: ega art: tiles from %s\n", ow->ega_tiles.path);
}

int overworld_open(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    if (open_tiles(ctx, ow) != 0) return -1;
    open_ega(ctx, ow);
    // MEND: the failures name the content directory (and the sector) they concern.
    if (int r = kr_world_open(ctx)) {
        std::snprintf(ow->message, sizeof ow->message, "content directory: %s (%s)",
                      kr_world_result_text(r), kr_world_dir(ctx));
        std::snprintf(ow->reason, sizeof ow->reason, "content directory: %s",
                      kr_world_result_text(r));
        ow->folder_fault = 1;
        return -1;
    }
    auto sector = static_cast<uint16_t>((ow->cur_era & 0xFF) | (ow->cur_site & 0xFF) << 8);
    if (int r = kr_world_load(ctx, ow, 1, sector)) {
        std::snprintf(ow->message, sizeof ow->message, "sector %d%d: %s (content directory %s)",
                      ow->cur_era, ow->cur_site, kr_world_result_text(r), kr_world_dir(ctx));
        std::snprintf(ow->reason, sizeof ow->reason, "sector %d%d: %s", ow->cur_era & 15,
                      ow->cur_site & 15, kr_world_result_text(r));
        ow->folder_fault = 1;
        return -1;
    }
    ds[KR_DS_EDGE_TILE] = ow->edge;
    ds[KR_DS_TRANSPORT] = kr_foot_stamp(ds[KR_DS_PLAYER_CLASS]);
    const char *suffix = "";
    int count = kr_overworld_load_creatures(ctx, ow, sector, &suffix);
    ctx->unstamped_at_load = kr_monsters_unstamped_cells(ctx, ow);
    // MEND: enhanced fidelity only. The overworld starts from a clean text screen; the DOS rows
    // under the map held what the title or the character form had left on them.
    if (ctx->opt.enhanced == 1) seam_clear_screen(ctx);
    kr_status_draw(ctx);
    seam_goto(ctx, 0, 23);
    seam_str_out(ctx, KR_S_PROMPT);
    bool builtin = tiles_builtin(ow);
    std::snprintf(ow->message, sizeof ow->message, "sector %d%d via %s, %s%s, %d creature%s%s",
                  ow->cur_era, ow->cur_site, ow->map_label ? ow->map_label : "?",
                  builtin                ? "cleanroom tiles"
                  : ow->tiles.from_cache ? "tiles from cache"
                                         : "tiles extracted",
                  ow->tiles.unverified && !builtin ? " (unverified)" : "", count,
                  count == 1 ? "" : "s", suffix);
    return 0;
}

// MEND: a checkpoint is a regular file of a bounded size: a named pipe held the run in its open,
// and a file of endless blanks was read to its end.
constexpr size_t CHECKPOINT_MAX = 1 << 20; // bytes; a --dump-ds checkpoint is under 2 KB

int load_checkpoint(uint8_t *ds, const char *path) {
    kr_fs_status st = kr_fs_stat(path);
    const char *why = st.kind != KR_FS_NONE && st.kind != KR_FS_REGULAR ? "it is not a regular file"
                      : st.size > static_cast<long long>(CHECKPOINT_MAX)
                          ? "it is larger than any checkpoint, 1 MiB"
                          : nullptr;
    FILE *in = why ? nullptr : kr_fs_open_read(path);
    if (!in) {
        if (!why) why = st.kind == KR_FS_NONE ? std::strerror(ENOENT) : "it cannot be opened";
        std::fprintf(stderr, "kr: cannot read checkpoint '%s': %s\n", path, why);
        return -1;
    }
    int rc = kr_state_load_ds_stream(ds, in, path);
    std::fclose(in);
    return rc;
}

// A DS checkpoint (--load-ds) replaces the mirror; it must name the sector that was opened.
int overworld_resume(kr_ctx *ctx, kr_overworld *ow) {
    if (!ctx->opt.load_ds) return 0;
    uint8_t *ds = ctx->ds;
    if (load_checkpoint(ds, ctx->opt.load_ds) != 0) {
        std::snprintf(ow->message, sizeof ow->message, "checkpoint '%s' could not be read",
                      ctx->opt.load_ds);
        std::snprintf(ow->reason, sizeof ow->reason, "the DS checkpoint could not be read");
        return -1;
    }
    if (ds[KR_DS_ERA] != ow->cur_era || ds[KR_DS_SITE] != ow->cur_site) {
        std::fprintf(stderr,
                     "kr: checkpoint names sector %u%u but the world loaded %u%u; point "
                     "--data-dir at the sector the recording used\n",
                     ds[KR_DS_ERA], ds[KR_DS_SITE], static_cast<unsigned>(ow->cur_era),
                     static_cast<unsigned>(ow->cur_site));
        std::snprintf(ow->message, sizeof ow->message, "checkpoint '%s' names another sector",
                      ctx->opt.load_ds);
        std::snprintf(ow->reason, sizeof ow->reason, "the DS checkpoint names another sector");
        return -1;
    }
    ow->x = ds[KR_DS_VIEW_XY];
    ow->y = ds[KR_DS_VIEW_XY + 1];
    kr_monsters_restamp(ctx, ow);
    return 0;
}

// MEND: an enhanced save made riding or inside a site brings back the conveyance and the cell
// the site was entered from (the PLAYER file's extra block); a DS checkpoint carries its own.
void resume_extra(kr_ctx *ctx, kr_overworld *ow, kr_save_extra *kept) {
    kr_save_extra extra;
    if (ctx->opt.load_ds || kr_save_read_extra(ctx, &extra) != 0) return;
    *kept = extra;
    if (extra.transport) ctx->ds[KR_DS_TRANSPORT] = extra.transport;
    if (extra.has_return && ow->cur_site != 0) {
        ow->has_return = 1;
        ow->return_x = extra.return_x;
        ow->return_y = extra.return_y;
    }
}

int open_and_resume(kr_ctx *ctx, kr_overworld *ow) {
    if (overworld_open(ctx, ow) != 0) return -1;
    return overworld_resume(ctx, ow);
}

} // namespace

int kr_overworld_init(kr_ctx *ctx, kr_overworld *ow) {
    std::memset(ow, 0, sizeof *ow);
    ow->cur_era = 3;
    ow->x = 33;
    ow->y = 23;
    ow->edge = 255;
    // MEND: the DS era and site name the sector opened, as after every other transition. The
    // fresh start left them as the record had them (a new character's era 2), so the time gates,
    // which read the DS era, stood at the cells of another age on the present age's map.
    ctx->ds[KR_DS_ERA] = 3;
    ctx->ds[KR_DS_SITE] = 0;
    return open_and_resume(ctx, ow);
}

int kr_overworld_init_state(kr_ctx *ctx, kr_overworld *ow) {
    std::memset(ow, 0, sizeof *ow);
    uint8_t *ds = ctx->ds;
    ow->x = ds[KR_DS_PLAYER_XY];
    ow->y = ds[KR_DS_PLAYER_XY + 1];
    ow->cur_era = ds[KR_DS_ERA];
    ow->cur_site = ds[KR_DS_SITE];
    ow->edge = ow->cur_site == 0 ? 255 : 4;
    if (open_and_resume(ctx, ow) != 0) return -1;
    kr_save_extra kept{};
    resume_extra(ctx, ow, &kept);
    // MEND: an enhanced save made in the parked rocket resumes in it: the rocket is not stamped
    // a second time under the player (X was refused there, and the planet kept a rocket after
    // the launch).
    bool aboard = ds[KR_DS_TRANSPORT] == KR_RIDE_ROCKET && ds[KR_DS_ROCKET_XY] == ow->x &&
                  ds[KR_DS_ROCKET_XY + 1] == ow->y;
    if (ds[KR_DS_ROCKET_PARKED] && ds[KR_DS_PLANET] && !aboard)
        kr_overworld_set_cell(ow, ds[KR_DS_ROCKET_XY], ds[KR_DS_ROCKET_XY + 1], ROCKET);
    if (kr_site_is_dungeon(ctx)) {
        // MEND: resuming inside a tower or dungeon loads the creature strokes, as entering does;
        // a DS checkpoint resumes as it was taken, and an enhanced save's level, torch and facing
        // come back. Every resume put the player on level 0, dark, facing east, at the saved
        // column and row, often inside rock, with no creature sprites the whole visit.
        kr_overworld_load_strokes(ctx, ow);
        if (!ctx->opt.load_ds) {
            if (kept.has_dungeon)
                kr_dungeon_enter_at(ctx, ow, kept.floor, kept.light, kept.facing_x, kept.facing_y);
            else
                kr_dungeon_enter(ctx, ow);
        }
    }
    return 0;
}

void kr_overworld_report(const kr_ctx *ctx, const kr_overworld *ow) {
    std::fprintf(stderr, "overworld: %s\n", ow->message);
    if (!ow->folder_fault) return;
    char hint[1024];
    kr_check_data_hint(ctx, hint, sizeof hint);
    std::fprintf(stderr, "%s\n", hint);
}

int kr_overworld_run(kr_ctx *ctx, kr_overworld *ow) {
    if (kr_overworld_init(ctx, ow) != 0) {
        kr_overworld_report(ctx, ow);
        return -1;
    }
    return kr_overworld_loop(ctx, ow);
}

int kr_overworld_dump(kr_ctx *ctx, const char *path) {
    auto *ow = static_cast<kr_overworld *>(std::calloc(1, sizeof(kr_overworld)));
    if (!ow) {
        std::fprintf(stderr, "overworld: no memory for the overworld record\n");
        return -1;
    }
    int opened =
        kr_save_record_present(ctx) ? kr_overworld_init_state(ctx, ow) : kr_overworld_init(ctx, ow);
    int rc = -1;
    if (opened != 0) {
        kr_overworld_report(ctx, ow);
    } else {
        kr_overworld_draw(ctx, ow);
        if (kr_overworld_write_frame(ctx, ow, path) != 0) {
            std::fprintf(stderr, "overworld: could not write %s\n", path);
        } else {
            std::fprintf(stderr, "overworld: %s -> %s\n", ow->message, path);
            rc = 0;
        }
    }
    std::free(ow);
    return rc;
}
