#include "game/ai.h"

#include <cstdlib>

#include "game/combat.h"
#include "game/overworld.h"
#include "game/replies.h"
#include "gen_content.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/rng.h"
#include "machine/seams.h"

namespace {

constexpr uint8_t SEA_SERPENT = 0x2C, PIRATE_SHIP = 0x48; // these two keep to the water
constexpr uint8_t SPIDER = 0x34, EYE = 0x38, GHOST = 0x3C, WIZARD = 0xF8, THIEF = 0xFC;
constexpr uint8_t TOWN_FLOOR = 0x70, FORCE_FIELD = 0x5C;
constexpr unsigned SPECIAL_BELOW = 32;  // a near creature casts on draws below 32
constexpr unsigned NEW_STEP_BELOW = 64; // a wanderer picks a new step on draws below 64
constexpr int FLEE_AT = 14;             // hit points at which a creature turns to flee
constexpr int REGAIN_UP_TO = 16;        // a chasing creature regains one point a turn to this

// The cells each kind of creature may step onto, by map code: the two that keep to the water,
// the rest, and the rest again where the force field lets them through (tile codes to 0x77).
struct enter_tables {
    bool water[256], land[256], land_field[256];
};

constexpr enter_tables make_enter_tables() {
    enter_tables e{};
    for (int c = 0; c < 256; ++c) {
        e.water[c] = c == 0x00;
        e.land[c] = c == TOWN_FLOOR || (c >= 0x01 && c <= 0x13 && c != 0x04 && c != 0x10);
        e.land_field[c] = e.land[c] || c == FORCE_FIELD;
    }
    return e;
}

constexpr enter_tables ENTER = make_enter_tables();

constexpr const bool *enter_table_of(uint8_t tile) {
    if (tile == SEA_SERPENT || tile == PIRATE_SHIP) return ENTER.water;
    return tile <= 0x77 ? ENTER.land_field : ENTER.land;
}

// The table of every kind, looked up once a creature (every creature chases on every turn).
constexpr struct enter_table_by_tile {
    const bool *of[256];
    constexpr enter_table_by_tile() : of{} {
        for (int c = 0; c < 256; ++c)
            of[c] = enter_table_of(static_cast<uint8_t>(c));
    }
} ENTER_BY_TILE;

const bool *enter_table(uint8_t tile) {
    return ENTER_BY_TILE.of[tile];
}

// creature_may_enter with the table of the creature's kind chosen once.
bool may_enter(const kr_ctx *ctx, const kr_overworld *ow, const bool *table, int col, int row) {
    col &= 63;
    row &= 63;
    if (!table[ow->map[row * 64 + col]]) return false;
    return ctx->ds[KR_DS_SITE] == 0 || (col != 0 && row != 0);
}

struct turn {
    kr_ctx *ctx;
    kr_overworld *ow;
    uint8_t *ds;
    int px, py; // the player's cell
    bool roles; // the site is one whose creatures have roles (nothing in a turn changes it)
    CreatureTurnResult r;
};

uint8_t &at(const turn &t, int array, int slot) {
    return t.ds[array + slot];
}

bool site_with_roles(const uint8_t *ds) {
    uint8_t site = ds[KR_DS_SITE];
    return site >= KR_SITE_PLAIN && site <= KR_SITE_CASTLE;
}

// One axis toward the player, the shorter way round the 64-cell wrap (a tie at 32 goes -1).
constexpr struct step_table {
    int8_t by_offset[64];
    constexpr step_table() : by_offset{} {
        for (int m = 1; m < 64; ++m)
            by_offset[m] = m < 32 ? 1 : -1;
    }
} STEPS;

int step_toward(int to, int from) {
    return STEPS.by_offset[(to - from) & 63];
}

bool is_player(const turn &t, int col, int row) {
    return col == t.px && row == t.py;
}

// A paralysing special: its text, then the counter unless the protecting item saves.
void paralyse(turn &t, const char *text, int counter, const char *saved) {
    seam_str_out(t.ctx, text);
    kr_carriage_return(t.ctx);
    if (kr_combat_special(t.ctx, counter)) {
        t.r.specials++;
    } else {
        seam_str_out(t.ctx, saved);
        kr_carriage_return(t.ctx);
    }
    seam_str_out(t.ctx, KR_S_PROMPT);
}

// Step 3: a creature within two cells (plain differences, no wrap) may cast.
void specials(turn &t, int x, int y, uint8_t tile) {
    if (std::abs(t.px - x) > 2 || std::abs(t.py - y) > 2) return;
    t.r.near++;
    if (kr_rand_byte_at(t.ctx, "special_gate") >= SPECIAL_BELOW) return;
    switch (tile) {
    case SPIDER:
        paralyse(t, KR_S_LEGS_PARALIZED, KR_COUNTER_LEGS, KR_S_SAVED_BY_BOOTS);
        break;
    case EYE:
        paralyse(t, KR_S_ARMS_PARALIZED, KR_COUNTER_ARMS, KR_S_SAVED_BY_CLOAK);
        break;
    case GHOST:
        paralyse(t, KR_S_SLEEP_SPELL, KR_COUNTER_SLEEP, KR_S_SAVED_BY_IDOL);
        break;
    case WIZARD:
        seam_str_out(t.ctx, KR_S_MAGIC_MISSILE);
        kr_carriage_return(t.ctx);
        t.r.specials += static_cast<uint32_t>(kr_combat_magic_missile(t.ctx));
        seam_str_out(t.ctx, KR_S_PROMPT);
        break;
    default:
        break;
    }
}

// Step 4, the blow from the adjacent cell; the thief tries its hand first.
void strike(turn &t, int slot, uint8_t tile) {
    t.r.attacks++;
    if (tile == THIEF && kr_combat_thief_steal(t.ctx)) {
        t.r.thefts++;
        seam_str_out(t.ctx, KR_S_THIEF_STOLE);
        kr_carriage_return(t.ctx);
        seam_str_out(t.ctx, KR_S_PROMPT);
    }
    unsigned r = kr_rand_byte_at(t.ctx, "kr_ai_creature_turn");
    if (r < 128 && (r & 7) >= t.ds[KR_DS_WORN_ARMOUR])
        t.r.damage += at(t, KR_DS_MON_HP, slot) / 4u + 1u;
}

// Step 8: the creature leaves its cell to the base map and stands on the new one.
void move_to(turn &t, int slot, int col, int row) {
    kr_overworld *ow = t.ow;
    int from = at(t, KR_DS_MON_Y, slot) * 64 + at(t, KR_DS_MON_X, slot);
    if (from < KR_SECTOR_MAP_SIZE)
        ow->map[from] = ow->map_base[from]; // a damaged slot may lie beyond
    ow->map_dirty = 1;
    ow->map[row * 64 + col] = at(t, KR_DS_MON_TYPE, slot);
    at(t, KR_DS_MON_X, slot) = static_cast<uint8_t>(col);
    at(t, KR_DS_MON_Y, slot) = static_cast<uint8_t>(row);
    t.r.moved++;
}

// Step 5: the first enterable candidate step; the player's cell stops the creature. Inlined in
// both callers: every creature of the surface chases on every turn.
[[gnu::always_inline]] inline void chase(turn &t, int slot, int x, int y, int sx, int sy) {
    uint8_t &hp = at(t, KR_DS_MON_HP, slot);
    if (hp < REGAIN_UP_TO) hp++;
    if (t.ds[KR_DS_TIME_STOP]) return;
    // The candidates are (sx, sy), then (0, sy) when sy is not 0, else (sx, 0), then (sx, 0).
    // Nothing changes between two tries, so a candidate equal to an earlier one is not tried.
    const bool *table = enter_table(at(t, KR_DS_MON_TYPE, slot));
    auto tried = [&](int col, int row) {
        if (!may_enter(t.ctx, t.ow, table, col, row)) return false;
        if (!is_player(t, col, row)) move_to(t, slot, col, row);
        return true;
    };
    if (tried((x + sx) & 63, (y + sy) & 63) || sy == 0) return;
    if (sx != 0 && tried(x & 63, (y + sy) & 63)) return;
    tried((x + sx) & 63, y & 63);
}

int8_t wander_step(unsigned byte) {
    return byte == 0 ? 0 : byte >= 128 ? -1 : 1;
}

// Step 7: a stored step, re-drawn now and then; time stop still draws but holds the creature.
void wander(turn &t, int slot, int x, int y) {
    uint8_t &wx = at(t, KR_DS_WANDER_X, slot), &wy = at(t, KR_DS_WANDER_Y, slot);
    if (kr_rand_byte_at(t.ctx, "creature_wander_step") < NEW_STEP_BELOW) {
        wx = static_cast<uint8_t>(wander_step(kr_rand_byte_at(t.ctx, "creature_wander_step")));
        wy = static_cast<uint8_t>(wander_step(kr_rand_byte_at(t.ctx, "creature_wander_step")));
    }
    if ((wx == 0 && wy == 0) || t.ds[KR_DS_TIME_STOP]) return;
    int col = (x + static_cast<int8_t>(wx)) & 63, row = (y + static_cast<int8_t>(wy)) & 63;
    if (may_enter(t.ctx, t.ow, enter_table(at(t, KR_DS_MON_TYPE, slot)), col, row) &&
        !is_player(t, col, row))
        move_to(t, slot, col, row);
}

enum class mode { idle, hostile, follow, wander };

// Step 2: inside plain sites, towns and castles the role byte (signed) decides.
mode mode_of(const turn &t, int slot) {
    if (!t.roles) return mode::hostile;
    auto role = static_cast<int8_t>(at(t, KR_DS_MON_ROLE, slot));
    if (role <= 0) return mode::idle;
    if (role == 1) return mode::hostile;
    if (role == 2) return mode::follow;
    return mode::wander;
}

void creature(turn &t, int slot) {
    uint8_t tile = at(t, KR_DS_MON_TYPE, slot);
    t.r.processed++;
    int x = at(t, KR_DS_MON_X, slot), y = at(t, KR_DS_MON_Y, slot);
    int sx = step_toward(t.px, x), sy = step_toward(t.py, y);
    switch (mode_of(t, slot)) {
    case mode::idle:
        return;
    case mode::wander:
        return wander(t, slot, x, y);
    case mode::follow:
        return chase(t, slot, x, y, sx, sy);
    case mode::hostile:
        break;
    }
    specials(t, x, y, tile);
    if (at(t, KR_DS_MON_HP, slot) <= FLEE_AT) {
        t.r.fleeing++;
        sx = -sx;
        sy = -sy;
    }
    if (is_player(t, (x + sx) & 63, (y + sy) & 63)) return strike(t, slot, tile);
    chase(t, slot, x, y, sx, sy);
}

} // namespace

int creature_may_enter(const kr_ctx *ctx, const kr_overworld *ow, uint8_t tile, int col, int row) {
    return may_enter(ctx, ow, enter_table(tile), col, row) ? 1 : 0;
}

CreatureTurnResult kr_ai_creature_turn(kr_ctx *ctx, kr_overworld *ow, int player_col,
                                       int player_row) {
    turn t{
        ctx, ow, ctx->ds, player_col, player_row, site_with_roles(ctx->ds), CreatureTurnResult{}};
    // Later slots see the moves of earlier ones: every move changes the map at once.
    for (int slot = KR_MON_SLOTS - 1; slot >= 0; --slot)
        if (at(t, KR_DS_MON_TYPE, slot)) creature(t, slot);
    return t.r;
}

void kr_ai_alarm(kr_ctx *ctx) {
    if (ctx->ds[KR_DS_SITE] == 0) return;
    for (int s = 0; s < 8; ++s)
        ctx->ds[KR_DS_MON_ROLE + s] = 1;
}
