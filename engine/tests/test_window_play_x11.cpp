// The window as a player uses it, under an X server of its own (Xvfb, with jwm for fullscreen):
// the 4:3 picture, fullscreen on and off, F12 screenshots decoded by netpbm's pngtopnm and
// compared pixel by pixel with the frame the game drew, the quit that saves, closing the window
// where the game may not save, and the settings file under the command line.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "x11_support.h"

namespace {

using kr_test::eventually;
using kr_test::read_file;
using kr_test::TempDir;
namespace fs = std::filesystem;

int ignore_error(Display *, XErrorEvent *) {
    return 0;
}

// The frame's 200 rows as a 4:3 picture of 320 x scale by 240 x scale: each shown row the
// area-weighted mean of the frame rows under it, channel by channel, rounded to nearest.
std::vector<uint32_t> aspect_picture(const std::vector<uint32_t> &frame, int scale) {
    const int w = 320 * scale, h = 240 * scale;
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    for (int j = 0; j < h; ++j) {
        long lo = static_cast<long>(j) * 200, hi = lo + 200; // in units of 1/(200 h) of the picture
        for (int x = 0; x < 320; ++x) {
            uint32_t v = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                long sum = 0;
                for (int i = static_cast<int>(lo / h); i < 200 && static_cast<long>(i) * h < hi;
                     ++i) {
                    long a = std::max(lo, static_cast<long>(i) * h);
                    long b = std::min(hi, static_cast<long>(i + 1) * h);
                    sum += (b - a) * ((frame[static_cast<size_t>(i) * 320 + x] >> shift) & 0xFF);
                }
                v |= static_cast<uint32_t>((sum + 100) / 200) << shift;
            }
            for (int k = 0; k < scale; ++k)
                out[static_cast<size_t>(j) * w + x * scale + k] = v;
        }
    }
    return out;
}

// A PNG as pixels, decoded by pngtopnm.
bool decode_png(const std::string &png, const std::string &ppm, int *w, int *h,
                std::vector<uint32_t> *pixels) {
    kr_test::RunResult r =
        kr_test::run_program("/bin/sh", {"-c", "pngtopnm '" + png + "' > '" + ppm + "'"});
    return r.status == 0 && kr_test::read_ppm(read_file(ppm), w, h, pixels);
}

// How many pixels differ, and the first of them, for a readable failure.
std::string compare(const std::vector<uint32_t> &got, const std::vector<uint32_t> &want, int w) {
    if (got.size() != want.size()) return "sizes differ";
    size_t bad = 0, first = 0;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i] && bad++ == 0) first = i;
    if (!bad) return "";
    char text[160];
    std::snprintf(text, sizeof text, "%zu pixels differ, first at (%zu, %zu): %06x, not %06x", bad,
                  first % w, first / w, got[first], want[first]);
    return text;
}

// A window in the middle of a picture of pw by ph shown at (x0, y0) on black, as the screen
// should hold it.
std::vector<uint32_t> on_black(const std::vector<uint32_t> &picture, int pw, int ph, int w, int h,
                               int x0, int y0) {
    std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            out[static_cast<size_t>(y + y0) * w + x + x0] =
                picture[static_cast<size_t>(y) * pw + x];
    return out;
}

// A world of its own with a character made by the title's creation form in enhanced fidelity,
// walked along the keys of the town regression run and saved with Q: on the surface before the
// town (cut before its E) or inside the town (through its first Q).
struct Game {
    TempDir dir;
    std::string world = dir.file("world"), saves = dir.file("saves");
    bool make(bool in_town) {
        fs::copy(KR_WORLD_DIR, world, fs::copy_options::recursive);
        fs::create_directories(saves);
        std::string keys;
        for (const std::string &line : kr_test::split_lines(read_file(
                 std::string(KR_SOURCE_DIR) + "/engine/tests/regression/cases/town.keys"))) {
            if (!in_town && line == "E") break;
            keys += line + "\n";
            if (in_town && line == "Q") break;
        }
        if (!in_town) keys += "Q\n";
        kr_test::write_file(dir.file("make.keys"), keys);
        kr_test::RunResult r =
            kr_test::run_kr({"--headless", "--enhanced", "--cleanroom", "--no-config", "--data-dir",
                             world, "--save-dir", saves, "--script", dir.file("make.keys")});
        return r.status == 0 && kr_test::file_exists(saves + "/PLAYER");
    }
    std::vector<std::string> env(const std::string &display) const {
        return {"DISPLAY=" + display,
                "WAYLAND_DISPLAY",
                "SDL_VIDEODRIVER=x11",
                "SDL_AUDIODRIVER=dummy",
                "XDG_CONFIG_HOME=" + dir.file("config"),
                kr_test::without_leak_check()};
    }
    std::vector<std::string> play(std::vector<std::string> more) const {
        std::vector<std::string> args = {"--play-map", "--cleanroom", "--data-dir",        world,
                                         "--save-dir", saves,         "--auto-pass-polls", "-1"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

struct Session {
    kr_test::XServer server;
    Display *dpy = nullptr;
    bool open(bool with_wm) {
        if (!server.start(with_wm)) return false;
        if (!eventually([&] { return (dpy = XOpenDisplay(server.display.c_str())); }, server.pid))
            return false;
        XSetErrorHandler(ignore_error);
        return true;
    }
    ~Session() {
        if (dpy) XCloseDisplay(dpy);
    }
    // Returns once the window's picture is the same twice 300 ms apart: the game has drawn
    // what the last key or close asked for and waits for the next (or the kr of pid ended).
    void settle(Window win, int pid) {
        std::vector<uint32_t> last = kr_test::window_pixels(dpy, win, 640, 480);
        eventually(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                std::vector<uint32_t> now = kr_test::window_pixels(dpy, win, 640, 480);
                bool same = now == last;
                last = now;
                return same;
            },
            pid);
    }
    // The window at that size once it shows a picture and has the keys; 0 when the kr of that
    // pid ended first.
    Window wait_window(int w, int h, int pid) {
        Window win = kr_test::picture_window(dpy, w, h, pid);
        if (!win) ADD_FAILURE() << "no window of " << w << " by " << h << " showed a picture";
        return win;
    }
};

bool have_tools(std::string *why) {
    if (!kr_test::on_path("Xvfb"))
        *why = "Xvfb is not installed (scripts/setup-deps.sh test)";
    else if (kr_test::run_kr({"--video-drivers"}).out.find("x11\n") == std::string::npos)
        *why = "this build has no X11 video driver";
    return why->empty();
}

TEST(X11Play, AspectFullscreenScreenshotsAndTheQuitThatSaves) {
    std::string why;
    if (!have_tools(&why)) GTEST_SKIP() << why;
    if (!kr_test::on_path("pngtopnm")) GTEST_SKIP() << "pngtopnm (netpbm) is not installed";
    Game game;
    ASSERT_TRUE(game.make(false));
    const std::string before = read_file(game.saves + "/PLAYER");
    Session x;
    ASSERT_TRUE(x.open(true));
    kr_test::StartedKr kr;
    std::string frame = game.dir.file("frame.ppm"), err = game.dir.file("err");
    kr.pid = kr_test::start_kr(game.play({"--enhanced", "--dump-frame", frame}),
                               game.env(x.server.display), game.dir.file("out"), err);
    ASSERT_GT(kr.pid, 0);
    // 4:3 at the default scale 2: a window of 640 by 480.
    Window w = x.wait_window(640, 480, kr.pid);
    ASSERT_TRUE(w) << read_file(err);
    kr_test::press(x.dpy, XK_space); // PASS: a turn, food spent
    std::string shots = game.dir.path() + "/screenshots/";
    kr_test::press(x.dpy, XK_F12);
    ASSERT_TRUE(eventually([&] { return kr_test::file_exists(shots + "kr-0001.png"); }, kr.pid))
        << read_file(err);
    std::vector<uint32_t> windowed = kr_test::window_pixels(x.dpy, w, 640, 480);
    std::vector<uint32_t> fullscreen;
    if (x.server.has_wm()) {
        kr_test::press(x.dpy, XK_F11);
        EXPECT_TRUE(eventually([&] { return kr_test::viewable(x.dpy, w, 1280, 1024); }, kr.pid));
        kr_test::press(x.dpy, XK_F12);
        EXPECT_TRUE(
            eventually([&] { return kr_test::file_exists(shots + "kr-0002.png"); }, kr.pid));
        fullscreen = kr_test::window_pixels(x.dpy, w, 1280, 1024);
        kr_test::press(x.dpy, XK_Return, XK_Alt_L);
        EXPECT_TRUE(eventually([&] { return kr_test::viewable(x.dpy, w, 640, 480); }, kr.pid));
    }
    kr_test::press(x.dpy, XK_q, XK_Control_L); // enhanced: saves, then ends
    EXPECT_EQ(kr_test::wait_for(kr.pid), 0) << read_file(err);
    kr.pid = -1;

    // The quit saved: the turn's food is in PLAYER.
    std::string after = read_file(game.saves + "/PLAYER");
    EXPECT_EQ(after.size(), 384u);
    EXPECT_NE(after, before);
    // The frame the game drew last, 320 by 200, and the screenshots of it.
    int fw = 0, fh = 0, pw = 0, ph = 0;
    std::vector<uint32_t> pixels, png;
    ASSERT_TRUE(kr_test::read_ppm(read_file(frame), &fw, &fh, &pixels));
    ASSERT_EQ(fw * 1000 + fh, 320200);
    std::vector<uint32_t> at2 = aspect_picture(pixels, 2);
    ASSERT_TRUE(decode_png(shots + "kr-0001.png", game.dir.file("1.ppm"), &pw, &ph, &png));
    EXPECT_EQ(pw * 10000 + ph, 6400480);
    EXPECT_EQ(compare(png, at2, 640), "");
    EXPECT_EQ(compare(windowed, at2, 640), ""); // the screenshot is what the window showed
    if (x.server.has_wm()) {
        std::vector<uint32_t> at4 = aspect_picture(pixels, 4);
        ASSERT_TRUE(decode_png(shots + "kr-0002.png", game.dir.file("2.ppm"), &pw, &ph, &png));
        EXPECT_EQ(pw * 10000 + ph, 12800960); // the whole screen across, rows 1.2 times as tall
        EXPECT_EQ(compare(png, at4, 1280), "");
        EXPECT_EQ(compare(fullscreen, on_black(at4, 1280, 960, 1280, 1024, 0, 32), 1280), "");
    }
    EXPECT_NE(read_file(err).find("kr: screenshot " + shots + "kr-0001.png (640 by 480)"),
              std::string::npos);
}

TEST(X11Play, ClosingSavesWhereQMayAndAsksWhereItMayNot) {
    std::string why;
    if (!have_tools(&why)) GTEST_SKIP() << why;
    Session x;
    ASSERT_TRUE(x.open(false));
    { // Original fidelity on the surface, on foot: closing saves, and the run ends with status 1.
        Game game;
        ASSERT_TRUE(game.make(false));
        const std::string before = read_file(game.saves + "/PLAYER");
        kr_test::StartedKr kr;
        kr.pid = kr_test::start_kr(game.play({}), game.env(x.server.display), game.dir.file("out"),
                                   game.dir.file("err"));
        Window w = x.wait_window(640, 480, kr.pid);
        ASSERT_TRUE(w) << read_file(game.dir.file("err"));
        kr_test::press(x.dpy, XK_space);
        kr_test::close_window(x.dpy, w);
        EXPECT_EQ(kr_test::wait_for(kr.pid), 1) << read_file(game.dir.file("err"));
        kr.pid = -1;
        EXPECT_NE(read_file(game.saves + "/PLAYER"), before);
    }
    { // Inside the town in original fidelity Q may not save: closing asks, N plays on, Y quits.
        Game game;
        ASSERT_TRUE(game.make(true));
        const std::string before = read_file(game.saves + "/PLAYER");
        std::string trace = game.dir.file("trace"), out = game.dir.file("out");
        kr_test::StartedKr kr;
        kr.pid = kr_test::start_kr(game.play({"--dump-state", "--trace=" + trace}),
                                   game.env(x.server.display), out, game.dir.file("err"));
        Window w = x.wait_window(640, 480, kr.pid);
        ASSERT_TRUE(w) << read_file(game.dir.file("err"));
        // The question shows on the text rows (the trace is written only at the end): the lower
        // part of the window changes after the close, and nothing else changes there meanwhile.
        auto rows = [&] {
            std::vector<uint32_t> p = kr_test::window_pixels(x.dpy, w, 640, 480);
            return std::vector<uint32_t>(p.begin() + 384 * 640, p.end());
        };
        auto settled = [&] { // the same twice, 200 ms apart
            std::vector<uint32_t> a = rows(), b;
            eventually([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                b = rows();
                bool same = a == b;
                a = b;
                return same;
            });
            return a;
        };
        std::vector<uint32_t> playing = settled();
        kr_test::close_window(x.dpy, w);
        ASSERT_TRUE(eventually([&] { return rows() != playing; }, kr.pid));
        kr_test::press(x.dpy, XK_n);
        kr_test::press(x.dpy, XK_space); // still playing: a turn passes
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        playing = settled();
        kr_test::close_window(x.dpy, w);
        ASSERT_TRUE(eventually([&] { return rows() != playing; }, kr.pid));
        kr_test::press(x.dpy, XK_y);
        EXPECT_EQ(kr_test::wait_for(kr.pid), 1);
        kr.pid = -1;
        EXPECT_EQ(read_file(game.saves + "/PLAYER"), before); // nothing saved
        std::string screen = read_file(out);
        // The 29 columns of the text window hold the question and break it before "(Y/N)".
        EXPECT_NE(screen.find("|CMD: ONLY OUTDOORS!"), std::string::npos) << screen;
        EXPECT_NE(screen.find("|[engine] QUIT WITHOUT SAVING? "), std::string::npos) << screen;
        EXPECT_NE(screen.find("|(Y/N) "), std::string::npos) << screen;
        EXPECT_NE(read_file(trace).find("seam=key_poll asm=4F4D ready=1 ch=0x20"),
                  std::string::npos); // the Space after N reached the game
    }
}

// The keypad moves as the arrows do (its arrows, and 8, 2, 4, 6 as Num Lock gives them), and the
// Pause key stops play with PAUSED on the text rows.
TEST(X11Play, TheKeypadMovesAndPauseSaysPaused) {
    std::string why;
    if (!have_tools(&why)) GTEST_SKIP() << why;
    Session x;
    ASSERT_TRUE(x.open(false));
    Game game;
    ASSERT_TRUE(game.make(false));
    std::string trace = game.dir.file("trace"), out = game.dir.file("out");
    kr_test::StartedKr kr;
    kr.pid = kr_test::start_kr(game.play({"--enhanced", "--dump-state", "--trace=" + trace}),
                               game.env(x.server.display), out, game.dir.file("err"));
    Window w = x.wait_window(640, 480, kr.pid);
    ASSERT_TRUE(w) << read_file(game.dir.file("err"));
    for (unsigned long key : {XK_KP_Right, XK_KP_Left, XK_KP_8, XK_KP_2, XK_KP_6, XK_Pause}) {
        kr_test::press(x.dpy, key);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    kr_test::press(x.dpy, XK_Right); // paused: no move
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kr_test::close_window(x.dpy, w);
    EXPECT_EQ(kr_test::wait_for(kr.pid), 1) << read_file(game.dir.file("err"));
    kr.pid = -1;
    std::string t = read_file(trace), screen = read_file(out);
    size_t at = 0;
    for (const char *ch : {"0xF3", "0xF2", "0xF0", "0xF1", "0xF3", "0x13"}) {
        at = t.find(std::string("seam=key_poll asm=4F4D ready=1 ch=") + ch, at);
        ASSERT_NE(at, std::string::npos) << "no key " << ch << " in order";
    }
    EXPECT_NE(screen.find("|CMD: EAST"), std::string::npos) << screen;
    EXPECT_NE(screen.find("|PAUSED "), std::string::npos) << screen;
}

// Closing the window while the rocket orbits Mars: the record cannot hold an orbit, so nothing
// is saved (PLAYER stays the launch's save, on Earth); N goes back to the rocket, Y quits.
TEST(X11Play, ClosingInOrbitSavesNothing) {
    std::string why;
    if (!have_tools(&why)) GTEST_SKIP() << why;
    Session x;
    ASSERT_TRUE(x.open(false));
    for (const char *fidelity : {"enhanced", "original"}) {
        SCOPED_TRACE(fidelity);
        Game game;
        fs::copy(KR_WORLD_DIR, game.world, fs::copy_options::recursive);
        fs::create_directories(game.saves);
        fs::copy_file(game.world + "/pilot/PLAYER", game.saves + "/PLAYER");
        std::string out = game.dir.file("out");
        kr_test::StartedKr kr;
        kr.pid = kr_test::start_kr(game.play({"--fidelity", fidelity, "--dump-state"}),
                                   game.env(x.server.display), out, game.dir.file("err"));
        Window w = x.wait_window(640, 480, kr.pid);
        ASSERT_TRUE(w) << read_file(game.dir.file("err"));
        // Each step waits until the game has drawn its answer and waits for a key again (the
        // picture stays the same), however long a busy machine takes to get there.
        for (KeySym k : {XK_Right, XK_b, XK_l, XK_h, XK_6, XK_2, XK_3})
            kr_test::press(x.dpy, k);
        x.settle(w, kr.pid);
        kr_test::close_window(x.dpy, w);
        x.settle(w, kr.pid);
        kr_test::press(x.dpy, XK_n);
        x.settle(w, kr.pid);
        kr_test::close_window(x.dpy, w);
        x.settle(w, kr.pid);
        kr_test::press(x.dpy, XK_y);
        EXPECT_EQ(kr_test::wait_for(kr.pid), 1) << read_file(game.dir.file("err"));
        kr.pid = -1;
        std::string player = read_file(game.saves + "/PLAYER");
        ASSERT_EQ(player.size(), 384u);
        // The record's planet (DS:006D) and rocket_parked (DS:0069); the record starts at DS:0036.
        EXPECT_EQ(player[0x6D - 0x36], 0) << "the launch's save, on Earth";
        EXPECT_EQ(player[0x69 - 0x36], 1);
        std::string screen = read_file(out);
        EXPECT_NE(screen.find("[engine] NOT SAVED IN ORBIT."), std::string::npos) << screen;
    }
}

TEST(X11Play, TheSettingsFileSizesTheWindowAndTheCommandLineWins) {
    std::string why;
    if (!have_tools(&why)) GTEST_SKIP() << why;
    Session x;
    ASSERT_TRUE(x.open(false));
    TempDir dir;
    fs::create_directories(dir.file("config/kr"));
    std::string conf = dir.file("config/kr/kr.conf");
    kr_test::write_file(conf, "# mine\naspect = square\nscale 3\nwidescreen = yes\n");
    std::vector<std::string> env = {"DISPLAY=" + x.server.display,
                                    "WAYLAND_DISPLAY",
                                    "SDL_VIDEODRIVER=x11",
                                    "SDL_AUDIODRIVER=dummy",
                                    "XDG_CONFIG_HOME=" + dir.file("config"),
                                    kr_test::without_leak_check()};
    struct Case {
        std::vector<std::string> args;
        int w, h;
    };
    for (const Case &c :
         {Case{{"--selftest"}, 960, 600},                    // the file's square, scale 3
          Case{{"--selftest", "--aspect", "4:3"}, 960, 720}, // the command line's 4:3
          Case{{"--selftest", "--no-config"}, 640, 480}}) {  // neither: the defaults
        kr_test::StartedKr kr;
        kr.pid = kr_test::start_kr(c.args, env, dir.file("out"), dir.file("err"));
        Window w = x.wait_window(c.w, c.h, kr.pid);
        EXPECT_TRUE(w) << c.args.back() << ": " << read_file(dir.file("err"));
        if (w) kr_test::close_window(x.dpy, w);
        EXPECT_EQ(kr_test::wait_for(kr.pid), 1);
        kr.pid = -1;
        bool reported = read_file(dir.file("err"))
                            .find("kr: " + conf +
                                  ":4: unknown setting "
                                  "'widescreen'") != std::string::npos;
        EXPECT_EQ(reported, c.args.back() != "--no-config");
    }
}

} // namespace
