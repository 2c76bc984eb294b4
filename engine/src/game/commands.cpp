#include "game/commands.h"

#include <cstdio>
#include <cstring>

#include "files/save.h"
#include "game/commit.h"
#include "game/creatures.h"
#include "game/dungeon.h"
#include "game/dungeon_map.h"
#include "game/movement.h"
#include "game/overworld.h"
#include "game/replies.h"
#include "game/sites.h"
#include "game/space.h"
#include "game/status.h"
#include "game/turn.h"
#include "game/view.h"
#include "gen_content.h"
#include "machine/bcd.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/seams.h"
#include "machine/vram.h"

namespace {

constexpr int ITEM_HELM = 5, ITEM_ANKH = 7, ITEM_SKULL_KEY = 9, ITEM_BRASS_BUTTON = 11,
              ITEM_BLUE_TASSLE = 12, ITEM_STRANGE_COIN = 13;
constexpr uint8_t TORCH_LIGHT = 150;
constexpr uint8_t COIN_TIME_STOP = 20;
constexpr uint8_t CELL_LEFT_BY_SHIP = 0x00;
constexpr uint8_t CELL_LEFT_ON_LAND = 0x08;

using handler = int (*)(kr_ctx *, kr_overworld *, uint8_t);

uint8_t &ds_at(kr_ctx *ctx, int offset) {
    return ctx->ds[offset];
}
uint8_t &item(kr_ctx *ctx, int index) {
    return ctx->ds[KR_DS_ITEMS + index];
}
void decrease(uint8_t &count) {
    count = static_cast<uint8_t>(kr_bcd_dec1(count));
}

// The text and the end of the reply.
int reply(kr_ctx *ctx, const char *text) {
    seam_str_out(ctx, text);
    kr_cmd_done(ctx);
    return 0;
}

uint8_t &own_cell(kr_overworld *ow) {
    return ow->map[(ow->y & 63) * 64 + (ow->x & 63)];
}

// Keys until a digit, through the wait that shows the current picture first; false when the
// input ended before one came.
bool read_digit(kr_ctx *ctx, int *digit) {
    for (;;) {
        uint8_t key[2] = {0, 0};
        if (seam_key_wait_shown(ctx, key) < 1) return false;
        if (key[0] >= '0' && key[0] <= '9') {
            seam_char_print(ctx, key[0]);
            *digit = key[0] - '0';
            return true;
        }
    }
}

// Ready a weapon or wear armour: n x 8 must be below the attribute byte (a BCD byte compared
// as a plain number, as the DOS code did).
bool able(kr_ctx *ctx, int n, int attribute_offset) {
    return n * 8 < ds_at(ctx, attribute_offset);
}

int cmd_A(kr_ctx *ctx, kr_overworld *ow, uint8_t) {
    if (kr_site_is_dungeon(ctx)) {
        kr_dungeon_attack(ctx, ow);
        return 0;
    }
    seam_str_out(ctx, KR_S_ATTACK);
    ow->pending = 'A';
    return 1;
}

struct boarding {
    uint8_t half;     // half value of the conveyance standing on the map
    int item;         // what must be owned to board it, or -1
    const char *text; // said when boarding
    const char *refused;
    uint8_t left; // the terrain byte left when boarded
};

constexpr boarding BOARDINGS[] = {
    {KR_RIDE_HORSE, -1, KR_S_BOARD_HORSE, nullptr, CELL_LEFT_ON_LAND},
    {KR_RIDE_FRIGATE, ITEM_BLUE_TASSLE, KR_S_BOARD_FRIGATE, KR_S_BOARD_SHIP_REFUSED,
     CELL_LEFT_BY_SHIP},
    {KR_RIDE_PLANE, ITEM_SKULL_KEY, KR_S_BOARD_PLANE, KR_S_BOARD_PLANE_REFUSED, CELL_LEFT_ON_LAND},
    {KR_RIDE_ROCKET, ITEM_ANKH, KR_S_BOARD_ROCKET, KR_S_BOARD_ROCKET_REFUSED, CELL_LEFT_ON_LAND},
};

// Boarding does not look at the current conveyance: a horse ridden onto a plane is gone.
int cmd_B(kr_ctx *ctx, kr_overworld *ow, uint8_t) {
    seam_str_out(ctx, KR_S_BOARD);
    // MEND: enhanced fidelity only. No conveyance stands in a tower or dungeon; the DOS command
    // read and rewrote the cell that surface addressing names, a cell of another level, which an
    // enhanced game stores with the site (--keep-site-state, a save inside).
    if (ctx->opt.enhanced == 1 && kr_site_is_dungeon(ctx)) return reply(ctx, KR_S_WHAT);
    uint8_t half = own_cell(ow) >> 1;
    for (const boarding &b : BOARDINGS) {
        if (b.half != half) continue;
        if (b.item >= 0 && !item(ctx, b.item)) return reply(ctx, b.refused);
        ds_at(ctx, KR_DS_TRANSPORT) = b.half;
        kr_overworld_set_cell(ow, ow->x, ow->y, b.left);
        return reply(ctx, b.text);
    }
    return reply(ctx, KR_S_WHAT);
}

// K and D: one level up or down a ladder. The level counts down towards the entrance, which is
// up in a dungeon and down in a tower.
int climb(kr_ctx *ctx, kr_overworld *ow, const char *word, uint8_t ladder, bool up) {
    seam_str_out(ctx, word);
    if (!kr_site_is_dungeon(ctx)) return reply(ctx, KR_S_DASH_WHAT);
    kr_dungeon_probe(ctx, ow);
    if (!(ds_at(ctx, KR_DS_CELL_HERE) & ladder)) return reply(ctx, KR_S_DASH_WHAT);
    bool towards_entrance = (ds_at(ctx, KR_DS_SITE) == 5) == up;
    uint8_t &floor = ds_at(ctx, KR_DS_FLOOR);
    floor = static_cast<uint8_t>(towards_entrance ? floor - 1 : floor + 1);
    if (static_cast<int8_t>(floor) < 0) {
        if (kr_overworld_site_leave(ctx, ow) != 0) floor = 0; // refused: still on the top floor
        kr_cmd_done(ctx);
        return 0;
    }
    unsigned shown = floor;
    if ((shown & 0x0F) > 9) shown += 6; // two decimal digits for levels up to 19
    char line[16];
    std::snprintf(line, sizeof line, "%s%c%c", KR_S_TO_LEVEL, '0' + ((shown >> 4) & 15),
                  '0' + (shown & 15));
    kr_carriage_return(ctx);
    return reply(ctx, line);
}

int cmd_D(kr_ctx *ctx, kr_overworld *ow, uint8_t) {
    return climb(ctx, ow, KR_S_DESCEND, 0x20, false);
}
int cmd_K(kr_ctx *ctx, kr_overworld *ow, uint8_t) {
    return climb(ctx, ow, KR_S_KLIMB, 0x10, true);
}

int cmd_E(kr_ctx *ctx, kr_overworld *ow, uint8_t) {
    kr_overworld_enter(ctx, ow);
    return 0;
}

int cmd_F(kr_ctx *ctx, kr_overworld *ow, uint8_t) {
    seam_str_out(ctx, KR_S_FIRE);
    if (ds_at(ctx, KR_DS_TRANSPORT) != KR_RIDE_FRIGATE) return reply(ctx, KR_S_WHAT);
    seam_str_out(ctx, KR_S_FIRE_DIRECT);
    ow->pending = 'F';
    return 1;
}

int cmd_G(kr_ctx *ctx, kr_overworld *ow, uint8_t) {
    if (kr_site_is_dungeon(ctx)) {
        kr_dungeon_get(ctx, ow);
        return 0;
    }
    return reply(ctx, KR_S_GET);
}

int cmd_H(kr_ctx *ctx, kr_overworld *, uint8_t) {
    return reply(ctx, KR_S_HYPER);
}

int cmd_I(kr_ctx *ctx, kr_overworld *, uint8_t) {
    seam_str_out(ctx, KR_S_IGNITE);
    if (ds_at(ctx, KR_DS_SITE) > 3) {
        uint8_t &torches = ds_at(ctx, KR_DS_TORCHES);
        if (torches) {
            decrease(torches);
            ds_at(ctx, KR_DS_LIGHT) = TORCH_LIGHT;
        } else {
            kr_carriage_return(ctx);
            seam_str_out(ctx, KR_S_NONE_OWNED);
        }
    }
    kr_cmd_done(ctx);
    return 0;
}

int cmd_J(kr_ctx *ctx, kr_overworld *, uint8_t) {
    return reply(ctx, KR_S_JUMP);
}

// The plane flies one cell a poll along its heading, over any terrain, until it lands on a
// landing cell or the input ends. No food is spent and no creature moves meanwhile.
void fly(kr_ctx *ctx, kr_overworld *ow) {
    kr_direction heading{0, -1, nullptr};
    for (;;) {
        uint8_t key[2] = {0, 0};
        bool ready = seam_key_poll(ctx, key);
        if (ctx->input_ended || ctx->quit) {
            kr_cmd_done(ctx);
            return;
        }
        if (ready && key[0] == 'L') {
            if ((own_cell(ow) & 0x7F) == CELL_LEFT_ON_LAND) {
                reply(ctx, KR_S_LAND_PLANE);
                return;
            }
            reply(ctx, KR_S_LAND_NOT_HERE);
        } else if (ready && kr_direction_for_key(key[0], &heading)) {
            reply(ctx, heading.word);
        }
        ow->x = (ow->x + heading.dx) & 63;
        ow->y = (ow->y + heading.dy) & 63;
        kr_overworld_draw(ctx, ow);
        // MEND: an interactive flight shows the frame and waits a little per cell (its pace is
        // the engine's choice); a headless run neither presents nor waits here.
        if (!kr_polls_once(ctx->opt)) {
            if (seam_present_frame(ctx) != 0) return kr_cmd_done(ctx);
            seam_wait_ms(ctx, 100);
        }
    }
}

int cmd_L(kr_ctx *ctx, kr_overworld *ow, uint8_t) {
    uint8_t ride = ds_at(ctx, KR_DS_TRANSPORT);
    if (ride == KR_RIDE_ROCKET) {
        kr_space_launch(ctx, ow);
        return 0;
    }
    if (ride != KR_RIDE_PLANE) return reply(ctx, KR_S_LAUNCH_WHAT);
    seam_str_out(ctx, KR_S_LAUNCH_PLANE);
    if (!item(ctx, ITEM_BRASS_BUTTON)) {
        kr_carriage_return(ctx);
        return reply(ctx, KR_S_PLANE_NO_BUTTON);
    }
    kr_cmd_done(ctx);
    fly(ctx, ow);
    return 0;
}

int cmd_M(kr_ctx *ctx, kr_overworld *, uint8_t) {
    seam_str_out(ctx, KR_S_SPELL_PROMPT);
    int n = 0;
    if (read_digit(ctx, &n)) {
        ds_at(ctx, KR_DS_READY_SPELL) = static_cast<uint8_t>(n);
        seam_str_out(ctx, KR_S_SPELL_READY);
        seam_str_out(ctx, KR_T_SPELLS[n]);
    }
    kr_cmd_done(ctx);
    return 0;
}

int cmd_N(kr_ctx *ctx, kr_overworld *, uint8_t) {
    seam_str_out(ctx, KR_S_NEGATE);
    uint8_t &coins = item(ctx, ITEM_STRANGE_COIN);
    if (coins) {
        decrease(coins);
        kr_carriage_return(ctx);
        seam_str_out(ctx, KR_S_RUB_COIN);
        ds_at(ctx, KR_DS_TIME_STOP) = COIN_TIME_STOP;
    } else {
        seam_str_out(ctx, KR_S_HOW);
        kr_carriage_return(ctx);
        seam_str_out(ctx, KR_S_NOT_EINSTEIN);
    }
    kr_cmd_done(ctx);
    return 0;
}

int cmd_P(kr_ctx *ctx, kr_overworld *ow, uint8_t) {
    kr_overworld_pass(ctx, ow);
    return 0;
}

int cmd_Q(kr_ctx *ctx, kr_overworld *ow, uint8_t) {
    kr_overworld_save(ctx, ow, kr_save_policy_for(ctx));
    return 0;
}

int cmd_R(kr_ctx *ctx, kr_overworld *, uint8_t) {
    seam_str_out(ctx, KR_S_WEAPON_PROMPT);
    int n = 0;
    if (read_digit(ctx, &n)) {
        seam_str_out(ctx, KR_T_WEAPONS[n]);
        if (n != 0 && !ds_at(ctx, KR_DS_WEAPON_COUNTS + n)) {
            seam_str_out(ctx, KR_S_NOT_OWNED);
        } else if (able(ctx, n, KR_DS_PLAYER_STATS + 1)) {
            seam_str_out(ctx, KR_S_READY);
            ds_at(ctx, KR_DS_READY_WEAPON) = static_cast<uint8_t>(n);
        } else {
            seam_str_out(ctx, KR_S_NOT_AGILE);
        }
    }
    kr_cmd_done(ctx);
    return 0;
}

int cmd_S(kr_ctx *ctx, kr_overworld *ow, uint8_t) {
    seam_str_out(ctx, KR_S_STEAL);
    ow->pending = 'S';
    return 1;
}

int cmd_T(kr_ctx *ctx, kr_overworld *ow, uint8_t) {
    seam_str_out(ctx, KR_S_TRANSACT);
    ow->pending = 'T';
    return 1;
}

int cmd_U(kr_ctx *ctx, kr_overworld *ow, uint8_t) {
    seam_str_out(ctx, KR_S_UNLOCK);
    ow->pending = 'U';
    return 1;
}

int cmd_V(kr_ctx *ctx, kr_overworld *, uint8_t) {
    seam_str_out(ctx, KR_S_VIEW);
    uint8_t &helm = item(ctx, ITEM_HELM);
    if (!helm || ds_at(ctx, KR_DS_SITE) >= 4) return reply(ctx, KR_S_WHAT);
    kr_carriage_return(ctx);
    seam_str_out(ctx, KR_S_VIEW_HELM);
    decrease(helm);
    kr_cmd_done(ctx);
    return 0;
}

// The armour menu of enhanced mode lists only what is owned; false when nothing is.
bool owned_armour_menu(kr_ctx *ctx) {
    kr_carriage_return(ctx);
    bool any = false;
    for (int n = 1; n <= 6; ++n) {
        if (!ds_at(ctx, KR_DS_ARMOUR_COUNTS + n)) continue;
        char entry[24];
        std::snprintf(entry, sizeof entry, "%d-%s, ", n, KR_T_ARMOUR[n]);
        seam_str_out(ctx, entry);
        any = true;
    }
    if (!any) return false;
    kr_carriage_return(ctx);
    seam_str_out(ctx, KR_S_WHICH);
    return true;
}

int cmd_W(kr_ctx *ctx, kr_overworld *, uint8_t) {
    seam_str_out(ctx, KR_S_ARMOUR_HEADING);
    if (ctx->opt.enhanced != 1) {
        seam_str_out(ctx, KR_S_ARMOUR_MENU);
    } else if (!owned_armour_menu(ctx)) {
        return reply(ctx, KR_S_NOT_OWNED);
    }
    int n = 0;
    if (read_digit(ctx, &n)) {
        bool real = n >= 1 && n <= 6; // 0, 7, 8 and 9 all mean the skin
        seam_str_out(ctx, KR_T_ARMOUR[real ? n : 0]);
        if (real && !ds_at(ctx, KR_DS_ARMOUR_COUNTS + n)) {
            seam_str_out(ctx, KR_S_NOT_OWNED);
        } else if (able(ctx, real ? n : 0, KR_DS_PLAYER_STATS)) {
            seam_str_out(ctx, KR_S_READY);
            ds_at(ctx, KR_DS_WORN_ARMOUR) = static_cast<uint8_t>(real ? n : 0);
        } else {
            seam_str_out(ctx, KR_S_NOT_STRONG);
        }
    }
    kr_cmd_done(ctx);
    return 0;
}

int cmd_X(kr_ctx *ctx, kr_overworld *ow, uint8_t) {
    seam_str_out(ctx, KR_S_EXIT);
    switch (kr_overworld_dismount(ctx, ow)) {
    case KR_DISMOUNT_ON_FOOT:
        seam_str_out(ctx, KR_S_WHAT);
        break;
    case KR_DISMOUNT_NOT_HERE:
        seam_str_out(ctx, KR_S_NOT_HERE);
        break;
    default:
        break;
    }
    kr_cmd_done(ctx);
    return 0;
}

int cmd_Y(kr_ctx *ctx, kr_overworld *, uint8_t) {
    seam_str_out(ctx, KR_S_YELL);
    kr_carriage_return(ctx);
    for (;;) {
        uint8_t key[2] = {0, 0};
        if (seam_key_wait_shown(ctx, key) < 1) break;
        seam_char_print(ctx, key[0]);
        if (key[0] == KR_KEY_RETURN) break;
    }
    kr_cmd_done(ctx);
    return 0;
}

// The character sheet over the whole screen until a key; then the grid as it was.
int cmd_Z(kr_ctx *ctx, kr_overworld *ow, uint8_t) {
    uint8_t *ds = ctx->ds;
    const kr_vram saved = ctx->vram;
    uint8_t col = ds[KR_DS_TEXT_COL], row = ds[KR_DS_TEXT_ROW];
    uint8_t right = ds[KR_DS_RIGHT_MARGIN], left = ds[KR_DS_LEFT_MARGIN];
    kr_status_draw_full(ctx);
    if (ctx->frame) {
        kr_frame_clear(ctx->frame, 0);
        kr_font_draw_vram_rows(ctx->frame, &ctx->vram, 0, KR_VRAM_ROWS - 1);
        kr_overworld_picture_lost(ow);
        seam_present_frame(ctx);
    }
    uint8_t key[2] = {0, 0};
    if (seam_key_wait(ctx, key) >= 1) {
        std::memcpy(ctx->vram.cells, saved.cells, sizeof saved.cells);
        ctx->vram.cursor_row = saved.cursor_row;
        ctx->vram.cursor_col = saved.cursor_col;
        ctx->vram.dirty = 1;
        ds[KR_DS_TEXT_COL] = col;
        ds[KR_DS_TEXT_ROW] = row;
        ds[KR_DS_RIGHT_MARGIN] = right;
        ds[KR_DS_LEFT_MARGIN] = left;
    }
    kr_overworld_draw(ctx, ow);
    return 0;
}

// Indexed by letter - 'A'; C and O have no handler.
constexpr handler CMD_TABLE[26] = {
    cmd_A, cmd_B,   nullptr, cmd_D, cmd_E, cmd_F, cmd_G, cmd_H, cmd_I, cmd_J, cmd_K, cmd_L, cmd_M,
    cmd_N, nullptr, cmd_P,   cmd_Q, cmd_R, cmd_S, cmd_T, cmd_U, cmd_V, cmd_W, cmd_X, cmd_Y, cmd_Z,
};

} // namespace

int kr_cmd_dispatch(kr_ctx *ctx, kr_overworld *ow, uint8_t key) {
    if (key < 'A' || key > 'Z' || !CMD_TABLE[key - 'A']) return 2;
    return CMD_TABLE[key - 'A'](ctx, ow, key);
}

int kr_cmd_implemented(char *buffer, size_t length) {
    int count = 0;
    for (int i = 0; i < 26; ++i) {
        if (!CMD_TABLE[i]) continue;
        if (buffer && static_cast<size_t>(count) + 1 < length)
            buffer[count] = static_cast<char>('A' + i);
        ++count;
    }
    if (buffer && length > 0) buffer[static_cast<size_t>(count) < length ? count : length - 1] = 0;
    return count;
}
