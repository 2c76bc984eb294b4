// The commit step: the position and sector into the player record, the dirty sector files
// written (a buffer that cannot be written is held in the record), then PLAYER; and the save
// command (Q) that runs it.
#pragma once

struct kr_ctx;
struct kr_overworld;
struct kr_save_policy;

// The commit step itself (the save command, the autosave and site entry run it): 1 when PLAYER
// could not be stored, else 0; sector store failures keep the buffer (said on standard error).
int save_body(kr_ctx *ctx, kr_overworld *ow);
int kr_overworld_autosave(kr_ctx *ctx, kr_overworld *ow);
// The save command (Q) under a policy: refuses where the policy forbids, else commits.
void kr_overworld_save(kr_ctx *ctx, kr_overworld *ow, const kr_save_policy *policy);

// Writes a map (is_map 1) or creature file back like kr_world_store; when that fails the
// buffer's bytes are held in the record so that a reload of the sector brings them back.
int kr_overworld_store(kr_ctx *ctx, kr_overworld *ow, int is_map);
// Writes the changed sector files, the map with its creature file.
void kr_overworld_store_sector(kr_ctx *ctx, kr_overworld *ow);
// After a load of the map (is_map 1) or creature file: bytes held for that sector replace what
// the file held, and stay to be written.
void kr_overworld_apply_held(kr_overworld *ow, int is_map);
