// A session played in the window under an X server of its own, with XTest keys, recorded as a
// key script and as a kr-verify bundle: the script replayed headless leaves the same DS dump,
// screen and saves, the bundle checks, a changed input file and a kr with another food rule are
// named; and a kr killed mid-session leaves a recording that replays to its last key.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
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

// The key a script token stands for, as a key of the keyboard.
unsigned long keysym_of(const std::string &t) {
    struct named {
        const char *token;
        unsigned long sym;
    };
    static const named NAMES[] = {{"TAB", XK_Tab},    {"CR", XK_Return},    {"SP", XK_space},
                                  {"ESC", XK_Escape}, {"BS", XK_BackSpace}, {"0xF0", XK_Up},
                                  {"0xF1", XK_Down},  {"0xF2", XK_Left},    {"0xF3", XK_Right}};
    for (const named &n : NAMES)
        if (t == n.token) return n.sym;
    char lower[2] = {static_cast<char>(std::tolower(static_cast<unsigned char>(t[0]))), 0};
    return XStringToKeysym(lower);
}

// The keys of a session from the title on: the town run's creation and walk to the town, then
// in Brackenford up the road to the stable (its shop: a horse, bought), Q (a save), and back out
// of the gate onto the surface, where the creatures roam.
std::vector<std::string> session_keys() {
    std::vector<std::string> keys = {"ESC"}; // the introduction cut short, whenever it arrives
    for (const std::string &line : kr_test::split_lines(
             read_file(std::string(KR_SOURCE_DIR) + "/engine/tests/regression/cases/town.keys"))) {
        if (line.empty() || line == "WAIT" || line[0] == '#') continue;
        keys.push_back(line);
        if (line == "E") break;
    }
    const char *UP = "0xF0", *DOWN = "0xF1", *LEFT = "0xF2", *RIGHT = "0xF3";
    struct leg {
        const char *key;
        int times;
    };
    for (const leg &l : {leg{UP, 15}, leg{RIGHT, 7}, leg{UP, 13}, leg{RIGHT, 6}, leg{DOWN, 6},
                         leg{"T", 1}, leg{DOWN, 1}, leg{"Y", 1}, leg{"Q", 1}, leg{UP, 6},
                         leg{LEFT, 6}, leg{DOWN, 13}, leg{LEFT, 7}, leg{DOWN, 17},
                         // out of the town, across the heath to the river meadow's rat
                         leg{RIGHT, 5}, leg{DOWN, 6}})
        keys.insert(keys.end(), l.times, l.key);
    return keys;
}

// Key lines of a recording (its head and WAIT lines left out).
int recorded_keys(const std::string &path) {
    int n = 0;
    for (const std::string &line : kr_test::split_lines(read_file(path)))
        if (!line.empty() && line[0] != '#' && line.compare(0, 4, "WAIT") != 0) ++n;
    return n;
}

struct Display_ {
    kr_test::XServer server;
    Display *dpy = nullptr;
    bool open() {
        if (!server.start(false)) return false;
        if (!eventually([&] { return (dpy = XOpenDisplay(server.display.c_str())); }, server.pid))
            return false;
        XSetErrorHandler(ignore_error);
        return true;
    }
    ~Display_() {
        if (dpy) XCloseDisplay(dpy);
    }
    // The window once it shows a picture and has the keys.
    Window wait_window(int pid) { return kr_test::picture_window(dpy, 640, 480, pid); }
};

struct Folders {
    TempDir dir;
    std::string world0 = dir.file("world0"), saves0 = dir.file("saves0");
    Folders() {
        fs::copy(KR_WORLD_DIR, world0, fs::copy_options::recursive);
        fs::create_directories(saves0);
    }
    // Fresh copies of the folders as they were when the session started.
    void fresh(const std::string &name, std::string *world, std::string *saves) {
        *world = dir.file(name + "-world");
        *saves = dir.file(name + "-saves");
        fs::copy(world0, *world, fs::copy_options::recursive);
        fs::copy(saves0, *saves, fs::copy_options::recursive);
    }
    std::vector<std::string> env(const std::string &display) const {
        return {"DISPLAY=" + display,
                "WAYLAND_DISPLAY",
                "SDL_VIDEODRIVER=x11",
                "SDL_AUDIODRIVER=dummy",
                "XDG_CONFIG_HOME=" + dir.file("config"),
                kr_test::without_leak_check()};
    }
};

bool have_tools(std::string *why) {
    if (!kr_test::on_path("Xvfb"))
        *why = "Xvfb is not installed (scripts/setup-deps.sh test)";
    else if (kr_test::run_kr({"--video-drivers"}).out.find("x11\n") == std::string::npos)
        *why = "this build has no X11 video driver";
    return why->empty();
}

std::string files_of(const std::string &dir) {
    std::string all;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.is_regular_file())
            all += e.path().filename().string() + "=" + read_file(e.path().string()) + "\n";
    return all;
}

// The screen box of --dump-state (the state JSON after it names the backends).
std::string screen_of(const std::string &out) {
    return out.substr(0, out.find("\n{"));
}

kr_test::RunResult verify(const std::vector<std::string> &args) {
    return kr_test::run_program(KR_VERIFY, args);
}

// An X server of the test's own and the demonstration world as a session starts from it.
struct X11Record : ::testing::Test {
    Display_ x;
    Folders f;
    void SetUp() override {
        std::string why;
        if (!have_tools(&why)) GTEST_SKIP() << why;
        ASSERT_TRUE(x.open());
    }
};

TEST_F(X11Record, APlayedSessionReplaysHeadlessByteForByteAndChecks) {
    std::string world, saves;
    f.fresh("played", &world, &saves);
    const std::string keys = f.dir.file("session.keys"), bundle = f.dir.file("session.jsonl");
    const std::string err = f.dir.file("err"), out = f.dir.file("out");
    std::vector<std::string> shaping = {"--enhanced", "--cleanroom", "--auto-pass-polls", "6"};
    std::vector<std::string> args = std::move(shaping);
    for (const char *w : {"--no-config", "--dump-state", "--data-dir"})
        args.emplace_back(w);
    args.insert(args.end(), {world, "--save-dir", saves, "--dump-ds", f.dir.file("played.ds"),
                             "--record-keys", keys, "--record-bundle", bundle});
    kr_test::StartedKr kr;
    kr.pid = kr_test::start_kr(args, f.env(x.server.display), out, err);
    Window w = x.wait_window(kr.pid);
    ASSERT_TRUE(w) << read_file(err);
    // A card's hold runs out in the window (the picture changes) before a key comes, so the
    // recording holds the polls of a whole hold. On a busy machine the introduction may be over
    // already, and the menu waits unchanged: its polls are as good, and the wait ends unmet.
    std::vector<uint32_t> card = kr_test::window_pixels(x.dpy, w, 640, 480);
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < until &&
         kr_test::window_pixels(x.dpy, w, 640, 480) == card;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<std::string> pressed = session_keys();
    const size_t walked = pressed.size();
    pressed.insert(pressed.end(), 30, "SP"); // turns passed: the creatures come and strike
    for (size_t i = 0; i < pressed.size(); ++i) {
        kr_test::press(x.dpy, keysym_of(pressed[i]));
        if (i + 1 != walked) continue;
        // Out of the town, a pause: the idle polls pass turns by themselves (--auto-pass-polls).
        ASSERT_TRUE(
            eventually([&] { return recorded_keys(keys) == static_cast<int>(walked); }, kr.pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_TRUE(
        eventually([&] { return recorded_keys(keys) >= static_cast<int>(pressed.size()); }, kr.pid))
        << read_file(keys);
    // Idle turns pass by themselves while nobody types; then the window is closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kr_test::close_window(x.dpy, w);
    int status = kr_test::wait_for(kr.pid);
    kr.pid = -1;
    ASSERT_EQ(status, 1) << read_file(err); // closed: saved, and the run ends with 1
    // KR_KEEP_RECORDING=DIR keeps the session for engine/tests/recordings (town.keys, town.jsonl).
    if (const char *keep = std::getenv("KR_KEEP_RECORDING")) {
        fs::copy_file(keys, std::string(keep) + "/town.keys", fs::copy_options::overwrite_existing);
        fs::copy_file(bundle, std::string(keep) + "/town.jsonl",
                      fs::copy_options::overwrite_existing);
    }
    std::string script = read_file(keys);
    EXPECT_EQ(script.compare(0, 17, "# kr-recording 1 "), 0) << script;
    EXPECT_NE(script.find("\nCLOSE\n"), std::string::npos);
    EXPECT_NE(script.find("\nWAIT*"), std::string::npos);
    std::string played = read_file(out);
    size_t flashes = played.find("\"flashes\":");
    ASSERT_NE(flashes, std::string::npos);
    EXPECT_NE(played.compare(flashes, 12, "\"flashes\":0,"), 0) << "no blow was struck"; // a fight

    // The key script alone, headless, on the folders as they were: the same mirror, screen, saves.
    std::string rworld, rsaves;
    f.fresh("replayed", &rworld, &rsaves);
    kr_test::RunResult r = kr_test::run_kr({"--headless", "--no-config", "--dump-state",
                                            "--data-dir", rworld, "--save-dir", rsaves, "--script",
                                            keys, "--dump-ds", f.dir.file("replayed.ds")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(read_file(f.dir.file("replayed.ds")), read_file(f.dir.file("played.ds")));
    EXPECT_EQ(screen_of(r.out), screen_of(read_file(out)));
    EXPECT_EQ(files_of(rsaves), files_of(saves));
    EXPECT_NE(files_of(saves).find("PLAYER="), std::string::npos);
    EXPECT_NE(read_file(out).find("GOLD=0316"), std::string::npos); // 400, less the horse's 84

    // The bundle checks on the folders as they were.
    std::string cworld, csaves;
    f.fresh("checked", &cworld, &csaves);
    kr_test::RunResult c = verify({"check", bundle, "--data-dir", cworld, "--save-dir", csaves});
    EXPECT_EQ(c.status, 0) << c.out << c.err;
    EXPECT_EQ(c.out.compare(0, 16, "kr-verify: PASS "), 0) << c.out;

    // One byte of a sector file changed: the check names the file before any step runs.
    f.fresh("changed", &cworld, &csaves);
    std::string sector;
    for (const auto &e : fs::directory_iterator(cworld))
        if (e.path().filename().string().compare(0, 4, "mapx") == 0)
            sector = e.path().filename().string();
    ASSERT_FALSE(sector.empty());
    std::string bytes = read_file(cworld + "/" + sector);
    bytes[100] = static_cast<char>(bytes[100] ^ 1);
    kr_test::write_file(cworld + "/" + sector, bytes);
    c = verify({"check", bundle, "--data-dir", cworld, "--save-dir", csaves});
    EXPECT_EQ(c.status, 1) << c.out << c.err;
    EXPECT_NE(c.out.find("DIVERGED before the first step"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("data/" + sector + " differs"), std::string::npos) << c.out;

    // A kr whose food rule differs: the step, the key and the food bytes.
    f.fresh("altered", &cworld, &csaves);
    c = verify({"check", bundle, "--data-dir", cworld, "--save-dir", csaves, "--kr", KR_ALTERED});
    EXPECT_EQ(c.status, 1) << c.out << c.err;
    EXPECT_NE(c.out.find("DIVERGED at step "), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("  key: after key #"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find(" food["), std::string::npos) << c.out;
}

TEST_F(X11Record, AKilledSessionLeavesARecordingThatReplaysToItsLastKey) {
    std::string world, saves;
    f.fresh("played", &world, &saves);
    const std::string keys = f.dir.file("killed.keys"), err = f.dir.file("err");
    kr_test::StartedKr kr;
    kr.pid =
        kr_test::start_kr({"--enhanced", "--cleanroom", "--no-config", "--auto-pass-polls", "-1",
                           "--data-dir", world, "--save-dir", saves, "--record-keys", keys},
                          f.env(x.server.display), f.dir.file("out"), err);
    ASSERT_TRUE(x.wait_window(kr.pid)) << read_file(err);
    std::vector<std::string> pressed = session_keys();
    pressed.resize(22); // creation, and the first steps of the walk
    for (const std::string &k : pressed)
        kr_test::press(x.dpy, keysym_of(k));
    ASSERT_TRUE(
        eventually([&] { return recorded_keys(keys) == static_cast<int>(pressed.size()); }, kr.pid))
        << read_file(keys);
    ::kill(kr.pid, SIGKILL);
    EXPECT_EQ(kr_test::wait_for(kr.pid), 128 + SIGKILL);
    kr.pid = -1;

    // Headless, every recorded key is taken, and the run ends where the recording does.
    std::string rworld, rsaves;
    f.fresh("replayed", &rworld, &rsaves);
    kr_test::RunResult r = kr_test::run_kr({"--headless", "--no-config", "--dump-state",
                                            "--data-dir", rworld, "--save-dir", rsaves, "--script",
                                            keys, "--step-log", f.dir.file("steps.jsonl")});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> steps = kr_test::split_lines(read_file(f.dir.file("steps.jsonl")));
    ASSERT_FALSE(steps.empty());
    std::string end = steps.back().empty() ? steps[steps.size() - 2] : steps.back();
    EXPECT_NE(end.find("\"key\":" + std::to_string(pressed.size()) + ","), std::string::npos)
        << end;
    EXPECT_NE(r.out.find("CMD: "), std::string::npos) << r.out; // it reached the overworld
}

// A recording played in the window: it runs to its end by itself, or stops at a key, and the
// folders it played on were copies (the player's save folder gains no character).
TEST_F(X11Record, TheDemonstrationPlaysARecordingAndStopsAtAKey) {
    std::string head = "# kr-recording 1 --seed 0 --enhanced --cleanroom --auto-pass-polls 4\n";
    std::string walk;
    for (const std::string &k : session_keys())
        walk += k + "\n";
    struct Case {
        std::string tail, said;
        bool press;
    };
    for (const Case &c : {Case{"WAIT*40\n", "kr: the demonstration is over", false},
                          Case{"WAIT*1000000\n", "kr: the demonstration stopped at a key", true}}) {
        kr_test::write_file(f.dir.file("demo.keys"), head + walk + c.tail);
        std::string err = f.dir.file("err");
        kr_test::StartedKr kr;
        kr.pid =
            kr_test::start_kr({"--no-config", "--demo", f.dir.file("demo.keys"), "--demo-speed",
                               "4", "--data-dir", f.world0, "--save-dir", f.saves0, "--dump-state"},
                              f.env(x.server.display), f.dir.file("out"), err);
        Window w = x.wait_window(kr.pid);
        ASSERT_TRUE(w) << read_file(err);
        if (c.press) {
            // Once the recording has walked into the town (its line on standard error).
            ASSERT_TRUE(eventually(
                [&] { return read_file(err).find("site: ") != std::string::npos; }, kr.pid))
                << read_file(err);
            kr_test::press(x.dpy, XK_space);
        }
        int status = kr_test::wait_for(kr.pid);
        kr.pid = -1;
        EXPECT_EQ(status, 0) << read_file(err);
        EXPECT_NE(read_file(err).find(c.said), std::string::npos) << read_file(err);
        EXPECT_NE(read_file(f.dir.file("out")).find("CMD: "), std::string::npos) // it got to play
            << read_file(f.dir.file("out")) << read_file(err);
        EXPECT_TRUE(fs::is_empty(f.saves0));
    }
}

} // namespace
