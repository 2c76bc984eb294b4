#include "screens/creation.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "files/save.h"
#include "gen_content.h"
#include "machine/backends.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/seams.h"

namespace {

enum field_kind : int { ATTRIBUTE, SEX, RACE, TYPE, NAME, SAVE, RESET };

struct field_spec {
    int kind, row, col, attribute;
};

constexpr int FIELD_COUNT = 12;
constexpr field_spec FIELDS[FIELD_COUNT] = {
    {ATTRIBUTE, 4, 26, 0}, {ATTRIBUTE, 5, 26, 1}, {ATTRIBUTE, 6, 26, 2}, {ATTRIBUTE, 7, 26, 3},
    {ATTRIBUTE, 8, 26, 4}, {ATTRIBUTE, 9, 26, 5}, {SEX, 11, 20, -1},     {RACE, 12, 20, -1},
    {TYPE, 13, 20, -1},    {NAME, 14, 20, -1},    {SAVE, 16, 10, -1},    {RESET, 16, 19, -1},
};

constexpr int BUDGET = 90; // six attributes of at least 10 leave 30 to distribute
constexpr int NAME_MAX = 12;
enum stat : int { STR, AGI, STA, CHA, WIS, INT };

struct CreationForm {
    int32_t stats[6]; // plain binary 0..99
    int32_t digits_typed;
    int32_t sex;  // 0, 'M' or 'F'
    int32_t race; // 0 or '1'..'4'
    int32_t type; // 0 or '1'..'4'
    char name[NAME_MAX];
    int32_t name_len;
    int32_t field;
    char message[48];
};

// The packed-BCD bonuses of each choice, added in the order sex, race, type.
struct bonus {
    int stat;
    uint8_t add;
};
constexpr bonus RACE_BONUS[4] = {{INT, 0x05}, {AGI, 0x05}, {STR, 0x05}, {WIS, 0x10}};
constexpr bonus TYPE_BONUS[4] = {{STR, 0x15}, {WIS, 0x10}, {INT, 0x10}, {AGI, 0x10}};

void form_reset(CreationForm *f) {
    *f = CreationForm{};
    for (int32_t &s : f->stats)
        s = 10;
}

int stat_sum(const CreationForm *f) {
    int sum = 0;
    for (int32_t s : f->stats)
        sum += s;
    return sum;
}

void set_message(CreationForm *f, const char *format, ...) __attribute__((format(printf, 2, 3)));
void set_message(CreationForm *f, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(f->message, sizeof f->message, format, ap);
    va_end(ap);
}

int next_field(int field) {
    return (field + 1) % FIELD_COUNT;
}

// A choice digit '1'..'4' as a table index; any other stored digit shows the last name.
const char *choice_name(const char *const *table, int32_t digit) {
    int i = digit - '1';
    return table[i >= 0 && i < 4 ? i : 3];
}

void draw_budget_line(kr_ctx *ctx, const CreationForm *f) {
    int sum = stat_sum(f);
    char figure[16];
    if (sum <= BUDGET) {
        std::snprintf(figure, sizeof figure, "%02d", BUDGET - sum);
    } else {
        int over = sum - BUDGET;
        std::snprintf(figure, sizeof figure, "-%02d", over > 999 ? 999 : over);
    }
    // Written over whatever was there, without clearing.
    seam_str_out_at(ctx, 33, 2, figure);
}

void draw_field(kr_ctx *ctx, const CreationForm *f, int i) {
    const field_spec &s = FIELDS[i];
    switch (s.kind) {
    case ATTRIBUTE: {
        int v = f->stats[s.attribute];
        char digits[3] = {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10), 0};
        seam_str_out_at(ctx, s.col, s.row, digits);
        break;
    }
    case SEX:
        seam_str_out_at(ctx, s.col + 5, s.row,
                        !f->sex         ? KR_S_NOT_CHOSEN
                        : f->sex == 'M' ? KR_S_MALE
                                        : KR_S_FEMALE);
        break;
    case RACE:
        seam_str_out_at(ctx, s.col + 6, s.row,
                        f->race ? choice_name(KR_T_RACES, f->race) : KR_S_NOT_CHOSEN);
        break;
    case TYPE:
        seam_str_out_at(ctx, s.col + 6, s.row,
                        f->type ? choice_name(KR_T_CLASSES, f->type) : KR_S_NOT_CHOSEN);
        break;
    case NAME: {
        char name[NAME_MAX + 1];
        std::memcpy(name, f->name, static_cast<size_t>(f->name_len));
        name[f->name_len] = 0;
        seam_str_out_at(ctx, s.col + 6, s.row, name);
        for (int n = f->name_len; n < NAME_MAX; ++n)
            seam_char_out(ctx, ' ');
        break;
    }
    default:
        break;
    }
}

void place_cursor(kr_ctx *ctx, const CreationForm *f) {
    const field_spec &s = FIELDS[f->field];
    int offset = 0;
    switch (s.kind) {
    case ATTRIBUTE:
        offset = 2;
        break;
    case SEX:
        offset = 5;
        break;
    case RACE:
    case TYPE:
        offset = 6;
        break;
    case NAME:
        offset = 6 + f->name_len;
        break;
    default:
        break;
    }
    seam_goto(ctx, s.col + offset, s.row);
    ctx->vram.cursor_visible = 1;
}

void draw_form(kr_ctx *ctx, CreationForm *f) {
    seam_clear_screen(ctx);
    seam_str_out(ctx, KR_S_FORM_HEADING);
    seam_str_out_at(ctx, 5, 2, KR_S_FORM_POINTS);
    draw_budget_line(ctx, f);
    seam_goto(ctx, 0, 2);
    seam_str_out(ctx, KR_S_FORM_TEMPLATE);
    seam_clear_row(ctx, 16);
    seam_str_out_at(ctx, 10, 16, KR_S_FORM_SAVE_RESET);
    for (int i = 0; i < FIELD_COUNT; ++i)
        draw_field(ctx, f, i);
    if (f->message[0]) {
        // Shown by this one redraw only.
        seam_clear_row(ctx, 23);
        seam_str_out_at(ctx, 1, 23, f->message);
        f->message[0] = 0;
    }
    place_cursor(ctx, f);
    seam_present(ctx);
}

// The first failed check sets its message; true when the form may be saved.
bool validate(CreationForm *f) {
    for (int i = 0; i < 6; ++i)
        if (f->stats[i] <= 9) {
            set_message(f, KR_S_MSG_STAT_LOW, i + 1);
            return false;
        }
    int sum = stat_sum(f);
    if (sum < BUDGET) {
        int left = BUDGET - sum;
        set_message(f, KR_S_MSG_POINTS_LEFT, left, left == 1 ? "" : "s");
    } else if (sum > BUDGET) {
        set_message(f, KR_S_MSG_POINTS_OVER, sum - BUDGET);
    } else if (!f->sex) {
        set_message(f, "%s", KR_S_MSG_CHOOSE_SEX);
    } else if (!f->race) {
        set_message(f, "%s", KR_S_MSG_CHOOSE_RACE);
    } else if (!f->type) {
        set_message(f, "%s", KR_S_MSG_CHOOSE_TYPE);
    } else if (!f->name_len) {
        set_message(f, "%s", KR_S_MSG_NAME_NEEDED);
    } else {
        return true;
    }
    return false;
}

// Packed-BCD addition with the carry from the units into the tens digit and none out of it.
uint8_t bcd_add(uint8_t b, uint8_t add) {
    int lo = (b & 0x0F) + (add & 0x0F), hi = (b >> 4) + (add >> 4);
    if (lo > 9) {
        lo -= 10;
        ++hi;
    }
    return static_cast<uint8_t>((hi & 0x0F) << 4 | lo);
}

// The accepted form into the player record.
// MEND: DOS changed only the bytes listed here, so a character loaded earlier in the same run
// lent the new one its experience, inventory, site, planet and the low byte of its hit points.
// The new character starts from the blank record; only what the form sets differs from it.
void write_character(kr_ctx *ctx, const CreationForm *f) {
    uint8_t *ds = ctx->ds;
    uint8_t blank[KR_SAVE_FILE_SIZE];
    kr_save_blank_template(blank);
    std::memcpy(ds + KR_DS_PLAYER_RECORD, blank, KR_PLAYER_RECORD_SIZE);
    uint8_t *stats = ds + KR_DS_PLAYER_STATS;
    for (int i = 0; i < 6; ++i)
        stats[i] = static_cast<uint8_t>((f->stats[i] / 10) << 4 | f->stats[i] % 10);
    if (f->sex == 'M')
        stats[STR] = bcd_add(stats[STR], 0x05);
    else
        stats[CHA] = bcd_add(stats[CHA], 0x10);
    const bonus &r = RACE_BONUS[(f->race - '1') & 3];
    stats[r.stat] = bcd_add(stats[r.stat], r.add);
    const bonus &t = TYPE_BONUS[(f->type - '1') & 3];
    stats[t.stat] = bcd_add(stats[t.stat], t.add);
    ds[KR_DS_PLAYER_SEX] = static_cast<uint8_t>(f->sex);
    ds[KR_DS_PLAYER_CLASS] = static_cast<uint8_t>(f->type - '1');
    ds[KR_DS_PLAYER_RACE] = static_cast<uint8_t>(f->race - '1');
    std::memset(ds + KR_DS_PLAYER_NAME, 0, 16);
    std::memcpy(ds + KR_DS_PLAYER_NAME, f->name, static_cast<size_t>(f->name_len));
    ds[KR_DS_ERA] = 2;
    ds[KR_DS_HP] = 0x04;
    ds[KR_DS_FOOD] = 0x04;
    ds[KR_DS_GOLD] = 0x04;
    ds[KR_DS_GOLD + 1] = 0x00;
    ds[KR_DS_PLAYER_XY] = 20;
    ds[KR_DS_PLAYER_XY + 1] = 20;
}

void attribute_key(kr_ctx *ctx, CreationForm *f, uint8_t k) {
    int32_t &v = f->stats[FIELDS[f->field].attribute];
    if (k == KR_KEY_BACKSPACE) {
        v = 10;
        f->digits_typed = 0;
    } else if (k >= '0' && k <= '9') {
        int d = k - '0';
        v = f->digits_typed == 0 ? d : (v * 10 + d) % 100;
        f->digits_typed++;
    } else {
        set_message(f, KR_S_MSG_TWO_DIGITS, KR_S_THAT_STAT);
        return;
    }
    draw_field(ctx, f, f->field);
    draw_budget_line(ctx, f);
    if (f->digits_typed >= 2) {
        f->field = next_field(f->field);
        f->digits_typed = 0;
    }
}

// An accepted choice key is stored and redrawn and the next field made current; else msg.
void choice_key(kr_ctx *ctx, CreationForm *f, int32_t *slot, uint8_t k, bool ok, const char *msg) {
    if (!ok) {
        set_message(f, "%s", msg);
        return;
    }
    *slot = k;
    draw_field(ctx, f, f->field);
    f->field = next_field(f->field);
}

void name_key(kr_ctx *ctx, CreationForm *f, uint8_t k) {
    if (k == KR_KEY_BACKSPACE) {
        if (f->name_len > 0) f->name_len--;
        draw_field(ctx, f, f->field);
        return;
    }
    // Space and every printable character pass.
    if (!(k & 0x60) || (k & 0x7F) == KR_KEY_DELETE) {
        set_message(f, "%s", KR_S_MSG_PRINTABLE);
        return;
    }
    if (f->name_len < NAME_MAX) f->name[f->name_len++] = static_cast<char>(k & 0x7F);
    if (f->name_len == NAME_MAX) {
        set_message(f, "%s", KR_S_MSG_NAME_LIMIT);
        f->field = next_field(f->field);
    } else {
        draw_field(ctx, f, f->field);
    }
}

void field_key(kr_ctx *ctx, CreationForm *f, uint8_t k) {
    switch (FIELDS[f->field].kind) {
    case ATTRIBUTE:
        attribute_key(ctx, f, k);
        break;
    case SEX:
        choice_key(ctx, f, &f->sex, k, k == 'M' || k == 'F', KR_S_MSG_M_OR_F);
        break;
    case RACE:
        choice_key(ctx, f, &f->race, k, k >= '1' && k <= '4', KR_S_MSG_RACE);
        break;
    case TYPE:
        choice_key(ctx, f, &f->type, k, k >= '1' && k <= '4', KR_S_MSG_TYPE);
        break;
    case NAME:
        name_key(ctx, f, k);
        break;
    default:
        break; // save and reset act only on Enter
    }
}

} // namespace

int kr_creation_flow(kr_ctx *ctx) {
    if (kr_save_ensure(ctx) == 2) {
        seam_str_out_at(ctx, 1, 24, KR_S_INSERT_BLANK_DISK);
        return -1;
    }
    CreationForm f;
    form_reset(&f);
    draw_form(ctx, &f);
    for (;;) {
        uint8_t key[2] = {0, 0};
        // MEND: a negative result (the window was closed) ends the form like the end of input;
        // the DOS-era handling acted on whatever byte the key buffer still held.
        if (seam_key_wait(ctx, key) <= 0) return 0;
        uint8_t k = key[0];
        if (k == KR_KEY_CTRL_Q) {
            kr_ctx_clear_stop(ctx);
            return 0;
        }
        if (k == KR_KEY_ESCAPE) return 0;
        if (k == KR_KEY_TAB || k == KR_KEY_DOWN || k == KR_KEY_RIGHT || k == KR_KEY_UP ||
            k == KR_KEY_LEFT) {
            bool back = k == KR_KEY_UP || k == KR_KEY_LEFT;
            f.field = back ? (f.field + FIELD_COUNT - 1) % FIELD_COUNT : next_field(f.field);
            f.digits_typed = 0;
            draw_form(ctx, &f);
            continue;
        }
        if (k == KR_KEY_RETURN || k == KR_KEY_LINE_FEED) {
            int kind = FIELDS[f.field].kind;
            if (kind == RESET) {
                form_reset(&f);
                draw_form(ctx, &f);
            } else if (kind == SAVE) {
                if (!validate(&f)) {
                    draw_form(ctx, &f);
                    continue;
                }
                write_character(ctx, &f);
                return kr_save_store(ctx) == 0 ? 1 : -2;
            } else {
                // No redraw and no cursor move: the screen changes at the next key.
                f.field = next_field(f.field);
                f.digits_typed = 0;
            }
            continue;
        }
        f.message[0] = 0;
        field_key(ctx, &f, k);
        if (f.message[0]) {
            draw_form(ctx, &f);
        } else {
            place_cursor(ctx, &f);
            seam_present(ctx);
        }
    }
}
