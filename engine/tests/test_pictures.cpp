// The game's pictures: which files are found, how the CGA banks and EGA bytes decode, and what
// a headless run can show.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "files/pictures.h"
#include "game_support.h"
#include "machine/frame.h"

namespace {

using kr_test::frames_presented;
using kr_test::frames_renderer;
using kr_test::GameCtx;
using kr_test::write_bytes;

// Tests the picture loader end to end: each test writes files of one repeated or hand-placed byte
// into a temporary content directory, asks for the picture by base name, then checks the return
// code, the decoded pixels and sometimes the trace text. The blit calls return 0 on success and 1
// on failure, while the can_show calls return 1 for yes. Every test shares the fixture's context
// and one frame, so a later blit in a test overwrites what an earlier one drew.
struct Pictures : ::testing::Test {
    GameCtx g;
    kr_ctx &ctx = g.ctx;
    std::unique_ptr<kr_frame> f = std::make_unique<kr_frame>();
    void SetUp() override {
        g.data();
        // 0xEE lies outside both decoders' output (0..3 for CGA, 0..15 for EGA), so a pixel still
        // holding it was never written.
        std::memset(f->pixels, 0xEE, sizeof f->pixels);
    }
    void put(const std::string &path, size_t n, uint8_t fill) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        write_bytes(path, std::vector<uint8_t>(n, fill));
    }
    int px(int x, int y) const { return f->pixels[y * KR_FRAME_W + x]; }
};

TEST_F(Pictures, CgaSizes) {
    // Needed for the can_show checks below: without a renderer that presents frames the answer is
    // 0 even for a good file.
    ctx.renderer = &frames_renderer;
    // One byte short of the 16000 a CGA picture needs.
    put(g.data() + "/picdra", 15999, 0xFF);
    EXPECT_EQ(kr_pic_can_show(&ctx, "picdra"), 0);
    EXPECT_EQ(kr_pic_blit(&ctx, "picdra", f.get()), 1);
    EXPECT_EQ(px(0, 0), 0xEE) << "the frame is untouched on failure";
    EXPECT_NE(g.trace().find("trace: seam=pic asm=535A name=picdra loaded=0\n"), std::string::npos);

    std::vector<uint8_t> file(16384, 0xFF);
    file[16000] = 0x00; // beyond the first 16000 bytes: ignored
    write_bytes(g.data() + "/picdra", file);
    EXPECT_EQ(kr_pic_can_show(&ctx, "picdra"), 1);
    EXPECT_EQ(kr_pic_blit(&ctx, "picdra", f.get()), 0);
    for (uint8_t p : f->pixels)
        ASSERT_EQ(p, 3);
    EXPECT_NE(g.trace().find("trace: seam=pic asm=535A name=picdra loaded=1 bytes=16000\n"),
              std::string::npos);
    EXPECT_EQ(kr_pic_blit(&ctx, "picdra", nullptr), 1);
    EXPECT_EQ(kr_pic_blit(&ctx, nullptr, f.get()), 1);
}

TEST_F(Pictures, CgaBanks) {
    std::vector<uint8_t> file(16000, 0);
    file[0] = 0x1B;                   // row 0, pixels 0..3
    file[8000] = 0xE4;                // row 1
    file[80] = 0x40;                  // row 2
    file[8000 + 99 * 80 + 79] = 0x03; // row 199, last pixel
    write_bytes(g.data() + "/pic", file);
    ASSERT_EQ(kr_pic_blit(&ctx, "pic", f.get()), 0);
    const int row0[4] = {0, 1, 2, 3}, row1[4] = {3, 2, 1, 0}, row2[4] = {1, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(px(k, 0), row0[k]);
        EXPECT_EQ(px(k, 1), row1[k]);
        EXPECT_EQ(px(k, 2), row2[k]);
    }
    EXPECT_EQ(px(319, 199), 3);
    EXPECT_EQ(px(318, 199), 0);
    EXPECT_EQ(px(4, 0), 0);
}

TEST_F(Pictures, UpperCaseFileIsFound) {
    put(g.data() + "/PICVOR", 16000, 0x55);
    ASSERT_EQ(kr_pic_blit(&ctx, "picvor", f.get()), 0);
    EXPECT_EQ(px(10, 10), 1);
}

TEST_F(Pictures, HeadlessShowsOnlyEga) {
    put(g.data() + "/picvor", 16000, 0x55);
    put(g.data() + "/picvor-E", 64000, 0x01);
    EXPECT_EQ(kr_pic_backend_has_frames(&ctx), 0);
    EXPECT_EQ(kr_pic_can_show(&ctx, "picvor"), 0) << "the null renderer has no present_frame";
    EXPECT_EQ(kr_pic_can_show_ega(&ctx, "picvor"), 1);
    EXPECT_EQ(kr_pic_blit(&ctx, "picvor", f.get()), 0) << "decoding itself needs no renderer";
}

TEST_F(Pictures, EgaCandidateOrder) {
    // The option holds a bare pointer into this string, so the string must outlive every lookup
    // below.
    std::string theme = g.dir.file("theme");
    ctx.opt.ega_theme_dir = theme.c_str();
    // Each candidate has its own colour; removing the one found reveals the next.
    const char *order[] = {"/theme/pic-E", "/theme/PIC-E", "/theme/pic.EGA", "/theme/PIC.EGA",
                           "/data/pic-E",  "/data/PIC-E",  "/data/pic.EGA",  "/data/PIC.EGA"};
    // All eight exist before the first lookup, so only the search order decides which one wins.
    for (int i = 0; i < 8; ++i)
        put(g.dir.path() + order[i], 64000, static_cast<uint8_t>(0xF0 + i));
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(order[i]);
        ASSERT_EQ(kr_pic_can_show_ega(&ctx, "pic"), 1);
        ASSERT_EQ(kr_pic_blit_ega(&ctx, "pic", f.get()), 0);
        EXPECT_EQ(px(0, 0), i) << "0xF0 + i keeps only its low four bits";
        std::filesystem::remove(g.dir.path() + order[i]);
    }
    EXPECT_EQ(kr_pic_can_show_ega(&ctx, "pic"), 0);
    EXPECT_EQ(kr_pic_blit_ega(&ctx, "pic", f.get()), 1);
    EXPECT_NE(g.trace().find("trace: seam=pic_ega asm=- base=pic loaded=0\n"), std::string::npos);
    EXPECT_NE(g.trace().find("trace: seam=pic_ega asm=- base=pic loaded=1 bytes=64000\n"),
              std::string::npos);
}

TEST_F(Pictures, ShortEgaCandidateIsPassedOver) {
    // A pixel of 2 would mean the short file was accepted; 7 is the low half of 0xF7 from the next
    // spelling.
    put(g.data() + "/pic-E", 63999, 0x02);
    put(g.data() + "/pic.EGA", 64000, 0xF7);
    ASSERT_EQ(kr_pic_blit_ega(&ctx, "pic", f.get()), 0);
    EXPECT_EQ(px(100, 100), 7);
}

TEST_F(Pictures, ReferenceDirectoryIsSearchedLast) {
    // The working directory belongs to the whole process, so it is put back at the end. The checks
    // use EXPECT, which carries on after a failure and still reaches that line.
    std::string here = std::filesystem::current_path();
    std::filesystem::current_path(g.dir.path());
    ctx.opt.data_dir = nullptr;
    put(g.dir.path() + "/references/krupgrade/pic-E", 64000, 0x05);
    EXPECT_EQ(kr_pic_blit_ega(&ctx, "pic", f.get()), 0);
    EXPECT_EQ(px(0, 0), 5);
    std::string data = g.data();
    ctx.opt.data_dir = data.c_str();
    put(data + "/PIC.EGA", 64000, 0x09); // the content directory's last spelling still comes first
    EXPECT_EQ(kr_pic_blit_ega(&ctx, "pic", f.get()), 0);
    EXPECT_EQ(px(0, 0), 9);
    // Takes the content directory out of the search again, or its 9 would win over both reference
    // files.
    ctx.opt.data_dir = nullptr;
    std::filesystem::create_directories(g.dir.path() + "/work");
    std::filesystem::current_path(g.dir.path() + "/work"); // now ../references comes first
    put(g.dir.path() + "/work/references/krupgrade/pic-E", 64000, 0x08);
    EXPECT_EQ(kr_pic_blit_ega(&ctx, "pic", f.get()), 0);
    EXPECT_EQ(px(0, 0), 5);
    std::filesystem::current_path(here);
}

} // namespace
