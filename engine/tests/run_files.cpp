/*
 * Sets up data and save directories for tests that run kr as a program, and builds its command
 * line from a list of keys. The constructor always writes the map, while a saved character exists
 * only after character() is called. The remaining helpers look at links, pipes and text.
 */
#include "run_files.h"

#include <filesystem>

#include "machine/ctx.h"
#include "world_support.h"

namespace kr_test {

RunFiles::RunFiles() {
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(saves);
    write_map(data, 3, 0, SectorMap().set(34, 23, 0x44)); // a horse east of the start
}

void RunFiles::character() {
    // This context serves only to fill the save. Its 33, 23 is one step from the horse at 34, 23.
    kr_ctx ctx;
    kr_ctx_reset(&ctx);
    put_character(ctx, 3, 0, 33, 23);
    write_player(ctx, saves);
}

std::string RunFiles::script(const std::vector<std::string> &keys) {
    std::string text;
    for (const auto &k : keys)
        text += k + "\n";
    // Each call overwrites the same file, so arguments from an earlier play_args then read the new
    // keys.
    write_file(dir.file("keys"), text);
    return dir.file("keys");
}

std::vector<std::string> RunFiles::play_args(const std::vector<std::string> &keys,
                                             const std::vector<std::string> &extra) {
    std::vector<std::string> args = {"--headless", "--cleanroom", "--play-map", "--data-dir", data,
                                     "--save-dir", saves,         "--script",   script(keys)};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

RunResult RunFiles::play(const std::vector<std::string> &keys,
                         const std::vector<std::string> &extra) {
    return run_kr(play_args(keys, extra));
}

unsigned lmode(const std::string &path) {
    // lstat describes a link itself, not its target. A failure gives 0, so is_link is false for a
    // missing path.
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode) : 0;
}

bool is_link(const std::string &path) {
    return S_ISLNK(lmode(path));
}

bool make_fifo(const std::string &path) {
    return mkfifo(path.c_str(), 0666) == 0;
}

std::string last_line(const std::string &text) {
    auto lines = split_lines(text);
    return lines.empty() ? "" : lines.back();
}

} // namespace kr_test
