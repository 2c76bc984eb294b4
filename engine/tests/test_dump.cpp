/*
 * Checks the JSON and text dumps of a kr_ctx built in memory, with no game files or child process.
 * The fixture gives every test the same headless context, and its two helpers render that context
 * to a string. Tests then write DS bytes or video cells directly and compare the output character
 * by character, so a change in key order, spacing or number format fails here.
 */
#include <gtest/gtest.h>

#include <string>

#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/dump.h"
#include "machine/rng.h"
#include "machine/state.h"
#include "machine/vram.h"

namespace {

struct Dump : ::testing::Test {
    kr_ctx ctx;
    // The renderer, input, audio and clock chosen here are named in the digest's platform object,
    // and seed 0 gives the rng state 1,1,0,0,0,0 with no rolls. Changing any of them changes the
    // expected strings below.
    void SetUp() override {
        kr_ctx_reset(&ctx);
        kr_vram_init(&ctx.vram);
        kr_state_init(ctx.ds);
        kr_rng_seed(&ctx, 0);
        ctx.opt.headless = 1;
        ctx.renderer = &kr_renderer_null;
        ctx.input = &kr_input_script;
        ctx.audio = &kr_audio_null;
        ctx.clock = &kr_clock_script;
    }
    std::string digest() {
        char buf[KR_JSON_BUF];
        kr_state_digest_json(&ctx, buf, sizeof buf);
        return buf;
    }
    std::string state() {
        char buf[KR_JSON_BUF];
        kr_state_json(&ctx, buf, sizeof buf);
        return buf;
    }
};

TEST_F(Dump, FreshDigestIsTheReferenceLine) {
    EXPECT_EQ(
        digest(),
        R"({"engine":"0.1-cp2","mode":"headless","platform":{"renderer":"null","input":"script","audio":"null","clock":"script"},"screen":{"cols":40,"rows":25,"cells_written":0,"cursor":{"row":0,"col":0,"visible":0}},"state":{"player_x":0,"player_y":0,"cursor":{"row":0,"col":0},"margins":{"left":0,"right":40},"text_attr":15,"story_flag":0,"sector_second":0,"gold_bcd":[0,0],"gold":0,"spell_pick":0,"rng":{"state":[1,1,0,0,0,0],"rolls":0},"map_base":0},"content":"none"})");
}

TEST_F(Dump, TruncatedBufferKeepsTheFullLength) {
    // Room for 19 characters and the terminator. The return value is the untruncated length, as
    // with snprintf, so a caller can detect a cut by comparing it with the buffer size.
    char small[20];
    int full = kr_state_digest_json(&ctx, small, sizeof small);
    EXPECT_EQ(full, static_cast<int>(digest().size()));
    EXPECT_EQ(std::string(small), digest().substr(0, 19));
}

TEST_F(Dump, StateJsonReadsTheDsGroups) {
    uint8_t *ds = ctx.ds;
    ds[KR_DS_MON_TYPE + 3] = 0x40; // slot 3 is a creature
    ds[KR_DS_MON_ROLE + 3] = 0x0A;
    ds[KR_DS_MON_X + 3] = 5;
    ds[KR_DS_MON_Y + 3] = 7;
    ds[KR_DS_MON_HP + 3] = 20;
    ds[KR_DS_MON_X + 4] = 9; // slot 4 has type 0 and is left out
    // HP is packed BCD, high byte first: 01 50 reads as 150, not 0x0150 = 336.
    ds[KR_DS_HP] = 0x01;
    ds[KR_DS_HP + 1] = 0x50;
    ds[KR_DS_GOLD] = 0x12;
    ds[KR_DS_GOLD + 1] = 0x34;
    ds[KR_DS_TORCHES] = 0x03;
    ds[KR_DS_LIGHT] = 0x10;
    ds[KR_DS_ERA] = 1;
    ds[KR_DS_SITE] = 2;
    // Only the first two bytes make the printed food, 250; the third, 99, shows up in the raw
    // group alone.
    ds[KR_DS_FOOD] = 0x02;
    ds[KR_DS_FOOD + 1] = 0x50;
    ds[KR_DS_FOOD + 2] = 0x99;
    ds[KR_DS_STAGED_X] = 33;
    ds[KR_DS_STAGED_Y] = 23;
    // Unlike the BCD pairs this is a binary word, low byte first: 34 12 is 0x1234, printed as
    // 4660.
    ds[KR_DS_MAP_BASE] = 0x34;
    ds[KR_DS_MAP_BASE + 1] = 0x12;
    ctx.flashes = 2;
    std::string s = state();
    EXPECT_NE(
        s.find(
            R"("state":{"creatures":[[5,7,"0x40","0x0A",20]],"raw":{"pos":"00 00","sector":"01 02","hp":"01 50","food":"02 50 99")"),
        std::string::npos)
        << s;
    // The raw row still shows slot 4's 09, though the creatures list skips that slot.
    EXPECT_NE(s.find(R"("light":"03 10","floor":"00","mon_x":"00 00 00 05 09 )"),
              std::string::npos);
    EXPECT_NE(
        s.find(
            R"("paralysis":"00 00 00 00"},"ghosts":0,"flashes":2,"unstamped":0,"unstamped_at_load":0,"pos":{"x":0,"y":0},"sector":"12","hp":150,"food":250,"staged":{"x":33,"y":23},"cursor":{"row":0,"col":0})"),
        std::string::npos)
        << s;
    EXPECT_NE(
        s.find(
            R"("gold_bcd":[18,52],"gold":1234,"spell_pick":0,"rng":{"state":[1,1,0,0,0,0],"rolls":0},"map_base":4660},"content":"none"})"),
        std::string::npos)
        << s;
    ctx.content_source = "MORVANIA.EXE";
    EXPECT_NE(state().find(R"("content":"MORVANIA.EXE"})"), std::string::npos);
}

TEST_F(Dump, BlankScreenTextAndBox) {
    char text[KR_SCREEN_TEXT_MAX + 1];
    EXPECT_EQ(kr_screen_text(&ctx, text, sizeof text), 24);
    EXPECT_EQ(std::string(text), std::string(24, '\n'));
    // With room for the terminator alone the result is 0, so this function counts what it wrote,
    // not the full length.
    EXPECT_EQ(kr_screen_text(&ctx, text, 1), 0);

    for (int c = 0; c < 40; ++c)
        kr_vram_poke(&ctx.vram, 0, c, 'W', 7);
    kr_vram_poke(&ctx.vram, 24, 2, 'E', 7);
    int n = kr_screen_text(&ctx, text, sizeof text);
    // Trailing blanks are trimmed from each row but leading ones stay, and the last row has no
    // newline.
    EXPECT_EQ(std::string(text), std::string(40, 'W') + std::string(24, '\n') + "  E");
    EXPECT_EQ(n, 40 + 24 + 3);

    FILE *f = std::tmpfile();
    kr_dump_screen(&ctx, f);
    std::rewind(f);
    std::string box;
    // An int holds EOF apart from every byte value, which a char could not.
    for (int c; (c = std::fgetc(f)) != EOF;)
        box += static_cast<char>(c);
    std::fclose(f);
    std::string border = "+" + std::string(40, '-') + "+\n";
    std::string blank = "|" + std::string(40, ' ') + "|\n";
    std::string expect = border + "|" + std::string(40, 'W') + "|\n";
    for (int r = 1; r < 24; ++r)
        expect += blank;
    // The box, unlike the text, pads each row to 40 columns: 2 + 1 + 37.
    expect += "|  E" + std::string(37, ' ') + "|\n" + border;
    EXPECT_EQ(box, expect);
}

} // namespace
