#include "game/status.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "gen_content.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/seams.h"
#include "machine/textbuf.h"
#include "machine/vram.h"

namespace {

// BCD is shown digit by digit: each nibble plus '0', nothing converted.
char digit_hi(uint8_t b) {
    return static_cast<char>('0' + (b >> 4));
}
char digit_lo(uint8_t b) {
    return static_cast<char>('0' + (b & 0x0F));
}

void two_digits(uint8_t b, char out[3]) {
    out[0] = digit_hi(b);
    out[1] = digit_lo(b);
    out[2] = 0;
}

constexpr int PANEL_COL = 30, PANEL_ROW = 20;
constexpr uint16_t PANEL_NUMBERS[4] = {KR_DS_HP, KR_DS_FOOD, KR_DS_EXP, KR_DS_GOLD};

// The panel's labels as the grid holds them, ten cells of character and attribute from column
// 30, with a mask of the bytes that are the labels' characters (attributes, the digits after a
// label and the cells after those are not in it), and where each line's digits start.
constexpr int PANEL_CELLS = KR_VRAM_COLS - PANEL_COL;
struct panel_image {
    uint8_t text[4][PANEL_CELLS * 2];
    uint8_t mask[4][PANEL_CELLS * 2];
    int digits_at[4]; // the cell of the first digit
};

constexpr panel_image make_panel_image() {
    panel_image p{};
    for (int i = 0; i < 4; ++i) {
        int n = 0;
        for (const char *label = KR_T_PANEL_LABELS[i]; *label; ++label, ++n) {
            p.text[i][n * 2] = static_cast<uint8_t>(*label);
            p.mask[i][n * 2] = 0xFF;
        }
        p.digits_at[i] = n;
    }
    return p;
}

// Every line fits on the grid whole.
constexpr bool panel_fits() {
    for (const char *label : KR_T_PANEL_LABELS)
        if (static_cast<int>(std::char_traits<char>::length(label)) + 4 > PANEL_CELLS) return false;
    return true;
}
static_assert(panel_fits(), "a panel line runs past the right edge");

constexpr panel_image PANEL = make_panel_image();

// One panel line: the label, then four digits from the two bytes at offset, high byte first.
void panel_line(const kr_ctx *ctx, int i, char line[16]) {
    const uint8_t *ds = ctx->ds;
    uint16_t offset = PANEL_NUMBERS[i];
    int n = PANEL.digits_at[i];
    std::memcpy(line, KR_T_PANEL_LABELS[i], static_cast<size_t>(n));
    line[n] = digit_hi(ds[offset]);
    line[n + 1] = digit_lo(ds[offset]);
    line[n + 2] = digit_hi(ds[offset + 1]);
    line[n + 3] = digit_lo(ds[offset + 1]);
    line[n + 4] = 0;
}

// Whether the twenty bytes at cells match want wherever mask is set: eight bytes at a time, the
// last eight overlapping the middle ones.
bool same_under_mask(const uint8_t *cells, const uint8_t *want, const uint8_t *mask) {
    static_assert(PANEL_CELLS * 2 == 20, "three looks of eight bytes cover a line");
    uint64_t diff = 0;
    for (int k : {0, 8, 12}) {
        uint64_t a, b, m;
        std::memcpy(&a, cells + k, 8);
        std::memcpy(&b, want + k, 8);
        std::memcpy(&m, mask + k, 8);
        diff |= (a ^ b) & m;
    }
    return diff == 0;
}

void draw_line(kr_ctx *ctx, int i) {
    char line[16];
    panel_line(ctx, i, line);
    seam_str_out_at(ctx, PANEL_COL, PANEL_ROW + i, line);
}

// The 16 name bytes as text, stopping at a zero byte.
void player_name(const kr_ctx *ctx, char out[17]) {
    int n = 0;
    for (; n < 16 && ctx->ds[KR_DS_PLAYER_NAME + n]; ++n)
        out[n] = static_cast<char>(ctx->ds[KR_DS_PLAYER_NAME + n]);
    out[n] = 0;
}

const char *name_in(const char *const *table, int count, uint16_t offset, const kr_ctx *ctx,
                    const char *fallback) {
    return kr_content_name(table, count, ctx->ds[offset], fallback);
}

// "<label><name>" at a place of the sheet.
void sheet_text(kr_ctx *ctx, int col, int row, const char *label, const char *value) {
    char line[48];
    std::snprintf(line, sizeof line, "%s%s", label, value);
    seam_str_out_at(ctx, col, row, line);
}

// "<label>" plus the two digits of one BCD count.
void sheet_count(kr_ctx *ctx, int col, int row, const char *label, uint16_t offset) {
    char d[3];
    two_digits(ctx->ds[offset], d);
    sheet_text(ctx, col, row, label, d);
}

// One inventory list of the sheet: an entry for every index whose count is not zero.
// The entry at index no_s (BOOTS, already plural) gets no "S"; -1 for none.
void z_list(kr_ctx *ctx, int row, const char *heading, const char *const *names, uint16_t counts,
            int first, int last, int no_s) {
    char text[256];
    kr_textbuf t = kr_textbuf_make(text, sizeof text);
    kr_textbuf_str(&t, heading);
    for (int i = first; i <= last; ++i) {
        uint8_t c = ctx->ds[counts + i];
        if (c == 0) continue;
        kr_textbuf_str(&t, names[i]);
        kr_textbuf_printf(&t, "%s-%c%c ", i == no_s ? "" : "S", digit_hi(c), digit_lo(c));
    }
    seam_str_out_at(ctx, 1, row, text);
}

} // namespace

const char *kr_content_name(const char *const *table, int count, unsigned index,
                            const char *fallback) {
    return index < static_cast<unsigned>(count) ? table[index] : fallback;
}

void kr_status_draw(kr_ctx *ctx) {
    uint8_t *ds = ctx->ds;
    int col = ds[KR_DS_TEXT_COL], row = ds[KR_DS_TEXT_ROW];
    ds[KR_DS_RIGHT_MARGIN] = 40;
    for (int i = 0; i < 4; ++i)
        draw_line(ctx, i);
    ds[KR_DS_RIGHT_MARGIN] = 29;
    seam_goto(ctx, col, row);
}

int kr_status_refresh(kr_ctx *ctx) {
    // Every draw looks: the cells are compared in place with the lines panel_line would write,
    // the label under its mask, then the four digits.
    const uint8_t *ds = ctx->ds;
    for (int i = 0; i < 4; ++i) {
        const uint8_t *cells = ctx->vram.cells + ((PANEL_ROW + i) * KR_VRAM_COLS + PANEL_COL) * 2;
        const uint8_t *d = cells + PANEL.digits_at[i] * 2;
        uint8_t hi = ds[PANEL_NUMBERS[i]], lo = ds[PANEL_NUMBERS[i] + 1];
        bool same = same_under_mask(cells, PANEL.text[i], PANEL.mask[i]) &&
                    d[0] == static_cast<uint8_t>(digit_hi(hi)) &&
                    d[2] == static_cast<uint8_t>(digit_lo(hi)) &&
                    d[4] == static_cast<uint8_t>(digit_hi(lo)) &&
                    d[6] == static_cast<uint8_t>(digit_lo(lo));
        if (!same) {
            kr_status_draw(ctx);
            return 1;
        }
    }
    return 0;
}

void kr_status_draw_full(kr_ctx *ctx) {
    uint8_t *ds = ctx->ds;
    seam_clear_screen(ctx);
    uint8_t margin = ds[KR_DS_RIGHT_MARGIN];
    ds[KR_DS_RIGHT_MARGIN] = 38;
    char name[17];
    player_name(ctx, name);
    seam_str_out_at(ctx, 1, 0, name);

    char line[48], level[3];
    two_digits(ds[KR_DS_EXP], level);
    std::snprintf(line, sizeof line, "%s%s %s %s %s", KR_S_SHEET_LEVEL, level,
                  ds[KR_DS_PLAYER_SEX] == 'M' ? KR_S_MALE : KR_S_FEMALE,
                  name_in(KR_T_RACES, KR_T_RACES_COUNT, KR_DS_PLAYER_RACE, ctx, ""),
                  name_in(KR_T_CLASSES, KR_T_CLASSES_COUNT, KR_DS_PLAYER_CLASS, ctx, ""));
    seam_str_out_at(ctx, 1, 1, line);
    sheet_text(ctx, 1, 3, KR_S_SHEET_WEAPON,
               name_in(KR_T_WEAPONS, KR_T_WEAPONS_COUNT, KR_DS_READY_WEAPON, ctx, ""));
    sheet_text(ctx, 1, 4, KR_S_SHEET_ARMOUR,
               name_in(KR_T_ARMOUR, KR_T_ARMOUR_COUNT, KR_DS_WORN_ARMOUR, ctx, ""));
    sheet_count(ctx, 29, 3, KR_S_SHEET_TORCHES, KR_DS_TORCHES);
    sheet_count(ctx, 32, 4, KR_S_SHEET_KEYS, KR_DS_KEYS);
    sheet_text(ctx, 4, 5, KR_S_SHEET_SPELL,
               name_in(KR_T_SPELLS, KR_T_SPELLS_COUNT, KR_DS_READY_SPELL, ctx, ""));
    sheet_count(ctx, 31, 5, KR_S_SHEET_TOOLS, KR_DS_TOOLS);
    for (int i = 0; i < KR_T_SHEET_STATS_COUNT; ++i) {
        const kr_placed_text &s = KR_T_SHEET_STATS[i];
        uint8_t v = ds[KR_DS_PLAYER_STATS + i];
        std::snprintf(line, sizeof line, "%s-%c%c", s.text, digit_hi(v), digit_lo(v));
        seam_str_out_at(ctx, s.col, s.row, line);
    }
    z_list(ctx, 9, KR_S_SHEET_WEAPONS, KR_T_WEAPONS, KR_DS_WEAPON_COUNTS, 1, 9, -1);
    z_list(ctx, 12, KR_S_SHEET_ARMOUR_LIST, KR_T_ARMOUR, KR_DS_ARMOUR_COUNTS, 1, 6, -1);
    z_list(ctx, 14, KR_S_SHEET_SPELLS, KR_T_SPELLS, KR_DS_SPELL_COUNTS, 1, 9, -1);
    z_list(ctx, 18, KR_S_SHEET_ITEMS, KR_T_ITEMS, KR_DS_ITEMS, 0, 15, 3);
    ds[KR_DS_RIGHT_MARGIN] = margin;
}

void kr_status_draw_character(kr_ctx *ctx) {
    const uint8_t *ds = ctx->ds;
    char line[40], name[17];
    seam_str_out_at(ctx, 1, 1, KR_S_SUMMARY_HEAD);
    player_name(ctx, name);
    std::snprintf(line, sizeof line, KR_S_SUMMARY_NAME, name);
    seam_str_out_at(ctx, 1, 2, line);
    uint8_t sex = ds[KR_DS_PLAYER_SEX];
    std::snprintf(line, sizeof line, KR_S_SUMMARY_SEX, sex ? sex : '-',
                  name_in(KR_T_RACES, KR_T_RACES_COUNT, KR_DS_PLAYER_RACE, ctx, "?"));
    seam_str_out_at(ctx, 1, 3, line);
    std::snprintf(line, sizeof line, KR_S_SUMMARY_CLASS,
                  name_in(KR_T_CLASSES, KR_T_CLASSES_COUNT, KR_DS_PLAYER_CLASS, ctx, "?"));
    seam_str_out_at(ctx, 1, 4, line);
    char s[6][3];
    for (int i = 0; i < 6; ++i)
        two_digits(ds[KR_DS_PLAYER_STATS + i], s[i]);
    std::snprintf(line, sizeof line, KR_S_SUMMARY_STATS1, s[0], s[1], s[2]);
    seam_str_out_at(ctx, 1, 5, line);
    std::snprintf(line, sizeof line, KR_S_SUMMARY_STATS2, s[3], s[4], s[5]);
    seam_str_out_at(ctx, 1, 6, line);
}
