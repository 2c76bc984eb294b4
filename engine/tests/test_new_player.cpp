// A new player's first game in the demonstration world, played by the built kr from the title in
// enhanced fidelity (the README's play command), stage by stage: the key script
// engine/tests/new_player.keys is played up to each of its "# stage:" lines on a fresh copy of the
// world, and each stage is read off the screen rows and the DS dump.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "machine/ds_map.h"
#include "support.h"

namespace {

struct Stage {
    std::string name, keys; // the keys from the start of the script up to the stage's line
};

std::vector<Stage> stages() {
    std::vector<Stage> out;
    std::istringstream in(kr_test::read_file(KR_SOURCE_DIR "/engine/tests/new_player.keys"));
    std::string keys;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# stage: ", 0) == 0) out.push_back({line.substr(9), keys});
        keys += line + "\n";
    }
    return out;
}

struct Played {
    kr_test::RunResult r;
    std::vector<std::string> rows; // the 25 screen rows, inside the box
    std::vector<uint8_t> ds;
    std::string saves;
    std::string text() const {
        std::string t;
        for (const auto &row : rows)
            t += row + "\n";
        return t;
    }
    bool shows(const std::string &s) const { return text().find(s) != std::string::npos; }
    int at(int offset) const { return ds[static_cast<size_t>(offset)]; }
    int hp() const { return std::stoi(rows[20].substr(35, 4)); }
};

struct NewPlayer : ::testing::Test {
    kr_test::TempDir dir;
    Played play(const std::string &keys) {
        std::string world = dir.file("world"), saves = dir.file("saves");
        std::filesystem::remove_all(world);
        std::filesystem::remove_all(saves);
        std::filesystem::copy(KR_WORLD_DIR, world, std::filesystem::copy_options::recursive);
        kr_test::write_file(dir.file("keys"), keys);
        Played p;
        p.saves = saves;
        p.r = kr_test::run_kr({"--headless", "--enhanced", "--cleanroom", "--data-dir", world,
                               "--save-dir", saves, "--script", dir.file("keys"), "--dump-state",
                               "--dump-ds", dir.file("ds")});
        for (const auto &line : kr_test::split_lines(p.r.out))
            if (line.size() == 42 && line[0] == '|' && p.rows.size() < 25)
                p.rows.push_back(line.substr(1, 40));
        std::string hex = kr_test::read_file(dir.file("ds"));
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            p.ds.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        p.ds.resize(640);
        return p;
    }
};

// Where the player stands: the state JSON's "pos" (the DS pair is written by the commit step).
int xy(const Played &p) {
    size_t at = p.r.out.find("\"pos\":{\"x\":");
    if (at == std::string::npos) return -1;
    int x = -1, y = -1;
    std::sscanf(p.r.out.c_str() + at, "\"pos\":{\"x\":%d,\"y\":%d", &x, &y);
    return x * 100 + y;
}
int item(const Played &p, int i) {
    return p.at(KR_DS_ITEMS + i);
}
constexpr int ANKH = 7, TRI_LITHIUM = 15;

TEST_F(NewPlayer, FromCreationToALandingAndASave) {
    std::vector<Stage> list = stages();
    ASSERT_EQ(list.size(), 9u);
    for (const Stage &s : list) {
        SCOPED_TRACE("stage " + s.name);
        Played p = play(s.keys);
        ASSERT_EQ(p.r.status, 0) << p.r.err;
        ASSERT_EQ(p.rows.size(), 25u) << p.r.out;
        EXPECT_NE(p.at(KR_DS_HP), 0) << "alive\n" << p.text();
        if (s.name == "created") {
            EXPECT_EQ(xy(p), 3323);
            EXPECT_EQ(p.at(KR_DS_ERA), 3);
            EXPECT_TRUE(p.shows("H.P.=0400")) << p.text();
        } else if (s.name == "fought") {
            EXPECT_TRUE(p.shows("HIT!!!KILLE")) << p.text();
            EXPECT_NE(p.at(KR_DS_EXP + 1), 0) << "experience from the kill";
        } else if (s.name == "bought") {
            EXPECT_EQ(p.at(KR_DS_SITE), 3) << "in Highkeep";
            EXPECT_TRUE(p.shows("SOLD!")) << p.text();
            EXPECT_EQ(p.at(KR_DS_TORCHES), 2);
            EXPECT_EQ(item(p, ANKH), 1);
            EXPECT_EQ(item(p, TRI_LITHIUM), 3);
        } else if (s.name == "climbed") {
            EXPECT_EQ(p.at(KR_DS_SITE), 4) << "in the tower";
            EXPECT_TRUE(p.shows("TO LEVEL 01")) << p.text();
            EXPECT_EQ(p.at(KR_DS_TORCHES), 1) << "one torch lit";
            EXPECT_GT(p.at(KR_DS_LIGHT), 0) << "and burning";
        } else if (s.name == "left-tower") {
            EXPECT_EQ(p.at(KR_DS_SITE), 0);
            EXPECT_EQ(xy(p), 5636) << "back on the tower's entrance";
        } else if (s.name == "gate") {
            EXPECT_EQ(p.at(KR_DS_ERA), 2) << "the third age";
            EXPECT_EQ(xy(p), 4224);
        } else if (s.name == "gate-back") {
            EXPECT_EQ(p.at(KR_DS_ERA), 3);
            EXPECT_EQ(xy(p), 3323);
        } else if (s.name == "landed") {
            EXPECT_TRUE(p.shows("LANDING REQUESTED!")) << p.text();
            EXPECT_EQ(p.at(KR_DS_ERA), 4) << "Earth's landing sector is the age to come";
            EXPECT_EQ(xy(p), 2) << "down on the first step of the descent, at 0, 2";
        } else if (s.name == "saved") {
            EXPECT_TRUE(p.shows("ONE MOMENT PLEASE!")) << p.text();
            std::string player = kr_test::read_file(p.saves + "/PLAYER");
            ASSERT_EQ(player.size(), 384u);
            EXPECT_EQ(player[KR_DS_ERA - KR_DS_PLAYER_RECORD], 4);
            EXPECT_EQ(player[KR_DS_PLAYER_XY + 1 - KR_DS_PLAYER_RECORD], 2);
        } else {
            ADD_FAILURE() << "a stage the test does not know";
        }
    }
}

// A new character standing still at the fresh start: the creatures keep to their meadows, so 40
// passes cost no hit points at all.
TEST_F(NewPlayer, FortyPassesAtTheStartKeepTheHitPoints) {
    std::string keys = stages().front().keys;
    for (int i = 0; i < 40; ++i)
        keys += "SP\n";
    Played p = play(keys);
    ASSERT_EQ(p.r.status, 0) << p.r.err;
    EXPECT_EQ(xy(p), 3323);
    EXPECT_EQ(p.hp(), 400) << p.text();
}

} // namespace
