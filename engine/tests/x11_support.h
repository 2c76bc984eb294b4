// Helpers of the tests that drive the real window under an X server of their own (Xvfb): the
// server (with a window manager where one is installed, for fullscreen), the started kr, the
// window found by its title, its pixels, and the keys and the close a person would send.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support.h"

namespace kr_test {

inline constexpr const char *WINDOW_TITLE = "Morvania (engine reconstruction)";

bool on_path(const char *tool);

// An Xvfb of 1280 by 1024 on a display number it picks itself, with jwm as its window manager
// when with_wm is set and jwm is installed; both stopped with the fixture.
struct XServer {
    int pid = -1;
    int wm_pid = -1;
    std::string display;
    std::string wm_config; // the window manager's own settings file, removed with the server
    bool start(bool with_wm = false);
    bool has_wm() const { return wm_pid > 0; }
    ~XServer();
};

// A started kr that is stopped with the test, also when an assertion ends the test early.
struct StartedKr {
    int pid = -1;
    ~StartedKr();
};

// Polls cond every 20 ms until it holds, however long a busy machine takes; with a pid, the wait
// ends (with cond's last answer) once that process has ended, since nothing it shows can change
// any more. HANG_GUARD_MS bounds it only against a hung run.
bool eventually(const std::function<bool()> &cond, int pid = -1);

// The window titled WINDOW_TITLE anywhere under the root (a window manager reparents it), or 0.
Window find_window(Display *dpy);
// True when the window is mapped at that size.
bool viewable(Display *dpy, Window w, int width, int height);
// The window's pixels as 0xRRGGBB, row by row; empty when they cannot be read.
std::vector<uint32_t> window_pixels(Display *dpy, Window w, int width, int height);

// Gives w the keyboard focus, with the pointer inside it, and waits until the server says the
// keys go there (to w, or to a frame around it that holds the pointer): a window manager that
// maps the window late would otherwise take the keys that follow. False when the kr of that pid
// ended first or w no longer exists.
bool focus(Display *dpy, Window w, int pid);
// The window at that size once it shows a picture and has the keys, moved fully on the screen
// (which reading its pixels needs); 0 when the kr of that pid ended first. SDL may replace its
// first window with another of the same name while it sets up the renderer, so the window is
// looked up again on every try, and the X server's root is black so that a window nothing has
// drawn yet shows no picture.
Window picture_window(Display *dpy, int width, int height, int pid);

// One key press and release, with a modifier held when given.
void press(Display *dpy, unsigned long keysym, unsigned long modifier = 0);
// What a window manager sends when the user closes a window.
void close_window(Display *dpy, Window w);

// A binary PPM (P6, maxval 255) as 0xRRGGBB pixels; false when it is not one.
bool read_ppm(const std::string &bytes, int *w, int *h, std::vector<uint32_t> *pixels);

} // namespace kr_test
