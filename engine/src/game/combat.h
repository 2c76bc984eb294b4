// Combat: the player's blows against creatures (hand weapons and the frigate's cannon), the
// death and pay of a creature, and the creature-side effects a creature turn needs (the three
// paralysing specials, the magic missile, the thief). Only draws and DS changes happen here; the
// callers print the messages.
#pragma once

#include <cstdint>

struct kr_ctx;

// What a blow did: damage dealt, and for a kill the gold (BCD) and experience paid.
struct CombatOutcome {
    uint8_t dealt;
    uint8_t gold_won;
    uint8_t exp_won;
};

// The DS offsets of the three countdowns a special sets.
inline constexpr int KR_COUNTER_LEGS = 0x26B;  // move_lock
inline constexpr int KR_COUNTER_ARMS = 0x26C;  // attack_lock
inline constexpr int KR_COUNTER_SLEEP = 0x26D; // sleep_turns

// What a blow did to a creature.
enum : int { KR_BLOW_MISSED = 0, KR_BLOW_HIT = 1, KR_BLOW_KILLED = 2 };

// The player's hand-weapon blow at a slot: missed (or no such slot), hit or killed.
int kr_combat_attack(kr_ctx *ctx, int slot, CombatOutcome *outcome);
// A cannon shot at a cell of the sector: 0 nothing hit, 1 hit, 2 killed; a kill pays nothing.
int kr_combat_cannon(kr_ctx *ctx, int col, int row, CombatOutcome *outcome);
// Damage to a slot: 1 it lives, 2 it died (paid in gold and experience when pay is set).
int apply_damage_to_slot(kr_ctx *ctx, int slot, int damage, CombatOutcome *outcome, bool pay);

// A special on one countdown (KR_COUNTER_*): 1 when it took effect, 0 when the protecting item
// saved the player or the offset is none of the three.
int kr_combat_special(kr_ctx *ctx, int counter);
// A thief's try: the DS offset (0xD6..0xE5) of the item that lost one unit, or 0.
int kr_combat_thief_steal(kr_ctx *ctx);
// The magic missile: always 1; it changes nothing.
int kr_combat_magic_missile(kr_ctx *ctx);

// An items byte by DS offset 0xD6..0xE5 (0 and nothing outside).
uint8_t kr_combat_item(const kr_ctx *ctx, int offset);
void kr_combat_set_item(kr_ctx *ctx, int offset, uint8_t value);
// A countdown by DS offset 0x26B..0x26D (0 and nothing outside).
uint8_t kr_combat_counter(const kr_ctx *ctx, int offset);
void kr_combat_set_counter(kr_ctx *ctx, int offset, uint8_t value);
