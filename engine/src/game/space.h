// Space travel: the rocket's launch, hyperwarp between the ten worlds and deep space, and the
// steered descent to a landing (L with the rocket). Fuel is item 15, TRI-LITHIUM (DS:00E5).
#pragma once

#include <cstdint>

struct kr_ctx;
struct kr_overworld;

inline constexpr int KR_SPACE_WORLDS = 10; // planet (DS:006D) 0..9; 10 is deep space
inline constexpr int KR_DEEP_SPACE = 10;

// Index of the world at the coordinates (XENO, YAKO, ZABO), 10 when none is there.
int kr_space_world_at(int xeno, int yako, int zabo);
// The coordinates of world index (0..9) into out; 0 for any other index.
int kr_space_world_coords(int index, uint8_t out[3]);
// 1 for the sun at (4, 4, 4).
int kr_space_is_sun(const uint8_t coords[3]);
// 0 when fuel is 0; 1 when fuel AND 3 is not 0 (on course); otherwise 2 and each coordinate
// becomes the matching random byte AND 7 (off course).
int kr_space_hyperwarp(uint8_t fuel, const uint8_t random3[3], uint8_t coords[3]);
// The landing sector: planet x 10, and 40 for Earth (planet 0).
int kr_space_dive_sector(int planet);
// 0 in deep space (10), else 1.
int kr_space_dive_allowed(int planet);
// 1 for armour index above 4 (REFLECT, POWER); the game logic does not call it.
int kr_space_armour_ok(int armour);
// One step of the descent: row + 2 (mod 64); on a row that is a multiple of 8, column + 1.
void kr_space_descent_step(int *col, int *row);
// 1 when the terrain byte with bit 7 cleared is 8 (landing ground).
int kr_space_dive_survives(uint8_t byte);

// L with the rocket: the launch, the rocket's command loop and the landing.
void kr_space_launch(kr_ctx *ctx, kr_overworld *ow);
