// Character creation driven by key scripts: every rejection, the points figure, the bonuses in
// BCD, the DS bytes an accepted form writes, and the ways out of the form.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "files/save.h"
#include "game_support.h"
#include "machine/ds_map.h"
#include "screens/creation.h"

namespace {

using kr_test::GameCtx;
using kr_test::read_bytes;
using Keys = std::vector<std::string>;

// Field moves: TAB and the arrows; the save field is two steps up from STRENGTH.
const std::string TAB = "TAB", CR = "CR", UP = "0xF0", DOWN = "0xF1";

Keys operator+(Keys a, const Keys &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Keys times(int n, const std::string &k) {
    return Keys(static_cast<size_t>(n), k);
}

// STRENGTH 40 and the rest at 10 spends the budget exactly; the cursor is then on AGILITY.
const Keys STR40 = {"4", "0"};
const Keys TO_SEX = times(5, TAB); // from AGILITY

struct Creation : ::testing::Test {
    GameCtx g;
    kr_ctx &ctx = g.ctx;
    int create(const Keys &keys) {
        g.saves();
        g.keys(keys);
        return kr_creation_flow(&ctx);
    }
    std::vector<uint8_t> record() const {
        return {ctx.ds + KR_DS_PLAYER_RECORD, ctx.ds + KR_DS_PLAYER_RECORD + KR_PLAYER_RECORD_SIZE};
    }
    uint8_t stat(int i) const { return ctx.ds[KR_DS_PLAYER_STATS + i]; }
};

TEST_F(Creation, TheFormAsDrawn) {
    EXPECT_EQ(create({}), 0);
    EXPECT_EQ(g.row(0), "          PLAYER GENERATION :");
    EXPECT_EQ(g.row(2), "     POINTS LEFT TO DISTRIBUTE : 30");
    EXPECT_EQ(g.row(4), "           STRENGTH.......10");
    EXPECT_EQ(g.row(9), "           INTELLIGENCE...10");
    EXPECT_EQ(g.row(11), "                M/F-     -");
    EXPECT_EQ(g.row(12), "               RACE-      -");
    EXPECT_EQ(g.row(13), "               TYPE-      -");
    EXPECT_EQ(g.row(14), "               NAME-");
    EXPECT_EQ(g.row(16), "          [S]AVE   [R]ESET");
    EXPECT_EQ(g.row(18), "        RACES:         TYPES:");
    EXPECT_EQ(g.row(22), "         4-HOBBIT       4-THIEF");
    EXPECT_EQ(ctx.vram.cursor_row, 4);
    EXPECT_EQ(ctx.vram.cursor_col, 28);
    EXPECT_EQ(ctx.vram.cursor_visible, 1);
}

// Every rejection shows its message at column 1 of row 23.
TEST_F(Creation, RejectionMessages) {
    struct Case {
        Keys keys;
        const char *message;
    } cases[] = {
        {{UP, UP, CR}, "[engine] 30 points left to spend"},
        {{"9", UP, UP, CR}, "[engine] stat 1 must be 10 or more"},
        {{TAB, TAB, TAB, TAB, TAB, "5", UP, UP, UP, UP, UP, UP, UP, CR},
         "[engine] stat 6 must be 10 or more"},
        {{"3", "9", UP, UP, UP, CR}, "[engine] 1 point left to spend"},
        {{"4", "1", UP, UP, UP, CR}, "[engine] 1 points over budget"},
        {{"9", "9", UP, UP, UP, CR}, "[engine] 59 points over budget"},
        {STR40 + Keys{UP, UP, UP, CR}, "[engine] choose M or F"},
        {STR40 + TO_SEX + Keys{"M", TAB, TAB, TAB, CR}, "[engine] choose a race"},
        {STR40 + TO_SEX + Keys{"M", "3", TAB, TAB, CR}, "[engine] choose a type"},
        {STR40 + TO_SEX + Keys{"M", "3", "1", TAB, CR}, "[engine] a name is needed"},
        {{"X"}, "[engine] that stat is two digits"},
        {times(6, TAB) + Keys{"X"}, "[engine] M or F"},
        {times(7, TAB) + Keys{"5"}, "[engine] race 1-4"},
        {times(8, TAB) + Keys{"0"}, "[engine] type 1-4"},
        {times(9, TAB) + Keys{"0x01"}, "[engine] printable characters only"},
        {times(9, TAB) + Keys{"DEL"}, "[engine] printable characters only"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(create(c.keys), 0);
        EXPECT_EQ(g.row(23), std::string(" ") + c.message);
    }
}

TEST_F(Creation, TypedDigits) {
    // One digit shows with a leading 0, and a first digit always replaces the old value.
    create({"9", UP, DOWN});
    EXPECT_EQ(g.row(4).substr(26), "09");
    create({"2", "5", UP, "4", "0"});
    EXPECT_EQ(g.row(4).substr(26), "40");
    EXPECT_EQ(g.row(2).substr(33), "00");
    // Backspace puts the attribute back to 10.
    create({"2", "5", UP, "BS"});
    EXPECT_EQ(g.row(4).substr(26), "10");
    EXPECT_EQ(g.row(2).substr(33), "30");
    // Enter moves to the next field without showing anything; the next key acts there.
    create({CR, "5"});
    EXPECT_EQ(g.row(4).substr(26), "10");
    EXPECT_EQ(g.row(5).substr(26), "05");
}

TEST_F(Creation, PointsFigureIsWrittenOverTheOldOne) {
    // Sum 95 shows -05; typing 2 into the 35 makes the sum 62, and 28 lands over -05.
    create({"3", "5", "2", "0", UP, UP, "2"});
    EXPECT_EQ(g.row(2), "     POINTS LEFT TO DISTRIBUTE : 285");
    create({"3", "5", "2", "0", UP, UP, "2", TAB});
    EXPECT_EQ(g.row(2), "     POINTS LEFT TO DISTRIBUTE : 28");
}

TEST_F(Creation, ChoiceWordsAreWrittenOverEachOther) {
    create(times(6, TAB) + Keys{"F", UP, "M"});
    EXPECT_EQ(g.row(11).substr(25), "MALELE") << "until the next full redraw";
    create(times(6, TAB) + Keys{"F", UP, "M", TAB});
    EXPECT_EQ(g.row(11).substr(25), "MALE");
}

TEST_F(Creation, TwelveCharactersAtMost) {
    create(times(9, TAB) + times(12, "A"));
    EXPECT_EQ(g.row(14).substr(26), "AAAAAAAAAAAA");
    EXPECT_EQ(g.row(23), " [engine] 12 characters is the limit");
    EXPECT_EQ(ctx.vram.cursor_row, 16) << "on the save field";
    EXPECT_EQ(ctx.vram.cursor_col, 10);
    create(times(9, TAB) + times(12, "A") + Keys{UP, "B"});
    EXPECT_EQ(g.row(14).substr(26), "AAAAAAAAAAAA");
    EXPECT_EQ(g.row(23), " [engine] 12 characters is the limit");
    EXPECT_EQ(ctx.vram.cursor_row, 16);
    create(times(9, TAB) + Keys{"A", "B", "BS", "C"});
    EXPECT_EQ(g.row(14).substr(26), "AC");
}

TEST_F(Creation, SaveAndResetActOnlyOnEnter) {
    create(STR40 + Keys{UP, UP, "S", "R"});
    EXPECT_EQ(g.row(23), "");
    EXPECT_EQ(g.row(4).substr(26), "40");
    create(STR40 + Keys{UP, UP, CR});
    EXPECT_EQ(g.row(4).substr(26), "10") << "Enter on [R]ESET starts the form again";
    EXPECT_EQ(ctx.vram.cursor_row, 4);
}

// Accepted forms: the bonuses in BCD, the listed bytes written over the blank record (nothing of
// a character held before stays), and no byte outside the record changed.
TEST_F(Creation, AcceptedCharacters) {
    struct Case {
        Keys stats;
        const char *sex, *race, *type;
        uint8_t want[6]; // STR AGI STA CHA WIS INT
    } cases[] = {
        {STR40, "M", "3", "1", {0x65, 0x10, 0x10, 0x10, 0x10, 0x10}}, // male dwarf fighter
        {STR40, "F", "4", "2", {0x40, 0x10, 0x10, 0x20, 0x30, 0x10}}, // female hobbit cleric
        {STR40, "F", "2", "4", {0x40, 0x25, 0x10, 0x20, 0x10, 0x10}}, // female elf thief
        {{"3", "8", "1", "2"}, "M", "1", "3", {0x43, 0x12, 0x10, 0x10, 0x10, 0x25}}, // carries
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.sex) + c.race + c.type);
        for (int i = KR_DS_PLAYER_RECORD; i < KR_DS_PLAYER_RECORD + KR_PLAYER_RECORD_SIZE; ++i)
            ctx.ds[i] = static_cast<uint8_t>(0xA0 + i);
        uint8_t before[KR_DS_SIZE];
        std::memcpy(before, ctx.ds, sizeof before);
        // From wherever the stats left the cursor, Tab on to the sex field (6).
        int after_stats = c.stats.size() == 2 ? 1 : 2;
        Keys keys = c.stats + times(6 - after_stats, TAB) +
                    Keys{c.sex, c.race, c.type, "B", "o", "SP", "9", TAB, CR};
        ASSERT_EQ(create(keys), 1);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(stat(i), c.want[i]) << "stat " << i;
        const uint8_t *ds = ctx.ds;
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(ds + KR_DS_PLAYER_NAME)), "BO 9");
        for (int i = 4; i < 16; ++i)
            EXPECT_EQ(ds[KR_DS_PLAYER_NAME + i], 0);
        EXPECT_EQ(ds[KR_DS_PLAYER_SEX], c.sex[0]);
        EXPECT_EQ(ds[KR_DS_PLAYER_RACE], c.race[0] - '1');
        EXPECT_EQ(ds[KR_DS_PLAYER_CLASS], c.type[0] - '1');
        EXPECT_EQ(ds[KR_DS_ERA], 2);
        EXPECT_EQ(ds[KR_DS_HP], 0x04);
        EXPECT_EQ(ds[KR_DS_FOOD], 0x04);
        EXPECT_EQ(ds[KR_DS_GOLD], 0x04);
        EXPECT_EQ(ds[KR_DS_GOLD + 1], 0x00);
        EXPECT_EQ(ds[KR_DS_PLAYER_XY], 20);
        EXPECT_EQ(ds[KR_DS_PLAYER_XY + 1], 20);
        std::set<int> written = {KR_DS_PLAYER_SEX,    KR_DS_PLAYER_CLASS, KR_DS_PLAYER_RACE,
                                 KR_DS_ERA,           KR_DS_HP,           KR_DS_FOOD,
                                 KR_DS_GOLD,          KR_DS_GOLD + 1,     KR_DS_PLAYER_XY,
                                 KR_DS_PLAYER_XY + 1, KR_DS_TEXT_COL,     KR_DS_TEXT_ROW};
        for (int i = 0; i < 16; ++i)
            written.insert(KR_DS_PLAYER_NAME + i);
        for (int i = 0; i < 6; ++i)
            written.insert(KR_DS_PLAYER_STATS + i);
        for (int i = 0; i < KR_DS_SIZE; ++i) {
            if (written.count(i)) continue;
            bool in_record =
                i >= KR_DS_PLAYER_RECORD && i < KR_DS_PLAYER_RECORD + KR_PLAYER_RECORD_SIZE;
            EXPECT_EQ(ctx.ds[i], in_record ? 0 : before[i]) << "DS byte " << i;
        }
        auto file = read_bytes(g.saves() + "/PLAYER");
        ASSERT_EQ(file.size(), 384u);
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 256), record());
        EXPECT_EQ(file[256], 0x1A);
    }
}

// Leaving the form changes nothing in the DS mirror's record.
TEST_F(Creation, WaysOut) {
    auto before = record();
    EXPECT_EQ(create(STR40 + Keys{"ESC", "5"}), 0);
    EXPECT_EQ(create(STR40 + Keys{"0x11"}), 0);
    EXPECT_EQ(ctx.quit, 0);
    EXPECT_EQ(create(STR40), 0) << "the end of input";
    EXPECT_EQ(record(), before);
}

// A wait that reports a closed window (a negative result) ends the form.
TEST_F(Creation, ClosedWindowEndsTheForm) {
    static const kr_input_ops closed = {
        .name = "closed",
        .init = nullptr,
        .poll = [](kr_ctx *, uint8_t *) { return -1; },
        .wait = [](kr_ctx *, uint8_t *) { return -1; },
        .shutdown = nullptr,
    };
    g.saves();
    ctx.input = &closed;
    auto before = record();
    EXPECT_EQ(kr_creation_flow(&ctx), 0);
    EXPECT_EQ(record(), before);
}

TEST_F(Creation, UnusableSaveLocation) {
    std::string file = g.dir.file("file");
    kr_test::write_file(file, "x");
    ctx.opt.save_dir = file.c_str();
    g.keys({"ESC"});
    auto before = record();
    EXPECT_EQ(kr_creation_flow(&ctx), -1);
    EXPECT_EQ(g.row(24), " (INSERT A BLANK PLAYER DISK)");
    EXPECT_EQ(g.row(0), "") << "nothing else is drawn";
    EXPECT_EQ(record(), before);
}

TEST_F(Creation, FailedStore) {
    std::vector<uint8_t> blank(384);
    kr_save_blank_template(blank.data());
    kr_test::write_bytes(g.saves() + "/PLAYER", blank);
    std::filesystem::permissions(g.saves() + "/PLAYER", std::filesystem::perms(0444)); // read-only
    EXPECT_EQ(create(STR40 + TO_SEX + Keys{"M", "3", "1", "B", TAB, CR}), -2) << "the store failed";
    EXPECT_EQ(stat(0), 0x65) << "the DS mirror already holds the new character";
    EXPECT_EQ(read_bytes(g.saves() + "/PLAYER"), blank);
}

} // namespace
