// The DS mirror map: every named byte of the DOS data segment, at its DOS offset.
#pragma once

#include <cstddef>
#include <cstdint>

// Offsets of the named DS bytes (DS:xxxx is byte xxxx of kr_ctx::ds).
enum : uint16_t {
    KR_DS_VIEW_XY = 0x0000,
    KR_DS_DUNGEON_FACING = 0x0002,
    KR_DS_EDGE_TILE = 0x0012,
    KR_DS_TRANSPORT = 0x0013,
    KR_DS_CELL_HERE = 0x0014,
    KR_DS_CELL_AHEAD = 0x0015,
    KR_DS_CELL_BEHIND = 0x0016,
    KR_DS_STAGED_X = 0x0023,
    KR_DS_STAGED_Y = 0x0024,
    KR_DS_FLOOR = 0x0025,
    KR_DS_LIGHT = 0x0026,
    KR_DS_TEXT_COL = 0x002E,
    KR_DS_TEXT_ROW = 0x002F,
    KR_DS_RIGHT_MARGIN = 0x0031,
    KR_DS_PLAYER_RECORD = 0x0036,
    KR_DS_PLAYER_NAME = 0x0036,
    KR_DS_PLAYER_SEX = 0x0046,
    KR_DS_PLAYER_CLASS = 0x0047,
    KR_DS_PLAYER_RACE = 0x0048,
    KR_DS_ERA = 0x0049,
    KR_DS_SITE = 0x004A,
    KR_DS_PLAYER_STATS = 0x004B,
    KR_DS_HP = 0x0051,
    KR_DS_FOOD = 0x0053,
    KR_DS_EXP = 0x0056,
    KR_DS_GOLD = 0x0058,
    KR_DS_PLAYER_XY = 0x005A,
    KR_DS_SPAWN_COUNT = 0x0060,
    KR_DS_READY_WEAPON = 0x0061,
    KR_DS_WORN_ARMOUR = 0x0062,
    KR_DS_READY_SPELL = 0x0063,
    KR_DS_TORCHES = 0x0064,
    KR_DS_KEYS = 0x0065,
    KR_DS_TOOLS = 0x0066,
    KR_DS_ROCKET_PARKED = 0x0069,
    KR_DS_ROCKET_XY = 0x006A,
    KR_DS_PLANET = 0x006D,
    KR_DS_GATE_PHASE = 0x006E,
    KR_DS_GATE_TIMER = 0x006F,
    KR_DS_SPEED = 0x0074,
    KR_DS_WEAPON_COUNTS = 0x0076,
    KR_DS_ARMOUR_COUNTS = 0x0096,
    KR_DS_SPELL_COUNTS = 0x00B6,
    KR_DS_ITEMS = 0x00D6,
    KR_DS_MON_X = 0x0137,
    KR_DS_MON_Y = 0x0157,
    KR_DS_MON_HP = 0x0177,
    KR_DS_MON_TYPE = 0x0197,
    KR_DS_MON_KIND = 0x01B7,
    KR_DS_MON_ROLE = 0x01D7,
    KR_DS_WANDER_X = 0x01F7,
    KR_DS_WANDER_Y = 0x0217,
    KR_DS_STORY_FLAG = 0x0239,
    KR_DS_TEXT_ATTR = 0x023E,
    KR_DS_RNG_STATE = 0x023F,
    KR_DS_TIME_STOP = 0x026A,
    KR_DS_MOVE_LOCK = 0x026B,
    KR_DS_ATTACK_LOCK = 0x026C,
    KR_DS_SLEEP_TURNS = 0x026D,
    KR_DS_MAP_BASE = 0x0472,
    KR_DS_LEFT_MARGIN = 0x054F,
    KR_DS_SPEED_BASE = 0x0554,
    KR_DS_BASE_DELAYS = 0x0558,
    KR_DS_SCALED_DELAYS = 0x0580,
};

// site (DS:004A): the kind of sector the player is in; an entrance tile names the kind it opens.
inline constexpr uint8_t KR_SITE_SURFACE = 0;
inline constexpr uint8_t KR_SITE_PLAIN = 1;
inline constexpr uint8_t KR_SITE_TOWN = 2;
inline constexpr uint8_t KR_SITE_CASTLE = 3;
inline constexpr uint8_t KR_SITE_TOWER = 4; // towers and dungeons are played in first person
inline constexpr uint8_t KR_SITE_DUNGEON = 5;

// transport (DS:0013) of each conveyance; on foot it is 0x78 + 2 x player_class.
inline constexpr uint8_t KR_RIDE_HORSE = 0x22;
inline constexpr uint8_t KR_RIDE_FRIGATE = 0x24;
inline constexpr uint8_t KR_RIDE_PLANE = 0x26;
inline constexpr uint8_t KR_RIDE_ROCKET = 0x28;
inline constexpr uint8_t KR_ON_FOOT = 0x78; // this and above: on foot

inline constexpr int KR_PLAYER_RECORD_SIZE = 256; // DS:0036 to DS:0135
inline constexpr int KR_MON_SLOTS = 32;
inline constexpr int KR_DS_DUMP_SIZE = 640; // --dump-ds writes DS:0000 to DS:027F

struct kr_ds_field {
    uint16_t offset;
    uint16_t width;
    const char *name;
};

// Every named field, in offset order (a field nested in player_record follows it).
extern const kr_ds_field KR_DS_MAP[];
extern const size_t KR_DS_MAP_COUNT;

// The narrowest named field holding the byte at offset, or null when none names it.
const kr_ds_field *kr_ds_field_at(uint16_t offset);

// Writes "DS:0051 hp" (or "DS:0300" for an unnamed byte) into buf; returns buf.
const char *kr_ds_describe(uint16_t offset, char *buf, size_t size);
