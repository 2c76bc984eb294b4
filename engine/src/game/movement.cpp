/*
 * Applies the player's steps, door openings and dismounts to the map and the player record. The
 * small rule functions only compute codes and bytes; the functions that take ow act on them.
 * kr_overworld_move runs neither the creature turn nor the gate clock: its result tells the loop
 * which of them to run. Door and dismount changes go through kr_overworld_set_cell, which marks
 * the map dirty.
 */
#include "game/movement.h"

#include <cstdio>
#include <cstring>

#include "files/world.h"
#include "game/creatures.h"
#include "game/death.h"
#include "game/gates.h"
#include "game/overworld.h"
#include "game/replies.h"
#include "game/sites.h"
#include "game/terrain.h"
#include "game/upkeep.h"
#include "gen_content.h"
#include "machine/bcd.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/flash.h"
#include "machine/seams.h"
#include "machine/vram.h"

namespace {

constexpr uint8_t SWAMP = 0x04;
constexpr uint8_t FORCE_FIELD = 0x5C;
constexpr uint8_t DOOR = 0xA0;
constexpr uint8_t ITEM_RING = 0;

int cell_of(int col, int row) {
    // Both coordinates wrap at 64, so column -1 becomes 63; column 3, row 2 gives 131.
    return (row & 63) * 64 + (col & 63);
}
bool on_map(int v) {
    return v >= 0 && v <= 63;
}

// Swamps and force fields act on the surface when the player arrives.
void terrain_effect(kr_ctx *ctx, uint8_t byte) {
    uint8_t *ds = ctx->ds;
    if (byte == SWAMP) {
        if (!kr_overworld_hurt(ctx, 0x00, 0x05)) return kr_death(ctx);
        kr_feedback(ctx, KR_S_SWAMP);
        if (ctx->opt.enhanced == 1) kr_flash_cell(ctx, 9, 5);
    } else if (byte == FORCE_FIELD) {
        if (ds[KR_DS_ITEMS + ITEM_RING]) return seam_str_out(ctx, KR_S_RING_PROTECTS);
        seam_str_out(ctx, KR_S_FIELD_DAMAGE);
        // Tested before subtracting so that the byte cannot wrap; exactly 0x10 passes and leaves
        // 0x00.
        if (ds[KR_DS_HP] < 0x10) return kr_death(ctx);
        ds[KR_DS_HP] = static_cast<uint8_t>(ds[KR_DS_HP] - 0x10);
    }
}

} // namespace

int kr_direction_for_key(uint8_t key, kr_direction *dir) {
    static const int steps[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    // The index needs the key codes to run up, down, left, right without a gap; on 0, dir stays
    // unset.
    if (key < KR_KEY_UP || key > KR_KEY_RIGHT) return 0;
    int i = key - KR_KEY_UP;
    *dir = {steps[i][0], steps[i][1], KR_T_DIRECTION_WORDS[i]};
    return 1;
}

int kr_unlock_rule(int has_direction, uint8_t byte, uint8_t keys) {
    if (!has_direction) return KR_UNLOCK_NO_DIRECTION;
    if (byte != DOOR) return KR_UNLOCK_NO_DOOR;
    return keys ? KR_UNLOCK_OPENS : KR_UNLOCK_NO_KEY;
}

uint8_t kr_unlock_replacement(uint8_t byte) {
    return byte & 0xFE;
}

uint8_t kr_unlock_spend_key(uint8_t keys) {
    uint8_t out;
    // The count is packed BCD: 0x10 less one is 0x09. kr_unlock_rule has already ruled out zero,
    // which would borrow.
    bcd_sbb(keys, 1, 0, &out);
    return out;
}

int kr_dismount_rule(uint8_t transport, uint8_t half) {
    if (transport >= KR_ON_FOOT) return KR_DISMOUNT_ON_FOOT;
    // half is the tile byte shifted right once, so 4 covers bytes 8 and 9, and 0 covers bytes 0
    // and 1.
    if (half == 4 || (transport == KR_RIDE_FRIGATE && half == 0)) return KR_DISMOUNT_DONE;
    return KR_DISMOUNT_NOT_HERE;
}

uint8_t kr_dismount_tile(uint8_t transport) {
    return static_cast<uint8_t>(transport * 2);
}
uint8_t kr_foot_stamp(uint8_t player_class) {
    // Class 2 gives KR_ON_FOOT + 4; kr_dismount_rule reads any value from KR_ON_FOOT up as on
    // foot.
    return static_cast<uint8_t>(player_class * 2 + KR_ON_FOOT);
}

void kr_overworld_set_cell(kr_overworld *ow, int col, int row, uint8_t byte) {
    int c = cell_of(col, row);
    ow->map[c] = byte;
    ow->map_base[c] = byte;
    ow->map_dirty = 1;
}

kr_move_result kr_overworld_move(kr_ctx *ctx, kr_overworld *ow, const kr_direction &dir) {
    uint8_t *ds = ctx->ds;
    kr_move_result result{};
    int nx = ow->x + dir.dx, ny = ow->y + dir.dy;
    // Needs the unwrapped target, since masking turns 64 into 0. Leaving returns an all-false
    // result, so the loop runs no turn.
    if (kr_site_edge_crossed(ow->cur_site, nx, ny)) {
        kr_overworld_site_leave(ctx, ow);
        return result;
    }
    nx &= 63;
    ny &= 63;
    bool creature = kr_monsters_at(ctx, nx, ny) >= 0;
    if (ds[KR_DS_MOVE_LOCK]) {
        seam_str_out(ctx, dir.word);
        seam_str_out(ctx, KR_S_PARALIZED_MOVE);
        kr_cmd_done(ctx);
        kr_overworld_tick_countdowns(ctx);
        return result;
    }
    if (!creature && kr_mode_passable(ow, nx, ny, ds[KR_DS_TRANSPORT])) {
        ow->x = nx;
        ow->y = ny;
        seam_str_out(ctx, dir.word);
        kr_cmd_done(ctx);
        kr_overworld_step_food(ctx); // starving on a made move: death, and the move stands
        // Must come before the transit, which can replace ow->map with another era's ground.
        if (ds[KR_DS_SITE] == 0) terrain_effect(ctx, ow->map[cell_of(nx, ny)]);
        result.transit = kr_gate_transit(ctx, ow) != 0;
        result.turn = result.stepped = true;
        return result;
    }
    seam_str_out(ctx, dir.word);
    // A blocked step costs food too, and starving on it ends the loop.
    if (kr_overworld_step_food(ctx)) {
        result.ended = true;
        return result;
    }
    seam_str_out(ctx, KR_S_INVALID_MOVE);
    kr_cmd_done(ctx);
    result.turn = true;
    return result;
}

void kr_overworld_unlock(kr_ctx *ctx, kr_overworld *ow, int dx) {
    uint8_t *ds = ctx->ds;
    int tx = ow->x + dx;
    // Without this check cell_of would wrap column 64 to 0 and open a door on the opposite edge.
    if (!on_map(tx) || !on_map(ow->y)) return seam_str_out(ctx, KR_S_NO_DOOR);
    switch (kr_unlock_rule(dx != 0, ow->map[cell_of(tx, ow->y)], ds[KR_DS_KEYS])) {
    case KR_UNLOCK_OPENS:
        ds[KR_DS_KEYS] = kr_unlock_spend_key(ds[KR_DS_KEYS]);
        // The doorway takes the player's own cell with bit 0 cleared: standing on 0x05 puts 0x04
        // there.
        kr_overworld_set_cell(ow, tx, ow->y, kr_unlock_replacement(ow->map[cell_of(ow->x, ow->y)]));
        break;
    case KR_UNLOCK_NO_KEY:
        seam_str_out(ctx, KR_S_NO_KEYS);
        break;
    default:
        seam_str_out(ctx, KR_S_NO_DOOR);
        break;
    }
}

int kr_overworld_dismount(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    uint8_t ride = ds[KR_DS_TRANSPORT];
    int rule = kr_dismount_rule(ride, ow->map[cell_of(ow->x, ow->y)] >> 1);
    if (rule == KR_DISMOUNT_DONE) {
        // The vehicle stays behind as a tile, replacing what the cell held; a refused dismount
        // changes nothing.
        kr_overworld_set_cell(ow, ow->x, ow->y, kr_dismount_tile(ride));
        ds[KR_DS_TRANSPORT] = kr_foot_stamp(ds[KR_DS_PLAYER_CLASS]);
    }
    return rule;
}
