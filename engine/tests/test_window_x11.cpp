// The real window under an X server of its own (Xvfb), with square pixels: the integer fit after
// a resize, the keys as the game receives them, closing the window, and what the window shows of
// the overworld (never a bare grid over a black map, the hit flash for its tone) and of an --ega
// run (every image in its own palette).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/flash.h"
#include "machine/frame.h"
#include "support.h"
#include "x11_support.h"

namespace {

using kr_test::read_file;
using kr_test::TempDir;

using kr_test::close_window;
using kr_test::eventually;
using kr_test::find_window;
using kr_test::on_path;
using kr_test::press;
using kr_test::StartedKr;
using kr_test::viewable;
using kr_test::XServer;

// A window that vanishes between two requests is no failure of the test.
int ignore_error(Display *, XErrorEvent *) {
    return 0;
}

// True when the window shows the self-test's title line at the given fit, on black borders.
bool shows_title_at(Display *dpy, Window w, int width, int height, int x0, int y0, int scale) {
    XImage *img = XGetImage(dpy, w, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!img) return false;
    auto px = [&](int x, int y) { return XGetPixel(img, x, y) & 0xFFFFFF; };
    bool ok = true;
    const char *title = "KR ENGINE - CP0 SKELETON";
    for (int i = 0; title[i] && ok; ++i)
        for (int y = 0; y < 8 && ok; ++y)
            for (int x = 0; x < 8 && ok; ++x) {
                bool set = (font8x8_basic[static_cast<uint8_t>(title[i])][y] >> x) & 1;
                int sx = x0 + ((2 + i) * 8 + x) * scale + scale / 2;
                int sy = y0 + (16 + y) * scale + scale / 2;
                ok = px(sx, sy) == (set ? 0xFFFFFFu : 0u);
            }
    // The borders are black, and the image's corners sit where the fit puts them.
    if (x0 > 0) ok = ok && px(x0 / 2, height / 2) == 0 && px(width - 1 - x0 / 2, height / 2) == 0;
    if (y0 > 0) ok = ok && px(width / 2, y0 / 2) == 0 && px(width / 2, height - 1 - y0 / 2) == 0;
    XDestroyImage(img);
    return ok;
}

std::vector<int16_t> samples_of(const std::string &raw) {
    std::vector<int16_t> samples(raw.size() / 2);
    if (!samples.empty()) std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

// True when, after silence, the samples hold half samples of +9000 and then half of -9000.
bool has_whole_period(const std::vector<int16_t> &s, size_t half) {
    for (size_t i = 1; i + 2 * half <= s.size(); ++i) {
        if (s[i - 1] != 0 || s[i] != 9000) continue;
        bool whole = true;
        for (size_t k = 0; k < 2 * half && whole; ++k)
            whole = s[i + k] == (k < half ? 9000 : -9000);
        if (whole) return true;
    }
    return false;
}

TEST(X11Window, FitsKeysAndClose) {
    if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/setup-deps.sh test)";
    if (kr_test::run_kr({"--video-drivers"}).out.find("x11\n") == std::string::npos)
        GTEST_SKIP() << "this build has no X11 video driver";
    XServer server;
    ASSERT_TRUE(server.start());
    Display *dpy = nullptr;
    ASSERT_TRUE(
        eventually([&] { return (dpy = XOpenDisplay(server.display.c_str())); }, server.pid));
    XSetErrorHandler(ignore_error);

    TempDir dir;
    std::string trace = dir.file("trace.txt");
    StartedKr kr;
    kr.pid =
        kr_test::start_kr({"--selftest", "--aspect", "square", "--no-config", "--trace=" + trace},
                          {"DISPLAY=" + server.display, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11",
                           "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + dir.file("audio.raw"),
                           kr_test::without_leak_check()},
                          dir.file("out"), dir.file("err"));
    ASSERT_GT(kr.pid, 0);
    // 640 by 400: the image at scale 2 fills the window. SDL may replace its first window with
    // another of the same name while it sets up the renderer, so the window is looked up again.
    Window w = 0;
    ASSERT_TRUE(eventually(
        [&] {
            w = find_window(dpy);
            return w && viewable(dpy, w, 640, 400) && shows_title_at(dpy, w, 640, 400, 0, 0, 2);
        },
        kr.pid))
        << read_file(dir.file("err"));
    // 1000 by 700: scale 3, a 960 by 600 image at (20, 50). Moved to the corner, so that all of
    // it is on the screen, which reading its pixels needs.
    XMoveResizeWindow(dpy, w, 0, 0, 1000, 700);
    XSync(dpy, False);
    EXPECT_TRUE(eventually(
        [&] { return viewable(dpy, w, 1000, 700) && shows_title_at(dpy, w, 1000, 700, 20, 50, 3); },
        kr.pid));

    ASSERT_TRUE(kr_test::focus(dpy, w, kr.pid));
    press(dpy, XK_q, XK_Control_L);
    press(dpy, XK_t, XK_Control_R);
    press(dpy, XK_Up);
    press(dpy, XK_Down);
    press(dpy, XK_Left);
    press(dpy, XK_Right);
    press(dpy, XK_F1); // no character: dropped
    press(dpy, XK_Home);
    press(dpy, XK_1, XK_Control_L); // Ctrl with a non-letter: the plain character
    press(dpy, XK_a, XK_Shift_L);   // Shift never changes the character; the seam upper-cases
    press(dpy, XK_Escape);
    press(dpy, XK_Return);
    press(dpy, XK_space);
    press(dpy, XK_Tab);       // the character form's next field
    press(dpy, XK_BackSpace); // and its erase
    XSync(dpy, False);
    // SDL's disk audio driver writes what the device plays into a file: the self-test's tones
    // (divisor 2096: 569 Hz, a half-period of 38 samples at 22050 a second) show up there.
    EXPECT_TRUE(eventually(
        [&] { return has_whole_period(samples_of(read_file(dir.file("audio.raw"))), 38); },
        kr.pid));
    close_window(dpy, w);

    EXPECT_EQ(kr_test::wait_for(kr.pid), 1) << read_file(dir.file("err"));
    kr.pid = -1; // reaped
    XCloseDisplay(dpy);
    EXPECT_NE(read_file(dir.file("err")).find("kr: video: x11\n"), std::string::npos);
    std::vector<std::string> keys;
    for (const std::string &line : kr_test::split_lines(read_file(trace))) {
        size_t at = line.find("seam=key_poll asm=4F4D ready=1 ch=");
        if (at != std::string::npos) keys.push_back(line.substr(line.size() - 4));
    }
    std::vector<std::string> expect = {"0x11", "0x14", "0xF0", "0xF1", "0xF2", "0xF3", "0x31",
                                       "0x41", "0x1B", "0x0D", "0x20", "0x09", "0x08"};
    EXPECT_EQ(keys, expect);

    // Every sample the device played is silence or one of the wave's two levels.
    std::vector<int16_t> samples = samples_of(read_file(dir.file("audio.raw")));
    for (int16_t v : samples)
        ASSERT_TRUE(v == 0 || v == 9000 || v == -9000) << v;
}

// The RGB pixels of a window's rectangle, row by row; empty when it could not be read.
std::vector<uint32_t> grab(Display *dpy, Window w, int x, int y, int width, int height) {
    std::vector<uint32_t> px;
    XImage *img = XGetImage(dpy, w, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!img) return px;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            px.push_back(XGetPixel(img, i, j) & 0xFFFFFF);
    XDestroyImage(img);
    return px;
}

constexpr uint32_t CGA_RGB[4] = {0x000000, 0x00AAAA, 0xAA00AA, 0xFFFFFF};

int cga_index(uint32_t rgb) {
    for (int i = 0; i < 4; ++i)
        if (CGA_RGB[i] == rgb) return i;
    return -1;
}

// An Xvfb, a display connection and one kr started on it with the environment a window needs.
struct XRun : ::testing::Test {
    XServer server;
    Display *dpy = nullptr;
    TempDir dir;
    StartedKr kr;
    void SetUp() override {
        if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/setup-deps.sh test)";
        if (kr_test::run_kr({"--video-drivers"}).out.find("x11\n") == std::string::npos)
            GTEST_SKIP() << "this build has no X11 video driver";
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(
            eventually([&] { return (dpy = XOpenDisplay(server.display.c_str())); }, server.pid));
        XSetErrorHandler(ignore_error);
    }
    void TearDown() override {
        if (dpy) XCloseDisplay(dpy);
    }
    // Square pixels, so the window's pixels map onto the frame's at a whole scale.
    void start(std::vector<std::string> args) {
        args.insert(args.begin(), {"--aspect", "square"});
        kr.pid = kr_test::start_kr(args,
                                   {"DISPLAY=" + server.display, "WAYLAND_DISPLAY",
                                    "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                    kr_test::without_leak_check()},
                                   dir.file("out"), dir.file("err"));
        ASSERT_GT(kr.pid, 0);
    }
    // The kr window once it is shown at 640 by 400 (scale 2) with something drawn in it and has
    // the keys, moved into the screen's corner.
    Window window() {
        Window w = kr_test::picture_window(dpy, 640, 400, kr.pid);
        EXPECT_TRUE(w) << read_file(dir.file("err"));
        return w;
    }
    int finish(Window w) {
        close_window(dpy, w);
        int status = kr_test::wait_for(kr.pid);
        kr.pid = -1;
        return status;
    }
    // A surface of grass with a swamp east of the player at (33, 23), and the player's record.
    void world(const std::string &data, const std::string &saves) {
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(saves);
        std::vector<uint8_t> map(4096, 0x08);
        map[23 * 64 + 34] = 0x04;
        kr_test::write_file(data + "/mapx30", std::string(map.begin(), map.end()));
        std::string player(384, '\0');
        player.replace(0, 5, "ROWAN");
        player[0x13] = 3;                     // era
        player[0x1B] = 0x04;                  // 400 hit points
        player[0x1D] = 0x04;                  // 400 food
        player[0x24] = 33, player[0x25] = 23; // column, row
        player[256] = 0x1A;
        kr_test::write_file(saves + "/PLAYER", player);
    }
};

// The map area of a presented image is never black: the first image a window shows is the map
// (--dump-screen keeps it), and while the player walks no image of the bare grid comes between.
// The hit flash (here the swamp's, in enhanced fidelity) rings the cell on screen and restores it
// no sooner than its 150 ms tone.
TEST_F(XRun, OverworldImagesShowTheMapAndTheFlashLasts) {
    std::string data = dir.file("data"), saves = dir.file("saves");
    world(data, saves);
    std::vector<std::string> args = {"--cleanroom", "--enhanced", "--play-map", "--data-dir",
                                     data,          "--save-dir", saves,        "--auto-pass-polls",
                                     "-1"};
    std::vector<std::string> first = args;
    first.insert(first.end(), {"--dump-screen", dir.file("first.ppm")});
    start(first);
    EXPECT_EQ(kr_test::wait_for(kr.pid), 0) << read_file(dir.file("err"));
    kr.pid = -1;
    std::string ppm = read_file(dir.file("first.ppm"));
    ASSERT_EQ(ppm.size(), 192015u) << read_file(dir.file("err"));
    // The grass is a sparse pattern on black; the bare grid has nothing at all above row 160.
    size_t lit = 0;
    for (size_t i = 15; i < 15 + 160u * 320 * 3; ++i)
        lit += ppm[i] != 0;
    EXPECT_GT(lit, 1000u) << "the first image shows the map, not the bare grid";

    start(args);
    Window w = window();
    ASSERT_NE(w, 0u);
    // The player's cell, view column 9 and row 5, at scale 2.
    const int cx = 9 * 16 * 2, cy = 5 * 16 * 2;
    std::vector<uint32_t> normal;
    ASSERT_TRUE(eventually(
        [&] {
            normal = grab(dpy, w, cx, cy, 32, 32);
            return !normal.empty() &&
                   std::any_of(normal.begin(), normal.end(), [](uint32_t p) { return p; });
        },
        kr.pid));
    auto ringed = [&](const std::vector<uint32_t> &px) {
        if (px.size() != normal.size()) return false;
        for (int i = 0; i < 16; ++i)
            for (int k = 0; k < 16; ++k) {
                int v = (KR_RING_XOR[i * 4 + k / 4] >> (6 - 2 * (k % 4))) & 3;
                size_t at = static_cast<size_t>((i * 2) * 32 + k * 2);
                int was = cga_index(normal[at]);
                if (was < 0 || px[at] != CGA_RGB[was ^ v]) return false;
            }
        return true;
    };
    // The map area of the window: black everywhere only on a bare grid.
    auto black_map = [&] {
        std::vector<uint32_t> px = grab(dpy, w, 0, 0, 640, 320);
        return !px.empty() && std::none_of(px.begin(), px.end(), [](uint32_t p) { return p; });
    };
    int black_seen = 0;
    for (KeySym step : {XK_Left, XK_Right, XK_Up, XK_Down, XK_Left, XK_Right}) {
        press(dpy, step);
        XSync(dpy, False);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        while (std::chrono::steady_clock::now() < until)
            black_seen += black_map();
    }
    EXPECT_EQ(black_seen, 0) << "an image of the bare grid was shown between two maps";

    // East onto the swamp: the cell is ringed, then restored. The game holds the ring for the
    // tone's 150 ms (FlashCell checks the wait between the two presents), so however slowly
    // this test samples the window, the restored cell cannot show up sooner after the key. The
    // cell is sampled without a pause, as often as the machine lets this test run, and every
    // sample is the cell as it was or the ringed cell, nothing else.
    using clock = std::chrono::steady_clock;
    clock::time_point key = clock::now(), restored{};
    press(dpy, XK_Right);
    XSync(dpy, False);
    bool seen = false, other = false;
    for (auto guard = key + std::chrono::milliseconds(kr_test::HANG_GUARD_MS);
         clock::now() < guard && !kr_test::has_ended(kr.pid);) {
        std::vector<uint32_t> px = grab(dpy, w, cx, cy, 32, 32);
        if (px.empty()) continue;
        bool now = ringed(px);
        seen = seen || now;
        other = other || (!now && px != normal);
        if (seen && px == normal) {
            restored = clock::now();
            break;
        }
    }
    ASSERT_TRUE(seen) << "the ringed cell was never on screen";
    EXPECT_FALSE(other) << "the cell showed something else than itself or its ring";
    ASSERT_NE(restored, clock::time_point{}) << "the cell was not restored";
    auto held = std::chrono::duration_cast<std::chrono::milliseconds>(restored - key);
    EXPECT_GE(held.count(), 150) << "the cell was restored " << held.count() << " ms after the key";
    EXPECT_EQ(finish(w), 1);
}

// With --ega the window shows the text grid in white and a 4-colour picture in its own colours:
// here the closing picture of the introduction, with cyan even rows and magenta odd rows.
TEST_F(XRun, EgaRunShowsEveryImageInItsOwnPalette) {
    std::string data = dir.file("data"), themes = dir.file("themes");
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(themes);
    kr_test::write_file(themes + "/EGATILES", std::string(8192, '\x22'));
    std::string picture = std::string(8000, '\x55') + std::string(8000, '\xAA');
    kr_test::write_file(data + "/picdra", picture);
    start(
        {"--ega", "--ega-theme-dir", themes, "--data-dir", data, "--save-dir", dir.file("saves")});
    Window w = window();
    ASSERT_NE(w, 0u);
    // The presentation card: text only, every lit pixel white.
    std::vector<uint32_t> card;
    ASSERT_TRUE(eventually(
        [&] {
            card = grab(dpy, w, 0, 0, 640, 400);
            return std::any_of(card.begin(), card.end(), [](uint32_t p) { return p; });
        },
        kr.pid));
    size_t white = 0, other = 0;
    for (uint32_t p : card) {
        if (p == 0xFFFFFF)
            ++white;
        else if (p)
            ++other;
    }
    EXPECT_GT(white, 0u);
    EXPECT_EQ(other, 0u) << "the card's text is shown in another colour than white";
    // The two cards pass by themselves after 1.5 s each, and the picture stays 5 s: no key is
    // pressed, since one that came late would skip the picture instead of a card.
    std::vector<uint32_t> pic;
    EXPECT_TRUE(eventually(
        [&] {
            pic = grab(dpy, w, 300, 200, 2, 4); // four window rows: two picture rows at scale 2
            return pic.size() == 8 && pic[0] != 0 && pic[0] != 0xFFFFFF;
        },
        kr.pid));
    ASSERT_EQ(pic.size(), 8u);
    std::vector<uint32_t> expect = {0x00AAAA, 0x00AAAA, 0x00AAAA, 0x00AAAA,
                                    0xAA00AA, 0xAA00AA, 0xAA00AA, 0xAA00AA};
    EXPECT_EQ(pic, expect) << std::hex << pic[0] << " " << pic[4];
    EXPECT_EQ(finish(w), 1);
}

} // namespace
