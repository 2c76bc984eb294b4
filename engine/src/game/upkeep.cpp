/*
 * Takes food and hit points off as packed BCD, last byte first with the borrow carried up;
 * starvation runs the death here, lost hit points are left to the caller.
 */
#include "game/upkeep.h"

#include "game/death.h"
#include "machine/bcd.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"

namespace {

constexpr uint8_t FOOD_STEP = 0x19; // 0.19 of a food unit

} // namespace

void kr_overworld_tick_countdowns(kr_ctx *ctx) {
    // The zero test keeps a finished countdown from wrapping to 255.
    for (int off = KR_DS_TIME_STOP; off <= KR_DS_SLEEP_TURNS; ++off)
        if (ctx->ds[off]) --ctx->ds[off];
}

bool kr_overworld_hurt(kr_ctx *ctx, uint8_t hi, uint8_t lo) {
    uint8_t *ds = ctx->ds;
    uint8_t new_lo, new_hi;
    // Hit points 01 00 less 00 01 borrow from the high byte and leave 00 99.
    int borrow = bcd_sbb(ds[KR_DS_HP + 1], lo, 0, &new_lo);
    if (bcd_sbb(ds[KR_DS_HP], hi, borrow, &new_hi)) return false;
    ds[KR_DS_HP] = new_hi;
    ds[KR_DS_HP + 1] = new_lo;
    return true;
}

int food_spend(kr_ctx *ctx, uint32_t amount) {
    uint8_t *food = ctx->ds + KR_DS_FOOD;
    // Each byte is stored at once, so food has already wrapped when the final borrow is returned.
    int borrow = bcd_sbb(food[2], static_cast<uint8_t>(amount), 0, &food[2]);
    borrow = bcd_sbb(food[1], static_cast<uint8_t>(amount >> 8), borrow, &food[1]);
    return bcd_sbb(food[0], static_cast<uint8_t>(amount >> 16), borrow, &food[0]);
}

int kr_overworld_spend_food(kr_ctx *ctx, uint32_t amount) {
    if (!food_spend(ctx, amount)) return 0;
    kr_death(ctx);
    return 1;
}

int kr_overworld_step_food(kr_ctx *ctx) {
    uint8_t ride = ctx->ds[KR_DS_TRANSPORT];
    int steps = ride == KR_RIDE_HORSE || ride == KR_RIDE_PLANE      ? 2
                : ride == KR_RIDE_FRIGATE || ride == KR_RIDE_ROCKET ? 0
                                                                    : 1;
    // Stopping at the first starvation keeps a second step from running the death again.
    for (int i = 0; i < steps; ++i)
        if (kr_overworld_spend_food(ctx, FOOD_STEP)) return 1;
    return 0;
}
