/*
 * Renders the state of a run as text: the character grid, boxed or plain, and two JSON objects, a
 * short digest and a full state. The JSON is appended piece by piece to a kr_textbuf over the
 * caller's buffer. Both objects open with put_head, add their own members, then share put_progress
 * and put_tail, so a change to a shared helper changes both. The helpers leave the commas between
 * them to their callers, and braces opened in one function may be closed in another, so the order
 * of calls decides whether the JSON is well formed. The run's record is only read.
 */
#include "machine/dump.h"

#include <cstdio>
#include <cstring>

#include "machine/bcd.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/textbuf.h"
#include "machine/vram.h"

namespace {

constexpr const char *KR_ENGINE_VERSION = "0.1-cp2";

template <typename Ops> const char *table_name(const Ops *ops) {
    return ops ? ops->name : "none";
}

// The keys are literals, their lengths known here: the digest JSON is made at every step of the
// replay report.
template <size_t N> void put_key(kr_textbuf *t, const char (&key)[N]) {
    // N counts the literal's terminating zero, so N - 1 characters are copied. The array parameter
    // rejects a plain pointer at compile time; put_hex_group, whose keys come from tables, writes
    // its key itself.
    kr_textbuf_char(t, '"');
    kr_textbuf_put(t, key, N - 1);
    kr_textbuf_put(t, "\":", 2);
}

template <size_t N> void put_int(kr_textbuf *t, const char (&key)[N], long long v) {
    put_key(t, key);
    kr_textbuf_int(t, v);
}

// The value is appended by the same call that appends raw JSON, with no escaping, so it must not
// hold a quote or a backslash.
template <size_t N> void put_str(kr_textbuf *t, const char (&key)[N], const char *v) {
    put_key(t, key);
    kr_textbuf_char(t, '"');
    kr_textbuf_str(t, v);
    kr_textbuf_char(t, '"');
}

// "engine", "mode", "platform" and "screen": the head both JSON renderings share.
void put_head(kr_textbuf *t, const kr_ctx *ctx) {
    // The outer object stays open when this returns, and put_tail closes it.
    kr_textbuf_char(t, '{');
    put_str(t, "engine", KR_ENGINE_VERSION);
    kr_textbuf_char(t, ',');
    // Every value of headless other than 1 reads "term", whichever renderer is running; the
    // renderer's own name follows under "platform".
    put_str(t, "mode", ctx->opt.headless == 1 ? "headless" : "term");
    kr_textbuf_str(t, ",\"platform\":{");
    put_str(t, "renderer", table_name(ctx->renderer));
    kr_textbuf_char(t, ',');
    put_str(t, "input", table_name(ctx->input));
    kr_textbuf_char(t, ',');
    put_str(t, "audio", table_name(ctx->audio));
    kr_textbuf_char(t, ',');
    put_str(t, "clock", table_name(ctx->clock));
    kr_textbuf_str(t, "},\"screen\":{\"cols\":40,\"rows\":25,\"cells_written\":");
    kr_textbuf_uint(t, ctx->vram.cells_written);
    kr_textbuf_str(t, ",\"cursor\":{");
    // This cursor is the text grid's own. The one in put_progress comes from the DS mirror, and
    // the two are separate values.
    put_int(t, "row", ctx->vram.cursor_row);
    kr_textbuf_char(t, ',');
    put_int(t, "col", ctx->vram.cursor_col);
    kr_textbuf_char(t, ',');
    put_int(t, "visible", ctx->vram.cursor_visible);
    kr_textbuf_str(t, "}}");
}

// cursor .. map_base: the members that end both state objects.
void put_progress(kr_textbuf *t, const kr_ctx *ctx) {
    const uint8_t *ds = ctx->ds;
    kr_textbuf_str(t, "\"cursor\":{");
    put_int(t, "row", ds[KR_DS_TEXT_ROW]);
    kr_textbuf_char(t, ',');
    put_int(t, "col", ds[KR_DS_TEXT_COL]);
    kr_textbuf_str(t, "},\"margins\":{");
    put_int(t, "left", ds[KR_DS_LEFT_MARGIN]);
    kr_textbuf_char(t, ',');
    put_int(t, "right", ds[KR_DS_RIGHT_MARGIN]);
    kr_textbuf_str(t, "},");
    put_int(t, "text_attr", ds[KR_DS_TEXT_ATTR]);
    kr_textbuf_char(t, ',');
    put_int(t, "story_flag", ds[KR_DS_STORY_FLAG]);
    kr_textbuf_char(t, ',');
    // The site is the second digit of the sector pair that kr_state_json writes as era and site.
    put_int(t, "sector_second", ds[KR_DS_SITE]);
    kr_textbuf_str(t, ",\"gold_bcd\":[");
    kr_textbuf_uint(t, ds[KR_DS_GOLD]);
    kr_textbuf_char(t, ',');
    kr_textbuf_uint(t, ds[KR_DS_GOLD + 1]);
    kr_textbuf_str(t, "],");
    // Gold is packed BCD with the high byte first: bytes 0x12 and 0x34 give 1234. The raw bytes
    // are written as well, since kr_bcd16 can give one number for different bytes when a nibble is
    // above 9.
    put_int(t, "gold", kr_bcd16(ds[KR_DS_GOLD], ds[KR_DS_GOLD + 1]));
    kr_textbuf_char(t, ',');
    put_int(t, "spell_pick", ds[KR_DS_READY_SPELL]);
    // The digest JSON is built at every step of the replay report: no formatted print here.
    kr_textbuf_str(t, ",\"rng\":{\"state\":[");
    for (int i = 0; i < 6; ++i) {
        if (i) kr_textbuf_char(t, ',');
        kr_textbuf_uint(t, ds[KR_DS_RNG_STATE + i]);
    }
    kr_textbuf_str(t, "],\"rolls\":");
    kr_textbuf_uint(t, ctx->rolls);
    kr_textbuf_str(t, "},");
    // Unlike gold, this word is binary with the low byte first: bytes 0x34 and 0x12 give 0x1234,
    // written as 4660.
    put_int(t, "map_base", ds[KR_DS_MAP_BASE] | ds[KR_DS_MAP_BASE + 1] << 8);
}

void put_tail(kr_textbuf *t, const kr_ctx *ctx) {
    // The first brace closes "state", which the caller opened, and the last closes the object
    // opened by put_head.
    kr_textbuf_str(t, "},");
    put_str(t, "content", ctx->content_source ? ctx->content_source : "none");
    kr_textbuf_char(t, '}');
}

// Takes a list of offsets so that bytes lying apart can share one string. Bytes are two lower-case
// digits with a space between and none after the last: 0x0A and 0xFF give "0a ff".
void put_hex_group(kr_textbuf *t, const char *key, const uint8_t *ds, const uint16_t *offsets,
                   int count) {
    static const char digits[] = "0123456789abcdef";
    kr_textbuf_char(t, '"');
    kr_textbuf_str(t, key);
    kr_textbuf_str(t, "\":\"");
    for (int i = 0; i < count; ++i) {
        uint8_t b = ds[offsets[i]];
        char hex[3] = {digits[b >> 4], digits[b & 15], ' '};
        kr_textbuf_put(t, hex, i + 1 < count ? 3 : 2);
    }
    kr_textbuf_char(t, '"');
}

void put_hex_run(kr_textbuf *t, const char *key, const uint8_t *ds, uint16_t first, int count) {
    // count must not exceed 32, the size of this array; the creature columns use all of it.
    uint16_t offsets[32];
    for (int i = 0; i < count; ++i)
        offsets[i] = static_cast<uint16_t>(first + i);
    put_hex_group(t, key, ds, offsets, count);
}

void put_raw(kr_textbuf *t, const uint8_t *ds) {
    struct run {
        const char *key;
        uint16_t first;
        int count;
    };
    // The runs are split in two tables because "light" sits between them and joins two bytes that
    // are not adjacent, torches at DS:0064 and light at DS:0026. The first loop writes a comma
    // after each run and the second before each, which leaves none at the end.
    static const run before_light[] = {
        {"pos", KR_DS_VIEW_XY, 2},  {"sector", KR_DS_ERA, 2},      {"hp", KR_DS_HP, 2},
        {"food", KR_DS_FOOD, 3},    {"exp", KR_DS_EXP, 2},         {"gold", KR_DS_GOLD, 2},
        {"items", KR_DS_ITEMS, 16}, {"stamp", KR_DS_TRANSPORT, 1},
    };
    static const run after_light[] = {
        {"floor", KR_DS_FLOOR, 1},         {"mon_x", KR_DS_MON_X, 32},
        {"mon_y", KR_DS_MON_Y, 32},        {"mon_hp", KR_DS_MON_HP, 32},
        {"mon_type", KR_DS_MON_TYPE, 32},  {"mon_kind", KR_DS_MON_KIND, 32},
        {"mon_role", KR_DS_MON_ROLE, 32},  {"wander_x", KR_DS_WANDER_X, 32},
        {"wander_y", KR_DS_WANDER_Y, 32},  {"rng", KR_DS_RNG_STATE, 6},
        {"paralysis", KR_DS_TIME_STOP, 4},
    };
    kr_textbuf_str(t, "\"raw\":{");
    for (const run &r : before_light) {
        put_hex_run(t, r.key, ds, r.first, r.count);
        kr_textbuf_char(t, ',');
    }
    static const uint16_t light[] = {KR_DS_TORCHES, KR_DS_LIGHT};
    put_hex_group(t, "light", ds, light, 2);
    for (const run &r : after_light) {
        kr_textbuf_char(t, ',');
        put_hex_run(t, r.key, ds, r.first, r.count);
    }
    kr_textbuf_char(t, '}');
}

void put_creatures(kr_textbuf *t, const uint8_t *ds) {
    kr_textbuf_str(t, "\"creatures\":[");
    // Tracks the first creature written, not slot 0, which may be empty; testing the slot number
    // would then put a comma at the head of the list.
    bool first = true;
    for (int s = 0; s < KR_MON_SLOTS; ++s) {
        uint8_t type = ds[KR_DS_MON_TYPE + s];
        // A type of 0 marks an empty slot. Skipped slots leave no gap, so a creature's place in
        // the list is not its slot number; the "mon_" runs under "raw" keep the slots.
        if (!type) continue;
        kr_textbuf_printf(t, "%s[%u,%u,\"0x%02X\",\"0x%02X\",%u]", first ? "" : ",",
                          ds[KR_DS_MON_X + s], ds[KR_DS_MON_Y + s], type, ds[KR_DS_MON_ROLE + s],
                          ds[KR_DS_MON_HP + s]);
        first = false;
    }
    kr_textbuf_char(t, ']');
}

} // namespace

void kr_engine_version(char *buf, int size) {
    // A version too long for buf is cut and still terminated: a size of 4 gives "0.1".
    if (buf && size > 0) std::snprintf(buf, static_cast<size_t>(size), "%s", KR_ENGINE_VERSION);
}

void kr_dump_screen(const kr_ctx *ctx, FILE *out) {
    // The lines are written by length and carry no terminator: two borders, 40 cells and the
    // newline make 43 bytes.
    char line[44];
    line[0] = '+';
    std::memset(line + 1, '-', 40);
    line[41] = '+';
    line[42] = '\n';
    std::fwrite(line, 1, 43, out);
    for (int row = 0; row < KR_VRAM_ROWS; ++row) {
        char text[41];
        int n = kr_vram_row_text(&ctx->vram, row, text, sizeof text);
        char boxed[43];
        boxed[0] = '|';
        std::memcpy(boxed + 1, text, static_cast<size_t>(n));
        // A row's text may be shorter than 40, and spaces keep the right border in place: 37
        // characters get 3 spaces. Both copies rely on n staying within 0 to 40.
        std::memset(boxed + 1 + n, ' ', static_cast<size_t>(40 - n));
        boxed[41] = '|';
        boxed[42] = '\n';
        std::fwrite(boxed, 1, 43, out);
    }
    std::fwrite(line, 1, 43, out);
}

int kr_screen_text(const kr_ctx *ctx, char *buf, int size) {
    // Nothing is written in this case, not even a terminator, so the caller must go by the
    // returned 0.
    if (!buf || size < 2) return 0;
    int len = 0;
    // Stopping at size - 1 keeps a byte for the terminator, so a short buffer gets a cut but
    // terminated text. In full, 25 rows of 40 with 24 newlines and the terminator need 1025 bytes.
    for (int row = 0; row < KR_VRAM_ROWS && len < size - 1; ++row) {
        len += kr_vram_row_text(&ctx->vram, row, buf + len, size - len);
        if (row < KR_VRAM_ROWS - 1 && len < size - 1) buf[len++] = '\n';
    }
    buf[len] = 0;
    return len;
}

int kr_state_digest_json(const kr_ctx *ctx, char *buf, int size) {
    kr_textbuf t = kr_textbuf_make(buf, size > 0 ? static_cast<size_t>(size) : 0);
    const uint8_t *ds = ctx->ds;
    put_head(&t, ctx);
    kr_textbuf_str(&t, ",\"state\":{");
    // The digest's player position is the staged one; kr_state_json gives those bytes as "staged"
    // and the view position as "pos".
    put_int(&t, "player_x", ds[KR_DS_STAGED_X]);
    kr_textbuf_char(&t, ',');
    put_int(&t, "player_y", ds[KR_DS_STAGED_Y]);
    kr_textbuf_char(&t, ',');
    put_progress(&t, ctx);
    put_tail(&t, ctx);
    return static_cast<int>(t.len);
}

int kr_state_json(const kr_ctx *ctx, char *buf, int size) {
    kr_textbuf t = kr_textbuf_make(buf, size > 0 ? static_cast<size_t>(size) : 0);
    const uint8_t *ds = ctx->ds;
    put_head(&t, ctx);
    kr_textbuf_str(&t, ",\"state\":{");
    put_creatures(&t, ds);
    kr_textbuf_char(&t, ',');
    put_raw(&t, ds);
    kr_textbuf_printf(&t, ",\"ghosts\":%d,\"flashes\":%d,\"unstamped\":%d,\"unstamped_at_load\":%d",
                      ctx->ghosts, ctx->flashes, ctx->unstamped, ctx->unstamped_at_load);
    kr_textbuf_printf(&t, ",\"pos\":{\"x\":%u,\"y\":%u}", ds[KR_DS_VIEW_XY], ds[KR_DS_VIEW_XY + 1]);
    // A string of two numbers run together: era 1 with site 2 gives "12".
    kr_textbuf_printf(&t, ",\"sector\":\"%u%u\"", ds[KR_DS_ERA], ds[KR_DS_SITE]);
    kr_textbuf_printf(&t, ",\"hp\":%d", kr_bcd16(ds[KR_DS_HP], ds[KR_DS_HP + 1]));
    // Only the first two of the three food bytes count here; "raw" shows all three.
    kr_textbuf_printf(&t, ",\"food\":%d", kr_bcd16(ds[KR_DS_FOOD], ds[KR_DS_FOOD + 1]));
    // The format ends in a comma because put_progress starts directly with its first key.
    kr_textbuf_printf(&t, ",\"staged\":{\"x\":%u,\"y\":%u},", ds[KR_DS_STAGED_X],
                      ds[KR_DS_STAGED_Y]);
    put_progress(&t, ctx);
    put_tail(&t, ctx);
    return static_cast<int>(t.len);
}

void kr_dump_state_json(const kr_ctx *ctx, FILE *out) {
    char buf[KR_JSON_BUF];
    kr_state_json(ctx, buf, sizeof buf);
    // Prints up to the first zero byte, so it depends on kr_state_json leaving buf terminated; the
    // returned length is not used.
    std::fputs(buf, out);
    std::fputc('\n', out);
}
