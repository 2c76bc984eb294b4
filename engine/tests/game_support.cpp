/*
 * Builds a game context that runs inside the test process, with scripted keys and clock and a
 * trace kept in a temporary file. The context holds bare pointers to paths, so GameCtx keeps the
 * strings behind them as members. The free functions count presented frames and matches, run code
 * without root's rights and move bytes to and from files.
 */
#include "game_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "machine/state.h"
#include "machine/vram.h"

namespace kr_test {

GameCtx::GameCtx() {
    kr_ctx_reset(&ctx);
    kr_vram_init(&ctx.vram);
    kr_state_init(ctx.ds);
    ctx.opt.headless = 1;
    ctx.renderer = &kr_renderer_null;
    ctx.audio = &kr_audio_null;
    ctx.clock = &kr_clock_script;
    ctx.input = &kr_input_script;
    kr_clock_script.init(&ctx);
    // If no temporary file can be had, tracing stays off and trace() returns an empty string.
    trace_ = std::tmpfile();
    ctx.trace_file = trace_;
    ctx.trace_on = trace_ ? 1 : 0;
}

GameCtx::~GameCtx() {
    if (ctx.input_state) ctx.input->shutdown(&ctx);
    kr_clock_script.shutdown(&ctx);
    if (trace_) std::fclose(trace_);
    if (ctx.dg_lines) std::fclose(ctx.dg_lines);
}

void GameCtx::keys(const std::vector<std::string> &tokens) {
    std::string text;
    for (const auto &t : tokens)
        text += t + "\n";
    // The counter gives each call its own file name, across all contexts in the process.
    static int n = 0;
    std::string path = dir.file("keys" + std::to_string(++n) + ".txt");
    write_file(path, text);
    // The old input is shut down before script_ changes, since script_path points into that
    // string.
    if (ctx.input_state) ctx.input->shutdown(&ctx);
    script_ = path;
    ctx.opt.script_path = script_.c_str();
    ctx.input_ended = 0;
    ctx.input = &kr_input_script;
    kr_input_script.init(&ctx);
}

std::string GameCtx::row(int r) const {
    char buf[64];
    kr_vram_row_text(&ctx.vram, r, buf, sizeof buf);
    return buf;
}

std::string GameCtx::screen() const {
    std::string s;
    for (int r = 0; r < KR_VRAM_ROWS; ++r)
        s += row(r) + "\n";
    return s;
}

std::string GameCtx::trace() const {
    if (!trace_) return "";
    std::fflush(trace_);
    long end = std::ftell(trace_);
    std::string s(static_cast<size_t>(end), '\0');
    std::rewind(trace_);
    size_t got = std::fread(s.data(), 1, s.size(), trace_);
    s.resize(got);
    // Back to the end, so that later trace lines are appended; C also requires a seek between
    // reading and writing one stream.
    std::fseek(trace_, 0, SEEK_END);
    return s;
}

std::string GameCtx::saves() {
    // The path is set once and then left alone, which keeps the pointer in ctx.opt valid. Until
    // the first call, save_dir is not set here.
    if (saves_.empty()) {
        saves_ = dir.file("saves");
        std::filesystem::create_directories(saves_);
        ctx.opt.save_dir = saves_.c_str();
    }
    return saves_;
}

std::string GameCtx::data() {
    if (data_.empty()) {
        data_ = dir.file("data");
        std::filesystem::create_directories(data_);
        ctx.opt.data_dir = data_.c_str();
    }
    return data_;
}

int frames_presented = 0;

namespace {
int count_frame(kr_ctx *, const kr_frame *) {
    ++frames_presented;
    return 0;
}
} // namespace

const kr_renderer_ops frames_renderer = {
    .name = "frames",
    .init = nullptr,
    .cell = nullptr,
    .cursor = nullptr,
    .flush = nullptr,
    .shutdown = nullptr,
    .present_frame = count_frame,
    .no_text = 0,
};

// Matches don't overlap: "aa" occurs twice in "aaaa" and once in "aaa". part must not be empty, or
// the search would never advance.
int count_of(const std::string &s, const std::string &part) {
    int n = 0;
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + part.size()))
        ++n;
    return n;
}

int run_unprivileged(const std::function<int()> &fn) {
    // Flushed before the fork, so the child doesn't inherit pending output that could be written
    // twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The group goes first, because after setuid the process may no longer change it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(255);
        // The mask keeps results in 0 to 127, leaving 255 free to mean that the rights could not
        // be dropped; a result of 128 would come back as 0.
        _exit(fn() & 0x7F);
    }
    int st = 0;
    if (waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) == 255) return -1;
    return WEXITSTATUS(st);
}

void write_bytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    write_file(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> read_bytes(const std::string &path) {
    std::string s = read_file(path);
    return {s.begin(), s.end()};
}

} // namespace kr_test
