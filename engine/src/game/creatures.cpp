#include "game/creatures.h"

#include <bit>
#include <cstring>

#include "game/overworld.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/rng.h"

namespace {

// kSpawnArms: the nine kinds of surface arrival.
constexpr kr_spawn_arm SPAWN_ARMS[9] = {
    {0x30, 16, 0x08},  {0xFC, 32, 0x08},  {0x34, 64, 0x08},  {0x2C, 64, 0x00},  {0xF0, 128, 0x08},
    {0x48, 160, 0x00}, {0x38, 192, 0x08}, {0xF8, 224, 0x08}, {0x3C, 255, 0x08},
};

constexpr int TABLE_BYTES = 6 * KR_MON_SLOTS; // the part of the table the creature file holds

struct slot_view {
    const uint8_t *ds;
    int s;
    uint8_t x() const { return ds[KR_DS_MON_X + s]; }
    uint8_t y() const { return ds[KR_DS_MON_Y + s]; }
    uint8_t hp() const { return ds[KR_DS_MON_HP + s]; }
    uint8_t type() const { return ds[KR_DS_MON_TYPE + s]; }
    uint8_t kind() const { return ds[KR_DS_MON_KIND + s]; }
    bool placed() const { return x() != 0 || y() != 0; }
    bool occupied() const { return type() != 0; }
    // Surface addressing; -1 for a damaged slot whose cell lies beyond the map.
    int cell() const {
        int c = y() * 64 + x();
        return c < KR_SECTOR_MAP_SIZE ? c : -1;
    }
};

bool in_dungeon(const kr_ctx *ctx) {
    uint8_t site = ctx->ds[KR_DS_SITE];
    return site == KR_SITE_TOWER || site == KR_SITE_DUNGEON;
}

} // namespace

int kr_monsters_spawn(kr_ctx *ctx, kr_overworld *ow) {
    if (!ctx || !ow || !ow->monx_loaded) return 0;
    std::memcpy(ctx->ds + KR_DS_MON_X, ow->monx, TABLE_BYTES);
    std::memset(ctx->ds + KR_DS_WANDER_X, 0, 2 * KR_MON_SLOTS);
    int placed = 0;
    for (int s = 0; s < KR_MON_SLOTS; ++s) {
        slot_view m{ctx->ds, s};
        if (!m.placed()) continue;
        ++placed;
        if (m.occupied() && m.cell() >= 0) ow->map[m.cell()] = m.type();
    }
    return placed;
}

int kr_monsters_count(const kr_ctx *ctx) {
    if (!ctx) return 0;
    int n = 0;
    for (int s = 0; s < KR_MON_SLOTS; ++s)
        n += slot_view{ctx->ds, s}.occupied() ? 1 : 0;
    return n;
}

void kr_monsters_clear_spawn_cells(kr_ctx *ctx, kr_overworld *ow) {
    if (!ctx || !ow) return;
    for (int s = 0; s < KR_MON_SLOTS; ++s) {
        slot_view m{ctx->ds, s};
        if (!m.occupied() || m.cell() < 0) continue;
        ow->map[m.cell()] = 0x70;
        ow->map_base[m.cell()] = 0x70;
    }
}

void kr_monsters_restamp(kr_ctx *ctx, kr_overworld *ow) {
    if (!ctx || !ow || !ow->map_loaded) return;
    std::memcpy(ow->map, ow->map_base, KR_SECTOR_MAP_SIZE);
    bool dungeon = in_dungeon(ctx);
    for (int s = 0; s < KR_MON_SLOTS; ++s) {
        slot_view m{ctx->ds, s};
        if (!m.occupied() || !m.placed()) continue;
        if (dungeon) {
            // Levels of 16 by 16: the DOS code formed row * 16 + column in a byte.
            int cell = (m.kind() & 15) * 256 + ((m.y() * 16 + m.x()) & 0xFF);
            ow->map[cell] |= m.type();
            ow->map_dirty = 1;
        } else if (m.cell() >= 0) {
            ow->map[m.cell()] = m.type();
        }
    }
}

void kr_monsters_store(kr_ctx *ctx, kr_overworld *ow) {
    if (!ctx || !ow || !ow->monx_loaded) return;
    std::memcpy(ow->monx, ctx->ds + KR_DS_MON_X, TABLE_BYTES);
    ow->monx_dirty = 1;
}

namespace {

// The high bit of every byte of v that is zero, and of no other.
uint64_t zero_bytes(uint64_t v) {
    constexpr uint64_t LOWS = 0x7F7F7F7F7F7F7F7Fu;
    return ~(((v & LOWS) + LOWS) | v) & ~LOWS;
}

// The highest free slot from 31 down to 1, or -1: eight type bytes looked at together (a full
// table, as the surface has most of the time, is looked through on every turn).
int highest_free_slot(const uint8_t *ds) {
    if constexpr (std::endian::native == std::endian::little) {
        static_assert(KR_MON_SLOTS % 8 == 0, "the slots go in groups of eight");
        for (int g = KR_MON_SLOTS - 8; g >= 0; g -= 8) {
            uint64_t types;
            std::memcpy(&types, ds + KR_DS_MON_TYPE + g, 8);
            uint64_t free = zero_bytes(types);
            if (g == 0) free &= ~uint64_t{0x80}; // slot 0 is never a new arrival's
            if (free) return g + (63 - std::countl_zero(free)) / 8;
        }
        return -1;
    }
    for (int s = KR_MON_SLOTS - 1; s >= 1; --s)
        if (!ds[KR_DS_MON_TYPE + s]) return s;
    return -1;
}

} // namespace

int kr_monsters_at(const kr_ctx *ctx, int col, int row) {
    if (!ctx) return -1;
    // Every move asks: eight slots are looked at together for the cell, and only a group with a
    // slot on it is gone through one by one.
    constexpr uint64_t ONES = 0x0101010101010101u;
    const uint64_t want_x = ONES * static_cast<uint8_t>(col),
                   want_y = ONES * static_cast<uint8_t>(row);
    static_assert(KR_MON_SLOTS % 8 == 0, "the slots go in groups of eight");
    for (int g = 0; g < KR_MON_SLOTS; g += 8) {
        uint64_t x, y;
        std::memcpy(&x, ctx->ds + KR_DS_MON_X + g, 8);
        std::memcpy(&y, ctx->ds + KR_DS_MON_Y + g, 8);
        uint64_t on_cell = zero_bytes(x ^ want_x) & zero_bytes(y ^ want_y);
        if (on_cell == 0) continue;
        if constexpr (std::endian::native == std::endian::little) {
            // The slots on the cell, lowest first: byte k of the group is slot g + k.
            for (; on_cell; on_cell &= on_cell - 1) {
                slot_view m{ctx->ds, g + std::countr_zero(on_cell) / 8};
                if (m.hp() && m.placed()) return m.s;
            }
            continue;
        }
        for (int s = g; s < g + 8; ++s) {
            slot_view m{ctx->ds, s};
            if (m.hp() && m.placed() && m.x() == static_cast<uint8_t>(col) &&
                m.y() == static_cast<uint8_t>(row))
                return s;
        }
    }
    return -1;
}

int kr_monsters_nearest(const kr_ctx *ctx, int col, int row) {
    if (!ctx) return -1;
    int best = -1, best_distance = 0;
    for (int s = 0; s < KR_MON_SLOTS; ++s) {
        slot_view m{ctx->ds, s};
        if (!m.placed()) continue;
        int dx = col - m.x(), dy = row - m.y();
        int d = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
        if (best < 0 || d < best_distance) {
            best = s;
            best_distance = d;
        }
    }
    return best;
}

int kr_monsters_ghost_cells(const kr_ctx *ctx, const kr_overworld *ow) {
    if (!ctx || !ow || !ow->map_loaded) return 0;
    // The cells of occupied, placed slots; at most 32, so a short list beats a map-sized mark.
    int marked[KR_MON_SLOTS], n_marked = 0;
    for (int s = 0; s < KR_MON_SLOTS; ++s) {
        slot_view m{ctx->ds, s};
        if (m.occupied() && m.placed() && m.cell() >= 0) marked[n_marked++] = m.cell();
    }
    // This runs after every turn: the maps are compared eight bytes at a time, and only the few
    // cells that differ are looked up.
    int ghosts = 0;
    for (int c = 0; c < KR_SECTOR_MAP_SIZE; c += 8) {
        uint64_t a, b;
        std::memcpy(&a, ow->map + c, 8);
        std::memcpy(&b, ow->map_base + c, 8);
        if (a == b) continue;
        for (int k = c; k < c + 8; ++k) {
            if (ow->map[k] == ow->map_base[k]) continue;
            bool creature = false;
            for (int i = 0; i < n_marked && !creature; ++i)
                creature = marked[i] == k;
            if (!creature) ++ghosts;
        }
    }
    return ghosts;
}

void kr_monsters_ghosts_due(kr_overworld *ow) {
    ow->ghosts_due = 1;
}

void kr_monsters_ghosts_take(kr_ctx *ctx, kr_overworld *ow) {
    ow->ghosts_due = 0;
    ctx->ghosts = kr_monsters_ghost_cells(ctx, ow);
}

void kr_monsters_ghosts_settle(kr_ctx *ctx, kr_overworld *ow) {
    if (ow->ghosts_due) kr_monsters_ghosts_take(ctx, ow);
}

int kr_monsters_unstamped_cells(const kr_ctx *ctx, const kr_overworld *ow) {
    if (!ctx || !ow || !ow->map_loaded) return 0;
    int count = 0;
    for (int s = 0; s < KR_MON_SLOTS; ++s) {
        slot_view m{ctx->ds, s};
        if (m.occupied() && m.placed() && m.cell() >= 0 && ow->map[m.cell()] != m.type()) ++count;
    }
    return count;
}

kr_spawn_arm kr_spawn_arm_for(uint8_t bits) {
    if (bits == 0) return SPAWN_ARMS[8];
    int row = 0;
    while (!(bits & (1u << row)))
        ++row;
    return SPAWN_ARMS[row];
}

int kr_monsters_wander(kr_ctx *ctx, kr_overworld *ow) {
    if (!ctx || !ow || !ow->map_loaded) return -1;
    uint8_t *ds = ctx->ds;
    int slot = highest_free_slot(ds);
    if (slot < 0) return -1;
    unsigned col = kr_rand_byte_at(ctx, "kr_monsters_wander");
    if (col > 62) return -1;
    unsigned row = kr_rand_byte_at(ctx, "kr_monsters_wander");
    if (row >= 128) return -1;
    row &= 63;
    int cell = static_cast<int>(row * 64 + col);
    uint8_t code = ow->map[cell];
    ds[KR_DS_MON_X + slot] = static_cast<uint8_t>(col);
    ds[KR_DS_MON_Y + slot] = static_cast<uint8_t>(row);
    ds[KR_DS_MON_KIND + slot] = code;
    uint8_t before = ds[KR_DS_SPAWN_COUNT];
    ds[KR_DS_SPAWN_COUNT] = static_cast<uint8_t>(before + 1);
    kr_spawn_arm arm = kr_spawn_arm_for(ds[KR_DS_SPAWN_COUNT]);
    if (code != arm.map_code) {
        ds[KR_DS_SPAWN_COUNT] = before; // the slot keeps its cell but stays free
        return -1;
    }
    ds[KR_DS_MON_TYPE + slot] = arm.tile;
    ds[KR_DS_MON_HP + slot] = arm.hp;
    ow->map[cell] = arm.tile;
    return slot;
}
