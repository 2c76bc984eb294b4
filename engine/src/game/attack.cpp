#include "game/attack.h"

#include <cstdio>

#include "game/ai.h"
#include "game/combat.h"
#include "game/creatures.h"
#include "game/overworld.h"
#include "game/replies.h"
#include "game/status.h"
#include "game/view.h"
#include "gen_content.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/seams.h"

void kr_overworld_attack_dir(kr_ctx *ctx, kr_overworld *ow, const char *word, int dx, int dy) {
    uint8_t *ds = ctx->ds;
    seam_str_out(ctx, word);
    if (ds[KR_DS_ATTACK_LOCK]) {
        seam_str_out(ctx, KR_S_PARALIZED);
        kr_cmd_done(ctx);
        return;
    }
    int slot = kr_monsters_at(ctx, (ow->x + dx) & 63, (ow->y + dy) & 63);
    CombatOutcome outcome{};
    int r = slot < 0 ? KR_BLOW_MISSED : kr_combat_attack(ctx, slot, &outcome);
    if (r == KR_BLOW_MISSED) {
        seam_str_out(ctx, KR_S_MISS);
        kr_cmd_done(ctx);
        return;
    }
    seam_str_out(ctx, KR_S_HIT);
    kr_overworld_flash(ctx, ow, 9 + dx, 5 + dy);
    kr_ai_alarm(ctx);
    if (r == KR_BLOW_KILLED) {
        kr_monsters_restamp(ctx, ow);
        // MEND: the working map now differs from the sector file (the dead creature's tile is
        // gone); marked changed, a save writes it, or the tile would come back as terrain.
        ow->map_dirty = 1;
        kr_monsters_store(ctx, ow);
        char line[40];
        std::snprintf(line, sizeof line, "%s%u%s%02u", KR_S_KILLED_GOLD,
                      (outcome.gold_won >> 4) * 10u + (outcome.gold_won & 15u), KR_S_KILLED_EXP,
                      static_cast<unsigned>(outcome.exp_won));
        seam_str_out(ctx, line);
        kr_status_draw(ctx);
    }
    kr_cmd_done(ctx);
}
