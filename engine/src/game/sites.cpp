// Entering and leaving sites: the entrance tiles, the commit step at the entrance, the sector
// reload with its creatures and talk file, and the undoing of a change whose sector does not load.
#include "game/sites.h"

#include <cstdio>
#include <cstring>

#include "files/world.h"
#include "game/commit.h"
#include "game/creatures.h"
#include "game/dungeon.h"
#include "game/dungeon_map.h"
#include "game/maps.h"
#include "game/overworld.h"
#include "game/replies.h"
#include "game/status.h"
#include "gen_content.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/seams.h"

namespace {

void answer(kr_ctx *ctx, const char *text) {
    seam_str_out(ctx, text);
    kr_cmd_done(ctx);
}

int cell_of(int col, int row) {
    return (row & 63) * 64 + (col & 63);
}
bool on_map(int v) {
    return v >= 0 && v <= 63;
}

uint16_t sector_of(int era, int site) {
    return static_cast<uint16_t>((era & 0xFF) | (site & 0xFF) << 8);
}

} // namespace

int kr_site_for_tile(uint8_t byte, const char **name, int *col, int *row) {
    // Entrance tiles 5..9: plain site, town, tower, castle, dungeon.
    static const int kinds[5] = {KR_SITE_PLAIN, KR_SITE_TOWN, KR_SITE_TOWER, KR_SITE_CASTLE,
                                 KR_SITE_DUNGEON};
    int tile = byte >> 2, kind = 0;
    if (tile >= 5 && tile <= 9) kind = kinds[tile - 5];
    if (name) *name = kind ? KR_T_SITE_NAMES[tile - 5] : "";
    bool first_person = kind == KR_SITE_TOWER || kind == KR_SITE_DUNGEON;
    if (col) *col = first_person ? 5 : 31;
    if (row) *row = first_person ? 5 : 62;
    return kind;
}

int kr_site_edge_crossed(int site, int col, int row) {
    return site != KR_SITE_SURFACE && (!on_map(col) || !on_map(row));
}

int kr_overworld_load_creatures(kr_ctx *ctx, kr_overworld *ow, uint16_t sector,
                                const char **suffix) {
    int count = 0;
    *suffix = "";
    if (kr_overworld_load_sector(ctx, ow, 0, sector) != KR_WORLD_OK) {
        // MEND: no creature image of the previous sector stays loaded, where a later store
        // would write this sector's creatures into the other sector's file.
        ow->monx_loaded = 0;
        ow->monx_dirty = 0;
        *suffix = " (no monx file)";
    } else {
        kr_monsters_spawn(ctx, ow);
        // MEND: the sector message counts the creatures (occupied slots), not the placed slots,
        // which include the free ones a failed arrival leaves behind.
        count = kr_monsters_count(ctx);
        // MEND: in a tower or dungeon the surface rule wrote 0x70 (a chest with both ladders)
        // into the cells of other levels that a creature's column and row name with surface
        // addressing. There the creature bits come out of the creatures' own cells instead.
        if (kr_site_is_dungeon(ctx))
            kr_dungeon_settle_loaded(ctx, ow);
        else
            kr_monsters_clear_spawn_cells(ctx, ow);
    }
    ow->tlkx_loaded = 0;
    kr_world_load_tlkx(ctx, ow, sector);
    if (!**suffix) kr_monsters_restamp(ctx, ow);
    return count;
}

namespace {

// The site change that failed to load its sector is undone: the player stays where the step
// started, on the map that is still loaded.
struct site_position {
    int x, y, site;
    uint8_t edge;
};

site_position position_of(const kr_ctx *ctx, const kr_overworld *ow) {
    return {ow->x, ow->y, ow->cur_site, ctx->ds[KR_DS_EDGE_TILE]};
}

void change_site(kr_ctx *ctx, kr_overworld *ow, const site_position &to) {
    ow->x = to.x;
    ow->y = to.y;
    ow->cur_site = to.site;
    ctx->ds[KR_DS_SITE] = static_cast<uint8_t>(to.site);
    ow->edge = to.edge;
    ctx->ds[KR_DS_EDGE_TILE] = to.edge;
}

// MEND: a failed reload left the player at the new cell and site on the old map, where the
// next step would be judged against the wrong sector. The change is undone and said.
void reload_or_stay(kr_ctx *ctx, kr_overworld *ow, const site_position &back) {
    if (site_reload(ctx, ow) == 0) return;
    char line[48];
    std::snprintf(line, sizeof line, "[engine] sector %d%d not loaded", ow->cur_era & 15,
                  ow->cur_site & 15);
    change_site(ctx, ow, back);
    std::fprintf(stderr, "site: %s\n", ow->message);
    // MEND: the line starts at the left margin, so that it fits the text window beside the panel.
    if (ctx->ds[KR_DS_TEXT_COL] != ctx->ds[KR_DS_LEFT_MARGIN]) kr_carriage_return(ctx);
    seam_str_out(ctx, line);
    kr_carriage_return(ctx);
}

} // namespace

void kr_overworld_load_strokes(kr_ctx *ctx, kr_overworld *ow) {
    if (ow->strokes_loaded) return;
    int s = kr_world_load_strokes(ctx, ow);
    if (s != KR_WORLD_OK)
        std::fprintf(stderr, "site: no `monsters` stroke table (%s) — sprites off\n",
                     kr_world_result_text(s));
}

int site_reload(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    uint16_t sector = sector_of(ow->cur_era, ow->cur_site);
    int r = kr_overworld_load_sector(ctx, ow, 1, sector);
    if (r != KR_WORLD_OK) {
        std::snprintf(ow->message, sizeof ow->message, "sector %d%d: %s (content directory %s)",
                      ow->cur_era, ow->cur_site, kr_world_result_text(r), kr_world_dir(ctx));
        return -1;
    }
    std::memset(ds + KR_DS_MON_X, 0, 6 * KR_MON_SLOTS);
    const char *suffix = "";
    int count = kr_overworld_load_creatures(ctx, ow, sector, &suffix);
    ctx->unstamped_at_load = kr_monsters_unstamped_cells(ctx, ow);
    ow->edge = ow->cur_site != 0 ? 4 : 255;
    ds[KR_DS_EDGE_TILE] = ow->edge;
    if (kr_site_is_dungeon(ctx)) {
        kr_overworld_load_strokes(ctx, ow);
        kr_dungeon_enter(ctx, ow);
    }
    kr_status_draw(ctx);
    std::snprintf(ow->message, sizeof ow->message, "sector %d%d via %s, %d creature%s%s",
                  ow->cur_era, ow->cur_site, ow->map_label ? ow->map_label : "?", count,
                  count == 1 ? "" : "s", suffix);
    std::fprintf(stderr, "site: %s\n", ow->message);
    return 0;
}

void kr_overworld_enter(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    seam_str_out(ctx, KR_S_ENTER);
    const char *name = "";
    int col = 0, row = 0;
    int kind = kr_site_for_tile(ow->map[cell_of(ow->x, ow->y)], &name, &col, &row);
    if (ds[KR_DS_SITE] != 0) return answer(ctx, KR_S_WHAT);
    if (ds[KR_DS_TRANSPORT] < KR_ON_FOOT) return answer(ctx, KR_S_ENTER_ON_FOOT);
    if (kind == 0) return answer(ctx, KR_S_WHAT);
    seam_str_out(ctx, name);
    kr_carriage_return(ctx);
    site_position back = position_of(ctx, ow);
    ow->unkept = 0;
    save_body(ctx, ow); // the cell to come back to goes into player_xy with the record
    ow->has_return = 1;
    ow->return_x = ow->x;
    ow->return_y = ow->y;
    kr_monsters_store(ctx, ow);
    if (ctx->opt.keep_site_state) {
        kr_overworld_store_sector(ctx, ow);
    }
    if (kr_overworld_refuse_unkept(ctx, ow)) return seam_str_out(ctx, KR_S_PROMPT);
    change_site(ctx, ow, {col, row, kind, ds[KR_DS_EDGE_TILE]});
    reload_or_stay(ctx, ow, back);
    seam_str_out(ctx, KR_S_PROMPT);
}

int kr_overworld_site_leave(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    site_position back = position_of(ctx, ow);
    ow->unkept = 0;
    kr_monsters_store(ctx, ow);
    if (ctx->opt.keep_site_state) {
        kr_overworld_store_sector(ctx, ow);
    }
    if (kr_overworld_refuse_unkept(ctx, ow)) return -1;
    // MEND: the cell the site was entered from, kept by the record (and by an enhanced save made
    // inside the site); player_xy holds it too unless such a save overwrote it with the
    // position inside the site, which put the player on the surface there.
    int to_x = ow->has_return ? ow->return_x : ds[KR_DS_PLAYER_XY];
    int to_y = ow->has_return ? ow->return_y : ds[KR_DS_PLAYER_XY + 1];
    change_site(ctx, ow, {to_x, to_y, 0, 255});
    reload_or_stay(ctx, ow, back);
    if (ow->cur_site == 0) ow->has_return = 0;
    return 0;
}
