// The files a run writes, end to end on the real kr: the replay report, the DS dump, the frame
// and map pictures and the two traces go to a regular file through a temporary and a rename,
// to anything else directly, and a failed write removes nothing it did not create.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

#include "files/turnlog.h"
#include "run_files.h"

namespace {

using kr_test::file_exists;
using kr_test::is_link;
using kr_test::lmode;
using kr_test::read_file;
using kr_test::run_kr;
using kr_test::write_file;
using Args = std::vector<std::string>;

constexpr const char *EAST = "0xF3";

struct Outputs : kr_test::RunFiles, ::testing::Test {
    void SetUp() override { character(); }
    // The options that put each output of a play at path.
    static std::vector<Args> every_output(const std::string &path) {
        return {{"--replay-report", path},
                {"--dump-ds", path},
                {"--dump-frame", path},
                {"--trace-rolls", path},
                {"--trace=" + path}};
    }
};

// A device that is always full (the kernel's full device, made here) and a link to it: each
// output fails with a message and status 1, and both still stand afterwards.
TEST_F(Outputs, AFailedWriteRemovesNeitherTheDeviceNorTheLink) {
    std::string full = dir.file("full"), link = dir.file("link");
    if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make a device node here (needs root)";
    std::filesystem::create_symlink(full, link);
    for (const std::string &path : {full, link}) {
        for (const Args &option : every_output(path)) {
            SCOPED_TRACE(option[0] + " " + path);
            auto r = play({EAST, "SP"}, option);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("kr: cannot write"), std::string::npos) << r.err;
            EXPECT_TRUE(S_ISCHR(lmode(full))) << "the device node is still there";
            EXPECT_TRUE(is_link(link)) << "the link is still there";
        }
        auto r =
            run_kr({"--cleanroom", "--data-dir", data, "--save-dir", saves, "--dump-map", path});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(S_ISCHR(lmode(full)) && is_link(link));
    }
    EXPECT_EQ(kr_test::temporaries_in(dir.path()), 0);
}

// A link to a regular file is written where it points and stays a link; the file keeps its
// mode, and the run leaves no temporary beside it.
TEST_F(Outputs, ALinkToAFileIsWrittenThroughAndKept) {
    std::filesystem::create_directories(dir.file("out"));
    std::string real = dir.file("out/real"), link = dir.file("link");
    std::filesystem::create_symlink(real, link);
    for (const Args &option : every_output(link)) {
        SCOPED_TRACE(option[0]);
        write_file(real, "old");
        chmod(real.c_str(), 0640);
        auto r = play({EAST, "SP"}, option);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(is_link(link));
        EXPECT_NE(read_file(real), "old");
        EXPECT_GT(read_file(real).size(), 3u);
        EXPECT_EQ(lmode(real) & 07777, 0640u);
        EXPECT_EQ(kr_test::temporaries_in(dir.file("out")), 0);
        EXPECT_EQ(kr_test::temporaries_in(dir.path()), 0);
    }
}

// A directory, or a named pipe nobody reads, is no place for an output: the run says so, ends
// with 1 without blocking, and the directory or pipe is left as it was.
TEST_F(Outputs, ADirectoryOrAPipeWithoutReaderIsRefused) {
    std::string sub = dir.file("adir"), fifo = dir.file("fifo");
    std::filesystem::create_directories(sub);
    ASSERT_TRUE(kr_test::make_fifo(fifo));
    for (const std::string &path : {sub, fifo}) {
        for (const Args &option : {Args{"--replay-report", path}, Args{"--dump-ds", path}}) {
            SCOPED_TRACE(option[0] + " " + path);
            int pid =
                kr_test::start_kr(play_args({"SP"}, option), {}, dir.file("o"), dir.file("e"));
            ASSERT_GT(pid, 0);
            EXPECT_EQ(kr_test::wait_for(pid), 1) << read_file(dir.file("e"));
            EXPECT_NE(read_file(dir.file("e")).find("kr: cannot"), std::string::npos);
        }
        EXPECT_NE(lmode(path), 0u);
    }
    EXPECT_TRUE(std::filesystem::is_directory(sub));
    EXPECT_TRUE(S_ISFIFO(lmode(fifo)));
}

// A --debug-path whose turn files could not be named in full is refused before the run starts.
TEST_F(Outputs, ADebugPathTooLongForItsTurnFilesIsRefused) {
    std::string longest = dir.path();
    while (longest.size() + 101 < static_cast<size_t>(KR_DEBUG_PATH_MAX))
        longest += "/" + std::string(100, 'd');
    longest += "/" + std::string(KR_DEBUG_PATH_MAX - longest.size() - 1, 'e');
    ASSERT_EQ(longest.size(), static_cast<size_t>(KR_DEBUG_PATH_MAX));
    std::filesystem::create_directories(std::filesystem::path(longest).parent_path());
    auto r = play({"SP", "SP"}, {"--debug-path", longest + "x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("kr: --debug-path '" + longest + "x' is too long"), std::string::npos)
        << r.err;
    EXPECT_FALSE(file_exists(longest + "x"));

    r = play({"SP", "SP"}, {"--debug-path", longest});
    ASSERT_EQ(r.status, 0) << r.err;
    int turn_files = 0;
    for (const auto &run : std::filesystem::directory_iterator(longest))
        for (const auto &f : std::filesystem::directory_iterator(run)) {
            std::string name = f.path().filename().string();
            turn_files += name == "turn-00001.ppm" || name == "turn-00001.json" ||
                          name == "turn-00002.ppm" || name == "turn-00002.json";
        }
    EXPECT_EQ(turn_files, 4) << "every turn in files of its own, named in full";
}

} // namespace
