// Commerce and theft in towns and castles: the Transact and Steal directions. The people speak
// (their talk text or their kind's two lines), the tax collector takes tribute and grants hit
// points, the counters of the four quarters sell armour, weapons, food and a horse at prices
// from INTELLIGENCE and CHARISMA, and the counters can be robbed.
#pragma once

#include <cstdint>

struct kr_ctx;
struct kr_overworld;

// What kr_commerce_transact did.
enum : int {
    KR_TRADE_NOTHING = 0,  // nothing happened
    KR_TRADE_BOUGHT = 1,   // something was bought and paid for
    KR_TRADE_DECLINED = 2, // a sale was declined or failed
    KR_TRADE_SPOKE = 3,    // someone spoke or took tribute
};

// What kr_commerce_steal took.
enum : int {
    KR_LOOT_NONE = 0,
    KR_LOOT_FOOD = 1,
    KR_LOOT_ARMOUR = 2,
    KR_LOOT_WEAPONS = 3,
};

// The shops, by quarter and by whether the site is a town (kr_commerce_shop_for).
enum : int {
    KR_SHOP_ARMOUR = 1,
    KR_SHOP_FOOD = 2,
    KR_SHOP_WEAPONS = 3,
    KR_SHOP_CLUES = 4,
    KR_SHOP_HORSE = 5,
    KR_SHOP_SPELLS = 6,
    KR_SHOP_NONE = 7, // a town's south-west quarter; the key seller in enhanced mode
    KR_SHOP_SPELLS_SW = 8,
};

// T and a direction (dx, dy each -1, 0 or 1): KR_TRADE_*.
int kr_commerce_transact(kr_ctx *ctx, kr_overworld *ow, int dx, int dy);
// S and a direction: KR_LOOT_*. Draws with the call-site tag "kr_commerce_steal".
int kr_commerce_steal(kr_ctx *ctx, kr_overworld *ow, int dx, int dy);

// A price: four packed BCD digits, the high byte in bits 8..15.
using kr_price = uint16_t;

// The price of value v for the player's INTELLIGENCE and CHARISMA bytes (raw values): the term
// of 4, 4, 8, 12, 20, ... (BCD, modulo 10000) that the value and the attributes' bit length pick.
kr_price kr_price_from_stats(uint8_t v, uint8_t intelligence, uint8_t charisma);
// Takes the price from `gold` (DS:0058): 1 paid, 0 not enough ("YOU DONT HAVE THAT MUCH!"
// shown, the gold unchanged).
int kr_spend_price(kr_ctx *ctx, kr_price price);
// The shop of the quarter the player stands in: KR_SHOP_*.
int kr_commerce_shop_for(int column, int row, int site_kind);
// Hundreds of hit points the tribute grants for the high byte of `hp`: 3, 2, 1 or 0.
int kr_tribute_raise_for(uint8_t hp_high);
// What a successful theft takes at the player's quarter, without the draws: KR_LOOT_*.
int kr_steal_loot_for(int column, int row, int site_kind);
