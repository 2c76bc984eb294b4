// The title flow headless, driven by key scripts: the holds between cards, the menu, the
// demonstration, the play entry, creation and the disk-swap restart.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "files/save.h"
#include "game_support.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "screens/game.h"
#include "screens/title.h"

namespace {

using kr_test::count_of;
using kr_test::frames_presented;
using kr_test::frames_renderer;
using kr_test::GameCtx;
using kr_test::run_kr;
using kr_test::write_file;
using Keys = std::vector<std::string>;
using namespace std::string_literals;

Keys operator+(Keys a, const Keys &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Keys times(int n, const std::string &k) {
    return Keys(static_cast<size_t>(n), k);
}

// The two card holds of the introduction poll once each in a headless run.
const Keys PAST_INTRO = {"WAIT", "WAIT"};
// A male dwarf fighter called B, from the menu's C: accepted with Enter on [S]AVE.
const Keys NEW_CHARACTER = {"C",   "4", "0", "TAB", "TAB", "TAB", "TAB",
                            "TAB", "M", "3", "1",   "B",   "TAB", "CR"};

struct Title : ::testing::Test {
    GameCtx g;
    kr_ctx &ctx = g.ctx;
    void SetUp() override {
        frames_presented = 0;
        g.saves();
        g.data();
    }
    void run(const Keys &keys) {
        g.keys(keys);
        EXPECT_EQ(kr_title_flow(&ctx), 0);
    }
    void picture(const std::string &name) {
        kr_test::write_bytes(g.data() + "/" + name, std::vector<uint8_t>(16000, 0x1B));
    }
    void saved_character() {
        std::memcpy(ctx.ds + KR_DS_PLAYER_NAME, "HERO", 4);
        ctx.ds[KR_DS_PLAYER_SEX] = 'F';
        ASSERT_EQ(kr_save_store(&ctx), 0);
        std::memset(ctx.ds + KR_DS_PLAYER_RECORD, 0, KR_PLAYER_RECORD_SIZE);
    }
    // Position of the first trace line holding part, npos when none does.
    size_t traced(const std::string &part) { return g.trace().find(part); }
    bool menu_shown() const { return g.row(19).rfind("     CHOICE:", 0) == 0; }
};

TEST_F(Title, FirstKeyIsTakenByTheFirstHold) {
    run({"P"});
    std::string t = g.trace();
    EXPECT_EQ(count_of(t, "ready=1 ch=0x50"), 1);
    EXPECT_EQ(t.find("INSERT PLAYER DISK"), std::string::npos) << "the menu never saw the P";
    EXPECT_TRUE(menu_shown());
    EXPECT_STREQ(ctx.content_source,
                 "MORVANIA.EXE (no digest held: this build carries no copy of it to check)");
    EXPECT_EQ(ctx.ds[KR_DS_STORY_FLAG], 0);
    EXPECT_EQ(ctx.restart_title | ctx.enter_world | ctx.quit, 0);
}

TEST_F(Title, PlayWithoutACharacterAsksForThePlayerDisk) {
    run(PAST_INTRO + Keys{"P"});
    std::string t = g.trace();
    size_t echo = t.find("seam=char_print asm=5003 ch=0x50 at=19,12");
    size_t disk = t.find("text=(INSERT PLAYER DISK)");
    ASSERT_NE(echo, std::string::npos) << "P echoed after CHOICE:";
    ASSERT_NE(disk, std::string::npos);
    EXPECT_LT(echo, disk);
    EXPECT_NE(t.find("text=CHOICE:", disk), std::string::npos) << "then the menu again";
    EXPECT_TRUE(menu_shown());
    EXPECT_EQ(ctx.input_ended, 1);
}

TEST_F(Title, MenuKeys) {
    run(PAST_INTRO + Keys{"0x11"});
    EXPECT_EQ(ctx.quit, 0);
    EXPECT_EQ(count_of(g.trace(), "text=CHOICE:"), 1);

    run(PAST_INTRO + Keys{"c", "ESC"});
    EXPECT_NE(traced("PLAYER GENERATION"), std::string::npos) << "a lower-case c is C";
    EXPECT_TRUE(menu_shown());

    run(PAST_INTRO + Keys{"Z", "9"});
    EXPECT_EQ(count_of(g.trace(), "text=CHOICE:"), 3 + 3) << "other keys show the menu again";
}

TEST_F(Title, EscDuringTheSalesCardSkipsThePicture) {
    ctx.renderer = &frames_renderer;
    picture("picdra");
    run({"WAIT", "ESC"});
    EXPECT_EQ(traced("seam=pic "), std::string::npos);
    EXPECT_EQ(frames_presented, 0);
    EXPECT_TRUE(menu_shown());

    run({"WAIT", "X"}); // another key skips only to the picture
    EXPECT_NE(traced("seam=pic asm=535A name=picdra loaded=1 bytes=16000"), std::string::npos);
    EXPECT_EQ(frames_presented, 1);
    EXPECT_EQ(ctx.frame, nullptr) << "the previous frame is put back";
}

TEST_F(Title, DemonstrationWithoutPictures) {
    // Each round polls six times: before the story, its two holds, before the introduction and
    // the introduction's two card holds. The Esc ends the third round before it starts.
    run(PAST_INTRO + Keys{"D"} + times(12, "WAIT") + Keys{"ESC"});
    std::string t = g.trace();
    EXPECT_EQ(count_of(t, "text=WHERE THE OLD ROADS MEET THE SEA,"), 2);
    EXPECT_EQ(count_of(t, "text=ITS TOWERS DARK"), 0) << "only the first stanza";
    EXPECT_EQ(count_of(t, "text=PROUDLY PRESENTS"), 3);
    EXPECT_EQ(count_of(t, "seam=intro asm=0142"), 3);
    EXPECT_EQ(ctx.ds[KR_DS_STORY_FLAG], 1);
    EXPECT_TRUE(menu_shown());
}

TEST_F(Title, DemonstrationWithPicturesShowsEveryStanza) {
    ctx.renderer = &frames_renderer;
    picture("PICVOR"); // found under its upper-case name
    picture("picspa");
    run(PAST_INTRO + Keys{"D"} + times(11, "WAIT") + Keys{"ESC"});
    std::string t = g.trace();
    EXPECT_EQ(count_of(t, "text=WHERE THE OLD ROADS"), 1);
    EXPECT_EQ(count_of(t, "text=WELCOME TO MORVANIA. BE STRONG."), 1);
    EXPECT_EQ(count_of(t, "name=picspa loaded=1"), 1);
    EXPECT_EQ(count_of(t, "name=picvor loaded=1"), 5);
    EXPECT_EQ(frames_presented, 6);
}

TEST_F(Title, InteractiveHoldsWaitAndAKeyCutsThemShort) {
    ctx.opt.headless = 0;
    run(times(30, "WAIT")); // the first card runs its full 1500 ms
    std::string t = g.trace();
    EXPECT_EQ(count_of(t, "seam=timed_wait asm=52CA ms=50"), 31);
    EXPECT_TRUE(menu_shown());
    run({"X"}); // the key ends the first hold at once; the end of input aborts the second
    EXPECT_EQ(count_of(g.trace(), "ms=50"), 31 + 1);
}

// Without a world the play entry says why, in words that fit their rows and name no path, and
// waits for a key; the menu is back after it. Every renderer plays: this one shows no frames.
TEST_F(Title, PlayWithoutAWorldSaysWhy) {
    saved_character();
    run(PAST_INTRO + Keys{"P", "Q"});
    std::string t = g.trace();
    size_t why = t.find("text=[engine] world not available:");
    ASSERT_NE(why, std::string::npos);
    size_t line = t.find("text=tiles: no executable and no cached\n", why);
    EXPECT_NE(t.find("text=tiles: point --data-dir at your\n", line), std::string::npos);
    EXPECT_NE(t.find("ch=0x51", why), std::string::npos) << "then it waits for a key";
    EXPECT_EQ(t.find(g.data()), std::string::npos) << "no path on the screen";
    EXPECT_EQ(ctx.ds[KR_DS_PLAYER_NAME], 'H');
    EXPECT_TRUE(menu_shown());
}

// The play entry resumes the saved character where the record says and plays until the input
// ends; the run then ends in the world.
TEST_F(Title, PlayWithAPixelDisplayEntersTheWorld) {
    ctx.renderer = &frames_renderer;
    ctx.opt.cleanroom = 1;
    kr_test::write_bytes(g.data() + "/mapx00", std::vector<uint8_t>(4096, 0x08));
    ctx.ds[KR_DS_PLAYER_XY] = 10;
    ctx.ds[KR_DS_PLAYER_XY + 1] = 20;
    saved_character();
    run(PAST_INTRO + Keys{"P", "0xF3", "J"});
    EXPECT_EQ(ctx.ds[KR_DS_VIEW_XY], 11) << "the walk went east from the saved cell";
    EXPECT_EQ(ctx.ds[KR_DS_VIEW_XY + 1], 20);
    EXPECT_NE(g.trace().find("text=JUMP...WHEE..."), std::string::npos);
    EXPECT_GT(frames_presented, 2);
    EXPECT_EQ(ctx.frame, nullptr);
}

TEST_F(Title, CreationThatCannotSave) {
    std::string file = g.dir.file("file");
    write_file(file, "x");
    ctx.opt.save_dir = file.c_str();
    run(PAST_INTRO + Keys{"C"});
    std::string t = g.trace();
    size_t msg = t.find("text=[engine] create: save path unusable\n");
    ASSERT_NE(msg, std::string::npos);
    EXPECT_NE(t.find("ms=600", msg), std::string::npos);
    EXPECT_TRUE(menu_shown());
}

TEST_F(Title, NewCharacterByFidelity) {
    ctx.opt.enhanced = 1;
    run(PAST_INTRO + NEW_CHARACTER);
    EXPECT_EQ(ctx.enter_world, 1);
    EXPECT_EQ(ctx.restart_title, 0);
    EXPECT_EQ(traced("INSERT PROGRAM MASTER"), std::string::npos);

    ctx.opt.enhanced = 0;
    ctx.enter_world = 0;
    run(PAST_INTRO + NEW_CHARACTER + Keys{"X"});
    EXPECT_EQ(ctx.enter_world, 0);
    EXPECT_EQ(ctx.restart_title, 1);
    EXPECT_EQ(g.row(0), "TO PLAY MORVANIA, INSERT PROGRAM MASTER");
}

// The driver runs the whole title flow again after the disk swap.
TEST_F(Title, DiskSwapRestartsTheTitle) {
    g.keys(PAST_INTRO + NEW_CHARACTER + Keys{"X"} + PAST_INTRO + Keys{"0x11"});
    ASSERT_EQ(kr_game_init(&ctx), 0);
    kr_game_run(&ctx);
    kr_game_shutdown(&ctx);
    std::string t = g.trace();
    EXPECT_EQ(count_of(t, "seam=intro asm=0142"), 2);
    EXPECT_EQ(count_of(t, "text=PROUDLY PRESENTS"), 2);
    EXPECT_EQ(ctx.quit, 0);
    EXPECT_TRUE(kr_test::file_exists(g.saves() + "/PLAYER"));
}

// The real kr: exit statuses, and the world after a new character.
TEST(TitleRun, EndToEnd) {
    kr_test::TempDir dir;
    auto script = [&](const Keys &keys) {
        std::string text;
        for (const auto &k : keys)
            text += k + "\n";
        write_file(dir.file("keys"), text);
        return dir.file("keys");
    };
    auto r = run_kr({"--headless", "--script", script(PAST_INTRO + Keys{"0x11"})});
    EXPECT_EQ(r.status, 0) << r.err;

    std::string saves = dir.file("saves"), data = dir.file("data");
    r = run_kr({"--headless", "--enhanced", "--save-dir", saves, "--data-dir", data, "--script",
                script(PAST_INTRO + NEW_CHARACTER)});
    EXPECT_EQ(r.status, 1) << "a world that does not open fails the run";
    EXPECT_NE(r.err.find("overworld: tiles: no game executable in '" + data + "'"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(kr_test::read_file(saves + "/PLAYER").substr(0, 2), "B\0"s);

    // With a world, the new character enters it at once: era 3, column 33, row 23.
    std::filesystem::create_directories(data);
    kr_test::write_bytes(data + "/mapx30", std::vector<uint8_t>(4096, 0x08));
    r = run_kr({"--headless", "--enhanced", "--cleanroom", "--save-dir", saves, "--data-dir", data,
                "--script", script(PAST_INTRO + NEW_CHARACTER + Keys{"0xF3", "Q"})});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string player = kr_test::read_file(saves + "/PLAYER");
    EXPECT_EQ(player[KR_DS_PLAYER_XY - KR_DS_PLAYER_RECORD], 34) << "saved one step east";
    EXPECT_EQ(player[KR_DS_ERA - KR_DS_PLAYER_RECORD], 3);

    r = run_kr({"--headless", "--save-dir", saves, "--trace=" + dir.file("trace"), "--script",
                script(PAST_INTRO + NEW_CHARACTER + Keys{"X"} + PAST_INTRO + Keys{"0x11"})});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_of(kr_test::read_file(dir.file("trace")), "seam=intro asm=0142"), 2);
}

} // namespace
