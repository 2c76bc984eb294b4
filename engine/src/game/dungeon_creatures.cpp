// The creatures of towers and dungeons: new ones in the free slots of the table, and their turn
// after every action, a step towards the player (or away, when weak) and the three attacks that
// do something: the gremlin's theft of food, the strong magic's sleep and the blown-out torch.
// Dungeon creatures never take hit points.
#include "game/dungeon.h"

#include <initializer_list>

#include "game/dungeon_map.h"
#include "game/overworld.h"
#include "game/replies.h"
#include "game/upkeep.h"
#include "gen_content.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/seams.h"

namespace {

constexpr uint8_t FLEE_HP = 14;        // a creature with this many hit points or fewer flees
constexpr unsigned ATTACK_MISS = 0x3F; // a drawn byte above this misses
constexpr uint8_t KIND_BAT = 2, KIND_GREMLIN = 5, KIND_MAGE = 7;
constexpr uint32_t GREMLIN_FOOD = 0x01; // BCD one in the lowest food byte

struct slot_ref {
    uint8_t *ds;
    int s;
    uint8_t &x() const { return ds[KR_DS_MON_X + s]; }
    uint8_t &y() const { return ds[KR_DS_MON_Y + s]; }
    uint8_t &hp() const { return ds[KR_DS_MON_HP + s]; }
    uint8_t &type() const { return ds[KR_DS_MON_TYPE + s]; }
    uint8_t &level() const { return ds[KR_DS_MON_KIND + s]; }
};

int sign_of(int delta) {
    auto d = static_cast<int8_t>(delta); // the DOS code compared the difference as a signed byte
    return d > 0 ? 1 : d < 0 ? -1 : 0;
}

// The creature reached for the player's cell: a byte decides whether it touches; only a
// creature on the player's own level has any effect, and only three kinds have one.
void attack(kr_ctx *ctx, const slot_ref &m, DungeonTurnResult &r) {
    uint8_t *ds = ctx->ds;
    r.attacks++;
    if (seam_rand_byte(ctx) > ATTACK_MISS || m.level() != ds[KR_DS_FLOOR]) return;
    switch (m.type()) {
    case KIND_GREMLIN:
        kr_carriage_return(ctx);
        seam_str_out(ctx, KR_S_DG_GREMLIN);
        r.effects++;
        kr_overworld_spend_food(ctx, GREMLIN_FOOD);
        break;
    case KIND_MAGE:
        kr_carriage_return(ctx);
        seam_str_out(ctx, KR_S_DG_MAGIC);
        r.effects++;
        ds[KR_DS_SLEEP_TURNS] = static_cast<uint8_t>(seam_rand_byte(ctx) & 7);
        break;
    case KIND_BAT:
        if (!ds[KR_DS_LIGHT]) break;
        kr_carriage_return(ctx);
        seam_str_out(ctx, KR_S_DG_BLOWN_OUT);
        r.effects++;
        ds[KR_DS_LIGHT] = 0;
        break;
    default:
        break;
    }
}

enum step_result { STEP_BLOCKED, STEP_DONE };

// One step of the creature to (tx, ty): an attack on the player's cell, a move, the end of its
// turn behind another creature, or blocked (the caller may then try the other axis).
step_result try_step(kr_ctx *ctx, kr_overworld *ow, const slot_ref &m, int tx, int ty,
                     DungeonTurnResult &r) {
    uint8_t *ds = ctx->ds;
    if (static_cast<uint8_t>(tx) == static_cast<uint8_t>(ow->x) &&
        static_cast<uint8_t>(ty) == static_cast<uint8_t>(ow->y)) {
        attack(ctx, m, r);
        return STEP_DONE;
    }
    if (m.level() != ds[KR_DS_FLOOR]) {
        r.blocked++;
        return STEP_BLOCKED;
    }
    uint8_t &to = kr_dungeon_cell(ow->map, m.level(), tx, ty);
    if (to == KR_DG_ROCK || to == KR_DG_WALL) {
        r.blocked++;
        return STEP_BLOCKED;
    }
    if (to & KR_DG_KIND) {
        r.crowded++;
        return STEP_DONE;
    }
    // Floor, chests, ladders, and also doors and the other wall codes: the creature goes there.
    uint8_t &from = kr_dungeon_cell(ow->map, m.level(), m.x(), m.y());
    from &= 0xF0;
    m.x() = static_cast<uint8_t>(tx);
    m.y() = static_cast<uint8_t>(ty);
    to |= m.type();
    ow->map_dirty = 1;
    r.moved++;
    return STEP_DONE;
}

// The two steps of try_step for a creature on another level than the player's, where most of
// them are: neither moves it, so each is the attack on the player's cell or blocked.
void other_level(kr_ctx *ctx, kr_overworld *ow, const slot_ref &m, int sx, int sy,
                 DungeonTurnResult &r) {
    auto px = static_cast<uint8_t>(ow->x), py = static_cast<uint8_t>(ow->y);
    uint8_t x = m.x(), y = m.y();
    if (sx != 0) {
        if (static_cast<uint8_t>(x + sx) == px && y == py) return attack(ctx, m, r);
        r.blocked++;
    }
    if (sy != 0) {
        if (x == px && static_cast<uint8_t>(y + sy) == py) return attack(ctx, m, r);
        r.blocked++;
    }
}

void creature_turn(kr_ctx *ctx, kr_overworld *ow, const slot_ref &m, DungeonTurnResult &r) {
    r.looked++;
    int sx = sign_of(ow->x - m.x()), sy = sign_of(ow->y - m.y());
    if (m.hp() <= FLEE_HP) {
        sx = -sx;
        sy = -sy;
        r.fleeing++;
    }
    if (m.level() != ctx->ds[KR_DS_FLOOR]) return other_level(ctx, ow, m, sx, sy, r);
    if (sx != 0 && try_step(ctx, ow, m, m.x() + sx, m.y(), r) == STEP_DONE) return;
    if (sy != 0) try_step(ctx, ow, m, m.x(), m.y() + sy, r);
}

} // namespace

int kr_dungeon_spawn(kr_ctx *ctx, kr_overworld *ow) {
    int created = 0;
    for (int i = KR_MON_SLOTS - 1; i >= 1; --i) {
        slot_ref m{ctx->ds, i};
        if (m.type()) continue;
        int f = i / 2; // slot i lives on level i / 2
        int x = (seam_rand_byte(ctx) & 7) * 2 + 1, y = (seam_rand_byte(ctx) & 7) * 2 + 1;
        uint8_t &cell = kr_dungeon_cell(ow->map, f, x, y);
        if (cell != 0) continue;
        int k = static_cast<int>(seam_rand_byte(ctx) & 7);
        if (k == 7 || f < 2 * k) continue; // stronger kinds only deeper down
        m.x() = static_cast<uint8_t>(x);
        m.y() = static_cast<uint8_t>(y);
        m.level() = static_cast<uint8_t>(f);
        m.type() = static_cast<uint8_t>(k + 1);
        m.hp() = static_cast<uint8_t>(((f + 2 * k + 2) * 8) | 0x10);
        cell |= static_cast<uint8_t>(k + 1);
        ow->map_dirty = 1;
        ++created;
    }
    return created;
}

DungeonTurnResult kr_dungeon_creatures(kr_ctx *ctx, kr_overworld *ow) {
    DungeonTurnResult r{};
    kr_dungeon_spawn(ctx, ow);
    for (int i = KR_MON_SLOTS - 1; i >= 1; --i) {
        slot_ref m{ctx->ds, i};
        if (m.type()) creature_turn(ctx, ow, m, r);
    }
    return r;
}

void kr_dungeon_settle_loaded(kr_ctx *ctx, kr_overworld *ow) {
    for (int i = 0; i < KR_MON_SLOTS; ++i) {
        slot_ref m{ctx->ds, i};
        if (!m.type()) continue;
        for (uint8_t *map : {ow->map, ow->map_base}) {
            uint8_t &cell = kr_dungeon_cell(map, m.level(), m.x(), m.y());
            if (cell != KR_DG_ROCK) cell &= static_cast<uint8_t>(~KR_DG_KIND);
        }
    }
}
