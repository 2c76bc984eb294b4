/*
 * Moves the player over a 64 by 64 cell map and changes sectors when a site is entered or left. A
 * made step in kr_overworld_move pays food, applies surface terrain, tries the gates and then runs
 * the creatures' turn, while a step over a site's edge goes to kr_overworld_site_leave. Entering
 * and leaving store first, then run site_reload, whose loads overwrite the map and creature
 * buffers shared through kr_overworld. A buffer whose store failed is copied into a held slot, and
 * the next load of that sector takes it back.
 */
#include "movement.h"

#include <cstdio>
#include <cstring>

#include "bcd.h"
#include "creatures.h"
#include "ctx.h"
#include "ds_map.h"
#include "dungeon.h"
#include "gates.h"
#include "gen_content.h"
#include "overworld.h"
#include "seams.h"
#include "status.h"
#include "vram.h"
#include "world.h"

namespace {

// Map bytes are compared whole here, but walkability goes by byte >> 1: 0x04 is half 2 and 0x5C
// half 46, both walkable, while 0xA0 is half 80, which blocks the way until it is unlocked.
constexpr uint8_t SWAMP = 0x04;
constexpr uint8_t FORCE_FIELD = 0x5C;
constexpr uint8_t DOOR = 0xA0;
constexpr uint8_t FOOD_STEP = 0x19; // 0.19 of a food unit
constexpr uint8_t ITEM_RING = 0;

void prompt(kr_ctx *ctx) {
    seam_char_print(ctx, 0x0D);
    seam_str_out(ctx, KR_S_PROMPT);
}

void answer(kr_ctx *ctx, const char *text) {
    seam_str_out(ctx, text);
    prompt(ctx);
}

// The masks wrap both coordinates, so the index stays within 0..4095: column -1 of row 0 is cell
// 63, and row 64 is row 0 again.
int cell_of(int col, int row) { return (row & 63) * 64 + (col & 63); }
bool on_map(int v) { return v >= 0 && v <= 63; }

// Era in the low byte, site in the high byte: era 3, site 2 is 0x0203. kr_overworld_store takes
// the two apart again for its message.
uint16_t sector_of(int era, int site) {
    return static_cast<uint16_t>((era & 0xFF) | (site & 0xFF) << 8);
}

// Swamps and force fields act on the surface when the player arrives.
void terrain_effect(kr_ctx *ctx, uint8_t byte) {
    uint8_t *ds = ctx->ds;
    if (byte == SWAMP) {
        // Takes 5 hit points. With fewer than 5 left nothing is subtracted and the player dies.
        if (!kr_overworld_hurt(ctx, 0x00, 0x05)) return kr_death(ctx);
        kr_feedback(ctx, KR_S_SWAMP);
        if (ctx->enhanced == 1) kr_flash_cell(ctx, 9, 5);
    } else if (byte == FORCE_FIELD) {
        if (ds[KR_DS_ITEMS + ITEM_RING]) return seam_str_out(ctx, KR_S_RING_PROTECTS);
        seam_str_out(ctx, KR_S_FIELD_DAMAGE);
        // The field takes 1000, which is 0x10 in the high BCD byte, so the low byte can be
        // ignored. The test rules out a borrow, and a plain subtraction stays valid BCD: 0x25
        // becomes 0x15, while 0x09 is death.
        if (ds[KR_DS_HP] < 0x10) return kr_death(ctx);
        ds[KR_DS_HP] = static_cast<uint8_t>(ds[KR_DS_HP] - 0x10);
    }
}

// --- Buffers held after a failed store --------------------------------------------------------

uint16_t buffer_sector(const kr_overworld *ow, int is_map) {
    return is_map ? ow->map_sector : ow->monx_sector;
}

// Null when nothing is held for this kind and sector. hold reuses a match, so a sector has at most
// one slot for its map and one for its creatures.
kr_held_buffer *find_held(kr_overworld *ow, int is_map, uint16_t sector) {
    for (kr_held_buffer &h : ow->held)
        if (h.used && h.is_map == is_map && h.sector == sector) return &h;
    return nullptr;
}

void hold(kr_overworld *ow, int is_map) {
    uint16_t sector = buffer_sector(ow, is_map);
    kr_held_buffer *h = find_held(ow, is_map, sector);
    // A slot already held for this sector wins over a free one; otherwise the first free slot is
    // taken.
    for (kr_held_buffer &free_one : ow->held)
        if (!h && !free_one.used) h = &free_one;
    if (!h) h = &ow->held[0]; // four sectors unsaved at once: the oldest slot gives way
    h->used = 1;
    h->is_map = is_map;
    h->sector = sector;
    h->label = is_map ? ow->map_label : ow->monx_label;
    std::memcpy(h->bytes, is_map ? ow->map : ow->monx,
                is_map ? KR_SECTOR_MAP_SIZE : KR_SECTOR_MONX_SIZE);
}

// After a load: bytes held for this sector replace what the file held, and stay to be written.
void apply_held(kr_overworld *ow, int is_map) {
    kr_held_buffer *h = find_held(ow, is_map, buffer_sector(ow, is_map));
    if (!h) return;
    if (is_map) {
        std::memcpy(ow->map, h->bytes, KR_SECTOR_MAP_SIZE);
        // The base must follow the map, or it would still describe the bytes read from the file.
        std::memcpy(ow->map_base, ow->map, KR_SECTOR_MAP_SIZE);
        ow->map_dirty = 1;
    } else {
        std::memcpy(ow->monx, h->bytes, KR_SECTOR_MONX_SIZE);
        ow->monx_dirty = 1;
    }
    // The live buffer is now the only copy. It is marked dirty, so a later commit tries it again,
    // and a store that fails puts it back into a slot.
    h->used = 0;
}

// Held bytes are applied only after a good load; when the load fails they stay in their slot.
int load_sector(kr_ctx *ctx, kr_overworld *ow, int is_map, uint16_t sector) {
    int r = kr_world_load(ctx, ow, is_map, sector);
    if (r == KR_WORLD_OK) apply_held(ow, is_map);
    return r;
}

const char *content_dir(const kr_ctx *ctx) {
    return ctx->data_dir && ctx->data_dir[0] ? ctx->data_dir : ".";
}

// --- Sites --------------------------------------------------------------------------------------

} // namespace

// Returns the number of creatures and points suffix at a note for the sector message. A creature
// file that cannot be loaded is no failure here: the count is 0 and the note says so.
int kr_overworld_load_creatures(kr_ctx *ctx, kr_overworld *ow, uint16_t sector,
                                const char **suffix) {
    int count = 0;
    *suffix = "";
    if (load_sector(ctx, ow, 0, sector) != KR_WORLD_OK) {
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
        kr_monsters_clear_spawn_cells(ctx, ow);
    }
    // Cleared first because the result of the load is not looked at: the flag of the previous
    // sector must not outlive a failed load.
    ow->tlkx_loaded = 0;
    kr_world_load_tlkx(ctx, ow, sector);
    // An empty suffix means that the creature file was loaded; without it there is nothing to put
    // back on the map.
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

// Must be taken before change_site, which overwrites all four values.
site_position position_of(const kr_ctx *ctx, const kr_overworld *ow) {
    return {ow->x, ow->y, ow->cur_site, ctx->ds[KR_DS_EDGE_TILE]};
}

// Site and edge tile are kept both in the record and in the DS bytes, and are set together here so
// that they cannot disagree. The position changes only in ow: KR_DS_PLAYER_XY waits for save_body.
// No sector is loaded, so a reload has to follow.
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
    // Formatted before change_site puts the old site back, so that it names the sector that
    // failed. The masks keep each number to two digits at most.
    std::snprintf(line, sizeof line, "[engine] sector %d%d not loaded", ow->cur_era & 15,
                  ow->cur_site & 15);
    change_site(ctx, ow, back);
    std::fprintf(stderr, "site: %s\n", ow->message);
    // MEND: the line starts at the left margin, so that it fits the text window beside the panel.
    if (ctx->ds[KR_DS_TEXT_COL] != ctx->ds[KR_DS_LEFT_MARGIN]) seam_char_print(ctx, 0x0D);
    seam_str_out(ctx, line);
    seam_char_print(ctx, 0x0D);
}

} // namespace

void kr_overworld_tick_countdowns(kr_ctx *ctx) {
    // The countdowns are a contiguous run of DS bytes. Each stops at zero; without the test it
    // would wrap to 255.
    for (int off = KR_DS_TIME_STOP; off <= KR_DS_SLEEP_TURNS; ++off)
        if (ctx->ds[off]) --ctx->ds[off];
}

// Subtracts a four-digit BCD amount from the hit points, low byte first. The result goes through
// temporaries, so when there are too few points it returns false and leaves them unchanged. 0102
// less 0005 gives 0097 through the borrow; 0005 less 0005 gives 0000 and still returns true.
bool kr_overworld_hurt(kr_ctx *ctx, uint8_t hi, uint8_t lo) {
    uint8_t *ds = ctx->ds;
    uint8_t new_lo, new_hi;
    int borrow = bcd_sbb(ds[KR_DS_HP + 1], lo, 0, &new_lo);
    if (bcd_sbb(ds[KR_DS_HP], hi, borrow, &new_hi)) return false;
    ds[KR_DS_HP] = new_hi;
    ds[KR_DS_HP + 1] = new_lo;
    return true;
}

// Keys 0xF0 to 0xF3 are up, down, left and right, so 0xF2 gives dx -1. For any other key the
// result is 0 and dir is left alone.
int kr_direction_for_key(uint8_t key, kr_direction *dir) {
    static const int steps[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    if (key < 0xF0 || key > 0xF3) return 0;
    int i = key - 0xF0;
    *dir = {steps[i][0], steps[i][1], KR_T_DIRECTION_WORDS[i]};
    return 1;
}

// The lowest bit plays no part. 0x5C is half 46 and passes; 0x10 is half 8, in the gap between the
// two ranges, and blocks, as does half 0.
int kr_tile_walkable_byte(uint8_t byte) {
    int half = byte >> 1;
    return (half >= 1 && half <= 7) || (half >= 9 && half <= 21) || half == 34 || half == 36 ||
           half == 38 || half == 40 || half == 42 || half == 44 || half == 46 || half == 56;
}

// Looks at terrain only; the caller tests for a creature. A frigate needs half 0, which every
// other way of travel refuses. Horse and plane are kept off swamp (half 2), the plane off half 6
// too, and a rocket never moves by steps.
int kr_mode_passable(const kr_overworld *ow, int col, int row, uint8_t transport) {
    uint8_t byte = ow->map[cell_of(col, row)];
    int half = byte >> 1;
    switch (transport) {
    case KR_RIDE_HORSE: return kr_tile_walkable_byte(byte) && half != 2 && half != 96;
    case KR_RIDE_FRIGATE: return half == 0;
    case KR_RIDE_PLANE: return kr_tile_walkable_byte(byte) && half != 2 && half != 6;
    case KR_RIDE_ROCKET: return 0;
    default: return kr_tile_walkable_byte(byte);
    }
}

// Food is three BCD bytes, the highest first, and amount is packed the same way. The bytes are
// written as the subtraction goes, so a shortage returns 1 with the food already wrapped: 00 00 05
// less 0x19 leaves 99 99 86.
int food_spend(kr_ctx *ctx, uint32_t amount) {
    uint8_t *food = ctx->ds + KR_DS_FOOD;
    int borrow = bcd_sbb(food[2], static_cast<uint8_t>(amount), 0, &food[2]);
    borrow = bcd_sbb(food[1], static_cast<uint8_t>(amount >> 8), borrow, &food[1]);
    return bcd_sbb(food[0], static_cast<uint8_t>(amount >> 16), borrow, &food[0]);
}

int kr_overworld_spend_food(kr_ctx *ctx, uint32_t amount) {
    // Only a borrow kills: spending the very last of the food is survived.
    if (!food_spend(ctx, amount)) return 0;
    kr_death(ctx);
    return 1;
}

int kr_overworld_step_food(kr_ctx *ctx) {
    uint8_t ride = ctx->ds[KR_DS_TRANSPORT];
    // A horse or plane pays twice, 0.38 in all, and a frigate or rocket nothing. The payments are
    // separate, so the second can starve the player after the first was met.
    int steps = ride == KR_RIDE_HORSE || ride == KR_RIDE_PLANE        ? 2
                : ride == KR_RIDE_FRIGATE || ride == KR_RIDE_ROCKET ? 0
                                                                      : 1;
    for (int i = 0; i < steps; ++i)
        if (kr_overworld_spend_food(ctx, FOOD_STEP)) return 1;
    return 0;
}

// 0 without a direction, 1 when the cell is no door, 2 for a door without a key, 3 when it opens.
// The whole byte is compared, so 0xA1 is not a door.
int kr_unlock_rule(int has_direction, uint8_t byte, uint8_t keys) {
    if (!has_direction) return 0;
    if (byte != DOOR) return 1;
    return keys ? 3 : 2;
}

uint8_t kr_unlock_replacement(uint8_t byte) { return byte & 0xFE; }

// Keys are BCD: 0x10 becomes 0x09. Call it only with a key in hand, as rule 3 ensures, since zero
// would borrow.
uint8_t kr_unlock_spend_key(uint8_t keys) {
    uint8_t out;
    bcd_sbb(keys, 1, 0, &out);
    return out;
}

// 0 when already on foot, 1 when the ride cannot be left here, 2 when it can: on half 4 (bytes
// 0x08 and 0x09), or for a frigate also on half 0.
int kr_dismount_rule(uint8_t transport, uint8_t half) {
    if (transport >= KR_ON_FOOT) return 0;
    if (half == 4 || (transport == KR_RIDE_FRIGATE && half == 0)) return 2;
    return 1;
}

uint8_t kr_dismount_tile(uint8_t transport) { return static_cast<uint8_t>(transport * 2); }
// Counting up from KR_ON_FOOT keeps the value out of the range below it, by which kr_dismount_rule
// and kr_overworld_enter know a rider.
uint8_t kr_foot_stamp(uint8_t player_class) {
    return static_cast<uint8_t>(player_class * 2 + KR_ON_FOOT);
}

int kr_site_for_tile(uint8_t byte, const char **name, int *col, int *row) {
    // Entrance tiles 5..9: plain site, town, tower, castle, dungeon.
    static const int kinds[5] = {1, 2, 4, 3, 5};
    // Byte 0x1C is tile 7, kind 4, and starts at column 5, row 5; 0x14 is tile 5, kind 1, and
    // starts at column 31, row 62. Other tiles give kind 0 and an empty name. Each out pointer may
    // be null.
    int tile = byte >> 2, kind = 0;
    if (tile >= 5 && tile <= 9) kind = kinds[tile - 5];
    if (name) *name = kind ? KR_T_SITE_NAMES[tile - 5] : "";
    bool first_person = kind == 4 || kind == 5;
    if (col) *col = first_person ? 5 : 31;
    if (row) *row = first_person ? 5 : 62;
    return kind;
}

// Needs the coordinates before they are wrapped, or no edge would ever show. The surface, site 0,
// has no edge.
int kr_site_edge_crossed(int site, int col, int row) {
    return site != 0 && (!on_map(col) || !on_map(row));
}

void kr_overworld_set_cell(kr_overworld *ow, int col, int row, uint8_t byte) {
    int c = cell_of(col, row);
    ow->map[c] = byte;
    ow->map_base[c] = byte;
    ow->map_dirty = 1;
}

// Returns 1 only when a blocked step starves the player; a made step returns 0 even then.
int kr_overworld_move(kr_ctx *ctx, kr_overworld *ow, const kr_direction &dir) {
    uint8_t *ds = ctx->ds;
    int nx = ow->x + dir.dx, ny = ow->y + dir.dy;
    if (kr_site_edge_crossed(ow->cur_site, nx, ny)) {
        kr_overworld_site_leave(ctx, ow);
        return 0;
    }
    // Past the edge test only the surface can be out of range, and it wraps: left from column 0
    // leads to column 63.
    nx &= 63;
    ny &= 63;
    bool creature = kr_monsters_at(ctx, nx, ny) >= 0;
    // A locked step costs no food and skips the creatures' turn, but the countdowns still tick.
    if (ds[KR_DS_MOVE_LOCK]) {
        seam_str_out(ctx, dir.word);
        seam_str_out(ctx, KR_S_PARALIZED_MOVE);
        prompt(ctx);
        kr_overworld_tick_countdowns(ctx);
        return 0;
    }
    if (!creature && kr_mode_passable(ow, nx, ny, ds[KR_DS_TRANSPORT])) {
        ow->x = nx;
        ow->y = ny;
        seam_str_out(ctx, dir.word);
        prompt(ctx);
        kr_overworld_step_food(ctx); // starving on a made move: death, and the move stands
        // Acts on the cell stepped onto, before kr_gate_transit has its say.
        if (ds[KR_DS_SITE] == 0) terrain_effect(ctx, ow->map[cell_of(nx, ny)]);
        if (kr_gate_transit(ctx, ow)) kr_overworld_draw(ctx, ow);
        creature_turn(ctx, ow);
        kr_gate_turn(ctx, ow);
        return 0;
    }
    seam_str_out(ctx, dir.word);
    // A blocked step costs food like a made one, and the creatures still get their turn unless the
    // player starved.
    if (kr_overworld_step_food(ctx)) return 1;
    seam_str_out(ctx, KR_S_INVALID_MOVE);
    prompt(ctx);
    creature_turn(ctx, ow);
    return 0;
}

void kr_overworld_unlock(kr_ctx *ctx, kr_overworld *ow, int dx) {
    uint8_t *ds = ctx->ds;
    int tx = ow->x + dx;
    // Checked rather than wrapped, so a door across the map's edge cannot be reached.
    if (!on_map(tx) || !on_map(ow->y)) return seam_str_out(ctx, KR_S_NO_DOOR);
    switch (kr_unlock_rule(dx != 0, ow->map[cell_of(tx, ow->y)], ds[KR_DS_KEYS])) {
    case 3:
        ds[KR_DS_KEYS] = kr_unlock_spend_key(ds[KR_DS_KEYS]);
        // The door takes the byte of the player's own cell with its lowest bit cleared, so it
        // turns into the ground the player stands on.
        kr_overworld_set_cell(ow, tx, ow->y, kr_unlock_replacement(ow->map[cell_of(ow->x, ow->y)]));
        break;
    case 2: seam_str_out(ctx, KR_S_NO_KEYS); break;
    default: seam_str_out(ctx, KR_S_NO_DOOR); break;
    }
}

int kr_overworld_dismount(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    uint8_t ride = ds[KR_DS_TRANSPORT];
    int rule = kr_dismount_rule(ride, ow->map[cell_of(ow->x, ow->y)] >> 1);
    if (rule == 2) {
        // The ride is left on the map in the player's own cell, replacing the ground there.
        kr_overworld_set_cell(ow, ow->x, ow->y, kr_dismount_tile(ride));
        ds[KR_DS_TRANSPORT] = kr_foot_stamp(ds[KR_DS_PLAYER_CLASS]);
    }
    return rule;
}

int kr_overworld_store(kr_ctx *ctx, kr_overworld *ow, int is_map) {
    int r = kr_world_store(ctx, ow, is_map);
    uint16_t sector = buffer_sector(ow, is_map);
    if (r == KR_WORLD_OK) {
        // An older held copy must go once newer bytes are on the disk, or the next load would
        // bring it back over them.
        if (kr_held_buffer *h = find_held(ow, is_map, sector)) h->used = 0;
        return r;
    }
    // Nothing was loaded, so the buffer does not hold this sector and must not be kept for it.
    if (!(is_map ? ow->map_loaded : ow->monx_loaded)) return r;
    // MEND: a sector file that cannot be written is kept in memory, not lost with the reload
    // that follows, and is written by a later commit.
    hold(ow, is_map);
    std::fprintf(stderr,
                 "kr: could not write the %s of sector %u%u into %s (%s); kept in memory and "
                 "written at the next save\n",
                 is_map ? "map" : "creature file", sector & 15u, (sector >> 8) & 15u,
                 content_dir(ctx), kr_world_result_text(r));
    return r;
}

// Loads the map and creatures of cur_era and cur_site, which the caller has already set. Only a
// failed map load returns -1, before any creature data is touched, so that the caller can go back.
int site_reload(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    uint16_t sector = sector_of(ow->cur_era, ow->cur_site);
    int r = load_sector(ctx, ow, 1, sector);
    if (r != KR_WORLD_OK) {
        std::snprintf(ow->message, sizeof ow->message, "sector %d%d: %s (content directory %s)",
                      ow->cur_era, ow->cur_site, kr_world_result_text(r), content_dir(ctx));
        return -1;
    }
    // Clears six bytes a slot, so that no creature of the previous sector survives when the new
    // one has no creature file.
    std::memset(ds + KR_DS_MON_X, 0, 6 * KR_MON_SLOTS);
    const char *suffix = "";
    int count = kr_overworld_load_creatures(ctx, ow, sector, &suffix);
    ctx->unstamped_at_load = kr_monsters_unstamped_cells(ctx, ow);
    ow->edge = ow->cur_site != 0 ? 4 : 255;
    ds[KR_DS_EDGE_TILE] = ow->edge;
    if (kr_site_is_dungeon(ctx)) {
        // The strokes are loaded once and then kept. Without them the dungeon is still entered.
        if (!ow->strokes_loaded) {
            int s = kr_world_load_strokes(ctx, ow);
            if (s != KR_WORLD_OK)
                std::fprintf(stderr, "site: no `monsters` stroke table (%s) — sprites off\n",
                             kr_world_result_text(s));
        }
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
    seam_char_print(ctx, 0x0D);
    site_position back = position_of(ctx, ow);
    // Has to come before change_site, as it writes the current position and site. Its result is
    // not used, so a failed save does not stop the entry.
    save_body(ctx, ow); // the cell to come back to goes into player_xy with the record
    ow->has_return = 1;
    ow->return_x = ow->x;
    ow->return_y = ow->y;
    kr_monsters_store(ctx, ow);
    if (ctx->keep_site_state) {
        if (ow->map_dirty) kr_overworld_store(ctx, ow, 1);
        if (ow->monx_dirty) kr_overworld_store(ctx, ow, 0);
    }
    change_site(ctx, ow, {col, row, kind, ds[KR_DS_EDGE_TILE]});
    reload_or_stay(ctx, ow, back);
    seam_str_out(ctx, KR_S_PROMPT);
}

void kr_overworld_site_leave(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    site_position back = position_of(ctx, ow);
    // MEND: the cell the site was entered from, kept by the record (and by an enhanced save made
    // inside the site); player_xy holds it too unless such a save overwrote it with the
    // position inside the site, which put the player on the surface there.
    int to_x = ow->has_return ? ow->return_x : ds[KR_DS_PLAYER_XY];
    int to_y = ow->has_return ? ow->return_y : ds[KR_DS_PLAYER_XY + 1];
    // The buffers still hold the site that is being left, under map_sector and monx_sector, until
    // the reload below.
    change_site(ctx, ow, {to_x, to_y, 0, 255});
    kr_monsters_store(ctx, ow);
    // Without keep_site_state, changes still unsaved in the site are dropped when the reload
    // overwrites the buffers.
    if (ctx->keep_site_state) {
        if (ow->map_dirty) kr_overworld_store(ctx, ow, 1);
        if (ow->monx_dirty) kr_overworld_store(ctx, ow, 0);
    }
    reload_or_stay(ctx, ow, back);
    // If the surface failed to load, cur_site is the site again and the way back is still needed.
    if (ow->cur_site == 0) ow->has_return = 0;
}
