#include "overworld.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai.h"
#include "combat.h"
#include "commands.h"
#include "commerce.h"
#include "creatures.h"
#include "ctx.h"
#include "ds_map.h"
#include "dungeon.h"
#include "gates.h"
#include "gen_content.h"
#include "movement.h"
#include "rng.h"
#include "save.h"
#include "seams.h"
#include "state.h"
#include "status.h"
#include "turnlog.h"
#include "vram.h"
#include "world.h"

namespace {

constexpr uint8_t KEY_CTRL_Q = 0x11;
constexpr uint8_t KEY_CTRL_T = 0x14;
constexpr int PLAYER_TILE = 60;
constexpr uint8_t ROCKET = 0x50;
constexpr uint32_t PASS_FOOD = 0x0A; // subtracts like 0x10: 0.10 of a food unit

// The record the present hook draws while the loop runs (commands that wait for typed input
// show the current picture through it).
kr_overworld *loop_record = nullptr;

void present_now(kr_ctx *ctx) {
    if (!loop_record) return;
    kr_overworld_draw(ctx, loop_record);
    seam_present_frame(ctx);
}

const char *content_dir(const kr_ctx *ctx) {
    return ctx->data_dir && ctx->data_dir[0] ? ctx->data_dir : ".";
}

bool tiles_builtin(const kr_overworld *ow) {
    return std::strncmp(ow->tiles.source, "builtin:", 8) == 0;
}

int open_tiles(kr_ctx *ctx, kr_overworld *ow) {
    if (ctx->cleanroom) {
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
        return -1;
    }
    return 0;
}

void open_ega(kr_ctx *ctx, kr_overworld *ow) {
    ow->ega_on = 0;
    if (ctx->ega != 1) return;
    int r = kr_tiles_ega_open(ctx, &ow->ega_tiles, ctx->ega_theme);
    if (r != KR_EGA_OK) {
        std::fprintf(stderr, "kr: --ega requested but no EGA tiles (%s); drawing in CGA\n",
                     kr_tiles_ega_result_text(r));
        return;
    }
    ow->ega_on = 1;
    std::snprintf(ow->ega_theme_name, sizeof ow->ega_theme_name, "%s",
                  ctx->ega_theme && ctx->ega_theme[0] ? ctx->ega_theme : "default");
    std::fprintf(stderr, "kr: ega art: tiles from %s\n", ow->ega_tiles.path);
}

int overworld_open(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    if (open_tiles(ctx, ow) != 0) return -1;
    open_ega(ctx, ow);
    // MEND: the failures name the content directory (and the sector) they concern.
    if (int r = kr_world_open(ctx)) {
        std::snprintf(ow->message, sizeof ow->message, "content directory: %s (%s)",
                      kr_world_result_text(r), content_dir(ctx));
        std::snprintf(ow->reason, sizeof ow->reason, "content directory: %s",
                      kr_world_result_text(r));
        return -1;
    }
    auto sector = static_cast<uint16_t>((ow->cur_era & 0xFF) | (ow->cur_site & 0xFF) << 8);
    if (int r = kr_world_load(ctx, ow, 1, sector)) {
        std::snprintf(ow->message, sizeof ow->message, "sector %d%d: %s (content directory %s)",
                      ow->cur_era, ow->cur_site, kr_world_result_text(r), content_dir(ctx));
        std::snprintf(ow->reason, sizeof ow->reason, "sector %d%d: %s", ow->cur_era & 15,
                      ow->cur_site & 15, kr_world_result_text(r));
        return -1;
    }
    ds[KR_DS_EDGE_TILE] = ow->edge;
    ds[KR_DS_TRANSPORT] = kr_foot_stamp(ds[KR_DS_PLAYER_CLASS]);
    const char *suffix = "";
    int count = kr_overworld_load_creatures(ctx, ow, sector, &suffix);
    ctx->unstamped_at_load = kr_monsters_unstamped_cells(ctx, ow);
    // MEND: the overworld starts from a clean text screen; the rows under the map held what the
    // title or the character form had left on them.
    seam_clear_screen(ctx);
    kr_status_draw(ctx);
    seam_goto(ctx, 0, 23);
    seam_str_out(ctx, KR_S_PROMPT);
    bool builtin = tiles_builtin(ow);
    std::snprintf(ow->message, sizeof ow->message, "sector %d%d via %s, %s%s, %d creature%s%s",
                  ow->cur_era, ow->cur_site, ow->map_label ? ow->map_label : "?",
                  builtin ? "cleanroom tiles"
                  : ow->tiles.from_cache ? "tiles from cache"
                                         : "tiles extracted",
                  ow->tiles.unverified && !builtin ? " (unverified)" : "", count,
                  count == 1 ? "" : "s", suffix);
    return 0;
}

// A DS checkpoint (--load-ds) replaces the mirror; it must name the sector that was opened.
int overworld_resume(kr_ctx *ctx, kr_overworld *ow) {
    if (!ctx->load_ds) return 0;
    uint8_t *ds = ctx->ds;
    if (kr_state_load_ds(ds, ctx->load_ds) != 0) {
        std::snprintf(ow->message, sizeof ow->message, "checkpoint '%s' could not be read",
                      ctx->load_ds);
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
                      ctx->load_ds);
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
void resume_extra(kr_ctx *ctx, kr_overworld *ow) {
    kr_save_extra extra;
    if (ctx->load_ds || kr_save_read_extra(ctx, &extra) != 0) return;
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

int write_frame(const kr_overworld *ow, const char *path) {
    return kr_frame_write_ppm_own(&ow->pixels, path);
}

// Ctrl-T: the next EGA theme of the themes directory in use; no turn passes.
void next_ega_theme(kr_ctx *ctx, kr_overworld *ow) {
    char name[32];
    if (kr_tiles_ega_next_theme(ow->ega_tiles.dir, ow->ega_theme_name, name, sizeof name) <= 0)
        return;
    auto *next = static_cast<kr_ega_tiles *>(std::calloc(1, sizeof(kr_ega_tiles)));
    if (next && kr_tiles_ega_open_in(ctx, next, ow->ega_tiles.dir, name) == KR_EGA_OK) {
        ow->ega_tiles = *next;
        std::snprintf(ow->ega_theme_name, sizeof ow->ega_theme_name, "%s", name);
        // MEND: the line is cleared up to the panel, so a shorter name leaves nothing of the
        // longer one before it ("altk"), and is cut to fit there (the full name goes to
        // standard error); the cursor goes back to where the game was writing.
        char shown[48], line[48];
        std::snprintf(shown, sizeof shown, KR_S_EGA_THEME, name);
        int width = ctx->ds[KR_DS_RIGHT_MARGIN] < 40 ? ctx->ds[KR_DS_RIGHT_MARGIN] + 1 : 40;
        std::snprintf(line, sizeof line, "%-*.*s", width, width, shown);
        uint8_t col = ctx->ds[KR_DS_TEXT_COL], row = ctx->ds[KR_DS_TEXT_ROW];
        seam_str_out_at(ctx, 0, 20, line);
        seam_goto(ctx, col, row);
        std::fprintf(stderr, "kr: ega theme -> %s\n", name);
    }
    std::free(next);
}

// A direction key: the command waiting for it, or a move. 1 when the loop is to end.
int direction_key(kr_ctx *ctx, kr_overworld *ow, const kr_direction &d) {
    uint8_t pending = ow->pending;
    ow->pending = 0;
    int tx = (ow->x + d.dx) & 63, ty = (ow->y + d.dy) & 63;
    switch (pending) {
    case 'A': kr_overworld_attack_dir(ctx, ow, d.word, d.dx, d.dy); break;
    case 'F': {
        seam_str_out(ctx, d.word);
        CombatOutcome outcome{};
        if (kr_combat_cannon(ctx, tx, ty, &outcome) == 0) seam_str_out(ctx, KR_S_MISS);
        kr_cmd_done(ctx);
        break;
    }
    case 'S':
        seam_str_out(ctx, d.word);
        kr_commerce_steal(ctx, ow, d.dx, d.dy);
        kr_cmd_done(ctx);
        break;
    case 'T':
        seam_str_out(ctx, d.word);
        kr_commerce_transact(ctx, ow, d.dx, d.dy);
        kr_status_draw(ctx);
        kr_cmd_done(ctx);
        break;
    case 'U':
        kr_overworld_unlock(ctx, ow, d.dx);
        kr_cmd_done(ctx);
        break;
    default: return kr_overworld_move(ctx, ow, d);
    }
    creature_turn(ctx, ow);
    return 0;
}

// One key of the loop; 1 when the loop is to end.
int loop_key(kr_ctx *ctx, kr_overworld *ow, uint8_t key) {
    if (ctx->dev && key == KEY_CTRL_Q) return 1;
    if (ctx->ega == 1 && ow->ega_on && key == KEY_CTRL_T) {
        next_ega_theme(ctx, ow);
        return 0;
    }
    if (kr_site_is_dungeon(ctx) && kr_dungeon_key(ctx, ow, key)) return 0;
    if (key == ' ') {
        kr_overworld_pass(ctx, ow);
        return 0;
    }
    kr_direction d;
    if (kr_direction_for_key(key, &d)) return direction_key(ctx, ow, d);
    kr_cmd_dispatch(ctx, ow, key);
    return 0;
}

// The idle polls before an interactive run passes a turn by itself; 0 for never.
int idle_limit(const kr_ctx *ctx) {
    if (ctx->auto_pass_polls < 0) return 0;
    return ctx->auto_pass_polls == 0 ? 256 : ctx->auto_pass_polls;
}

} // namespace

int kr_overworld_init(kr_ctx *ctx, kr_overworld *ow) {
    std::memset(ow, 0, sizeof *ow);
    ow->cur_era = 3;
    ow->x = 33;
    ow->y = 23;
    ow->edge = 255;
    // MEND: the DS era and site name the sector the fresh start loads, as every other
    // transition keeps them; the record's sector stayed there, so dumps and checkpoints named a
    // sector that was not loaded.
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
    resume_extra(ctx, ow);
    if (ds[KR_DS_ROCKET_PARKED] && ds[KR_DS_PLANET])
        kr_overworld_set_cell(ow, ds[KR_DS_ROCKET_XY], ds[KR_DS_ROCKET_XY + 1], ROCKET);
    if (kr_site_is_dungeon(ctx)) kr_dungeon_enter(ctx, ow);
    return 0;
}

int kr_overworld_run(kr_ctx *ctx, kr_overworld *ow) {
    if (kr_overworld_init(ctx, ow) != 0) {
        std::fprintf(stderr, "overworld: %s\n", ow->message);
        return -1;
    }
    return kr_overworld_loop(ctx, ow);
}

void kr_overworld_draw(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    ds[KR_DS_VIEW_XY] = static_cast<uint8_t>(ow->x);
    ds[KR_DS_VIEW_XY + 1] = static_cast<uint8_t>(ow->y);
    // MEND: the panel is redrawn whenever one of its numbers changed (a move's food, a pass,
    // a swamp or a force field), before the text rows go into the picture.
    kr_status_refresh(ctx);
    bool new_turn = ow->turns != ow->turns_logged;
    ow->turns_logged = ow->turns;
    if (kr_site_is_dungeon(ctx)) {
        ow->pixels.ega = 0; // the first-person picture is drawn in the 4-colour palette
        kr_frame_clear(&ow->pixels, 0);
        kr_dungeon_render(ctx, ow, ds[KR_DS_LIGHT] != 0);
        kr_font_draw_vram_rows(&ow->pixels, &ctx->vram, 20, 24);
        if (new_turn) kr_turnlog(ctx, &ow->pixels, static_cast<unsigned>(ow->turns));
        return;
    }
    kr_view_fill(&ow->view, ow->map_loaded ? ow->map : nullptr, ow->x, ow->y, ow->edge);
    int gx = 0, gy = 0;
    if (kr_gate_current_cell(ctx, ow, &gx, &gy)) {
        int col = gx - (ow->x - 9), row = gy - (ow->y - 5);
        if (col >= 0 && col < KR_VIEW_COLS && row >= 0 && row < KR_VIEW_ROWS)
            ow->view.cells[row * KR_VIEW_COLS + col] = 0x60;
    }
    ow->pixels.ega = ow->ega_on ? 1 : 0;
    // The frame is not cleared first: the view draws every pixel of rows 0..159 (no view value
    // reaches 0x80) and the text rows every pixel of rows 160..199, so a clear changes nothing.
    if (ow->ega_on)
        kr_frame_draw_view_ega(&ow->pixels, &ow->view, &ow->ega_tiles, PLAYER_TILE, 9, 5);
    else
        kr_frame_draw_view(&ow->pixels, &ow->view, &ow->tiles, PLAYER_TILE, 9, 5);
    kr_font_draw_vram_rows(&ow->pixels, &ctx->vram, 20, 24);
    if (new_turn) {
        ctx->ghosts = kr_monsters_ghost_cells(ctx, ow);
        kr_turnlog(ctx, &ow->pixels, static_cast<unsigned>(ow->turns));
    }
}

int kr_overworld_loop(kr_ctx *ctx, kr_overworld *ow) {
    loop_record = ow;
    ctx->frame = &ow->pixels;
    ctx->present_hook = present_now;
    int idle = 0;
    for (;;) {
        kr_overworld_draw(ctx, ow);
        seam_present(ctx);
        if (seam_present_frame(ctx) != 0) break;
        uint8_t key[2] = {0, 0};
        if (!seam_key_poll(ctx, key)) {
            if (ctx->quit || ctx->input_ended) break;
            int limit = ctx->headless ? 0 : idle_limit(ctx);
            if (limit && ++idle >= limit) {
                ow->pending = 0;
                kr_overworld_pass(ctx, ow);
                idle = 0;
            } else {
                seam_wait_ms(ctx, 16);
            }
            continue;
        }
        idle = 0;
        if (loop_key(ctx, ow, key[0])) break;
    }
    if (ctx->dump_frame && write_frame(ow, ctx->dump_frame) != 0)
        std::fprintf(stderr, "kr: --dump-frame could not write %s\n", ctx->dump_frame);
    ctx->frame = nullptr;
    // MEND: the title's menus wait through the hook as well; it must not draw a record that the
    // caller frees.
    ctx->present_hook = nullptr;
    loop_record = nullptr;
    return 0;
}

void kr_overworld_pass(kr_ctx *ctx, kr_overworld *ow) {
    seam_str_out(ctx, KR_S_PASS);
    kr_cmd_done(ctx);
    kr_overworld_spend_food(ctx, PASS_FOOD);
    creature_turn(ctx, ow);
}

void creature_turn(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    ow->turns++;
    kr_overworld_tick_countdowns(ctx);
    CreatureTurnResult r = kr_ai_creature_turn(ctx, ow, ow->x, ow->y);
    if (r.moved) {
        kr_monsters_restamp(ctx, ow);
        kr_monsters_store(ctx, ow);
    } else if (r.thefts) {
        kr_monsters_store(ctx, ow);
    }
    if (ds[KR_DS_SITE] == 0 && kr_monsters_wander(ctx, ow) >= 0) kr_monsters_store(ctx, ow);
    if (!r.damage) return;
    unsigned roll = kr_rand_byte_at(ctx, "creature_turn");
    auto hit = static_cast<uint8_t>((r.damage & roll & 0x77) + 1);
    if (!kr_overworld_hurt(ctx, 0x00, hit)) return kr_death(ctx);
    kr_status_draw(ctx);
    kr_flash_cell(ctx, 9, 5);
}

void kr_death(kr_ctx *ctx) {
    uint8_t *ds = ctx->ds;
    std::memset(ds + KR_DS_HP, 0, KR_DS_PLAYER_XY - KR_DS_HP); // hp, food, exp and gold
    kr_status_draw(ctx);
    for (int i = 0; i < 3; ++i) seam_char_print(ctx, 0x0D);
    char name[17];
    int n = 0;
    for (; n < 16 && ds[KR_DS_PLAYER_NAME + n]; ++n)
        name[n] = static_cast<char>(ds[KR_DS_PLAYER_NAME + n]);
    name[n] = 0;
    seam_str_out(ctx, name);
    seam_str_out(ctx, KR_S_IS_DEAD);
    seam_char_print(ctx, 0x0D);
}

int kr_overworld_dump(kr_ctx *ctx, const char *path) {
    auto *ow = static_cast<kr_overworld *>(std::calloc(1, sizeof(kr_overworld)));
    if (!ow) {
        std::fprintf(stderr, "overworld: no memory for the overworld record\n");
        return -1;
    }
    int opened = kr_save_record_present(ctx) ? kr_overworld_init_state(ctx, ow)
                                             : kr_overworld_init(ctx, ow);
    int rc = -1;
    if (opened != 0) {
        std::fprintf(stderr, "overworld: %s\n", ow->message);
    } else {
        kr_overworld_draw(ctx, ow);
        if (write_frame(ow, path) != 0) {
            std::fprintf(stderr, "overworld: could not write %s\n", path);
        } else {
            std::fprintf(stderr, "overworld: %s -> %s\n", ow->message, path);
            rc = 0;
        }
    }
    std::free(ow);
    return rc;
}
