#include "game/space.h"

#include <cstdio>
#include <cstdlib>

#include "game/commit.h"
#include "game/creatures.h"
#include "game/death.h"
#include "game/maps.h"
#include "game/overworld.h"
#include "game/replies.h"
#include "game/sites.h"
#include "game/view.h"
#include "gen_content.h"
#include "machine/bcd.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/seams.h"

namespace {

constexpr int ITEM_TRI_LITHIUM = 15;
constexpr uint8_t SUN[3] = {4, 4, 4};
constexpr unsigned IDLE_MS = 16;     // a poll of the rocket's loop that found no key
constexpr unsigned DESCENT_MS = 100; // one step of the descent in a window (the engine's pace)

// kr_space_worlds: XENO, YAKO, ZABO of each world, by the value of planet; names and orbit
// texts are KR_T_WORLD_NAMES and KR_T_ORBIT_TEXTS.
constexpr uint8_t WORLDS[KR_SPACE_WORLDS][3] = {
    {6, 6, 6}, {5, 4, 5}, {3, 3, 4}, {6, 2, 3}, {1, 3, 4},
    {2, 8, 5}, {9, 4, 6}, {4, 0, 5}, {0, 1, 4}, {9, 9, 9},
};

// MEND: each of the rocket's messages begins a line (the DOS line breaks are not recorded).
void say(kr_ctx *ctx, const char *text) {
    kr_carriage_return(ctx);
    seam_str_out(ctx, text);
}

uint8_t &fuel_of(kr_ctx *ctx) {
    return ctx->ds[KR_DS_ITEMS + ITEM_TRI_LITHIUM];
}

unsigned bcd_value(uint8_t b) {
    return (b >> 4) * 10u + (b & 15u);
}

bool ended(const kr_ctx *ctx) {
    return ctx->input_ended || ctx->quit;
}

// MEND: a window shows the picture while the rocket waits; false when the window is gone.
bool show(kr_ctx *ctx, kr_overworld *ow) {
    if (kr_polls_once(ctx->opt)) return true;
    kr_overworld_draw(ctx, ow);
    seam_present(ctx);
    return seam_present_frame(ctx) == 0;
}

// Polls until a key arrives; false when the input ends or the run is told to stop first.
bool next_key(kr_ctx *ctx, kr_overworld *ow, uint8_t *key) {
    for (;;) {
        uint8_t k[2] = {0, 0};
        if (seam_key_poll(ctx, k)) {
            *key = k[0];
            return true;
        }
        if (ended(ctx) || !show(ctx, ow)) return false;
        seam_wait_ms(ctx, IDLE_MS);
    }
}

// MEND: closing the window while the rocket flies. The record cannot hold an orbit (a save
// there resumed on a planet's map at the launch cell), so nothing is saved; the quit is asked
// once, and N goes back to the rocket's commands, never onto a map the record does not name.
// True when the rocket flies on.
bool orbit_closed(kr_ctx *ctx) {
    int32_t closed = ctx->window_closed;
    kr_ctx_clear_stop(ctx);
    ctx->input_ended = 0;
    ctx->window_closed = 0;
    say(ctx, KR_S_NOT_SAVED_IN_ORBIT);
    kr_carriage_return(ctx);
    seam_str_out(ctx, KR_S_QUIT_UNSAVED);
    uint8_t key[2] = {0, 0};
    if (seam_key_wait_shown(ctx, key) < 1 || key[0] == 'Y') {
        if (closed) kr_ctx_end(ctx, 1);
        ctx->input_ended = 1;
        return false;
    }
    return true;
}

// A key of the rocket's loop or of the coordinate entry: false when the input ended, or the
// window was closed and the quit confirmed. After N the question asked (again) is put anew, or
// the prompt.
bool command_key(kr_ctx *ctx, kr_overworld *ow, uint8_t *key, const char *again = nullptr) {
    while (!next_key(ctx, ow, key)) {
        if (!ctx->window_closed || !orbit_closed(ctx)) return false;
        if (again) {
            say(ctx, again);
        } else {
            kr_cmd_done(ctx);
        }
    }
    return true;
}

// H: the jump to typed coordinates. False when the input ended during the entry.
bool hyperwarp(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t &fuel = fuel_of(ctx);
    if (kr_bcd_dec1(fuel) == 0) { // the last unit is never spent on a jump
        seam_str_out(ctx, KR_S_NO_FUEL);
        return true;
    }
    fuel = static_cast<uint8_t>(kr_bcd_dec1(fuel));
    seam_str_out(ctx, KR_S_HYPERWARP_TO);
    kr_carriage_return(ctx);
    const char *asks[3] = {KR_S_ASK_XENO, KR_S_ASK_YAKO, KR_S_ASK_ZABO};
    uint8_t to[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        seam_str_out(ctx, asks[i]);
        uint8_t key = 0;
        do {
            if (!command_key(ctx, ow, &key, asks[i])) return false;
        } while (key < '0' || key > '9');
        to[i] = static_cast<uint8_t>(key - '0'); // not echoed
    }
    say(ctx, KR_S_PREPARE_HYPERWARP);
    say(ctx, KR_S_HYPERWARP_ENGAGED);
    uint8_t random3[3];
    for (uint8_t &r : random3)
        r = static_cast<uint8_t>(seam_rand_byte(ctx));
    if (kr_space_hyperwarp(fuel, random3, to) == 2) say(ctx, KR_S_OFF_COURSE);
    if (kr_space_is_sun(to)) say(ctx, KR_S_HIT_SUN); // nothing else follows from it
    int world = kr_space_world_at(to[0], to[1], to[2]);
    ctx->ds[KR_DS_PLANET] = static_cast<uint8_t>(world);
    if (world == KR_DEEP_SPACE) {
        say(ctx, KR_S_DEEP_SPACE);
    } else {
        say(ctx, KR_S_ORBITING);
        seam_str_out(ctx, KR_T_ORBIT_TEXTS[world]);
    }
    return true;
}

// MEND: enhanced fidelity only. The landing sector's files are loaded before the descent, so
// that the descent, the
// touchdown and everything after it take place on the world being landed on, and the commit
// step stores that world's era and site. The DOS landing changed only the DS era and site: the
// player came down on the map of the world just left, and the next commit wrote that map's era
// back over the landing's, so a resumed game opened some other world. The sector left is stored
// first (nothing lost); when the new one cannot be loaded the rocket stays in orbit.
bool load_landing_sector(kr_ctx *ctx, kr_overworld *ow, int era, int site) {
    uint8_t *ds = ctx->ds;
    kr_monsters_store(ctx, ow);
    ow->unkept = 0;
    kr_overworld_store_sector(ctx, ow);
    if (kr_overworld_refuse_unkept(ctx, ow)) return false; // nothing unsaved is dropped
    auto *keep = static_cast<kr_map_keep *>(std::calloc(1, sizeof(kr_map_keep)));
    if (!keep) return false;
    kr_overworld_keep_map(ow, keep);
    int old_era = ow->cur_era, old_site = ow->cur_site;
    ow->cur_era = era;
    ow->cur_site = site;
    ds[KR_DS_ERA] = static_cast<uint8_t>(era);
    ds[KR_DS_SITE] = static_cast<uint8_t>(site);
    bool loaded = site_reload(ctx, ow) == 0;
    if (!loaded) {
        kr_overworld_restore_map(ow, keep);
        ow->cur_era = old_era;
        ow->cur_site = old_site;
        ds[KR_DS_ERA] = static_cast<uint8_t>(old_era);
        ds[KR_DS_SITE] = static_cast<uint8_t>(old_site);
        std::fprintf(stderr, "site: %s\n", ow->message);
        char line[48];
        std::snprintf(line, sizeof line, "sector %d%d not loaded", era & 15, site & 15);
        kr_overworld_engine_line(ctx, line);
    }
    std::free(keep);
    return loaded;
}

enum class landing { down, in_orbit, ended };

// The steered descent from (0, 0) until a key; the key sets the rocket down where it is.
landing land(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    int planet = ds[KR_DS_PLANET];
    int sector = kr_space_dive_sector(planet);
    if (ctx->opt.enhanced == 1) {
        if (!load_landing_sector(ctx, ow, sector / 10, sector % 10)) return landing::in_orbit;
    } else {
        // DOS: only the DS era and site change; the descent and the touchdown take place on the
        // map that is loaded.
        ds[KR_DS_ERA] = static_cast<uint8_t>(sector / 10);
        ds[KR_DS_SITE] = static_cast<uint8_t>(sector % 10);
    }
    ow->x = 0;
    ow->y = 0;
    ow->edge = 255;
    ds[KR_DS_EDGE_TILE] = 255;
    say(ctx, KR_S_PRESS_ANY_KEY);
    for (;;) {
        kr_space_descent_step(&ow->x, &ow->y);
        kr_overworld_draw(ctx, ow);
        if (!kr_polls_once(ctx->opt)) {
            seam_present(ctx);
            if (seam_present_frame(ctx) != 0) return landing::ended;
        }
        uint8_t key[2] = {0, 0};
        if (seam_key_poll(ctx, key)) break;
        if (ended(ctx)) {
            if (!ctx->window_closed || !orbit_closed(ctx)) return landing::ended;
            say(ctx, KR_S_PRESS_ANY_KEY); // N: the descent goes on
            continue;
        }
        if (!kr_polls_once(ctx->opt)) seam_wait_ms(ctx, DESCENT_MS);
    }
    if (!kr_space_dive_survives(ow->map[ow->y * 64 + ow->x])) {
        // MEND: enhanced fidelity only. The rocket that crashed is parked nowhere; the DOS record
        // kept naming the cell where it stood on the world left.
        if (ctx->opt.enhanced == 1) ds[KR_DS_ROCKET_PARKED] = 0;
        kr_death(ctx);
        return landing::down;
    }
    ds[KR_DS_ROCKET_PARKED] = planet != 0 ? 1 : 0;
    if (planet != 0) {
        ds[KR_DS_ROCKET_XY] = static_cast<uint8_t>(ow->x);
        ds[KR_DS_ROCKET_XY + 1] = static_cast<uint8_t>(ow->y);
    }
    return landing::down;
}

// The rocket's own command loop, from orbit until the landing or the end of the input.
void rocket_loop(kr_ctx *ctx, kr_overworld *ow) {
    for (;;) {
        kr_cmd_done(ctx); // the prompt before each command key
        uint8_t key = 0;
        for (;;) {
            if (!command_key(ctx, ow, &key)) return kr_cmd_done(ctx);
            if (key == 'H' || key == 'L' || (key >= KR_KEY_UP && key <= KR_KEY_RIGHT)) break;
            // MEND: enhanced fidelity only: a key that is no command leaves the prompt standing.
            // The DOS loop printed it again before the next key.
            if (ctx->opt.enhanced != 1) kr_cmd_done(ctx);
        }
        if (key == 'H') {
            if (!hyperwarp(ctx, ow)) return kr_cmd_done(ctx);
        } else if (key == 'L') {
            seam_str_out(ctx, KR_S_LANDING_REQUESTED);
            if (!kr_space_dive_allowed(ctx->ds[KR_DS_PLANET])) {
                say(ctx, KR_S_REQUEST_DENIED);
                continue;
            }
            landing how = land(ctx, ow);
            if (how == landing::in_orbit) continue;
            return kr_cmd_done(ctx);
        } else {
            seam_str_out(ctx, KR_T_ROCKET_WORDS[key - KR_KEY_UP]); // the arrows change nothing
        }
    }
}

} // namespace

int kr_space_world_at(int xeno, int yako, int zabo) {
    for (int i = 0; i < KR_SPACE_WORLDS; ++i)
        if (WORLDS[i][0] == xeno && WORLDS[i][1] == yako && WORLDS[i][2] == zabo) return i;
    return KR_DEEP_SPACE;
}

int kr_space_world_coords(int index, uint8_t out[3]) {
    if (index < 0 || index >= KR_SPACE_WORLDS) return 0;
    for (int i = 0; i < 3; ++i)
        out[i] = WORLDS[index][i];
    return 1;
}

int kr_space_is_sun(const uint8_t coords[3]) {
    return coords[0] == SUN[0] && coords[1] == SUN[1] && coords[2] == SUN[2];
}

int kr_space_hyperwarp(uint8_t fuel, const uint8_t random3[3], uint8_t coords[3]) {
    if (fuel == 0) return 0;
    if (fuel & 3) return 1;
    for (int i = 0; i < 3; ++i)
        coords[i] = random3[i] & 7;
    return 2;
}

int kr_space_dive_sector(int planet) {
    return planet == 0 ? 40 : planet * 10;
}
int kr_space_dive_allowed(int planet) {
    return planet == KR_DEEP_SPACE ? 0 : 1;
}
int kr_space_armour_ok(int armour) {
    return armour > 4 ? 1 : 0;
}

void kr_space_descent_step(int *col, int *row) {
    *row = (*row + 2) & 63;
    if (*row % 8 == 0) *col = (*col + 1) & 63;
}

int kr_space_dive_survives(uint8_t byte) {
    return (byte & 0x7F) == 8 ? 1 : 0;
}

void kr_space_launch(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    uint8_t &fuel = fuel_of(ctx);
    seam_str_out(ctx, KR_S_LAUNCH_ROCKET);
    if (!fuel) {
        say(ctx, KR_S_METALLIC_VOICE);
        say(ctx, KR_S_CANNOT_LAUNCH);
        return kr_cmd_done(ctx);
    }
    say(ctx, KR_S_PREPARE_LAUNCH);
    if (ds[KR_DS_PLANET] == 0 && ow->cur_site == 0) {
        ds[KR_DS_ROCKET_XY] = static_cast<uint8_t>(ow->x);
        ds[KR_DS_ROCKET_XY + 1] = static_cast<uint8_t>(ow->y);
        ds[KR_DS_ROCKET_PARKED] = 1;
        kr_overworld_autosave(ctx, ow);
    }
    fuel = static_cast<uint8_t>(kr_bcd_dec1(fuel));
    uint8_t at[3];
    if (!kr_space_world_coords(ds[KR_DS_PLANET], at)) kr_space_world_coords(0, at);
    // The fuel shown is one less than the fuel left; only the shown value is lowered.
    const unsigned values[4] = {bcd_value(static_cast<uint8_t>(kr_bcd_dec1(fuel))), at[0], at[1],
                                at[2]};
    const char *names[4] = {KR_S_FIELD_FUEL, KR_S_FIELD_XENO, KR_S_FIELD_YAKO, KR_S_FIELD_ZABO};
    kr_carriage_return(ctx);
    for (int i = 0; i < 4; ++i) {
        char field[24];
        std::snprintf(field, sizeof field, "%s%u", names[i], values[i]);
        seam_str_out(ctx, field);
    }
    say(ctx, KR_S_HYPERWARP_ENGAGED);
    rocket_loop(ctx, ow);
}
