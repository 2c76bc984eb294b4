#include "game/gates.h"

#include <cstdio>
#include <cstdlib>

#include "files/world.h"
#include "game/commit.h"
#include "game/creatures.h"
#include "game/maps.h"
#include "game/overworld.h"
#include "game/replies.h"
#include "game/terrain.h"
#include "gen_content.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/seams.h"

namespace {

struct gate_cell {
    int col, row;
};

// k_gates: the four cells each Earth era's gate moves through, by slot.
constexpr gate_cell GATES[5][4] = {
    {{29, 56}, {31, 56}, {33, 56}, {35, 56}}, {{34, 8}, {47, 28}, {36, 56}, {20, 37}},
    {{16, 16}, {48, 24}, {42, 24}, {19, 52}}, {{56, 52}, {28, 12}, {33, 23}, {20, 52}},
    {{18, 23}, {50, 34}, {52, 24}, {8, 11}},
};

// The partner rule: the gates of eras 1, 2 and 3 that lead somewhere; all others are inert.
struct gate_partner {
    int era, slot, to;
};
constexpr gate_partner PARTNERS[] = {{1, 1, 2}, {2, 1, 1}, {2, 2, 3}, {3, 2, 2}};

constexpr uint8_t GATE_RESET = 8; // moves until the gates move again
constexpr uint8_t PHASE_STEP = 2; // gate_phase keeps to 0, 2, 4, 6

void advance_phase(uint8_t *ds) {
    ds[KR_DS_GATE_TIMER] = GATE_RESET;
    ds[KR_DS_GATE_PHASE] = static_cast<uint8_t>((ds[KR_DS_GATE_PHASE] + PHASE_STEP) & 7);
}

// MEND: the era's map replaces the loaded one only when it loads, in either fidelity (a save
// after the DOS transit named an era whose map cannot be opened, so the game could not be
// resumed), and, in enhanced fidelity only, when its gate cell can be entered by what the player
// rides; otherwise the player stays where they stood, on the map they stood on, and the screen
// says why. The DOS transit placed the player whatever the load did.
bool load_era(kr_ctx *ctx, kr_overworld *ow, int era, int col, int row) {
    // MEND: enhanced fidelity only. A changed map (a conveyance taken, a door opened) is
    // written, with the creature file, before the next era's map replaces it; the DOS transit
    // dropped it.
    if (ctx->opt.enhanced == 1) {
        ow->unkept = 0;
        kr_monsters_store(ctx, ow);
        kr_overworld_store_sector(ctx, ow);
        if (kr_overworld_refuse_unkept(ctx, ow)) { // MEND: nor does it drop one it cannot keep
            kr_cmd_done(ctx);
            return false;
        }
    }
    auto *keep = static_cast<kr_map_keep *>(std::calloc(1, sizeof(kr_map_keep)));
    if (!keep) return false;
    kr_overworld_keep_map(ow, keep);
    auto sector = static_cast<uint16_t>(era & 0xFF);
    int r = kr_overworld_load_map(ctx, ow, sector);
    bool open = r == KR_WORLD_OK && (ctx->opt.enhanced != 1 ||
                                     kr_mode_passable(ow, col, row, ctx->ds[KR_DS_TRANSPORT]));
    if (!open) {
        kr_overworld_restore_map(ow, keep);
        char line[64];
        if (r != KR_WORLD_OK) {
            std::fprintf(stderr, "site: gate to era %d: sector %d0: %s\n", era, era,
                         kr_world_result_text(r));
            std::snprintf(line, sizeof line, "sector %d0 not loaded", era);
        } else {
            std::snprintf(line, sizeof line, "the gate's far side in era %d is closed", era);
        }
        kr_overworld_engine_line(ctx, line);
        kr_cmd_done(ctx);
    }
    std::free(keep);
    return open;
}

} // namespace

int kr_gate_cell(int era, int slot, int *col, int *row) {
    if (era < 0 || era > 4 || slot < 0 || slot > 3) return 0;
    if (col) *col = GATES[era][slot].col;
    if (row) *row = GATES[era][slot].row;
    return 1;
}

int kr_gate_partner_era(int era, int slot) {
    for (const gate_partner &p : PARTNERS)
        if (p.era == era && p.slot == slot) return p.to;
    return -1;
}

int kr_gate_slot(int phase) {
    return (phase >> 1) & 3;
}

void kr_gate_turn(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    if (ds[KR_DS_SITE] != 0) return;
    if (ds[KR_DS_GATE_TIMER] < 2) {
        advance_phase(ds);
        ow->gates_shown = 1;
    } else {
        --ds[KR_DS_GATE_TIMER];
    }
}

int kr_gate_current_cell(kr_ctx *ctx, const kr_overworld *ow, int *col, int *row) {
    const uint8_t *ds = ctx->ds;
    // MEND: enhanced fidelity only. The gates stand on Earth only. The DOS test looked at the era
    // byte alone, which on a planet holds the planet's number, so planets 1 to 4 showed Earth's
    // gates on their own ground and carried the player onto another planet's map.
    if (!ow->gates_shown || ds[KR_DS_SITE] != 0) return 0;
    if (ctx->opt.enhanced == 1 && ds[KR_DS_PLANET] != 0) return 0;
    return kr_gate_cell(ds[KR_DS_ERA], kr_gate_slot(ds[KR_DS_GATE_PHASE]), col, row);
}

int kr_gate_transit(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    int col = 0, row = 0;
    if (!kr_gate_current_cell(ctx, ow, &col, &row) || ow->x != col || ow->y != row) return 0;
    int slot = kr_gate_slot(ds[KR_DS_GATE_PHASE]);
    int to = kr_gate_partner_era(ds[KR_DS_ERA], slot);
    if (to < 0) return 0; // the gate shows but leads nowhere
    kr_gate_cell(to, slot, &col, &row);
    if (!load_era(ctx, ow, to, col, row)) return 0;
    // Only the map changes: the creature slots and the talk file stay those of the era just
    // left. MEND: the creature file image no longer goes with the table. The DOS program stored
    // the table that travelled into the file of the era left, where a load cleared the cells it
    // named in another era's terrain; that file keeps what it held when the player left.
    ow->monx_loaded = 0;
    ow->monx_dirty = 0;
    ds[KR_DS_ERA] = static_cast<uint8_t>(to);
    ow->cur_era = to;
    ow->x = col;
    ow->y = row;
    advance_phase(ds); // the gate moves away at once
    return 1;
}
