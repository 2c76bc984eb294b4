// The status panel, the character sheet and the summary, drawn from the DS mirror.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <random>
#include <utility>

#include "files/save.h"
#include "game/status.h"
#include "game_support.h"
#include "gen_content.h"
#include "machine/ds_map.h"
#include "machine/seams.h"

namespace {

using kr_test::GameCtx;

// A screen row holding the texts at their columns, as row() shows it (no trailing spaces).
std::string line(std::initializer_list<std::pair<int, std::string>> parts) {
    std::string r(40, ' ');
    for (const auto &[col, text] : parts)
        r.replace(static_cast<size_t>(col), text.size(), text);
    return r.substr(0, r.find_last_not_of(' ') + 1);
}

struct Status : ::testing::Test {
    GameCtx g;
    kr_ctx &ctx = g.ctx;
    uint8_t *ds = ctx.ds;
    void name(const char *n) {
        std::memset(ds + KR_DS_PLAYER_NAME, 0, 16);
        std::memcpy(ds + KR_DS_PLAYER_NAME, n, std::min<size_t>(16, std::strlen(n)));
    }
};

TEST_F(Status, PanelOfAFreshCharacter) {
    ds[KR_DS_HP] = 0x04;
    ds[KR_DS_FOOD] = 0x04;
    ds[KR_DS_FOOD + 2] = 0x55; // hundredths are not shown
    ds[KR_DS_GOLD] = 0x04;
    ds[KR_DS_TEXT_COL] = 7;
    ds[KR_DS_TEXT_ROW] = 3;
    ds[KR_DS_RIGHT_MARGIN] = 40;
    kr_status_draw(&ctx);
    EXPECT_EQ(g.row(20).substr(30), "H.P.=0400");
    EXPECT_EQ(g.row(21).substr(30), "FOOD=0400");
    EXPECT_EQ(g.row(22).substr(30), "EXP.=0000");
    EXPECT_EQ(g.row(23).substr(30), "GOLD=0400");
    EXPECT_EQ(ds[KR_DS_RIGHT_MARGIN], 29);
    EXPECT_EQ(ds[KR_DS_TEXT_COL], 7);
    EXPECT_EQ(ds[KR_DS_TEXT_ROW], 3);
    ds[KR_DS_HP] = 0x9A; // nibbles are shown as they are, not converted
    kr_status_draw(&ctx);
    EXPECT_EQ(g.row(20).substr(30), "H.P.=9:00");
}

// The check before every picture: a redraw exactly when a character of the four lines is not on
// screen, whatever the attributes and the cells after the lines hold.
TEST_F(Status, PanelIsRedrawnWhenAnyOfItsCharactersIsNotOnScreen) {
    ds[KR_DS_HP] = 0x12;
    ds[KR_DS_HP + 1] = 0x34;
    kr_status_draw(&ctx);
    EXPECT_EQ(kr_status_refresh(&ctx), 0);
    uint8_t *cells = ctx.vram.cells;
    auto cell = [&](int row, int col) { return cells + (row * KR_VRAM_COLS + col) * 2; };
    struct change {
        const char *what;
        int row, col, byte; // byte 0: the character, 1: the attribute
        uint8_t value;
        int redrawn;
    };
    const change changes[] = {
        {"a label's first character", 20, 30, 0, 'X', 1},
        {"the food label's last", 21, 34, 0, ' ', 1},
        {"the last digit of the gold", 23, 38, 0, '9', 1},
        {"an attribute of a digit", 20, 36, 1, 0x70, 0},
        {"the cell after a line", 22, 39, 0, 'Q', 0},
        {"a cell left of the panel", 20, 29, 0, 'Q', 0},
    };
    for (const change &c : changes) {
        SCOPED_TRACE(c.what);
        kr_status_draw(&ctx);
        cell(c.row, c.col)[c.byte] = c.value;
        EXPECT_EQ(kr_status_refresh(&ctx), c.redrawn);
        if (c.redrawn) {
            EXPECT_EQ(kr_status_refresh(&ctx), 0); // drawn back
        }
    }
    kr_status_draw(&ctx);
    ds[KR_DS_HP + 1] = 0x35; // the number changed, the screen did not
    EXPECT_EQ(kr_status_refresh(&ctx), 1);
    EXPECT_EQ(cell(20, 38)[0], '5');
}

TEST_F(Status, CharacterSheet) {
    name("ARIADNE");
    ds[KR_DS_EXP] = 0x12;
    ds[KR_DS_PLAYER_SEX] = 'M';
    ds[KR_DS_PLAYER_RACE] = 2;
    ds[KR_DS_PLAYER_CLASS] = 0;
    ds[KR_DS_READY_WEAPON] = 5;
    ds[KR_DS_WORN_ARMOUR] = 2;
    ds[KR_DS_READY_SPELL] = 7;
    ds[KR_DS_TORCHES] = 0x03;
    ds[KR_DS_KEYS] = 0x10;
    ds[KR_DS_TOOLS] = 0x01;
    const uint8_t stats[6] = {0x65, 0x10, 0x11, 0x12, 0x13, 0x14};
    std::memcpy(ds + KR_DS_PLAYER_STATS, stats, 6);
    ds[KR_DS_WEAPON_COUNTS + 0] = 0x01; // index 0 (HANDS) is never listed
    ds[KR_DS_WEAPON_COUNTS + 5] = 0x01;
    ds[KR_DS_ARMOUR_COUNTS + 2] = 0x02;
    ds[KR_DS_ARMOUR_COUNTS + 7] = 0x01; // NONE is never listed
    ds[KR_DS_SPELL_COUNTS + 1] = 0x09;
    ds[KR_DS_ITEMS + 6] = 0x12; // GEM
    ds[KR_DS_ITEMS + 3] = 0x01; // BOOTS
    ds[KR_DS_RIGHT_MARGIN] = 0x28;
    kr_status_draw_full(&ctx);
    EXPECT_EQ(g.row(0), " ARIADNE");
    EXPECT_EQ(g.row(1), " A LEVEL 12 MALE DWARF FIGHTER");
    EXPECT_EQ(g.row(3), line({{1, "  WEAPON-SWORD"}, {29, "TORCHES-03"}}));
    EXPECT_EQ(g.row(4), line({{1, "  ARMOUR-LEATHER"}, {32, "KEYS-10"}}));
    EXPECT_EQ(g.row(5), line({{4, "SPELL-MAGIC MISSILE"}, {31, "TOOLS-01"}}));
    EXPECT_EQ(g.row(6), line({{1, "STRENGTH-65"}, {16, "STAMINA-11"}, {30, "WISDOM-13"}}));
    EXPECT_EQ(g.row(7), line({{2, "AGILITY-10"}, {15, "CHARISMA-12"}, {29, "INTELL.-14"}}));
    EXPECT_EQ(g.row(9), " WEAPONS: SWORDS-01");
    EXPECT_EQ(g.row(12), " ARMOUR: LEATHERS-02");
    EXPECT_EQ(g.row(14), " SPELLS: LIGHTS-09");
    EXPECT_EQ(g.row(18), " ITEMS: BOOTS-01 GEMS-12");
    EXPECT_EQ(ds[KR_DS_RIGHT_MARGIN], 0x28) << "the margin is put back";
}

TEST_F(Status, LongListsWrapAtTheRightMargin) {
    for (int i = 1; i <= 9; ++i)
        ds[KR_DS_WEAPON_COUNTS + i] = 0x01;
    kr_status_draw_full(&ctx);
    // Column 1 to the margin at 38, then on from the left margin (0) of the next row.
    std::string all = " WEAPONS: DAGGERS-01 MACES-01 AXES-01 BOWS-01 SWORDS-01 GREAT SWORDS-01 "
                      "LIGHT SWORDS-01 PHASERS-01 QUICK SWORDS-01";
    EXPECT_EQ(g.row(9), all.substr(0, 39));
    EXPECT_EQ(g.row(10), all.substr(39, 38)); // the 39th character is a space
    EXPECT_EQ(g.row(11), all.substr(78));
}

TEST_F(Status, ImpossibleIndicesShowEmptyOrUnknownNames) {
    name("0123456789ABCDEFGHIJ"); // 16 bytes and no terminator in the record
    ds[KR_DS_PLAYER_SEX] = 0;
    ds[KR_DS_PLAYER_RACE] = 4;
    ds[KR_DS_PLAYER_CLASS] = 0xFF;
    ds[KR_DS_READY_WEAPON] = 10;
    ds[KR_DS_WORN_ARMOUR] = 8;
    ds[KR_DS_READY_SPELL] = 200;
    kr_status_draw_full(&ctx);
    EXPECT_EQ(g.row(0), " 0123456789ABCDEF");
    EXPECT_EQ(g.row(1), " A LEVEL 00 FEMALE");
    EXPECT_EQ(g.row(3), line({{1, "  WEAPON-"}, {29, "TORCHES-00"}}));
    EXPECT_EQ(g.row(4), line({{1, "  ARMOUR-"}, {32, "KEYS-00"}}));
    EXPECT_EQ(g.row(5), line({{4, "SPELL-"}, {31, "TOOLS-00"}}));
    seam_clear_screen(&ctx);
    kr_status_draw_character(&ctx);
    EXPECT_EQ(g.row(1), " [engine] character on disk");
    EXPECT_EQ(g.row(2), " NAME   0123456789ABCDEF");
    EXPECT_EQ(g.row(3), " SEX -  RACE ?");
    EXPECT_EQ(g.row(4), " CLASS  ?");
    EXPECT_EQ(g.row(5), " STR 00  AGI 00  STA 00");
    EXPECT_EQ(g.row(6), " CHA 00  WIS 00  INT 00");
}

TEST_F(Status, SummaryOfACharacter) {
    name("BOB");
    ds[KR_DS_PLAYER_SEX] = 'F';
    ds[KR_DS_PLAYER_RACE] = 3;
    ds[KR_DS_PLAYER_CLASS] = 1;
    const uint8_t stats[6] = {0x40, 0x10, 0x10, 0x20, 0x30, 0x10};
    std::memcpy(ds + KR_DS_PLAYER_STATS, stats, 6);
    kr_status_draw_character(&ctx);
    EXPECT_EQ(g.row(3), " SEX F  RACE HOBBIT");
    EXPECT_EQ(g.row(4), " CLASS  CLERIC");
    EXPECT_EQ(g.row(5), " STR 40  AGI 10  STA 10");
    EXPECT_EQ(g.row(6), " CHA 20  WIS 30  INT 10");
}

TEST_F(Status, ContentNamesStayInsideTheirTables) {
    EXPECT_STREQ(kr_content_name(KR_T_ITEMS, KR_T_ITEMS_COUNT, 15, "?"), "TRI-LITHIUM");
    EXPECT_STREQ(kr_content_name(KR_T_ITEMS, KR_T_ITEMS_COUNT, 16, "?"), "?");
    EXPECT_EQ(KR_T_WEAPONS_COUNT, 10);
    EXPECT_EQ(KR_T_ARMOUR_COUNT, 8);
    EXPECT_EQ(KR_T_SPELLS_COUNT, 10);
    EXPECT_EQ(KR_T_CLASSES_COUNT, 4);
    EXPECT_EQ(KR_T_RACES_COUNT, 4);
}

// PLAYER files of every size up to 1,000 bytes, of random bytes, load without harm and any
// record that loads is shown by all three views.
TEST_F(Status, AnyPlayerFileLoadsAndShows) {
    std::string player = g.saves() + "/PLAYER";
    std::mt19937 gen(77);
    for (size_t size = 0; size <= 1000; ++size) {
        std::vector<uint8_t> bytes(size);
        for (auto &b : bytes)
            b = static_cast<uint8_t>(gen());
        kr_test::write_bytes(player, bytes);
        int r = kr_save_load(&ctx);
        ASSERT_EQ(r == 2, size < 256 || size > 384) << size;
        if (r == 2) continue;
        kr_status_draw(&ctx);
        kr_status_draw_full(&ctx);
        kr_status_draw_character(&ctx);
    }
}

} // namespace
