/*
 * Starts a private X server, finds the game's window on it, sends it input and reads its pixels
 * back. XServer::start launches Xvfb, learns the display number through a pipe and can add a
 * window manager; the destructors end the processes. A test then opens that display and calls
 * picture_window, which yields a window that is drawn and focused, before using press or
 * close_window. Waiting on windows goes through eventually, which polls a condition and gives up
 * early when the watched process ends. window_pixels and read_ppm produce the same pixel format,
 * so a window can be compared with an image file.
 */
#include "x11_support.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

extern char **environ;

namespace kr_test {

namespace {

// Runs a tool found on PATH with its output discarded, and returns its pid or -1. The inherited
// DISPLAY is dropped, so the child connects to a display solely when env_add names one. A
// display_fd of 0 or more becomes descriptor 3 in the child, the number Xvfb is given after
// -displayfd.
int spawn_quiet(const char *tool, char *const argv[], const std::vector<std::string> &env_add,
                int display_fd) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (display_fd >= 0) posix_spawn_file_actions_adddup2(&fa, display_fd, 3);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> envs;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) envs.emplace_back(*e);
    for (const std::string &e : env_add)
        envs.push_back(e);
    // These pointers lead into the strings of envs, so they are collected once that vector has
    // stopped growing; a reallocation would leave them dangling.
    std::vector<char *> envp;
    for (auto &e : envs)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, tool, &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

void stop(int pid) {
    // The guard matters because kill treats 0 and -1 as groups of processes, not as one.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Reaps the child and blocks until it is really gone.
    waitpid(pid, nullptr, 0);
}

} // namespace

bool on_path(const char *tool) {
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // For "a:b" the entries start at 0 and 2; after the last one, at becomes size + 1 = 4 and the
    // loop ends.
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        if (std::filesystem::exists(dirs.substr(at, end - at) + "/" + tool)) return true;
        at = end + 1;
    }
    return false;
}

// On failure it returns at once and leaves what was started in pid, wm_pid and wm_config for the
// destructor. A missing jwm is no failure: the result is true and has_wm() tells the difference.
bool XServer::start(bool with_wm) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    char *argv[] = {const_cast<char *>("Xvfb"), const_cast<char *>("-displayfd"),
                    const_cast<char *>("3"),    const_cast<char *>("-screen"),
                    const_cast<char *>("0"),    const_cast<char *>("1280x1024x24"),
                    const_cast<char *>("-br"),  const_cast<char *>("-nolisten"),
                    const_cast<char *>("tcp"),  nullptr};
    pid = spawn_quiet("Xvfb", argv, {}, fds[1]);
    // The parent must give up its write end, or the read below would wait forever for an Xvfb that
    // died without writing.
    close(fds[1]);
    if (pid <= 0) {
        close(fds[0]);
        return false;
    }
    std::string number;
    char c;
    // Xvfb writes its number once it can take connections, so this read also waits for the server
    // to be ready.
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    display = ":" + number;
    if (number.empty()) return false;
    if (with_wm && on_path("jwm")) {
        // A settings file of its own: the system's one starts a tray with a clock whose window
        // maps whenever a busy machine gets to it, and binds keys; this one has neither and
        // moves the focus only where the test puts it.
        const char *tmp = std::getenv("TMPDIR");
        std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kr-jwmrc-XXXXXX";
        // mkstemp replaces the XXXXXX in place, so path holds the real file name afterwards.
        int fd = mkstemp(path.data());
        if (fd < 0) return false;
        static const char rc[] = "<?xml version=\"1.0\"?>\n<JWM>\n"
                                 "    <FocusModel>click</FocusModel>\n</JWM>\n";
        bool written = write(fd, rc, sizeof rc - 1) == static_cast<ssize_t>(sizeof rc - 1);
        close(fd);
        // Recorded before the write is checked, so the destructor removes the file even when the
        // write failed.
        wm_config = path;
        if (!written) return false;
        char *wm_argv[] = {const_cast<char *>("jwm"), const_cast<char *>("-f"), wm_config.data(),
                           nullptr};
        wm_pid = spawn_quiet("jwm", wm_argv, {"DISPLAY=" + display}, -1);
        if (wm_pid <= 0) return false;
        // Managing before kr maps its window: the root names the manager's check window then.
        Display *dpy = XOpenDisplay(display.c_str());
        if (!dpy) return false;
        Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
        // Passing wm_pid ends the wait early if the manager dies during its start.
        bool up = eventually(
            [&] {
                Atom type = None;
                int format = 0;
                unsigned long n = 0, after = 0;
                unsigned char *data = nullptr;
                bool set = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False,
                                              AnyPropertyType, &type, &format, &n, &after,
                                              &data) == Success &&
                           n == 1;
                // Xlib allocates this buffer, and it has to be freed on every poll, whatever the
                // answer was.
                if (data) XFree(data);
                return set;
            },
            wm_pid);
        XCloseDisplay(dpy);
        if (!up) return false;
    }
    return true;
}

// The manager goes first, while the server it is a client of still runs.
XServer::~XServer() {
    stop(wm_pid);
    stop(pid);
    if (!wm_config.empty()) unlink(wm_config.c_str());
}

StartedKr::~StartedKr() {
    // With WNOHANG, 0 means still running. A child that has ended is reaped by this call, and one
    // already waited for elsewhere gives -1, so no signal goes to a pid that may have been reused.
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool eventually(const std::function<bool()> &cond, int pid) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(HANG_GUARD_MS);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        if (pid > 0 && has_ended(pid)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Asks once more, since the condition may have come true between the last poll and the end of
    // the process or the time limit. cond must therefore bear being called again after a false
    // answer.
    return cond();
}

namespace {

// Searches depth first and stops at the first match. Each level looks at the children of its
// window, so a depth of 3 from the root covers four levels below it.
Window find_under(Display *dpy, Window parent_window, int depth) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(dpy, parent_window, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        char *name = nullptr;
        if (XFetchName(dpy, children[i], &name) && name) {
            if (std::strcmp(name, WINDOW_TITLE) == 0) found = children[i];
            XFree(name);
        }
        if (!found && depth > 0) found = find_under(dpy, children[i], depth - 1);
    }
    if (children) XFree(children);
    return found;
}

} // namespace

Window find_window(Display *dpy) {
    return find_under(dpy, DefaultRootWindow(dpy), 3);
}

// IsViewable requires the ancestors to be mapped as well, so a window inside an unmapped frame
// does not pass.
bool viewable(Display *dpy, Window w, int width, int height) {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable && a.width == width &&
           a.height == height;
}

std::vector<uint32_t> window_pixels(Display *dpy, Window w, int width, int height) {
    std::vector<uint32_t> out;
    XImage *img = XGetImage(dpy, w, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!img) return out;
    out.resize(static_cast<size_t>(width) * height);
    // XGetPixel hides the image's byte order and row padding; the mask drops whatever lies above
    // the 24 colour bits.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[static_cast<size_t>(y) * width + x] =
                static_cast<uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
    return out;
}

namespace {

// True when a is w or one of its ancestors (a window manager's frame around it).
bool holds(Display *dpy, Window a, Window w) {
    // Climbs from w towards the root. The root itself is not accepted as a holder, and a focus of
    // None (0) matches nothing.
    for (Window at = w; at;) {
        if (at == a) return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, at, &root, &parent, &children, &n)) return false;
        if (children) XFree(children);
        if (parent == root) return false;
        at = parent;
    }
    return false;
}

} // namespace

namespace {

// One try at giving w the keys, with the pointer inside it too: where a window manager keeps the
// focus on its frame, or on the pointer's window, the keys still reach this one.
bool try_focus(Display *dpy, Window w) {
    XWarpPointer(dpy, None, w, 0, 0, 0, 0, 8, 8);
    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
    // Makes the server handle the warp and the focus change before it is asked for the result.
    XSync(dpy, False);
    Window now = 0;
    int revert = 0;
    XGetInputFocus(dpy, &now, &revert);
    // PointerRoot sends keys to the window under the pointer, which the warp has just placed
    // inside w.
    return now == w || now == PointerRoot || holds(dpy, now, w);
}

} // namespace

bool focus(Display *dpy, Window w, int pid) {
    bool gone = false;
    bool got = eventually(
        [&] {
            XWindowAttributes a;
            // A vanished window ends the polling by returning true; gone then turns the final
            // result into false, so the wait does not run on to its limit.
            gone = !XGetWindowAttributes(dpy, w, &a);
            return gone || try_focus(dpy, w);
        },
        pid);
    return got && !gone;
}

// Each try goes through the steps in order: find, check the size, move, look for a pixel that is
// not black, and last take the focus. A failing step starts the next try from the lookup.
Window picture_window(Display *dpy, int width, int height, int pid) {
    Window w = 0;
    bool got = eventually(
        [&] {
            w = find_window(dpy);
            if (!w || !viewable(dpy, w, width, height)) return false;
            XMoveWindow(dpy, w, 0, 0);
            XSync(dpy, False);
            bool drawn = false;
            for (uint32_t p : window_pixels(dpy, w, width, height))
                if (p) {
                    drawn = true;
                    break;
                }
            return drawn && try_focus(dpy, w);
        },
        pid);
    // w may still hold a window that failed a later step, so it is returned only after a full
    // success.
    return got ? w : 0;
}

// The events imitate the keyboard and carry no target window, so the focus must be set beforehand.
// The modifier goes down before the key and up after it, so the key arrives modified and nothing
// stays held.
void press(Display *dpy, unsigned long sym, unsigned long modifier) {
    KeyCode mod = modifier == 0 ? 0 : XKeysymToKeycode(dpy, modifier);
    KeyCode key = XKeysymToKeycode(dpy, sym);
    if (mod) XTestFakeKeyEvent(dpy, mod, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, False, CurrentTime);
    if (mod) XTestFakeKeyEvent(dpy, mod, False, CurrentTime);
    XSync(dpy, False);
}

// Sends the WM_DELETE_WINDOW request, which asks the program to close and leaves the decision to
// it. With NoEventMask the event goes to the client that created the window. The call returns
// without waiting for a reaction.
void close_window(Display *dpy, Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XFlush(dpy);
}

// The header fields go straight into *w and *h, so these may change even when the result is false;
// pixels is touched on success alone.
bool read_ppm(const std::string &bytes, int *w, int *h, std::vector<uint32_t> *pixels) {
    std::istringstream in(bytes);
    std::string magic;
    int maxval = 0;
    in >> magic >> *w >> *h >> maxval;
    if (magic != "P6" || maxval != 255 || *w <= 0 || *h <= 0) return false;
    in.get(); // the one white-space byte before the pixels
    size_t n = static_cast<size_t>(*w) * *h;
    size_t at = static_cast<size_t>(in.tellg());
    // For a header "P6 2 1 255" and one separator, at is 11 and 11 + 2 * 3 = 17 bytes are needed.
    // Extra bytes after the pixels are accepted.
    if (bytes.size() < at + n * 3) return false;
    pixels->resize(n);
    for (size_t i = 0; i < n; ++i) {
        auto b = [&](size_t k) {
            // Going through uint8_t keeps a byte such as 0xFF from being sign-extended, which
            // would flood the higher colour bits.
            return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i * 3 + k]));
        };
        (*pixels)[i] = b(0) << 16 | b(1) << 8 | b(2);
    }
    return true;
}

} // namespace kr_test
