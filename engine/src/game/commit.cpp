// The commit step of the overworld and the save command (Q) that runs it, with the sector
// buffers that wait in the record when their store fails.
#include "game/commit.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/save.h"
#include "files/world.h"
#include "game/creatures.h"
#include "game/overworld.h"
#include "game/replies.h"
#include "gen_content.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/seams.h"

namespace {

// MEND: what the DOS record cannot hold of an enhanced-fidelity save, which may be made riding
// or inside a site: the conveyance (every open puts the player on foot), the cell the site
// was entered from (player_xy then holds the position inside it), and in a tower or dungeon the
// level, the torch and the facing. Null when there is nothing to keep, so such a save writes
// the same file as one of original fidelity.
const kr_save_extra *extra_for(const kr_ctx *ctx, const kr_overworld *ow, kr_save_extra *extra) {
    if (ctx->opt.enhanced != 1) return nullptr;
    uint8_t ride = ctx->ds[KR_DS_TRANSPORT];
    bool riding = ride == KR_RIDE_HORSE || ride == KR_RIDE_FRIGATE || ride == KR_RIDE_PLANE ||
                  ride == KR_RIDE_ROCKET;
    *extra = {};
    if (riding) extra->transport = ride;
    if (ow->cur_site != 0 && ow->has_return) {
        extra->has_return = 1;
        extra->return_x = static_cast<uint8_t>(ow->return_x & 63);
        extra->return_y = static_cast<uint8_t>(ow->return_y & 63);
    }
    if (ow->cur_site == 4 || ow->cur_site == 5) {
        const uint8_t *ds = ctx->ds;
        extra->has_dungeon = 1;
        extra->floor = static_cast<uint8_t>(ds[KR_DS_FLOOR] & 15);
        extra->light = ds[KR_DS_LIGHT];
        extra->facing_x = static_cast<int8_t>(ds[KR_DS_DUNGEON_FACING]);
        extra->facing_y = static_cast<int8_t>(ds[KR_DS_DUNGEON_FACING + 1]);
        if ((extra->facing_x == 0) == (extra->facing_y == 0))
            extra->facing_x = 1, extra->facing_y = 0;
    }
    return riding || extra->has_return || extra->has_dungeon ? extra : nullptr;
}

// --- Buffers held after a failed store --------------------------------------------------------

uint16_t buffer_sector(const kr_overworld *ow, int is_map) {
    return is_map ? ow->map_sector : ow->monx_sector;
}

const char *buffer_label(const kr_overworld *ow, int is_map) {
    return is_map ? ow->map_label : ow->monx_label;
}

bool same_label(const char *a, const char *b) {
    return a == b || (a && b && std::strcmp(a, b) == 0);
}

// A planet's MAPG10 and Earth's mapx10 share a sector number; the label tells them apart.
kr_held_buffer *find_held(kr_overworld *ow, int is_map, uint16_t sector, const char *label) {
    for (kr_held_buffer &h : ow->held)
        if (h.used && h.is_map == is_map && h.sector == sector && same_label(h.label, label))
            return &h;
    return nullptr;
}

// False when every slot holds another sector's bytes: nothing is overwritten then.
bool hold(kr_overworld *ow, int is_map) {
    uint16_t sector = buffer_sector(ow, is_map);
    const char *label = buffer_label(ow, is_map);
    kr_held_buffer *h = find_held(ow, is_map, sector, label);
    for (kr_held_buffer &free_one : ow->held)
        if (!h && !free_one.used) h = &free_one;
    if (!h) return false;
    h->used = 1;
    h->is_map = is_map;
    h->sector = sector;
    h->label = label;
    std::memcpy(h->bytes, is_map ? ow->map : ow->monx,
                is_map ? KR_SECTOR_MAP_SIZE : KR_SECTOR_MONX_SIZE);
    return true;
}

int store_buffer(kr_ctx *ctx, kr_overworld *ow, int is_map) {
    errno = 0;
    int r = kr_world_store(ctx, ow, is_map);
    // MEND: an I/O failure says its cause (a full disk), not only "I/O error".
    int error = errno;
    const char *why = r == KR_WORLD_IO && error ? std::strerror(error) : kr_world_result_text(r);
    uint16_t sector = buffer_sector(ow, is_map);
    if (r == KR_WORLD_OK) {
        if (kr_held_buffer *h = find_held(ow, is_map, sector, buffer_label(ow, is_map)))
            h->used = 0;
        return r;
    }
    if (!(is_map ? ow->map_loaded : ow->monx_loaded)) return r;
    const char *what = is_map ? "map" : "creature file";
    unsigned era = sector & 15u, site = (sector >> 8) & 15u;
    // MEND: a sector file that cannot be written is kept in memory, not lost with the reload
    // that follows, and is written by a later commit. When every slot already keeps another,
    // nothing is given up: the site change that would drop this one is refused instead.
    if (!hold(ow, is_map)) {
        ow->unkept = 1;
        ow->unkept_sector = sector;
        std::fprintf(stderr,
                     "kr: could not write the %s of sector %u%u into %s (%s), and %d other sector "
                     "files already wait in memory; the site is not left until it can be saved\n",
                     what, era, site, kr_world_dir(ctx), why, KR_HELD_BUFFERS);
        return r;
    }
    std::fprintf(stderr,
                 "kr: could not write the %s of sector %u%u into %s (%s); kept in memory and "
                 "written at the next save\n",
                 what, era, site, kr_world_dir(ctx), why);
    return r;
}

} // namespace

void kr_overworld_apply_held(kr_overworld *ow, int is_map) {
    kr_held_buffer *h = find_held(ow, is_map, buffer_sector(ow, is_map), buffer_label(ow, is_map));
    if (!h) return;
    if (is_map) {
        std::memcpy(ow->map, h->bytes, KR_SECTOR_MAP_SIZE);
        std::memcpy(ow->map_base, ow->map, KR_SECTOR_MAP_SIZE);
        ow->map_dirty = 1;
    } else {
        std::memcpy(ow->monx, h->bytes, KR_SECTOR_MONX_SIZE);
        ow->monx_dirty = 1;
    }
    h->used = 0;
}

int kr_overworld_store(kr_ctx *ctx, kr_overworld *ow, int is_map) {
    if (!is_map) return store_buffer(ctx, ow, 0);
    // MEND: a map is written without the creatures stamped into it: the terrain alone. The DOS
    // store wrote the working map, whose stamps stood where the creatures stood; a creature file
    // that did not list them there (a kill by the cannon, a table that went through a time gate,
    // one stored later) left them in the file as terrain, tiles that cannot be fought and block
    // the way. A load puts the creatures of the creature file back, as from the DOS files.
    auto *live = static_cast<uint8_t *>(std::malloc(KR_SECTOR_MAP_SIZE));
    if (!live) return KR_WORLD_IO;
    std::memcpy(live, ow->map, KR_SECTOR_MAP_SIZE);
    std::memcpy(ow->map, ow->map_base, KR_SECTOR_MAP_SIZE);
    int r = store_buffer(ctx, ow, 1);
    std::memcpy(ow->map, live, KR_SECTOR_MAP_SIZE);
    std::free(live);
    return r;
}

void kr_overworld_store_sector(kr_ctx *ctx, kr_overworld *ow) {
    // MEND: a creature file is written with its map, so that the map on disk never keeps the
    // creature tiles of a creature file it no longer goes with (a map file as it came holds them
    // at the cells its creature file names).
    if (ow->monx_dirty && ow->monx_loaded && ow->map_loaded && ow->map_sector == ow->monx_sector)
        ow->map_dirty = 1;
    if (ow->map_dirty) kr_overworld_store(ctx, ow, 1);
    if (ow->monx_dirty) kr_overworld_store(ctx, ow, 0);
}

int save_body(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    ds[KR_DS_PLAYER_XY] = static_cast<uint8_t>(ow->x);
    ds[KR_DS_PLAYER_XY + 1] = static_cast<uint8_t>(ow->y);
    ds[KR_DS_ERA] = static_cast<uint8_t>(ow->cur_era);
    ds[KR_DS_SITE] = static_cast<uint8_t>(ow->cur_site);
    kr_overworld_store_sector(ctx, ow);
    kr_save_extra extra;
    if (kr_save_store_extra(ctx, extra_for(ctx, ow, &extra)) == 0) return 0;
    char path[512];
    kr_save_path(ctx, path, sizeof path);
    std::fprintf(stderr, "kr: could not write %s; the character stays as it is in memory\n", path);
    return 1;
}

int kr_overworld_autosave(kr_ctx *ctx, kr_overworld *ow) {
    return save_body(ctx, ow);
}

void kr_overworld_save(kr_ctx *ctx, kr_overworld *ow, const kr_save_policy *policy) {
    seam_str_out(ctx, KR_S_SAVE_HEADING);
    kr_cmd_done(ctx);
    if (const char *refusal = kr_save_refusal(ctx, policy)) {
        seam_str_out(ctx, refusal);
        kr_cmd_done(ctx);
        return;
    }
    seam_str_out(ctx, KR_S_ONE_MOMENT);
    kr_cmd_done(ctx);
    // Saving stores the creature table first, so a wound or a kill that no creature's move has
    // stored since is kept with the sector.
    kr_monsters_store(ctx, ow);
    // MEND: a save that did not reach the disk is said, not passed off as done.
    if (save_body(ctx, ow) != 0) {
        seam_str_out(ctx, KR_S_SAVE_FAILED);
        kr_cmd_done(ctx);
    }
}
