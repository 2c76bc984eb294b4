// The window backends: their CPU side (text image, palette, tone samples) and whole runs of kr
// under SDL's offscreen driver and without any display.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/frame.h"
#include "platform/screenshot.h"
#include "platform/tone.h"
#include "platform/window_image.h"
#include "support.h"

namespace {

using kr_test::read_file;
using kr_test::TempDir;

TEST(Tone, SamplesOfTheHitTone) {
    kr_tone t = kr_tone_plan(2048, 150, KR_TONE_RATE); // 582 Hz
    EXPECT_EQ(t.samples, 3307);
    EXPECT_EQ(t.half, 37);
    std::vector<int16_t> whole(3307), pieces(3307);
    kr_tone_fill(whole.data(), 0, 3307, t.half);
    for (int i = 0; i < 3307; ++i)
        ASSERT_EQ(whole[i], (i / 37) % 2 == 0 ? 9000 : -9000) << i;
    EXPECT_EQ(whole[36], 9000);
    EXPECT_EQ(whole[37], -9000);
    EXPECT_EQ(whole[74], 9000);
    // Filled in pieces, as the audio backend queues it, the wave is the same.
    for (int first = 0; first < 3307; first += 1000)
        kr_tone_fill(pieces.data() + first, first, std::min(1000, 3307 - first), t.half);
    EXPECT_EQ(whole, pieces);
}

// The volume scales the wave's two levels; 0 is silence.
TEST(Tone, TheVolumeScalesTheLevel) {
    EXPECT_EQ(kr_tone_level(100), 9000);
    EXPECT_EQ(kr_tone_level(40), 3600);
    EXPECT_EQ(kr_tone_level(1), 90);
    EXPECT_EQ(kr_tone_level(0), 0);
    EXPECT_EQ(kr_tone_level(-5), 0);
    EXPECT_EQ(kr_tone_level(250), 9000);
    std::vector<int16_t> wave(80);
    kr_tone_fill(wave.data(), 0, 80, 37, kr_tone_level(40));
    EXPECT_EQ(wave[0], 3600);
    EXPECT_EQ(wave[37], -3600);
}

TEST(Tone, SilentAndCappedTones) {
    struct Case {
        unsigned divisor, ms;
        int rate;
        int32_t samples, half;
    } cases[] = {
        {1, 150, 22050, 0, 0},          // 1193182 Hz: above 11000
        {108, 150, 22050, 0, 0},        // 11047 Hz
        {109, 150, 22050, 3307, 2},     // 10946 Hz: the smallest audible divisor
        {65535, 150, 22050, 0, 0},      // 18 Hz: below 30
        {39772, 100, 22050, 2205, 735}, // 30 Hz
        {0, 150, 22050, 0, 0},
        {2048, 0, 22050, 0, 0},
        {2048, 5, 100, 0, 0},             // less than one sample
        {109, 100, 20000, 0, 0},          // a half-period of one sample
        {2048, 60000, 22050, 110250, 37}, // at most five seconds
    };
    for (const Case &c : cases) {
        kr_tone t = kr_tone_plan(c.divisor, c.ms, c.rate);
        EXPECT_EQ(t.samples, c.samples) << c.divisor << " " << c.ms;
        if (c.samples) {
            EXPECT_EQ(t.half, c.half) << c.divisor;
        }
    }
}

// True when the 8 by 8 cell at (row, col) of f shows ch in fg on bg.
bool shows(const kr_frame &f, int row, int col, char ch, uint8_t fg, uint8_t bg) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool set = (font8x8_basic[static_cast<uint8_t>(ch)][y] >> x) & 1;
            if (f.pixels[(row * 8 + y) * KR_FRAME_W + col * 8 + x] != (set ? fg : bg)) return false;
        }
    return true;
}

TEST(TextImage, CursorCellIsInverseUntilTheCursorLeavesIt) {
    static kr_text_image t;
    kr_text_image_init(&t);
    for (uint8_t p : t.frame.pixels)
        ASSERT_EQ(p, 0);
    kr_text_image_cell(&t, 3, 5, 'A');
    kr_text_image_cell(&t, 25, 0, 'B'); // outside the grid: ignored
    kr_text_image_cell(&t, 0, 40, 'B');
    kr_text_image_cursor(&t, 3, 5, 1);
    kr_text_image_finish(&t);
    EXPECT_TRUE(shows(t.frame, 3, 5, 'A', 0, 3));
    EXPECT_TRUE(shows(t.frame, 24, 39, ' ', 3, 0));

    // With the cursor hidden the cell is normal.
    kr_text_image_cell(&t, 3, 5, 'A');
    kr_text_image_cursor(&t, 3, 5, 0);
    kr_text_image_finish(&t);
    EXPECT_TRUE(shows(t.frame, 3, 5, 'A', 3, 0));

    // A cursor over a cell that this flush did not send uses the character last received.
    kr_text_image_cursor(&t, 3, 5, 1);
    kr_text_image_finish(&t);
    EXPECT_TRUE(shows(t.frame, 3, 5, 'A', 0, 3));

    // A flush sends only the cells that changed: the cell the cursor leaves is drawn plain again
    // although it was not sent.
    kr_text_image_cursor(&t, 4, 0, 1);
    kr_text_image_finish(&t);
    EXPECT_TRUE(shows(t.frame, 3, 5, 'A', 3, 0));
    EXPECT_TRUE(shows(t.frame, 4, 0, ' ', 0, 3));
}

TEST(TextImage, PaletteAndPixelConversion) {
    uint8_t cga[48], ega[48], four[12], sixteen[48];
    kr_window_palette_rgb(0, cga);
    kr_window_palette_rgb(1, ega);
    kr_frame_palette(four);
    kr_frame_palette_ega(sixteen);
    EXPECT_EQ(std::memcmp(cga, four, 12), 0);
    for (int i = 12; i < 48; ++i)
        EXPECT_EQ(cga[i], 0) << i;
    EXPECT_EQ(std::memcmp(ega, sixteen, 48), 0);

    static kr_frame f;
    static uint32_t out[KR_FRAME_PIXELS];
    uint32_t palette[16];
    for (int i = 0; i < 16; ++i)
        palette[i] = 0x01010101u * static_cast<uint32_t>(i) + 0x100000u;
    for (int i = 0; i < KR_FRAME_PIXELS; ++i)
        f.pixels[i] = static_cast<uint8_t>(i);
    kr_frame_to_pixels(&f, palette, out);
    for (int i = 0; i < KR_FRAME_PIXELS; ++i)
        ASSERT_EQ(out[i], palette[i & 0x0F]) << i;
}

// The environment of a run under SDL's offscreen driver, with no display of any kind.
const std::vector<std::string> OFFSCREEN = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                            "DISPLAY", "WAYLAND_DISPLAY",
                                            kr_test::without_leak_check()};

bool has_video_driver(const std::string &name) {
    auto r = kr_test::run_kr({"--video-drivers"});
    for (const std::string &line : kr_test::split_lines(r.out))
        if (line == name) return true;
    return false;
}

// kr --selftest --dump-screen shot under the offscreen driver, given 30 seconds: its status, or
// -1 when it had to be stopped; its standard error goes into err.
int selftest_screenshot(const TempDir &dir, const std::string &shot, std::string *err) {
    int pid = kr_test::start_kr({"--selftest", "--dump-screen", shot}, OFFSCREEN, dir.file("out"),
                                dir.file("err"));
    int status = pid > 0 ? kr_test::wait_for(pid) : -1;
    *err = read_file(dir.file("err"));
    return status;
}

TEST(ShownPicture, FourThreeFitsThreeHundredTwentyByTwoHundredForty) {
    struct Case {
        int w, h, aspect;
        kr_fit fit;
    } cases[] = {
        {640, 480, 0, {0, 0, 640, 480, 2}},      {1280, 1024, 0, {0, 32, 1280, 960, 4}},
        {1000, 700, 0, {180, 110, 640, 480, 2}}, {640, 400, 0, {160, 80, 320, 240, 1}},
        {300, 200, 0, {0, 0, 300, 200, 0}},      {640, 400, 1, {0, 0, 640, 400, 2}},
        {1280, 1024, 1, {0, 112, 1280, 800, 4}},
    };
    for (const Case &c : cases) {
        kr_fit f = kr_fit_shown(c.w, c.h, c.aspect);
        EXPECT_EQ(f.x * 1000 + f.y, c.fit.x * 1000 + c.fit.y) << c.w << "x" << c.h;
        EXPECT_EQ(f.w * 10000 + f.h, c.fit.w * 10000 + c.fit.h) << c.w << "x" << c.h;
        EXPECT_EQ(f.scale, c.fit.scale);
    }
}

// Rows of 0x00 and 0xC8 in turn: which shown rows are whole rows and which are blended.
TEST(ShownPicture, AspectRowsAreWholeWhereTheyCanBeAndBlendedOnlyAcrossARowEdge) {
    std::vector<uint32_t> src(KR_FRAME_PIXELS);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            src[y * 320 + x] = y % 2 ? 0xC8C8C8FFu : 0x000000FFu;
    std::vector<uint32_t> out(320 * 1200);
    kr_aspect_rows(src.data(), 1200, out.data()); // scale 5: six whole rows each
    for (int j = 0; j < 1200; ++j)
        ASSERT_EQ(out[j * 320 + 17], src[(j / 6) * 320 + 17]) << j;
    kr_aspect_rows(src.data(), 480, out.data()); // scale 2: 2.4 rows each
    // Row 0 covers 0..2.4: rows 0 and 1 whole, row 2 is 0.4 of row 0 and 0.6 of row 1
    // (0.6 x 200 = 120 = 0x78), row 3 whole row 1, row 4 0.8 of row 1 and 0.2 of row 2 (0xA0).
    uint32_t want[] = {0x000000FFu, 0x000000FFu, 0x787878FFu, 0xC8C8C8FFu, 0xA0A0A0FFu};
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(out[j * 320 + 100], want[j]) << j;
    // Alpha stays 0xFF; a flat picture stays flat at every height.
    std::vector<uint32_t> flat(KR_FRAME_PIXELS, 0x00AAAAFFu);
    for (int h : {240, 480, 720, 960, 1080}) {
        std::vector<uint32_t> o(320 * static_cast<size_t>(h));
        kr_aspect_rows(flat.data(), h, o.data());
        for (uint32_t v : o)
            ASSERT_EQ(v, 0x00AAAAFFu) << h;
    }
}

TEST(Screenshot, FolderBesideTheSavesAndThePictureAsShown) {
    struct Case {
        const char *save_dir, *want;
    } cases[] = {
        {nullptr, "screenshots"},
        {"", "screenshots"},
        {"saves", "screenshots"},
        {"saves/", "screenshots"},
        {"/home/u/kr/saves", "/home/u/kr/screenshots"},
        {"/saves", "/screenshots"},
        {".", "./screenshots"},
        {"/", "/screenshots"},
        {"../..", "../../screenshots"},
        {"a/./", "a/./screenshots"},
    };
    for (const Case &c : cases) {
        char out[64];
        ASSERT_EQ(kr_screenshot_dir(c.save_dir, out, sizeof out), 0);
        EXPECT_STREQ(out, c.want) << (c.save_dir ? c.save_dir : "(null)");
    }
    char tiny[8];
    EXPECT_EQ(kr_screenshot_dir("/home/u/kr/saves", tiny, sizeof tiny), -1);
    // Two pixels across and one row, three times across and twice down.
    std::vector<uint32_t> picture(320, 0x102030FFu);
    picture[1] = 0xAABBCCFFu;
    std::vector<uint8_t> rgb(960 * 2 * 3);
    kr_screenshot_compose(picture.data(), 1, 3, 2, rgb.data());
    for (int row = 0; row < 2; ++row) {
        const uint8_t *p = rgb.data() + row * 960 * 3;
        EXPECT_EQ(p[0] * 65536 + p[1] * 256 + p[2], 0x102030);
        EXPECT_EQ(p[9] * 65536 + p[10] * 256 + p[11], 0xAABBCC); // pixel 1 at 3..5
        EXPECT_EQ(p[18] * 65536 + p[19] * 256 + p[20], 0x102030);
    }
}

TEST(WindowRun, OffscreenScreenshotIsTheSelfTestText) {
    if (!has_video_driver("offscreen")) GTEST_SKIP() << "this build's SDL has no offscreen driver";
    TempDir dir;
    std::string shot = dir.file("shot.ppm");
    std::string err;
    // The saved screenshot ends the input, and so the run.
    EXPECT_EQ(selftest_screenshot(dir, shot, &err), 0) << err;
    EXPECT_NE(err.find("kr: video: offscreen\n"), std::string::npos);

    std::string ppm = read_file(shot);
    const std::string header = "P6\n320 200\n255\n";
    ASSERT_EQ(ppm.size(), header.size() + 192000u);
    ASSERT_EQ(ppm.substr(0, header.size()), header);
    auto rgb = [&](int x, int y) {
        size_t at = header.size() + static_cast<size_t>(y * 320 + x) * 3;
        return (static_cast<uint8_t>(ppm[at]) << 16) | (static_cast<uint8_t>(ppm[at + 1]) << 8) |
               static_cast<uint8_t>(ppm[at + 2]);
    };
    const std::string title = "KR ENGINE - CP0 SKELETON"; // row 2, column 2
    for (size_t i = 0; i < title.size(); ++i)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool set = (font8x8_basic[static_cast<uint8_t>(title[i])][y] >> x) & 1;
                ASSERT_EQ(rgb(static_cast<int>(2 + i) * 8 + x, 16 + y), set ? 0xFFFFFF : 0)
                    << "glyph " << i << " at " << x << "," << y;
            }
    for (int y = 0; y < 16; ++y) // rows 0 and 1 hold nothing
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(rgb(x, y), 0) << x << "," << y;
}

TEST(WindowRun, ScreenshotThatCannotBeWrittenEndsTheRun) {
    if (!has_video_driver("offscreen")) GTEST_SKIP() << "this build's SDL has no offscreen driver";
    TempDir dir;
    std::string shot = dir.file("missing/shot.ppm");
    std::string err;
    EXPECT_EQ(selftest_screenshot(dir, shot, &err), 1) << err;
    EXPECT_NE(err.find("kr: cannot write --dump-screen file '" + shot + "'\n"), std::string::npos)
        << err;
}

TEST(WindowRun, WithoutADisplayStartUpFailsWithTheDiagnosis) {
    if (!has_video_driver("x11")) GTEST_SKIP() << "this build has no X11 video driver";
    struct Case {
        const char *driver; // null: SDL_VIDEODRIVER unset
        const char *line;
    } cases[] = {{"x11", "kr: SDL_VIDEODRIVER=x11\n"}, {nullptr, "kr: SDL_VIDEODRIVER=(unset)\n"}};
    for (const Case &c : cases) {
        std::vector<std::string> env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"};
        env.push_back(c.driver ? std::string("SDL_VIDEODRIVER=") + c.driver : "SDL_VIDEODRIVER");
        auto r = kr_test::run_kr({"--selftest"}, "", env);
        EXPECT_EQ(r.status, 1) << r.err;
        // SDL's own error, or SDL's fall-back on a driver that shows nothing.
        EXPECT_TRUE(r.err.find("\nsdl: ") != std::string::npos ||
                    r.err.find("\nkr: no display: ") != std::string::npos)
            << r.err;
        for (const char *part : {"\nkr: video drivers in this binary (", c.line,
                                 "kr: backend initialisation failed\n"})
            EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
    }
}

} // namespace
