// Transact and Steal: the DOS game's dealings with the people of towns and castles. Every text
// goes to the text window through seam_str_out and seam_char_print; money is the four BCD
// digits of DS:0058 `gold`.
#include "game/commerce.h"

#include <cstdio>

#include "game/overworld.h"
#include "gen_content.h"
#include "machine/bcd.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/rng.h"
#include "machine/seams.h"

namespace {

constexpr uint8_t COUNTER = 0x7C;  // a shop counter; every code from 0x80 up serves too
constexpr uint8_t MERCHANT = 0x68; // who stands two cells beyond the counter
constexpr uint8_t TAX_COLLECTOR = 0x6C;
constexpr uint8_t ROLE_TALK = 0x80; // a role from here up speaks talk text role - 0x80
constexpr uint8_t ROLE_HOSTILE = 1; // slot 0's role once the town is alarmed
constexpr uint8_t CLASS_THIEF = 3;
constexpr kr_price TRIBUTE = 0x0050;
constexpr int TALK_BUFFER = 160;
constexpr const char *STEAL_SITE = "kr_commerce_steal";

// Price values: food 3, a horse 4, a key 5; a weapon its number, armour twice its number.
constexpr uint8_t FOOD_VALUE = 3, HORSE_VALUE = 4, KEY_VALUE = 5;

// The outfitter's goods (enhanced mode): what each choice is called, its price value and the DS
// count it raises.
struct outfit {
    const char *name;
    uint8_t value;
    int count;
};
constexpr outfit OUTFITS[] = {
    {KR_S_TORCH, 2, KR_DS_TORCHES},
    {KR_T_ITEMS[7], 5, KR_DS_ITEMS + 7},   // ANKH
    {KR_T_ITEMS[15], 3, KR_DS_ITEMS + 15}, // TRI-LITHIUM
};

struct speaker {
    uint8_t type;
    const char *text;
};

constexpr speaker SPEAKERS[] = {
    {0x60, KR_S_SAYS_GUARD},   {0x64, KR_S_SAYS_JESTER}, {0x68, KR_S_SAYS_MERCHANT},
    {0xF0, KR_S_SAYS_FIGHTER}, {0xF4, KR_S_SAYS_CLERIC}, {0xF8, KR_S_SAYS_WIZARD},
    {0xFC, KR_S_SAYS_THIEF},
};

// The numbered menus of the armour and weapons shops (sell_from_catalogue).
struct catalogue {
    const char *menu;
    int highest;              // the last choice on the menu
    const char *const *names; // KR_T_ARMOUR or KR_T_WEAPONS
    int value_step;           // price value = value_step x choice
    int counts;               // DS offset of the count of choice 0
};

constexpr catalogue ARMOUR_SHOP = {KR_S_ARMOUR_SHOP, 6, KR_T_ARMOUR, 2, KR_DS_ARMOUR_COUNTS};
constexpr catalogue WEAPONS_SHOP = {KR_S_WEAPONS_SHOP, 8, KR_T_WEAPONS, 1, KR_DS_WEAPON_COUNTS};

// A count or a high byte plus v in BCD: 99 + 1 wraps to 00, nothing saturates.
void bcd_raise(uint8_t &b, uint8_t v) {
    int carry = 0;
    b = bcd_add_byte(b, v, &carry);
}

kr_price bcd_add_price(kr_price a, kr_price b) {
    int carry = 0;
    uint8_t lo = bcd_add_byte(a & 0xFF, b & 0xFF, &carry);
    uint8_t hi = bcd_add_byte(a >> 8, b >> 8, &carry);
    return static_cast<kr_price>(hi << 8 | lo);
}

int significant_bits(unsigned s) {
    int bits = 1;
    while (s >> bits)
        ++bits;
    return bits;
}

uint8_t &cell_at(kr_overworld *ow, int col, int row) {
    return ow->map[(row & 63) * 64 + (col & 63)];
}

// The counter in the direction and its merchant two cells on, as the DOS test read `map`.
bool faces_counter(kr_overworld *ow, int dx, int dy) {
    uint8_t counter = cell_at(ow, ow->x + dx, ow->y + dy);
    if (counter != COUNTER && counter < 0x80) return false;
    return cell_at(ow, ow->x + 2 * dx, ow->y + 2 * dy) == MERCHANT;
}

// The highest slot from 31 down to 1 with a creature on the cell; slot 0 is never found.
int creature_on(const kr_ctx *ctx, int col, int row) {
    const uint8_t *ds = ctx->ds;
    for (int s = KR_MON_SLOTS - 1; s >= 1; --s)
        if (ds[KR_DS_MON_TYPE + s] && ds[KR_DS_MON_X + s] == col && ds[KR_DS_MON_Y + s] == row)
            return s;
    return -1;
}

void show_engine_line(kr_ctx *ctx, const char *what) {
    char line[64];
    std::snprintf(line, sizeof line, KR_S_ENGINE_LINE, what);
    seam_str_out(ctx, line);
}

// The four digits of a price, high byte first, one nibble each.
void show_price(kr_ctx *ctx, kr_price price) {
    char digits[5];
    for (int i = 0; i < 4; ++i)
        digits[i] = static_cast<char>('0' + ((price >> (12 - 4 * i)) & 15));
    digits[4] = 0;
    seam_str_out(ctx, digits);
}

kr_price price_of(const kr_ctx *ctx, int value) {
    const uint8_t *stats = ctx->ds + KR_DS_PLAYER_STATS;
    return kr_price_from_stats(static_cast<uint8_t>(value), stats[5], stats[3]);
}

// A key through the wait that shows the current picture first; false when there is none.
bool wait_key(kr_ctx *ctx, uint8_t *key) {
    uint8_t k[2] = {0, 0};
    if (seam_key_wait_shown(ctx, k) < 1) return false;
    *key = k[0];
    return true;
}

// The 'Y' of a yes-or-no question, echoed; false for any other key or none.
bool yes(kr_ctx *ctx) {
    uint8_t key = 0;
    if (!wait_key(ctx, &key) || key != 'Y') return false;
    seam_char_print(ctx, key);
    return true;
}

int speak(kr_ctx *ctx, kr_overworld *ow, int slot) {
    const uint8_t *ds = ctx->ds;
    uint8_t role = ds[KR_DS_MON_ROLE + slot];
    if (role >= ROLE_TALK) {
        char text[TALK_BUFFER];
        if (kr_world_tlkx_record(ow, role - ROLE_TALK, text, sizeof text) > 0) {
            seam_str_out(ctx, text);
            return KR_TRADE_SPOKE;
        }
        show_engine_line(ctx, KR_S_NO_DIALOGUE);
        return KR_TRADE_NOTHING;
    }
    uint8_t type = ds[KR_DS_MON_TYPE + slot];
    for (const speaker &s : SPEAKERS) {
        if (s.type != type) continue;
        seam_str_out(ctx, s.text);
        return KR_TRADE_SPOKE;
    }
    return -1; // not one who speaks
}

// The tax collector takes 50 gold and raises the hit points by up to 300.
int tribute(kr_ctx *ctx) {
    uint8_t *ds = ctx->ds;
    seam_str_out(ctx, KR_S_TRIBUTE_WELCOME);
    if (!kr_spend_price(ctx, TRIBUTE)) return KR_TRADE_SPOKE;
    int m = kr_tribute_raise_for(ds[KR_DS_HP]);
    seam_str_out(ctx, KR_S_TRIBUTE_RAISE);
    const char raise[5] = {'0', static_cast<char>('0' + m), '0', '0', 0};
    seam_str_out(ctx, raise);
    bcd_raise(ds[KR_DS_HP], static_cast<uint8_t>(m));
    return KR_TRADE_SPOKE;
}

// The numbered menu of the armour and weapons shops.
// MEND: enhanced mode only. The DOS counts wrap from 99 to 00 (food 9900 and up to 00xx, which
// starves the character at the next turn); a purchase or theft that would wrap is refused.
bool carries_no_more(kr_ctx *ctx, uint8_t count) {
    if (ctx->opt.enhanced != 1 || count != 0x99) return false;
    seam_str_out(ctx, KR_S_CARRY_NO_MORE);
    return true;
}

// A numbered menu's choice, echoed: 1..highest, 0 when the player left it ("THANKS FOR COMING
// BY..." shown), -1 when the input ended.
int menu_choice(kr_ctx *ctx, const char *menu, int highest) {
    seam_str_out(ctx, menu);
    uint8_t key = 0;
    do {
        if (!wait_key(ctx, &key)) return -1;
        // MEND: enhanced fidelity only. Escape leaves the menu as 0 does; the DOS menu waited on
        // for a digit.
    } while ((key < '0' || key > '9') && (key != KR_KEY_ESCAPE || ctx->opt.enhanced != 1));
    int d = key == KR_KEY_ESCAPE ? 0 : key - '0';
    if (key != KR_KEY_ESCAPE) seam_char_print(ctx, key);
    if (d != 0 && d <= highest) return d;
    seam_str_out(ctx, KR_S_THANKS_FOR_COMING);
    return 0;
}

// "AH! YES!", the name and the price of value v; Y pays and raises the BCD count by one.
int offer(kr_ctx *ctx, const char *name, int value, uint8_t &count) {
    seam_str_out(ctx, KR_S_AH_YES);
    seam_str_out(ctx, name);
    kr_price price = price_of(ctx, value);
    seam_str_out(ctx, KR_S_FOR_YOU_ONLY);
    show_price(ctx, price);
    seam_str_out(ctx, KR_S_HOW_BOUT_IT);
    if (!yes(ctx)) {
        seam_str_out(ctx, KR_S_OH_WELL);
        return KR_TRADE_DECLINED;
    }
    if (!kr_spend_price(ctx, price)) return KR_TRADE_DECLINED;
    seam_str_out(ctx, KR_S_SOLD);
    bcd_raise(count, 1);
    return KR_TRADE_BOUGHT;
}

int sell_from_catalogue(kr_ctx *ctx, const catalogue &c) {
    int d = menu_choice(ctx, c.menu, c.highest);
    if (d <= 0) return KR_TRADE_DECLINED;
    if (carries_no_more(ctx, ctx->ds[c.counts + d])) return KR_TRADE_DECLINED;
    return offer(ctx, c.names[d], c.value_step * d, ctx->ds[c.counts + d]);
}

int sell_food(kr_ctx *ctx) {
    if (carries_no_more(ctx, ctx->ds[KR_DS_FOOD])) return KR_TRADE_DECLINED;
    kr_price price = price_of(ctx, FOOD_VALUE);
    seam_str_out(ctx, KR_S_FOOD_COSTS);
    show_price(ctx, price);
    seam_str_out(ctx, KR_S_FOOD_WANT);
    uint8_t key = 0;
    bool got = wait_key(ctx, &key);
    if (got) seam_char_print(ctx, key);
    if (!got || key != 'Y') {
        seam_str_out(ctx, KR_S_FOOD_NO);
        return KR_TRADE_DECLINED;
    }
    seam_str_out(ctx, KR_S_FOOD_YES);
    seam_str_out(ctx, KR_S_FOOD_TO_GO);
    if (!kr_spend_price(ctx, price)) return KR_TRADE_DECLINED;
    bcd_raise(ctx->ds[KR_DS_FOOD], 1);
    seam_str_out(ctx, KR_S_FOOD_THANKS);
    return KR_TRADE_BOUGHT;
}

int sell_horse(kr_ctx *ctx) {
    kr_price price = price_of(ctx, HORSE_VALUE);
    seam_str_out(ctx, KR_S_HORSE_WELCOME);
    show_price(ctx, price);
    seam_str_out(ctx, KR_S_HORSE_DEAL);
    if (!yes(ctx)) {
        seam_str_out(ctx, KR_S_HORSE_BYE);
        return KR_TRADE_DECLINED;
    }
    if (!kr_spend_price(ctx, price)) return KR_TRADE_DECLINED;
    seam_str_out(ctx, KR_S_HORSE_RIDE);
    ctx->ds[KR_DS_TRANSPORT] = KR_RIDE_HORSE;
    return KR_TRADE_BOUGHT;
}

// MEND: enhanced mode only. Nothing in the DOS game hands out keys, so a locked door is a dead
// end; the counter of the quarter where a town keeps no shop sells them, one at a time.
int sell_key(kr_ctx *ctx) {
    uint8_t &keys = ctx->ds[KR_DS_KEYS];
    if (keys == 0x99) {
        seam_str_out(ctx, KR_S_KEYS_FULL);
        return KR_TRADE_DECLINED;
    }
    kr_price price = price_of(ctx, KEY_VALUE);
    seam_str_out(ctx, KR_S_KEYS_GREETING);
    show_price(ctx, price);
    seam_str_out(ctx, KR_S_KEYS_DEAL);
    if (!yes(ctx)) {
        seam_str_out(ctx, KR_S_OH_WELL);
        return KR_TRADE_DECLINED;
    }
    if (!kr_spend_price(ctx, price)) return KR_TRADE_DECLINED;
    seam_str_out(ctx, KR_S_KEYS_SOLD);
    bcd_raise(keys, 1);
    return KR_TRADE_BOUGHT;
}

// MEND: enhanced mode only. Nothing in the DOS game hands out torches, an ANKH or TRI-LITHIUM,
// so towers, dungeons and the rocket were closed to a character that brought none; the counter
// of a castle's or plain site's south-west quarter (the unbuilt spell shop's) sells them.
int sell_outfit(kr_ctx *ctx) {
    constexpr int goods = static_cast<int>(sizeof OUTFITS / sizeof OUTFITS[0]);
    int d = menu_choice(ctx, KR_S_OUTFIT_MENU, goods);
    if (d <= 0) return KR_TRADE_DECLINED;
    const outfit &o = OUTFITS[d - 1];
    if (carries_no_more(ctx, ctx->ds[o.count])) return KR_TRADE_DECLINED;
    return offer(ctx, o.name, o.value, ctx->ds[o.count]);
}

int shop(kr_ctx *ctx, int number) {
    switch (number) {
    case KR_SHOP_ARMOUR:
        return sell_from_catalogue(ctx, ARMOUR_SHOP);
    case KR_SHOP_WEAPONS:
        return sell_from_catalogue(ctx, WEAPONS_SHOP);
    case KR_SHOP_FOOD:
        return sell_food(ctx);
    case KR_SHOP_HORSE:
        return sell_horse(ctx);
    case KR_SHOP_CLUES:
        show_engine_line(ctx, KR_S_CLUE_SELLER);
        return KR_TRADE_NOTHING;
    case KR_SHOP_SPELLS_SW:
        if (ctx->opt.enhanced == 1) return sell_outfit(ctx);
        show_engine_line(ctx, KR_S_SPELL_SHOP);
        return KR_TRADE_NOTHING;
    case KR_SHOP_SPELLS:
        show_engine_line(ctx, KR_S_SPELL_SHOP);
        return KR_TRADE_NOTHING;
    default:
        return ctx->opt.enhanced == 1 ? sell_key(ctx) : KR_TRADE_NOTHING;
    }
}

int no_response(kr_ctx *ctx) {
    seam_str_out(ctx, KR_S_NO_RESPONSE);
    return KR_TRADE_NOTHING;
}

int no_luck(kr_ctx *ctx) {
    seam_str_out(ctx, KR_S_NO_LUCK);
    return KR_LOOT_NONE;
}

} // namespace

kr_price kr_price_from_stats(uint8_t v, uint8_t intelligence, uint8_t charisma) {
    unsigned s = ((v > 247 ? 1u : 0u) + intelligence + charisma) & 0xFF;
    long n = static_cast<long>(v) + 8 - significant_bits(s);
    if (n == 0) n = 65536; // the DOS loop counter ran from 0 through the whole 16-bit range
    kr_price before = 0x0004, term = 0x0004;
    for (long i = 0; i < n; ++i) {
        kr_price next = bcd_add_price(before, term);
        before = term;
        term = next;
    }
    return term;
}

int kr_spend_price(kr_ctx *ctx, kr_price price) {
    uint8_t *gold = ctx->ds + KR_DS_GOLD;
    uint8_t lo = 0, hi = 0;
    int borrow = bcd_sbb(gold[1], price & 0xFF, 0, &lo);
    if (bcd_sbb(gold[0], price >> 8, borrow, &hi)) {
        seam_str_out(ctx, KR_S_NOT_ENOUGH_GOLD);
        return 0;
    }
    gold[0] = hi;
    gold[1] = lo;
    return 1;
}

int kr_commerce_shop_for(int column, int row, int site_kind) {
    bool east = column >= 32, south = row >= 32;
    int shop =
        south ? (east ? KR_SHOP_HORSE : KR_SHOP_NONE) : (east ? KR_SHOP_ARMOUR : KR_SHOP_WEAPONS);
    return site_kind == KR_SITE_TOWN ? shop : shop + 1;
}

int kr_tribute_raise_for(uint8_t hp_high) {
    if (hp_high <= 0x4F) return 3;
    if (hp_high <= 0x74) return 2;
    if (hp_high <= 0x98) return 1;
    return 0;
}

int kr_steal_loot_for(int column, int row, int site_kind) {
    if (row >= 32) return KR_LOOT_NONE;
    if (site_kind == KR_SITE_PLAIN && column >= 32) return KR_LOOT_FOOD;
    if (site_kind == KR_SITE_TOWN) return column >= 32 ? KR_LOOT_ARMOUR : KR_LOOT_WEAPONS;
    return KR_LOOT_NONE;
}

int kr_commerce_transact(kr_ctx *ctx, kr_overworld *ow, int dx, int dy) {
    uint8_t *ds = ctx->ds;
    if (ds[KR_DS_SITE] == 0 || !ow->map_loaded) return no_response(ctx);
    int slot = creature_on(ctx, (ow->x + dx) & 63, (ow->y + dy) & 63);
    if (slot >= 0) {
        int r = speak(ctx, ow, slot);
        if (r >= 0) return r;
        if (ds[KR_DS_MON_TYPE + slot] == TAX_COLLECTOR) return tribute(ctx);
        return no_response(ctx);
    }
    if (!faces_counter(ow, dx, dy)) return no_response(ctx);
    return shop(ctx, kr_commerce_shop_for(ow->x, ow->y, ds[KR_DS_SITE]));
}

int kr_commerce_steal(kr_ctx *ctx, kr_overworld *ow, int dx, int dy) {
    uint8_t *ds = ctx->ds;
    if (!faces_counter(ow, dx, dy)) return no_luck(ctx);
    if (ds[KR_DS_PLAYER_CLASS] != CLASS_THIEF && kr_rand_byte_at(ctx, STEAL_SITE) >= 128)
        return no_luck(ctx);
    if (kr_rand_byte_at(ctx, STEAL_SITE) >= 128) return no_luck(ctx);
    // The guards of an alarmed town (slot 0 hostile) watch every counter.
    if (ds[KR_DS_MON_ROLE] == ROLE_HOSTILE) return no_luck(ctx);
    switch (kr_steal_loot_for(ow->x, ow->y, ds[KR_DS_SITE])) {
    case KR_LOOT_FOOD:
        seam_str_out(ctx, KR_S_STEAL_FOOD);
        if (!carries_no_more(ctx, ds[KR_DS_FOOD])) bcd_raise(ds[KR_DS_FOOD], 1);
        return KR_LOOT_FOOD;
    case KR_LOOT_WEAPONS: {
        seam_str_out(ctx, KR_S_STEAL_WEAPONS);
        uint8_t &count = ds[KR_DS_WEAPON_COUNTS + (kr_rand_byte_at(ctx, STEAL_SITE) & 7) + 1];
        if (!carries_no_more(ctx, count)) bcd_raise(count, 1);
        return KR_LOOT_WEAPONS;
    }
    case KR_LOOT_ARMOUR: {
        seam_str_out(ctx, KR_S_STEAL_ARMOUR);
        uint8_t &count = ds[KR_DS_ARMOUR_COUNTS + (kr_rand_byte_at(ctx, STEAL_SITE) & 3) + 1];
        if (!carries_no_more(ctx, count)) bcd_raise(count, 1);
        return KR_LOOT_ARMOUR;
    }
    default:
        return no_luck(ctx);
    }
}
