// The turn tail of every action that takes a turn, and PASS.
#include "game/turn.h"

#include "game/ai.h"
#include "game/creatures.h"
#include "game/death.h"
#include "game/dungeon.h"
#include "game/dungeon_map.h"
#include "game/overworld.h"
#include "game/replies.h"
#include "game/status.h"
#include "game/upkeep.h"
#include "game/view.h"
#include "gen_content.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/rng.h"
#include "machine/seams.h"

namespace {

constexpr uint32_t PASS_FOOD = 0x0A; // subtracts like 0x10: 0.10 of a food unit

} // namespace

void kr_overworld_pass(kr_ctx *ctx, kr_overworld *ow) {
    seam_str_out(ctx, KR_S_PASS);
    kr_cmd_done(ctx);
    kr_overworld_spend_food(ctx, PASS_FOOD);
    // MEND: in a tower or dungeon the pass is the dungeon's creature turn, which keeps each
    // creature to its own level and never takes hit points. The surface turn there matched the
    // dungeon's creatures by column and row whatever their level, so one on another level struck
    // (a window's idle passes killed a player standing still) and moved through other levels'
    // cells with surface addressing.
    if (kr_site_is_dungeon(ctx)) {
        ow->turns++;
        kr_overworld_tick_countdowns(ctx);
        kr_dungeon_creatures(ctx, ow);
        kr_dungeon_probe(ctx, ow);
        return;
    }
    creature_turn(ctx, ow);
}

void creature_turn(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    ow->turns++;
    kr_overworld_tick_countdowns(ctx);
    CreatureTurnResult r = kr_ai_creature_turn(ctx, ow, ow->x, ow->y);
    if (r.moved) {
        kr_monsters_restamp(ctx, ow);
        kr_monsters_store(ctx, ow);
    } else if (r.thefts) {
        kr_monsters_store(ctx, ow);
    }
    if (ds[KR_DS_SITE] == 0 && kr_monsters_wander(ctx, ow) >= 0) kr_monsters_store(ctx, ow);
    if (!r.damage) return;
    unsigned roll = kr_rand_byte_at(ctx, "creature_turn");
    auto hit = static_cast<uint8_t>((r.damage & roll & 0x77) + 1);
    if (!kr_overworld_hurt(ctx, 0x00, hit)) return kr_death(ctx);
    kr_status_draw(ctx);
    kr_overworld_flash(ctx, ow, 9, 5);
}
