// The PLAYER file: the 256-byte player record (DS:0036..DS:0135) as the first 256 bytes of a
// 384-byte file in the save directory, and the two save policies. Nothing here prints.
#pragma once

#include <cstddef>
#include <cstdint>

struct kr_ctx;

inline constexpr int KR_SAVE_FILE_SIZE = 384;
inline constexpr int KR_SAVE_TAIL_MARK = 0x1A; // the DOS end-of-text mark at byte 256 of a new file

// Where the player may save; each flag 1 allows it.
struct kr_save_policy {
    int32_t allow_in_site;   // inside a site (site kind not 0)
    int32_t allow_off_earth; // with planet not 0
    int32_t allow_mounted;   // while not on foot (transport below 0x78)
};

inline constexpr kr_save_policy KR_SAVE_POLICY_ORIGINAL = {0, 0, 0};
inline constexpr kr_save_policy KR_SAVE_POLICY_ENHANCED = {1, 1, 1};

// "<save dir>/PLAYER" into buffer; returns the full formatted length (>= size: cut off).
int kr_save_path(const kr_ctx *ctx, char *buffer, size_t size);
// 384 zero bytes with 0x1A at byte 256; returns 0.
int kr_save_blank_template(uint8_t *buffer);

// 0 a PLAYER of 256 bytes or more exists; 1 a blank one was written (save_created = 1);
// 2 the directory or the file is unusable; 3 writing the blank file failed.
int kr_save_ensure(kr_ctx *ctx);
// What kr_save_load found: a character; a record that holds none; or no usable file (missing,
// unreadable, shorter than 256 bytes or longer than 384; the DS mirror is then untouched).
enum : int { KR_SAVE_LOADED = 0, KR_SAVE_BLANK = 1, KR_SAVE_UNUSABLE = 2 };
int kr_save_load(kr_ctx *ctx);
// 0 written; 2 the file cannot be written (store never creates the directory), is read-only
// or is no regular file; 3 the write failed. The old file is untouched unless 0 is returned.
// The outcome is noted in the context for the run's last line. Writes no extra block (below)
// and removes one the tail held.
int kr_save_store(kr_ctx *ctx);
// Why kr_save_load gives KR_SAVE_UNUSABLE, as words for a message ("there is no such file", ...).
const char *kr_save_load_problem(const kr_ctx *ctx);

// What an enhanced-fidelity save keeps beyond the DOS record, in a 16-byte block at bytes
// 368..383 of the tail (docs/save-format.md § 4.1): the conveyance ridden and the surface cell
// the site the player is in was entered from. The block names its record by a checksum.
inline constexpr int KR_SAVE_EXTRA_AT = 368;
inline constexpr int KR_SAVE_EXTRA_SIZE = 16;
struct kr_save_extra {
    uint8_t transport;  // 0x22 horse, 0x24 frigate, 0x26 plane, 0x28 rocket; 0 on foot
    uint8_t has_return; // 1 when return_x, return_y hold the cell to leave the site for
    uint8_t return_x, return_y;
    uint8_t has_dungeon;       // 1 when the three below hold a tower's or dungeon's state
    uint8_t floor;             // the level, 0..15
    uint8_t light;             // the torch's turns left
    int8_t facing_x, facing_y; // one of them -1 or 1, the other 0
};
// The store above with the block for extra written into the tail (null: none, as kr_save_store).
int kr_save_store_extra(kr_ctx *ctx, const kr_save_extra *extra);
// 0 with out filled when PLAYER holds a well-formed block that belongs to the record now in the
// DS mirror; 1 when there is none (or it is damaged, or belongs to another record).
int kr_save_read_extra(const kr_ctx *ctx, kr_save_extra *out);
// 1 when DS:0036 is not 0.
int kr_save_record_present(const kr_ctx *ctx);

// The policy the save command uses: enhanced exactly when the run is in enhanced fidelity.
const kr_save_policy *kr_save_policy_for(const kr_ctx *ctx);
// The refusal the save command prints under the policy ("ONLY OUTDOORS!", "ONLY ON EARTH!",
// "ONLY ON FOOT!", checked in that order), or null when saving is allowed here.
const char *kr_save_refusal(const kr_ctx *ctx, const kr_save_policy *policy);
