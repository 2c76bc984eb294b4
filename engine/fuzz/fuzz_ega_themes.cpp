// Any bytes as a themes directory: each line names an entry (first character 'd' a directory,
// anything else a file, the rest its name), the last line the current theme. The listing keeps
// to its 32 names of 23 characters whatever the entries are called, and the theme it answers
// loads, or fails cleanly, from that directory; the check of --ega reads the same directory.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/tiles_ega.h"
#include "fuzz_support.h"
#include "machine/ctx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string dir = kr_fuzz::scratch("ega-themes") + "/themes";
    fs::remove_all(dir, ec);
    fs::create_directory(dir, ec);
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size && lines.size() <= 48; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else if (data[i] != 0 && data[i] != '/')
            lines.back() += static_cast<char>(data[i]);
    }
    std::string current = lines.back();
    lines.pop_back();
    static uint8_t tiles[8192 + 1];
    for (const std::string &line : lines) {
        if (line.size() < 2) continue; // names past what a folder takes fail to be made
        std::string name = line.substr(1);
        if (name == "." || name == "..") continue;
        std::string path = dir + "/" + name;
        if (line[0] == 'd') {
            fs::create_directory(path, ec);
            // A theme directory gets a tile file of a size the name's length chooses.
            kr_fuzz::put(path + "/EGATILES", tiles, name.size() % 2 ? 8192 : 8191);
        } else {
            kr_fuzz::put(path, tiles, name.size() % 3 == 0 ? 8193 : name.size());
        }
    }
    char next[64];
    int count = kr_tiles_ega_next_theme(dir.c_str(), current.c_str(), next, sizeof next);
    static kr_ctx ctx;
    kr_ctx_reset(&ctx);
    ctx.opt.ega_theme_dir = dir.c_str();
    ctx.opt.ega_theme = current.c_str();
    static auto set = std::make_unique<kr_ega_tiles>();
    if (count > 0) kr_tiles_ega_open_in(&ctx, set.get(), dir.c_str(), next);
    kr_tiles_ega_open(&ctx, set.get(), current.c_str());
    char msg[512];
    kr_tiles_ega_validate(&ctx, msg, sizeof msg);
    return 0;
}
