// The first-person picture through the real kr: the frame it dumps compared pixel for pixel
// with a picture built here from the documented point tables (each segment drawn with the
// frame's line routine), the creature strokes of a stroke table the test writes, the darkness,
// and the line trace named by KR_DG_LINES. With KR_DUNGEON_VIEWS set to a directory, each
// case's frame is left there as a PPM (the contact sheet in docs is made from them).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "machine/frame.h"
#include "world_support.h"

namespace {

using kr_test::read_file;
using kr_test::SectorMap;
using kr_test::split_lines;
using kr_test::write_file;

// The point tables by depth, as the DOS game's data segment holds them.
using T = int[8];
const T XL = {0, 64, 96, 112, 120, 124, 126, 127}, XL1 = {64, 96, 112, 120, 124, 126, 127, 127},
        XR = {255, 191, 159, 143, 135, 131, 129, 128},
        XR1 = {191, 159, 143, 135, 131, 129, 128, 128}, YT = {0, 32, 48, 56, 60, 62, 63, 63},
        YT1 = {32, 48, 56, 60, 62, 63, 63, 127}, YB = {127, 95, 79, 71, 67, 65, 64, 64},
        YB1 = {95, 79, 71, 67, 65, 64, 64, 16};
const T P620F = {96, 112, 120, 124, 126, 127, 127, 127},
        P6210 = {112, 120, 124, 126, 127, 127, 127, 255},
        P6219 = {159, 143, 135, 131, 129, 128, 128, 128},
        P621A = {143, 135, 131, 129, 128, 128, 128, 0},
        P6231 = {16, 72, 100, 114, 121, 124, 127, 127},
        P6232 = {72, 100, 114, 121, 124, 127, 127, 48},
        P6239 = {48, 88, 108, 118, 123, 124, 127, 127},
        P623A = {88, 108, 118, 123, 124, 127, 127, 239},
        P6241 = {239, 183, 155, 141, 134, 131, 128, 128},
        P6242 = {183, 155, 141, 134, 131, 128, 128, 207},
        P6249 = {207, 167, 147, 137, 132, 131, 128, 128},
        P624A = {167, 147, 137, 132, 131, 128, 128, 119}, P6251 = {119, 91, 77, 70, 66, 64, 64, 64},
        P6259 = {103, 83, 73, 68, 66, 64, 64, 64}, P6261 = {42, 53, 59, 61, 62, 63, 63, 63},
        P6269 = {8, 36, 50, 57, 60, 62, 63, 63}, P6271 = {24, 44, 54, 58, 61, 62, 63, 63},
        P6279 = {119, 91, 77, 70, 67, 65, 64, 64}, P6281 = {103, 83, 73, 69, 66, 65, 64, 64},
        P6289 = {111, 87, 75, 69, 66, 64, 64, 64};

// An expected picture: polylines of view points (16 is added when drawn), then strokes.
struct Picture {
    kr_frame f{};
    void poly(std::initializer_list<std::pair<int, int>> points) {
        const std::pair<int, int> *prev = nullptr;
        for (const auto &p : points) {
            if (prev && *prev != p)
                kr_frame_line(&f, prev->first + 16, prev->second + 16, p.first + 16, p.second + 16,
                              3);
            prev = &p;
        }
    }
    void rect(int d) {
        poly({{XL[d], YT[d]}, {XR[d], YT[d]}, {XR[d], YB[d]}, {XL[d], YB[d]}, {XL[d], YT[d]}});
    }
    void door_ahead(int d) {
        poly({{XL1[d], YB[d]}, {XL1[d], YT1[d]}, {XR1[d], YT1[d]}, {XR1[d], YB[d]}});
    }
    void open_side(int d, const T &n, const T &fa) {
        poly({{n[d], YT[d]}, {n[d], YB[d]}});
        poly({{n[d], YT1[d]}, {fa[d], YT1[d]}, {fa[d], YB1[d]}, {n[d], YB1[d]}});
    }
    void wall_side(int d, const T &n, const T &fa) {
        poly({{n[d], YT[d]}, {fa[d], YT1[d]}});
        poly({{fa[d], YB1[d]}, {n[d], YB[d]}});
    }
    void door_side(int d, const T &a, const T &b) {
        poly({{a[d], P6251[d]}, {a[d], YT1[d]}, {b[d], P6261[d]}, {b[d], P6259[d]}});
    }
    void open_left(int d) { open_side(d, XL, XL1); }
    void open_right(int d) { open_side(d, XR, XR1); }
    void wall_left(int d) { wall_side(d, XL, XL1); }
    void wall_right(int d) { wall_side(d, XR, XR1); }
    void poles(int d) {
        poly({{127, P6269[d]}, {127, P6279[d]}});
        poly({{128, P6269[d]}, {128, P6279[d]}});
    }
    void ladder_down(int d) {
        poly({{P6232[d], P6279[d]},
              {P623A[d], P6281[d]},
              {P624A[d], P6281[d]},
              {P6242[d], P6279[d]},
              {P6232[d], P6279[d]}});
        poles(d);
    }
    void ladder_up(int d) {
        poly({{P6232[d], P6269[d]},
              {P623A[d], P6271[d]},
              {P624A[d], P6271[d]},
              {P6242[d], P6269[d]},
              {P6232[d], P6269[d]}});
        poles(d);
    }
    void chest(int d) {
        poly({{P620F[d], P6289[d]},
              {P621A[d], P6289[d]},
              {P621A[d], P6251[d]},
              {P620F[d], P6251[d]},
              {P620F[d], P6289[d]},
              {P6210[d], P6259[d]},
              {P6219[d], P6259[d]},
              {P6219[d], P6289[d]},
              {P621A[d], P6251[d]}});
        poly({{P621A[d], P6289[d]}, {P6219[d], P6259[d]}});
    }
    // A stroke: four pixels of the pattern's colours at cell (c, r), two rows high.
    void stroke(int c, int code) {
        static const int pattern[8] = {0xFF, 0x11, 0x88, 0xCC, 0x33, 0, 0, 0};
        int p = pattern[code >> 5], r = code & 31;
        for (int i = 0; i < 4; ++i)
            for (int dy = 0; dy < 2; ++dy)
                kr_frame_pixel(&f, c * 4 + 16 + i, r * 4 + 16 + dy, (p >> (6 - 2 * i)) & 3);
    }
};

// The strokes the test's table holds: page 3 (kind 3 one cell ahead) and the depth-2 shape at
// offset 128 of page 0.
const std::vector<std::pair<int, int>> PAGE3 = {
    {30, 0x0A}, {31, 0x2B}, {32, 0x4C}, {33, 0x6D}, {34, 0x8E}};
const std::vector<std::pair<int, int>> DEPTH2 = {{31, 0x10}, {32, 0x71}};

struct View : ::testing::Test {
    kr_test::TempDir dir;
    std::string data = dir.file("data"), saves = dir.file("saves");
    SectorMap levels{0x80};
    bool strokes = true;
    std::vector<std::string> extra; // more options of the run
    View() {
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(saves);
    }
    uint8_t &cell(int x, int y) { return levels.bytes[static_cast<size_t>(y * 16 + x)]; }
    int turns = 0; // left turns after the torch: facing east, north, west or south
    // The cell given as the player at (5, 5) facing east sees it, a cells ahead and r to the
    // right, once the player faces the way `turns` says.
    uint8_t &seen_at(int x, int y) {
        static const int facing[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
        int a = x - 5, r = y - 5, dx = facing[turns][0], dy = facing[turns][1];
        return cell(5 + a * dx - r * dy, 5 + a * dy + r * dx);
    }
    // Plays E (and I unless dark) from the dungeon entrance; the frame's palette indices.
    std::vector<uint8_t> frame(const std::string &name, bool lit = true,
                               std::vector<std::string> env = {},
                               kr_test::RunResult *out = nullptr) {
        kr_test::write_map(data, 3, 0, SectorMap().set(33, 23, 0x24));
        kr_test::write_map(data, 3, 5, levels);
        std::vector<kr_test::Creature> all;
        for (int s = 1; s < 32; ++s)
            all.push_back({s, 1, 1, 100, 1, 15});
        kr_test::write_monx(data, 3, 5, all);
        std::vector<uint8_t> table(2048, 0);
        for (size_t i = 0; i < PAGE3.size(); ++i) {
            table[3 * 256 + 2 * i] = static_cast<uint8_t>(PAGE3[i].first);
            table[3 * 256 + 2 * i + 1] = static_cast<uint8_t>(PAGE3[i].second);
        }
        for (size_t i = 0; i < DEPTH2.size(); ++i) {
            table[128 + 2 * i] = static_cast<uint8_t>(DEPTH2[i].first);
            table[128 + 2 * i + 1] = static_cast<uint8_t>(DEPTH2[i].second);
        }
        std::filesystem::remove(data + "/monsters");
        if (strokes) kr_test::write_bytes(data + "/monsters", table);
        kr_ctx player;
        kr_ctx_reset(&player);
        kr_test::put_character(player, 3, 0, 33, 23);
        player.ds[0x64] = 0x01; // a torch
        kr_test::write_player(player, saves);
        std::string keys = lit ? "E\nI\n" : "E\n";
        for (int i = 0; i < turns; ++i)
            keys += "0xF2\n";
        write_file(dir.file("keys"), keys);
        std::string ppm = dir.file(name + ".ppm");
        const char *keep = std::getenv("KR_DUNGEON_VIEWS");
        if (keep && *keep) ppm = std::string(keep) + "/" + name + ".ppm";
        std::vector<std::string> args = {
            "--headless", "--cleanroom", "--play-map",     "--data-dir",   data, "--save-dir",
            saves,        "--script",    dir.file("keys"), "--dump-frame", ppm};
        args.insert(args.end(), extra.begin(), extra.end());
        auto r = kr_test::run_kr(args, "", env);
        EXPECT_EQ(r.status, 0) << r.err;
        if (out) *out = r;
        std::string bytes = read_file(ppm);
        std::vector<uint8_t> px(320 * 200, 0);
        if (bytes.size() != 192015u) {
            ADD_FAILURE() << "no frame";
            return px;
        }
        for (int i = 0; i < 320 * 200; ++i) {
            auto red = static_cast<uint8_t>(bytes[15 + 3 * i]),
                 green = static_cast<uint8_t>(bytes[16 + 3 * i]);
            px[static_cast<size_t>(i)] = red == 0xFF ? 3 : red == 0xAA ? 2 : green == 0xAA ? 1 : 0;
        }
        return px;
    }
    // The picture area (rows 0..159, above the text rows) compared; the first differing pixel.
    void expect_same(const std::vector<uint8_t> &got, const Picture &want) {
        int differ = 0, first = -1;
        for (int i = 0; i < 320 * 160; ++i)
            if (got[static_cast<size_t>(i)] != want.f.pixels[i]) {
                if (first < 0) first = i;
                ++differ;
            }
        EXPECT_EQ(differ, 0) << "first at x=" << first % 320 << " y=" << first / 320;
    }
};

TEST_F(View, WallsDoorsLaddersAndChestsAsTheTablesSay) {
    struct Case {
        const char *name;
        std::vector<std::pair<std::pair<int, int>, uint8_t>> cells; // level 0, (column, row)
        void (*expect)(Picture &);
    } cases[] = {
        {"wall-ahead",
         {{{5, 5}, 0}},
         [](Picture &p) {
             p.rect(0);
             p.wall_left(0);
             p.wall_right(0);
             p.rect(1);
         }},
        {"wall-ahead-openings",
         {{{5, 5}, 0}, {{5, 4}, 0}, {{5, 6}, 0}},
         [](Picture &p) {
             p.rect(0);
             p.open_left(0);
             p.open_right(0);
             p.rect(1);
         }},
        {"doorway",
         {{{5, 5}, 0xC0}},
         [](Picture &p) {
             p.rect(0);
             p.rect(0);
             p.door_ahead(0);
             p.rect(1);
         }},
        {"door-ahead",
         {{{5, 5}, 0}, {{6, 5}, 0}, {{7, 5}, 0xC0}},
         [](Picture &p) {
             p.rect(0);
             for (int d = 0; d < 2; ++d) {
                 p.wall_left(d);
                 p.wall_right(d);
             }
             p.rect(2);
             p.door_ahead(2);
         }},
        {"long-corridor",
         {{{5, 5}, 0},
          {{6, 5}, 0},
          {{7, 5}, 0},
          {{8, 5}, 0},
          {{9, 5}, 0},
          {{10, 5}, 0},
          {{11, 5}, 0},
          {{12, 5}, 0},
          {{13, 5}, 0}},
         [](Picture &p) {
             p.rect(0);
             for (int d = 0; d < 7; ++d) {
                 p.wall_left(d);
                 p.wall_right(d);
             }
         }},
        {"ladders-chest-side-door",
         {{{5, 5}, 0},
          {{6, 5}, 0x20},
          {{7, 5}, 0x10},
          {{8, 5}, 0x40},
          {{9, 5}, 0x30},
          {{7, 6}, 0},
          {{8, 4}, 0xC0},
          {{10, 5}, 0x80}},
         [](Picture &p) {
             p.rect(0);
             p.wall_left(0);
             p.wall_right(0);
             p.ladder_down(1);
             p.wall_left(1);
             p.wall_right(1);
             p.ladder_up(2);
             p.wall_left(2);
             p.open_right(2);
             p.chest(3);
             p.wall_left(3);
             p.door_side(3, P6231, P6239);
             p.wall_right(3);
             p.ladder_down(4);
             p.ladder_up(4);
             p.wall_left(4);
             p.wall_right(4);
             p.rect(5);
         }},
        {"chest-underfoot-left-door",
         {{{5, 5}, 0x40}, {{5, 4}, 0xC0}},
         [](Picture &p) {
             p.rect(0);
             p.chest(0);
             p.wall_left(0);
             p.door_side(0, P6231, P6239);
             p.wall_right(0);
             p.rect(1);
         }},
        {"ladders-underfoot-right-door",
         {{{5, 5}, 0x30}, {{5, 6}, 0xC0}},
         [](Picture &p) {
             p.rect(0);
             p.ladder_down(0);
             p.ladder_up(0);
             p.wall_left(0);
             p.wall_right(0);
             p.door_side(0, P6241, P6249);
             p.rect(1);
         }},
        {"right-door",
         {{{5, 5}, 0}, {{6, 5}, 0}, {{6, 6}, 0xC0}, {{7, 5}, 0x80}},
         [](Picture &p) {
             p.rect(0);
             p.wall_left(0);
             p.wall_right(0);
             p.wall_left(1);
             p.wall_right(1);
             p.door_side(1, P6241, P6249);
             p.rect(2);
         }},
    };
    // Each picture facing each way: the same cells seen from the player draw the same lines
    // (the long corridor runs out of the level facing west or north, so it is seen east only).
    for (turns = 0; turns < 4; ++turns) {
        const std::string facing[4] = {"", "-north", "-west", "-south"};
        for (const Case &c : cases) {
            if (turns && std::string(c.name) == "long-corridor") continue;
            SCOPED_TRACE(c.name + facing[turns]);
            levels = SectorMap(0x80);
            for (auto [at, b] : c.cells)
                seen_at(at.first, at.second) = b;
            Picture want;
            c.expect(want);
            expect_same(frame(c.name + facing[turns]), want);
        }
        // The end wall at each depth from 1 to 6, side walls all the way.
        for (int depth = 1; depth <= 6; ++depth) {
            SCOPED_TRACE("depth " + std::to_string(depth) + facing[turns]);
            levels = SectorMap(0x80);
            for (int d = 0; d < depth; ++d)
                seen_at(5 + d, 5) = 0;
            Picture want;
            want.rect(0);
            for (int d = 0; d < depth; ++d) {
                want.wall_left(d);
                want.wall_right(d);
            }
            want.rect(depth);
            expect_same(frame("depth-" + std::to_string(depth) + facing[turns]), want);
        }
    }
    turns = 0;
}

// Creatures: one cell ahead from the kind's own page, two ahead the small shape of page 0,
// behind a wall too; no table, no creatures; no light, nothing at all.
TEST_F(View, CreaturesStrokesAndDarkness) {
    cell(5, 5) = 0;
    cell(6, 5) = 0x03;
    cell(7, 5) =
        0x85; // a creature's bits on a wall cell: the wall ends the corridor, not the sprites
    Picture walls;
    walls.rect(0);
    walls.wall_left(0);
    walls.wall_right(0);
    walls.wall_left(1);
    walls.wall_right(1);
    walls.rect(2);
    Picture want = walls;
    for (auto [c, k] : PAGE3)
        want.stroke(c, k);
    for (auto [c, k] : DEPTH2)
        want.stroke(c, k);
    expect_same(frame("creatures"), want);

    strokes = false;
    kr_test::RunResult r;
    expect_same(frame("no-strokes", true, {}, &r), walls);
    EXPECT_NE(r.err.find("site: no `monsters` stroke table (no such sector file) — sprites off\n"),
              std::string::npos)
        << r.err;

    strokes = true;
    expect_same(frame("dark", false), Picture{});
}

// Solid rock two cells ahead: its low bits read as creature kind 7, so the DOS picture draws the
// small creature shape in the rock; enhanced fidelity draws none there, and nothing else changes.
TEST_F(View, RockHidesACreatureOnlyInEnhancedFidelity) {
    cell(5, 5) = 0;
    cell(6, 5) = 0;
    cell(7, 5) = 0xFF;
    extra = {"--fidelity", "original"};
    std::vector<uint8_t> dos = frame("rock-original");
    extra = {"--fidelity", "enhanced"};
    std::vector<uint8_t> mended = frame("rock-enhanced");
    Picture shape;
    for (auto [c, k] : DEPTH2)
        shape.stroke(c, k);
    int differ = 0, outside = 0;
    for (int i = 0; i < 320 * 160; ++i) {
        if (dos[static_cast<size_t>(i)] == mended[static_cast<size_t>(i)]) continue;
        ++differ;
        if (!shape.f.pixels[i]) ++outside;
    }
    EXPECT_GT(differ, 0) << "the DOS picture shows the shape in the rock";
    EXPECT_EQ(outside, 0) << "only the shape differs";
}

// The line trace: every segment with its step's name and depth, the poles under the opening's.
TEST_F(View, LineTraceNamesEverySegment) {
    cell(5, 5) = 0;
    std::string lines = dir.file("lines");
    frame("traced", true, {"KR_DG_LINES=" + lines});
    auto got = split_lines(read_file(lines));
    const std::vector<std::string> one_picture = {
        "dg_6425 d=0 (16,16)->(271,16)",   "dg_6425 d=0 (271,16)->(271,143)",
        "dg_6425 d=0 (271,143)->(16,143)", "dg_6425 d=0 (16,143)->(16,16)",
        "dg_6377 d=0 (16,16)->(80,48)",    "dg_6377 d=0 (80,111)->(16,143)",
        "dg_63ce d=0 (271,16)->(207,48)",  "dg_63ce d=0 (207,111)->(271,143)",
        "dg_6425 d=1 (80,48)->(207,48)",   "dg_6425 d=1 (207,48)->(207,111)",
        "dg_6425 d=1 (207,111)->(80,111)", "dg_6425 d=1 (80,111)->(80,48)",
    };
    ASSERT_GE(got.size(), one_picture.size());
    EXPECT_EQ(got.size() % one_picture.size(), 0u) << "whole pictures, one per lit draw";
    EXPECT_EQ(std::vector<std::string>(got.end() - 12, got.end()), one_picture);

    cell(6, 5) = 0x20;
    cell(7, 5) = 0x80;
    frame("traced-ladder", true, {"KR_DG_LINES=" + lines});
    std::string text = read_file(lines);
    EXPECT_NE(text.find("dg_6594 d=1 (143,52)->(143,107)\ndg_6594 d=1 (144,52)->(144,107)\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(kr_test::count_of(text, "dg_6425 d=0 (16,16)->(271,16)"),
              kr_test::count_of(text, "dg_6425 d=2 (112,64)->(175,64)"))
        << "the file starts afresh with each run";
}

// A named pipe nobody reads as the line trace: the run is refused as it starts, where the trace
// opened at the first dungeon picture used to wait on the pipe for ever.
TEST_F(View, ALineTraceThatIsAPipeIsRefusedAtTheStart) {
    cell(5, 5) = 0;
    frame("before-pipe"); // writes the dungeon and the character
    std::string fifo = dir.file("lines.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int pid = kr_test::start_kr({"--headless", "--cleanroom", "--play-map", "--data-dir", data,
                                 "--save-dir", saves, "--script", dir.file("keys")},
                                {"KR_DG_LINES=" + fifo}, dir.file("out"), dir.file("err"));
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kr_test::wait_for(pid, 20000), 2);
    EXPECT_NE(
        read_file(dir.file("err")).find("kr: cannot open the KR_DG_LINES file '" + fifo + "'\n"),
        std::string::npos);
}

} // namespace
