/*
 * Puts names to bytes of the DS mirror and turns an offset into a readable label. One constant
 * table holds each field's offset, width and name; kr_ds_field_at searches it for a byte, and
 * kr_ds_describe formats what that search finds. Nothing here reads or changes the mirror itself,
 * so neither function needs a kr_ctx or any setup before it is called.
 */
#include "machine/ds_map.h"

#include <cstdio>

#include "machine/ctx.h"

// Entries may overlap: player_record covers DS:0036 to DS:0135, and the fields inside it have
// entries of their own. A byte in that range without its own entry, such as DS:0068, still
// resolves to player_record.
const kr_ds_field KR_DS_MAP[] = {
    {KR_DS_VIEW_XY, 2, "view_xy"},
    {KR_DS_DUNGEON_FACING, 2, "dungeon_facing"},
    {KR_DS_EDGE_TILE, 1, "edge_tile"},
    {KR_DS_TRANSPORT, 1, "transport"},
    {KR_DS_CELL_HERE, 1, "cell_here"},
    {KR_DS_CELL_AHEAD, 1, "cell_ahead"},
    {KR_DS_CELL_BEHIND, 1, "cell_behind"},
    {KR_DS_STAGED_X, 1, "staged_x"},
    {KR_DS_STAGED_Y, 1, "staged_y"},
    {KR_DS_FLOOR, 1, "floor"},
    {KR_DS_LIGHT, 1, "light"},
    {KR_DS_TEXT_COL, 1, "text_col"},
    {KR_DS_TEXT_ROW, 1, "text_row"},
    {KR_DS_RIGHT_MARGIN, 1, "right_margin"},
    {KR_DS_PLAYER_RECORD, 256, "player_record"},
    {KR_DS_PLAYER_NAME, 16, "player_name"},
    {KR_DS_PLAYER_SEX, 1, "player_sex"},
    {KR_DS_PLAYER_CLASS, 1, "player_class"},
    {KR_DS_PLAYER_RACE, 1, "player_race"},
    {KR_DS_ERA, 1, "era"},
    {KR_DS_SITE, 1, "site"},
    {KR_DS_PLAYER_STATS, 6, "player_stats"},
    {KR_DS_HP, 2, "hp"},
    {KR_DS_FOOD, 3, "food"},
    {KR_DS_EXP, 2, "exp"},
    {KR_DS_GOLD, 2, "gold"},
    {KR_DS_PLAYER_XY, 2, "player_xy"},
    {KR_DS_SPAWN_COUNT, 1, "spawn_count"},
    {KR_DS_READY_WEAPON, 1, "ready_weapon"},
    {KR_DS_WORN_ARMOUR, 1, "worn_armour"},
    {KR_DS_READY_SPELL, 1, "ready_spell"},
    {KR_DS_TORCHES, 1, "torches"},
    {KR_DS_KEYS, 1, "keys"},
    {KR_DS_TOOLS, 1, "tools"},
    {KR_DS_ROCKET_PARKED, 1, "rocket_parked"},
    {KR_DS_ROCKET_XY, 2, "rocket_xy"},
    {KR_DS_PLANET, 1, "planet"},
    {KR_DS_GATE_PHASE, 1, "gate_phase"},
    {KR_DS_GATE_TIMER, 1, "gate_timer"},
    {KR_DS_SPEED, 2, "speed"},
    {KR_DS_WEAPON_COUNTS, 10, "weapon_counts"},
    {KR_DS_ARMOUR_COUNTS, 8, "armour_counts"},
    {KR_DS_SPELL_COUNTS, 10, "spell_counts"},
    {KR_DS_ITEMS, 16, "items"},
    {KR_DS_MON_X, 32, "mon_x"},
    {KR_DS_MON_Y, 32, "mon_y"},
    {KR_DS_MON_HP, 32, "mon_hp"},
    {KR_DS_MON_TYPE, 32, "mon_type"},
    {KR_DS_MON_KIND, 32, "mon_kind"},
    {KR_DS_MON_ROLE, 32, "mon_role"},
    {KR_DS_WANDER_X, 32, "wander_x"},
    {KR_DS_WANDER_Y, 32, "wander_y"},
    {KR_DS_STORY_FLAG, 1, "story_flag"},
    {KR_DS_TEXT_ATTR, 1, "text_attr"},
    {KR_DS_RNG_STATE, 6, "rng_state"},
    {KR_DS_TIME_STOP, 1, "time_stop"},
    {KR_DS_MOVE_LOCK, 1, "move_lock"},
    {KR_DS_ATTACK_LOCK, 1, "attack_lock"},
    {KR_DS_SLEEP_TURNS, 1, "sleep_turns"},
    {KR_DS_MAP_BASE, 2, "map_base"},
    {KR_DS_LEFT_MARGIN, 1, "left_margin"},
    {KR_DS_SPEED_BASE, 2, "speed_base"},
    {KR_DS_BASE_DELAYS, 40, "base_delays"},
    {KR_DS_SCALED_DELAYS, 40, "scaled_delays"},
};
const size_t KR_DS_MAP_COUNT = sizeof(KR_DS_MAP) / sizeof(KR_DS_MAP[0]);

// scaled_delays has the highest offset in the table, so its end, 0x0580 + 40 = 0x05A8, bounds
// every entry. A field added beyond it needs this check moved to that field.
static_assert(KR_DS_SCALED_DELAYS + 40 <= KR_DS_SIZE, "the map ends inside the mirror");
static_assert(KR_DS_PLAYER_RECORD + KR_PLAYER_RECORD_SIZE == 0x0136, "player record ends at 0135");
static_assert(KR_DS_WANDER_Y + KR_MON_SLOTS == 0x0237, "creature table ends at 0236");

// Scans the whole table, because the first match need not be the narrowest: DS:0051 meets
// player_record (256 bytes) before hp (2 bytes), and hp replaces it. The strict width comparison
// keeps the earlier entry on a tie.
const kr_ds_field *kr_ds_field_at(uint16_t offset) {
    const kr_ds_field *best = nullptr;
    for (size_t i = 0; i < KR_DS_MAP_COUNT; ++i) {
        const kr_ds_field &f = KR_DS_MAP[i];
        if (offset >= f.offset && offset < f.offset + f.width && (!best || f.width < best->width))
            best = &f;
    }
    return best;
}

const char *kr_ds_describe(uint16_t offset, char *buf, size_t size) {
    const kr_ds_field *f = kr_ds_field_at(offset);
    // The first byte of a field gets the bare name and later bytes get their distance from it:
    // DS:0052 gives "DS:0052 hp+1" and DS:0068 gives "DS:0068 player_record+50".
    if (!f)
        std::snprintf(buf, size, "DS:%04X", offset);
    else if (f->width == 1 || offset == f->offset)
        std::snprintf(buf, size, "DS:%04X %s", offset, f->name);
    else
        std::snprintf(buf, size, "DS:%04X %s+%d", offset, f->name, offset - f->offset);
    return buf;
}
