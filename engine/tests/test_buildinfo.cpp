// The build line and the licence record.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/buildinfo.h"
#include "support.h"

namespace {

using kr_test::read_file;
using kr_test::run_kr;

// The pattern leaves the runtime_sdl part optional; the last check then ties it to the build, so
// it must be there with SDL and must be missing when the line says sdl=none.
TEST(BuildInfo, LineTellsHowThisBinaryWasBuilt) {
    auto r = run_kr({"--version"});
    EXPECT_EQ(r.status, 0);
    // KR_EXPECT_BUILD is what the build configured: version, flavour, SDL, linkage, artifact.
    std::regex line("^" KR_EXPECT_BUILD "( runtime_sdl=[0-9]+\\.[0-9]+\\.[0-9]+)?\n$");
    EXPECT_TRUE(std::regex_match(r.out, line)) << r.out;
    bool has_sdl = r.out.find(" sdl=none ") == std::string::npos;
    EXPECT_EQ(r.out.find(" runtime_sdl=") != std::string::npos, has_sdl) << r.out;
}

// The return value counts the characters written without the terminating zero: 10 bytes hold the 9
// of "kr engine". A null buffer or a size of 0 gives 0.
TEST(BuildInfo, CutToTheBuffer) {
    char buf[192];
    int n = kr_build_info(buf, sizeof buf);
    EXPECT_EQ(n, static_cast<int>(std::string(buf).size()));
    EXPECT_EQ(std::string(buf).rfind("kr engine v0.0.10 build=", 0), 0u);
    char small[10];
    EXPECT_EQ(kr_build_info(small, sizeof small), 9);
    EXPECT_EQ(std::string(small), "kr engine");
    EXPECT_EQ(kr_build_info(nullptr, 10), 0);
    EXPECT_EQ(kr_build_info(buf, 0), 0);
    // Room for the fixed part but not for the whole runtime version: it is left off, not cut.
    std::string whole(buf);
    size_t at = whole.find(" runtime_sdl=");
    if (at != std::string::npos) {
        // Room for the fixed part, its terminating zero and four characters more. A plain cut
        // would end in " run".
        std::vector<char> tight(at + 5);
        EXPECT_EQ(kr_build_info(tight.data(), tight.size()), static_cast<int>(at));
        EXPECT_EQ(std::string(tight.data()), whole.substr(0, at));
    }
}

// The expected record is rebuilt from the files in the source tree and compared whole, so a
// changed text, title, path or order on one side only fails here.
TEST(Licences, RecordCarriesEveryTextUnchanged) {
    auto r = run_kr({"--licenses"});
    EXPECT_EQ(r.status, 0);
    const std::string head = "\nLicensing and attribution\n=======================\n\n";
    const std::string sep = std::string(104, '-') + "\n";
    ASSERT_EQ(r.out.substr(0, head.size()), head);
    // Keeps the subtraction in the next check from wrapping below zero on a short output.
    ASSERT_GE(r.out.size(), head.size() + sep.size());
    EXPECT_EQ(r.out.substr(r.out.size() - sep.size()), sep);

    struct Row {
        std::string title, path;
    };
    std::vector<Row> rows = {
        {"kr — MIT licence", "LICENSE"},
        {"Morvania's game content — not included", "engine/licenses/GAME-CONTENT-NOTICE.txt"}};
    // Only the SDL that was built in has an entry, and rows are added in the order the record
    // prints them.
    if (std::string(KR_EXPECT_BUILD).find("sdl=sdl3") != std::string::npos)
        rows.push_back({"SDL3 — zlib licence", "engine/licenses/SDL3-LICENSE.txt"});
    if (std::string(KR_EXPECT_BUILD).find("sdl=sdl2") != std::string::npos)
        rows.push_back({"SDL2 — zlib licence", "engine/licenses/SDL2-LICENSE.txt"});
    rows.push_back({"font8x8 — Public Domain", "engine/licenses/font8x8-NOTICE.txt"});
    rows.push_back({"Substitute tiles and demonstration content — MIT (the project's licence)",
                    "engine/licenses/ARTWORK-NOTICE.txt"});
    std::string expect = head;
    for (const Row &row : rows)
        expect += sep + row.title + "\n  source in the repository: " + row.path + "\n\n" +
                  read_file(std::string(KR_SOURCE_DIR) + "/" + row.path) + "\n";
    expect += sep;
    EXPECT_EQ(r.out, expect);
}

TEST(VideoDrivers, ListedOneALine) {
    // The word after the option must not be refused. A build without SDL is held to the exit
    // status alone.
    auto r = run_kr({"--video-drivers", "junk"});
    EXPECT_EQ(r.status, 0);
    if (std::string(KR_EXPECT_BUILD).find("sdl=none") != std::string::npos) return;
    EXPECT_FALSE(r.out.empty());
    for (const std::string &name : kr_test::split_lines(r.out))
        EXPECT_FALSE(name.empty());
}

} // namespace
