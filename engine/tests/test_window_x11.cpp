// The real window under an X server of its own (Xvfb), with square pixels: the integer fit after
// a resize, the keys as the game receives them, and closing the window.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>
#include <string>
#include <vector>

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
    ASSERT_TRUE(eventually(5000, [&] { return (dpy = XOpenDisplay(server.display.c_str())); }));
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
    ASSERT_TRUE(eventually(10000, [&] {
        w = find_window(dpy);
        return w && viewable(dpy, w, 640, 400) && shows_title_at(dpy, w, 640, 400, 0, 0, 2);
    })) << read_file(dir.file("err"));
    // 1000 by 700: scale 3, a 960 by 600 image at (20, 50). Moved to the corner, so that all of
    // it is on the screen, which reading its pixels needs.
    XMoveResizeWindow(dpy, w, 0, 0, 1000, 700);
    XSync(dpy, False);
    EXPECT_TRUE(eventually(10000, [&] {
        return viewable(dpy, w, 1000, 700) && shows_title_at(dpy, w, 1000, 700, 20, 50, 3);
    }));

    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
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
        10000, [&] { return has_whole_period(samples_of(read_file(dir.file("audio.raw"))), 38); }));
    close_window(dpy, w);

    EXPECT_EQ(kr_test::wait_for(kr.pid, 15000), 1) << read_file(dir.file("err"));
    kr.pid = -1; // reaped
    XCloseDisplay(dpy);
    EXPECT_NE(read_file(dir.file("err")).find("kr: video: x11\n"), std::string::npos);
    std::vector<std::string> keys;
    for (const std::string &line : kr_test::split_lines(read_file(trace))) {
        size_t at = line.find("seam=key_poll asm=4F4D ready=1 ch=");
        if (at != std::string::npos) keys.push_back(line.substr(line.size() - 4));
    }
    std::vector<std::string> expect = {"0x11", "0x14", "0xF0", "0xF1", "0xF2", "0xF3",
                                       "0x31", "0x41", "0x1B", "0x0D", "0x20", "0x09",
                                       "0x08"};
    EXPECT_EQ(keys, expect);

    // Every sample the device played is silence or one of the wave's two levels.
    std::vector<int16_t> samples = samples_of(read_file(dir.file("audio.raw")));
    for (int16_t v : samples)
        ASSERT_TRUE(v == 0 || v == 9000 || v == -9000) << v;
}

} // namespace
