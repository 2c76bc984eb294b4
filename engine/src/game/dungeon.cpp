// Towers and dungeons: the facing, the probe of the cells around the player, the four arrow
// keys (advance with its traps, retreat, the two turns), chests, the torch, the attack, and the
// bookkeeping after every action. The creatures are dungeon_creatures.cpp, the picture
// dungeon_view.cpp.
#include "game/dungeon.h"

#include "game/attack.h"
#include "game/dungeon_map.h"
#include "game/overworld.h"
#include "game/replies.h"
#include "game/upkeep.h"
#include "gen_content.h"
#include "machine/backends.h"
#include "machine/bcd.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/seams.h"

namespace {

constexpr uint32_t STEP_FOOD = 0x10; // BCD ten in the lowest food byte: 0.10 of a unit

constexpr int ITEM_TRI_LITHIUM = 15;

// A BCD byte raised by one, staying at 99.
void raise_to_99(uint8_t &b) {
    int carry = 0;
    if (b < 0x99) b = bcd_add_byte(b, 1, &carry);
}

// MEND: enhanced fidelity only. The DOS chest said what it held and gave nothing, so towers and
// dungeons had nothing to find; here the gold is a hundred pieces in the purse (up to 9999) and
// the TRI-LITHIUM one more unit of the rocket's fuel (up to 99).
void take_treasure(kr_ctx *ctx, bool gold) {
    if (ctx->opt.enhanced != 1) return;
    raise_to_99(gold ? ctx->ds[KR_DS_GOLD] : ctx->ds[KR_DS_ITEMS + ITEM_TRI_LITHIUM]);
}

void set_facing(kr_ctx *ctx, int col_step, int row_step) {
    ctx->ds[KR_DS_DUNGEON_FACING] = static_cast<uint8_t>(col_step);
    ctx->ds[KR_DS_DUNGEON_FACING + 1] = static_cast<uint8_t>(row_step);
}

// The player's position moves one cell along (dx, dy), kept in 0..63.
void step(kr_overworld *ow, int dx, int dy) {
    ow->x = (ow->x + dx) & 63;
    ow->y = (ow->y + dy) & 63;
}

// A trap springs when a byte drawn after a step is below the level number: never on level 0,
// more often the deeper the level. The light goes either way; tools save the player the rest.
void trap_roll(kr_ctx *ctx) {
    uint8_t *ds = ctx->ds;
    if (seam_rand_byte(ctx) >= ds[KR_DS_FLOOR]) return;
    ds[KR_DS_LIGHT] = 0;
    kr_carriage_return(ctx);
    seam_str_out(ctx, KR_S_DG_TRAP);
    if (ds[KR_DS_TOOLS]) {
        seam_str_out(ctx, KR_S_DG_TOOLS);
        ds[KR_DS_TOOLS] = static_cast<uint8_t>(kr_bcd_dec1(ds[KR_DS_TOOLS]));
    }
}

} // namespace

int kr_dungeon_probe(kr_ctx *ctx, const kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    auto *map = const_cast<uint8_t *>(ow->map);
    int dx = 0, dy = 0;
    kr_dungeon_facing(ctx, &dx, &dy);
    int f = ds[KR_DS_FLOOR];
    ds[KR_DS_CELL_HERE] = kr_dungeon_cell(map, f, ow->x, ow->y);
    ds[KR_DS_CELL_AHEAD] = kr_dungeon_cell(map, f, ow->x + dx, ow->y + dy);
    ds[KR_DS_CELL_BEHIND] = kr_dungeon_cell(map, f, ow->x - dx, ow->y - dy);
    return ds[KR_DS_CELL_BEHIND];
}

void kr_dungeon_advance(kr_ctx *ctx, kr_overworld *ow) {
    kr_dungeon_probe(ctx, ow);
    seam_str_out(ctx, KR_S_DG_ADVANCE);
    uint8_t ahead = ctx->ds[KR_DS_CELL_AHEAD];
    // A creature, rock or a plain wall stops the step; doors and the other wall codes do not.
    if ((ahead & 0x0F) || ahead == KR_DG_WALL) {
        seam_str_out(ctx, KR_S_DG_BLOCKED);
    } else {
        int dx = 0, dy = 0;
        kr_dungeon_facing(ctx, &dx, &dy);
        step(ow, dx, dy);
        kr_dungeon_probe(ctx, ow);
        trap_roll(ctx);
    }
    kr_cmd_done(ctx);
}

void kr_dungeon_retreat(kr_ctx *ctx, kr_overworld *ow) {
    kr_dungeon_probe(ctx, ow);
    seam_str_out(ctx, KR_S_DG_RETREAT);
    // Backing away is refused by any wall (doors included) and by a creature.
    if (ctx->ds[KR_DS_CELL_BEHIND] & 0x8F) {
        seam_str_out(ctx, KR_S_DG_BLOCKED);
    } else {
        int dx = 0, dy = 0;
        kr_dungeon_facing(ctx, &dx, &dy);
        step(ow, -dx, -dy);
        kr_dungeon_probe(ctx, ow);
    }
    kr_cmd_done(ctx);
}

// Left: east (1, 0) becomes north (0, -1); right: east becomes south (0, 1).
void kr_dungeon_turn(kr_ctx *ctx, int left) {
    int dx = 0, dy = 0;
    kr_dungeon_facing(ctx, &dx, &dy);
    if (left) {
        set_facing(ctx, dy, dy == 0 ? -dx : 0);
        seam_str_out(ctx, KR_S_DG_TURN_LEFT);
    } else {
        set_facing(ctx, dx == 0 ? -dy : 0, dx);
        seam_str_out(ctx, KR_S_DG_TURN_RIGHT);
    }
}

int kr_dungeon_key(kr_ctx *ctx, kr_overworld *ow, uint8_t key) {
    switch (key) {
    case KR_KEY_UP:
        kr_dungeon_advance(ctx, ow);
        break;
    case KR_KEY_DOWN:
        kr_dungeon_retreat(ctx, ow);
        break;
    case KR_KEY_LEFT:
    case KR_KEY_RIGHT:
        kr_dungeon_turn(ctx, key == KR_KEY_LEFT);
        kr_cmd_done(ctx);
        break;
    default:
        return KR_DUNGEON_NOT_MINE;
    }
    kr_dungeon_tick(ctx, ow);
    return KR_DUNGEON_HANDLED;
}

void kr_dungeon_get(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    kr_dungeon_probe(ctx, ow);
    seam_str_out(ctx, KR_S_GET);
    // Only a chest alone: one with a creature standing in it (0x41) is not opened.
    if (ds[KR_DS_CELL_HERE] == KR_DG_CHEST) {
        seam_str_out(ctx, KR_S_DG_CHEST);
        kr_carriage_return(ctx);
        seam_str_out(ctx, KR_S_DG_CONTAINS);
        int f = ds[KR_DS_FLOOR];
        kr_dungeon_cell(ow->map, f, ow->x, ow->y) = 0;
        kr_dungeon_cell(ow->map_base, f, ow->x, ow->y) = 0;
        ow->map_dirty = 1;
        // What the chest held is only said: the DOS game added nothing to the record.
        bool gold = seam_rand_byte(ctx) <= 0x3F;
        seam_str_out(ctx, gold ? KR_S_DG_GOLD : KR_S_DG_TRILITHIUM);
        take_treasure(ctx, gold);
    } else {
        seam_str_out(ctx, KR_S_WHAT);
    }
    kr_cmd_done(ctx);
}

void kr_dungeon_attack(kr_ctx *ctx, kr_overworld *ow) {
    int dx = 0, dy = 0;
    kr_dungeon_facing(ctx, &dx, &dy);
    kr_dungeon_probe(ctx, ow);
    kr_overworld_attack_dir(ctx, ow, KR_S_ATTACK, dx, dy);
    kr_dungeon_tick(ctx, ow);
}

int kr_dungeon_light_step(kr_ctx *ctx) {
    uint8_t &light = ctx->ds[KR_DS_LIGHT];
    if (light == 0) {
        kr_carriage_return(ctx);
        seam_str_out(ctx, KR_S_DG_DARK);
        return 0;
    }
    if (--light == 0) {
        kr_carriage_return(ctx);
        seam_str_out(ctx, KR_S_DG_BURNED_OUT);
    }
    return 1;
}

void kr_dungeon_tick(kr_ctx *ctx, kr_overworld *ow) {
    ow->turns++; // a creature turn, for the per-turn log
    kr_dungeon_creatures(ctx, ow);
    kr_dungeon_light_step(ctx);
    kr_overworld_spend_food(ctx, STEP_FOOD);
    kr_dungeon_probe(ctx, ow);
}

void kr_dungeon_enter(kr_ctx *ctx, kr_overworld *ow) {
    kr_dungeon_enter_at(ctx, ow, 0, 0, 1, 0);
}

void kr_dungeon_enter_at(kr_ctx *ctx, kr_overworld *ow, int floor, int light, int col_step,
                         int row_step) {
    uint8_t *ds = ctx->ds;
    ds[KR_DS_FLOOR] = static_cast<uint8_t>(floor);
    ds[KR_DS_LIGHT] = static_cast<uint8_t>(light);
    set_facing(ctx, col_step, row_step);
    kr_dungeon_probe(ctx, ow);
    for (int s = 0; s < KR_MON_SLOTS; ++s) {
        uint8_t type = ds[KR_DS_MON_TYPE + s];
        if (!type) continue;
        int col = ds[KR_DS_MON_X + s], row = ds[KR_DS_MON_Y + s];
        // MEND: the DOS code stored every creature of the table into level 0, whatever level it
        // lives on, with a plain store over the cell, so a wall or a chest of level 0 became a
        // creature that never moves and cannot be reached. The table is empty here unless the
        // creature file held creatures (a site state kept by the engine, a save inside); each
        // is ORed into its own level instead, as the restamp does.
        kr_dungeon_cell(ow->map, ds[KR_DS_MON_KIND + s], col, row) |= type;
        ow->map_dirty = 1;
    }
    kr_dungeon_spawn(ctx, ow);
    // MEND: a game resumed with its torch lit (the light an enhanced save kept) spends none of it
    // coming back; the step belongs to the way in, which starts in darkness ("IT'S DARK!").
    if (ds[KR_DS_LIGHT] == 0) kr_dungeon_light_step(ctx);
}
