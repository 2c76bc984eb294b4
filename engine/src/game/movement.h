// The rules a step of the player obeys on a 64 by 64 map: which cells each conveyance enters,
// what a step costs in food, swamps and force fields, doors and getting off a conveyance.
// Entering and leaving sites is sites.h.
#pragma once

#include <cstdint>

struct kr_ctx;
struct kr_overworld;

// An arrow key as a step: the offset and the word the game prints.
struct kr_direction {
    int dx, dy;
    const char *word;
};

// 1 and the direction of an arrow key (0xF0..0xF3), else 0.
int kr_direction_for_key(uint8_t key, kr_direction *dir);

// What U finds beside the player.
enum : int {
    KR_UNLOCK_NO_DIRECTION = 0,
    KR_UNLOCK_NO_DOOR = 1,
    KR_UNLOCK_NO_KEY = 2,
    KR_UNLOCK_OPENS = 3
};
// No horizontal direction, no door, a door but no key, or a door and a key.
int kr_unlock_rule(int has_direction, uint8_t byte, uint8_t keys);
uint8_t kr_unlock_replacement(uint8_t byte); // what a door becomes: the byte, bit 0 cleared
uint8_t kr_unlock_spend_key(uint8_t keys);   // keys minus 1 in BCD (0 becomes 0x99)
// What X may do: the player is on foot already, may not get off here, or gets off.
enum : int { KR_DISMOUNT_ON_FOOT = 0, KR_DISMOUNT_NOT_HERE = 1, KR_DISMOUNT_DONE = 2 };
// The rule for X; half is the half value of the player's cell.
int kr_dismount_rule(uint8_t transport, uint8_t half);
uint8_t kr_dismount_tile(uint8_t transport); // the terrain byte a conveyance leaves standing
uint8_t kr_foot_stamp(uint8_t player_class); // the on-foot transport

// What a move did, for the loop to act on: the move rules do not run the turn themselves.
struct kr_move_result {
    bool ended;   // the loop is to end (starvation on a refused move)
    bool turn;    // a creature turn follows
    bool stepped; // the player changed cell: the gate clock runs after the turn
    bool transit; // a time gate carried the player: the view is drawn before the turn
};

// The direction key with no command pending.
kr_move_result kr_overworld_move(kr_ctx *ctx, kr_overworld *ow, const kr_direction &dir);
// The direction after U: opens the door beside the player on the same row.
void kr_overworld_unlock(kr_ctx *ctx, kr_overworld *ow, int dx);
// Gets off the conveyance (X); the rule's result.
int kr_overworld_dismount(kr_ctx *ctx, kr_overworld *ow);
// One cell of the live map and the base map changed for good; marks the map dirty.
void kr_overworld_set_cell(kr_overworld *ow, int col, int row, uint8_t byte);
