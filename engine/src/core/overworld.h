// The overworld record and the entry points of the game proper. The sector members are read
// and written by world.h; the loop itself is not part of this build yet (overworld.cpp).
#pragma once

#include <cstdint>

struct kr_ctx;
struct kr_save_policy;

inline constexpr int KR_SECTOR_MAP_SIZE = 4096;
inline constexpr int KR_SECTOR_MONX_SIZE = 256;
inline constexpr int KR_SECTOR_TLKX_SIZE = 256;
inline constexpr int KR_STROKES_SIZE = 2048;

struct kr_overworld {
    // The loaded sector (world.h).
    uint8_t map[KR_SECTOR_MAP_SIZE];      // live terrain, creatures stamped in
    uint8_t map_base[KR_SECTOR_MAP_SIZE]; // terrain without creatures
    uint8_t monx[KR_SECTOR_MONX_SIZE];    // the creature file image
    uint16_t map_sector;                  // era in the low byte, site kind in the high byte
    uint16_t monx_sector;
    int32_t map_loaded;
    int32_t monx_loaded;
    int32_t map_dirty;
    int32_t monx_dirty;
    const char *map_label; // the plain prefix the file was found under; a store writes it back
    const char *monx_label;
    uint8_t tlkx[KR_SECTOR_TLKX_SIZE];
    int32_t tlkx_loaded;
    uint8_t strokes[KR_STROKES_SIZE];
    int32_t strokes_loaded;
    // Where the player stands.
    int32_t x, y;     // column and row, 0..63
    uint8_t edge;     // 255: the map wraps (surface); 4: cells beyond it show view value 4
    int32_t cur_era;  // era of the loaded sector
    int32_t cur_site; // site kind of the loaded sector
    char message[160]; // the last open or site change, or why it failed
};

// Fresh start (era 3, column 33, row 23, surface); 0 or -1 with the reason in message.
int kr_overworld_init(kr_ctx *ctx, kr_overworld *ow);
// Start from the player record in the DS mirror; 0 or -1 with the reason in message.
int kr_overworld_init_state(kr_ctx *ctx, kr_overworld *ow);
// Fresh start and the loop; on failure "overworld: <message>" on standard error and -1.
int kr_overworld_run(kr_ctx *ctx, kr_overworld *ow);
// The main loop; 0 when the run or the input ends.
int kr_overworld_loop(kr_ctx *ctx, kr_overworld *ow);

// The commit step: the position and sector into the record, the dirty sector files written,
// then PLAYER. 1 when PLAYER could not be stored, else 0; sector store failures are silent.
int kr_overworld_autosave(kr_ctx *ctx, kr_overworld *ow);
// The save command (Q) under a policy: refuses where the policy forbids, else commits.
void kr_overworld_save(kr_ctx *ctx, kr_overworld *ow, const kr_save_policy *policy);
