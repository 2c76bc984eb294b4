// The overworld's main loop and the keys it hands on: Ctrl-Q and Ctrl-T, the dungeon keys, PASS,
// the direction keys (a waiting command or a move) and the command letters.
#include "game/loop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/tiles_ega.h"
#include "game/attack.h"
#include "game/combat.h"
#include "game/commands.h"
#include "game/commerce.h"
#include "game/creatures.h"
#include "game/dungeon.h"
#include "game/dungeon_map.h"
#include "game/gates.h"
#include "game/movement.h"
#include "game/overworld.h"
#include "game/quit.h"
#include "game/replies.h"
#include "game/sites.h"
#include "game/status.h"
#include "game/turn.h"
#include "game/view.h"
#include "gen_content.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/seams.h"

namespace {

// The present owner while the loop runs: commands that wait for typed input show the current
// picture of its record through it.
struct overworld_presenter : kr_present_owner {
    kr_overworld *ow;
};

void present_now(kr_ctx *ctx, kr_present_owner *self) {
    kr_overworld_draw(ctx, static_cast<overworld_presenter *>(self)->ow);
    seam_present_frame(ctx);
}

// Ctrl-T: the next EGA theme of the themes directory in use; no turn passes.
void next_ega_theme(kr_ctx *ctx, kr_overworld *ow) {
    char name[32];
    if (kr_tiles_ega_next_theme(ow->ega_tiles.dir, ow->ega_theme_name, name, sizeof name) <= 0)
        return;
    auto *next = static_cast<kr_ega_tiles *>(std::calloc(1, sizeof(kr_ega_tiles)));
    if (next && kr_tiles_ega_open_in(ctx, next, ow->ega_tiles.dir, name) == KR_EGA_OK) {
        ow->ega_tiles = *next;
        kr_overworld_picture_lost(ow);
        std::snprintf(ow->ega_theme_name, sizeof ow->ega_theme_name, "%s", name);
        // MEND: the line is cleared up to the panel, so a shorter name leaves nothing of the
        // longer one before it ("altk"), and is cut to fit there (the full name goes to
        // standard error); the cursor goes back to where the game was writing.
        char shown[48], line[48];
        std::snprintf(shown, sizeof shown, KR_S_EGA_THEME, name);
        int width = ctx->ds[KR_DS_RIGHT_MARGIN] < 40 ? ctx->ds[KR_DS_RIGHT_MARGIN] + 1 : 40;
        std::snprintf(line, sizeof line, "%-*.*s", width, width, shown);
        uint8_t col = ctx->ds[KR_DS_TEXT_COL], row = ctx->ds[KR_DS_TEXT_ROW];
        seam_str_out_at(ctx, 0, 20, line);
        seam_goto(ctx, col, row);
        std::fprintf(stderr, "kr: ega theme -> %s\n", name);
    }
    std::free(next);
}

// A direction key: the command waiting for it, or a move. 1 when the loop is to end.
int direction_key(kr_ctx *ctx, kr_overworld *ow, const kr_direction &d) {
    uint8_t pending = ow->pending;
    ow->pending = 0;
    int tx = (ow->x + d.dx) & 63, ty = (ow->y + d.dy) & 63;
    switch (pending) {
    case 'A':
        kr_overworld_attack_dir(ctx, ow, d.word, d.dx, d.dy);
        break;
    case 'F': {
        seam_str_out(ctx, d.word);
        CombatOutcome outcome{};
        int shot = kr_combat_cannon(ctx, tx, ty, &outcome);
        if (shot == 0) seam_str_out(ctx, KR_S_MISS);
        // MEND: enhanced fidelity only. A kill by the cannon takes the creature off the map at
        // once, as a blow's kill does; the DOS program left its tile standing until a creature
        // moved. (A save writes the map without it in either fidelity.)
        if (shot == 2 && ctx->opt.enhanced == 1) {
            kr_monsters_restamp(ctx, ow);
            ow->map_dirty = 1;
            kr_monsters_store(ctx, ow);
        }
        kr_cmd_done(ctx);
        break;
    }
    case 'S':
        seam_str_out(ctx, d.word);
        kr_commerce_steal(ctx, ow, d.dx, d.dy);
        kr_cmd_done(ctx);
        break;
    case 'T':
        seam_str_out(ctx, d.word);
        kr_commerce_transact(ctx, ow, d.dx, d.dy);
        kr_status_draw(ctx);
        kr_cmd_done(ctx);
        break;
    case 'U':
        kr_overworld_unlock(ctx, ow, d.dx);
        kr_cmd_done(ctx);
        break;
    default: {
        kr_move_result m = kr_overworld_move(ctx, ow, d);
        if (m.ended) return 1;
        if (m.transit) kr_overworld_draw(ctx, ow);
        if (m.turn) creature_turn(ctx, ow);
        if (m.stepped) kr_gate_turn(ctx, ow);
        return 0;
    }
    }
    creature_turn(ctx, ow);
    return 0;
}

// One key of the loop; 1 when the loop is to end.
int loop_key(kr_ctx *ctx, kr_overworld *ow, uint8_t key) {
    kr_direction d;
    bool plain_move = !ow->pending && !kr_site_is_dungeon(ctx) && kr_direction_for_key(key, &d);
    if (!plain_move) kr_monsters_ghosts_settle(ctx, ow);
    if (ctx->opt.dev && key == KR_KEY_CTRL_Q) return 1; // the developer's quit: nothing saved
    // MEND: enhanced fidelity gives the player a quit key that saves; the original's Ctrl-Q
    // stays an unknown command.
    if (ctx->opt.enhanced == 1 && key == KR_KEY_CTRL_Q) return kr_overworld_quit(ctx, ow);
    if (ctx->opt.ega == 1 && ow->ega_on && key == KR_KEY_CTRL_T) {
        next_ega_theme(ctx, ow);
        return 0;
    }
    if (kr_site_is_dungeon(ctx)) {
        int r = kr_dungeon_key(ctx, ow, key);
        if (r == KR_DUNGEON_LEAVE) {
            kr_overworld_site_leave(ctx, ow);
            seam_str_out(ctx, KR_S_PROMPT);
        }
        if (r != KR_DUNGEON_NOT_MINE) return 0;
    }
    if (key == ' ') {
        kr_overworld_pass(ctx, ow);
        return 0;
    }
    if (kr_direction_for_key(key, &d)) return direction_key(ctx, ow, d);
    kr_cmd_dispatch(ctx, ow, key);
    return 0;
}

// The idle polls before an interactive run passes a turn by itself; 0 for never.
int idle_limit(const kr_ctx *ctx) {
    if (ctx->opt.auto_pass_polls < 0) return 0;
    return ctx->opt.auto_pass_polls == 0 ? 256 : ctx->opt.auto_pass_polls;
}

// The pause key: stops the idle pass and every other key until it is pressed again, with
// "PAUSED" on the text window meanwhile.
void toggle_pause(kr_ctx *ctx, bool *paused) {
    *paused = !*paused;
    seam_char_print(ctx, 0x0D);
    seam_str_out(ctx, *paused ? KR_S_PAUSED : KR_S_PROMPT);
}

// Enhanced fidelity after a death: the death line stays on the picture, a key ends the world
// (back to the title, or the end of a --play-map run), and nothing is saved.
void game_over(kr_ctx *ctx, kr_overworld *ow) {
    ctx->dead = 0;
    seam_str_out(ctx, KR_S_GAME_OVER);
    kr_overworld_draw_pass(ctx, ow);
    seam_present(ctx);
    if (seam_present_frame(ctx) != 0) return;
    uint8_t key[2] = {0, 0};
    seam_key_wait_shown(ctx, key);
}

} // namespace

int kr_overworld_loop(kr_ctx *ctx, kr_overworld *ow) {
    overworld_presenter presenter{{present_now}, ow};
    kr_present_scope shown(ctx, &presenter, &ow->pixels);
    ctx->dead = 0;
    int idle = 0;
    bool paused = false;
    for (;;) {
        if (ctx->dead) {
            game_over(ctx, ow);
            break;
        }
        // The window was closed, here or in a command waiting for a key: save, or ask.
        if (ctx->window_closed) {
            kr_monsters_ghosts_settle(ctx, ow);
            if (kr_overworld_quit(ctx, ow)) break;
        }
        kr_overworld_draw_pass(ctx, ow);
        seam_present(ctx);
        if (seam_present_frame(ctx) != 0) break;
        uint8_t key[2] = {0, 0};
        if (!seam_key_poll(ctx, key)) {
            if (ctx->window_closed) continue;
            if (ctx->quit || ctx->input_ended) break;
            int limit = paused || kr_polls_once(ctx->opt) ? 0 : idle_limit(ctx);
            if (limit && ++idle >= limit) {
                kr_monsters_ghosts_settle(ctx, ow);
                ow->pending = 0;
                kr_overworld_pass(ctx, ow);
                idle = 0;
            } else {
                seam_wait_ms(ctx, 16);
            }
            continue;
        }
        idle = 0;
        // MEND: enhanced fidelity only; in the original the key is a command letter as before.
        if (key[0] == KR_KEY_PAUSE && ctx->opt.enhanced == 1)
            toggle_pause(ctx, &paused);
        else if (!paused && loop_key(ctx, ow, key[0]))
            break;
    }
    kr_monsters_ghosts_settle(ctx, ow);
    // MEND: a frame dump that could not be written fails the run, like the other dumps.
    if (ctx->opt.dump_frame && kr_overworld_write_frame(ctx, ow, ctx->opt.dump_frame) != 0) {
        std::fprintf(stderr, "kr: cannot write --dump-frame file '%s'\n", ctx->opt.dump_frame);
        kr_ctx_end(ctx, 1);
    }
    // MEND: the title's menus wait through the present owner as well; the scope ends with the
    // loop, so they never draw a record that the caller frees.
    return 0;
}
