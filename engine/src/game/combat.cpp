#include "game/combat.h"

#include "machine/bcd.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/rng.h"

namespace {

constexpr int STRENGTH = KR_DS_PLAYER_STATS;    // DS:004B, used by its raw byte value
constexpr int AGILITY = KR_DS_PLAYER_STATS + 1; // DS:004C, likewise
static_assert(STRENGTH == 0x4B && AGILITY == 0x4C);
static_assert(KR_COUNTER_LEGS == KR_DS_MOVE_LOCK && KR_COUNTER_ARMS == KR_DS_ATTACK_LOCK &&
              KR_COUNTER_SLEEP == KR_DS_SLEEP_TURNS);
constexpr int ITEM_BOOTS = 3, ITEM_CLOAK = 4, ITEM_GREEN_IDOL = 14;
constexpr int ITEMS_END = KR_DS_ITEMS + 16;
constexpr unsigned SAVE_BELOW = 64;  // a protecting item saves on draws of 64 and more
constexpr unsigned STEAL_BELOW = 64; // a thief takes something on draws below 64

uint8_t &slot_byte(kr_ctx *ctx, int array, int slot) {
    return ctx->ds[array + slot];
}

void put(CombatOutcome *outcome, int dealt, uint8_t gold, uint8_t exp) {
    if (outcome) *outcome = {static_cast<uint8_t>(dealt), gold, exp};
}

// The item that protects against the special on a countdown, or -1 for no countdown.
int protecting_item(int counter) {
    switch (counter) {
    case KR_COUNTER_LEGS:
        return ITEM_BOOTS;
    case KR_COUNTER_ARMS:
        return ITEM_CLOAK;
    case KR_COUNTER_SLEEP:
        return ITEM_GREEN_IDOL;
    default:
        return -1;
    }
}

} // namespace

int kr_combat_attack(kr_ctx *ctx, int slot, CombatOutcome *outcome) {
    put(outcome, 0, 0, 0);
    if (slot < 0 || slot >= KR_MON_SLOTS) return KR_BLOW_MISSED;
    const uint8_t *ds = ctx->ds;
    // The AGILITY byte is the threshold by its raw value: 0x25 counts as 37.
    unsigned r = kr_rand_byte_at(ctx, "kr_combat_attack");
    if (r / 2 >= ds[AGILITY]) return KR_BLOW_MISSED;
    int damage = (ds[STRENGTH] + 8 * ds[KR_DS_READY_WEAPON]) / 4;
    return apply_damage_to_slot(ctx, slot, damage, outcome, true);
}

int kr_combat_cannon(kr_ctx *ctx, int col, int row, CombatOutcome *outcome) {
    put(outcome, 0, 0, 0);
    const uint8_t *ds = ctx->ds;
    // Slot 0 is never hit.
    for (int s = KR_MON_SLOTS - 1; s >= 1; --s) {
        if (!ds[KR_DS_MON_TYPE + s] || ds[KR_DS_MON_X + s] != col || ds[KR_DS_MON_Y + s] != row)
            continue;
        int damage = static_cast<int>(kr_rand_byte_at(ctx, "kr_combat_cannon") | 0x20);
        return apply_damage_to_slot(ctx, s, damage, outcome, false);
    }
    return KR_BLOW_MISSED;
}

int apply_damage_to_slot(kr_ctx *ctx, int slot, int damage, CombatOutcome *outcome, bool pay) {
    uint8_t &hp = slot_byte(ctx, KR_DS_MON_HP, slot);
    // Original fidelity: a blow of exactly the creature's hit points leaves it standing at 0,
    // where the lookup of a cell no longer finds it.
    bool lives = ctx->opt.enhanced == 1 ? hp > damage : hp >= damage;
    if (lives) {
        hp = static_cast<uint8_t>(hp - damage);
        put(outcome, damage, 0, 0);
        return KR_BLOW_HIT;
    }
    hp = 0;
    slot_byte(ctx, KR_DS_MON_TYPE, slot) = 0;
    slot_byte(ctx, KR_DS_MON_KIND, slot) = 0; // the column and row stay
    if (!pay) {
        put(outcome, damage, 0, 0);
        return KR_BLOW_KILLED;
    }
    unsigned g = kr_rand_byte_at(ctx, "apply_damage_to_slot");
    unsigned e = kr_rand_byte_at(ctx, "apply_damage_to_slot");
    auto gold = static_cast<uint8_t>((g & 0x16) | 1); // 01, 03, 05, 07, 11, 13, 15 or 17
    auto exp = static_cast<uint8_t>(e & 7);
    uint8_t *ds = ctx->ds;
    bcd_adc2(&ds[KR_DS_GOLD], &ds[KR_DS_GOLD + 1], gold);
    bcd_adc2(&ds[KR_DS_EXP], &ds[KR_DS_EXP + 1], exp);
    put(outcome, damage, gold, exp);
    return KR_BLOW_KILLED;
}

int kr_combat_special(kr_ctx *ctx, int counter) {
    int item = protecting_item(counter);
    if (item < 0) return 0;
    if (ctx->ds[KR_DS_ITEMS + item] && kr_rand_byte_at(ctx, "kr_combat_special") >= SAVE_BELOW)
        return 0;
    // A value of 0 takes effect without a single turn of paralysis.
    ctx->ds[counter] = static_cast<uint8_t>(kr_rand_byte_at(ctx, "kr_combat_special") & 15);
    return 1;
}

int kr_combat_thief_steal(kr_ctx *ctx) {
    if (kr_rand_byte_at(ctx, "kr_combat_thief_steal") >= STEAL_BELOW) return 0;
    unsigned i = kr_rand_byte_at(ctx, "kr_combat_thief_steal") & 15;
    uint8_t &count = ctx->ds[KR_DS_ITEMS + i];
    if (!count) return 0;
    count = static_cast<uint8_t>(kr_bcd_dec1(count));
    return KR_DS_ITEMS + static_cast<int>(i);
}

int kr_combat_magic_missile(kr_ctx *) {
    return 1;
}

uint8_t kr_combat_item(const kr_ctx *ctx, int offset) {
    return offset >= KR_DS_ITEMS && offset < ITEMS_END ? ctx->ds[offset] : 0;
}

void kr_combat_set_item(kr_ctx *ctx, int offset, uint8_t value) {
    if (offset >= KR_DS_ITEMS && offset < ITEMS_END) ctx->ds[offset] = value;
}

uint8_t kr_combat_counter(const kr_ctx *ctx, int offset) {
    return protecting_item(offset) >= 0 ? ctx->ds[offset] : 0;
}

void kr_combat_set_counter(kr_ctx *ctx, int offset, uint8_t value) {
    if (protecting_item(offset) >= 0) ctx->ds[offset] = value;
}
