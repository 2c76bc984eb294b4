// A crash during a save loses nothing: a child process stores PLAYER or a sector file over and
// over, alternating two contents, and is killed (SIGKILL) at random moments. After every kill
// the file on disk must be one of the two complete versions.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "files/save.h"
#include "files/world.h"
#include "game/overworld.h"
#include "game_support.h"
#include "machine/ds_map.h"

namespace {

using kr_test::GameCtx;
using kr_test::read_bytes;
using kr_test::write_bytes;

constexpr int KILLS = 150;

struct KillLoop {
    int stale_temporaries = 0; // kills that left a temporary behind: the kill hit a store
};

// Forks a child that runs store(k) for k = 0, 1, 2, ... until killed; once its first store is
// done (it says so through a pipe, so that a slow start on a busy machine is waited for), kills
// it after a random delay; checks the target after each kill. KILLS kills at least, and more
// until one has landed inside a store, however the machine's load falls.
KillLoop kill_during_stores(const std::function<void(int)> &store, const std::string &target,
                            const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    KillLoop result;
    std::mt19937 gen(1234);
    std::uniform_int_distribution<int> delay_us(0, 4000);
    for (int i = 0; i < KILLS || (result.stale_temporaries == 0 && i < 100 * KILLS); ++i) {
        int started[2];
        if (pipe(started) != 0) {
            ADD_FAILURE() << "pipe";
            break;
        }
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            close(started[0]);
            for (int k = 0;; ++k) {
                store(k);
                if (k == 0 && (write(started[1], "s", 1) != 1 || close(started[1]) != 0)) _exit(1);
            }
        }
        close(started[1]);
        EXPECT_GT(pid, 0);
        if (pid <= 0) {
            close(started[0]);
            break;
        }
        char c;
        bool storing = read(started[0], &c, 1) == 1;
        close(started[0]);
        EXPECT_TRUE(storing) << "the child ended before its first store";
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(gen)));
        kill(pid, SIGKILL);
        int st = 0;
        waitpid(pid, &st, 0);
        auto now = read_bytes(target);
        EXPECT_TRUE(now == a || now == b) << "kill " << i << ": " << now.size() << " bytes";
        std::string dir = std::filesystem::path(target).parent_path().string();
        if (kr_test::temporaries_in(dir) > 0) result.stale_temporaries++;
    }
    return result;
}

TEST(CrashDuringSave, PlayerIsOldOrNew) {
    GameCtx g;
    kr_ctx &ctx = g.ctx;
    std::string player = g.saves() + "/PLAYER";
    ASSERT_EQ(kr_save_ensure(&ctx), 1);
    std::vector<uint8_t> image[2];
    for (int v = 0; v < 2; ++v) {
        std::memset(ctx.ds + KR_DS_PLAYER_RECORD, 'A' + v, KR_PLAYER_RECORD_SIZE);
        ASSERT_EQ(kr_save_store(&ctx), 0);
        image[v] = read_bytes(player);
    }
    ASSERT_EQ(image[0].size(), 384u);
    auto loop = kill_during_stores(
        [&](int k) {
            std::memset(ctx.ds + KR_DS_PLAYER_RECORD, 'A' + (k & 1), KR_PLAYER_RECORD_SIZE);
            kr_save_store(&ctx);
        },
        player, image[0], image[1]);
    EXPECT_GT(loop.stale_temporaries, 0) << "no kill landed inside a store";
    // A temporary left by a killed store does not stand in the way of the next one, which
    // removes those of the runs that are gone.
    EXPECT_EQ(kr_save_load(&ctx), 0);
    EXPECT_EQ(kr_save_store(&ctx), 0);
    EXPECT_EQ(kr_test::temporaries_in(g.saves()), 0);
}

TEST(CrashDuringSave, SectorFileIsOldOrNew) {
    GameCtx g;
    kr_ctx &ctx = g.ctx;
    std::string map = g.data() + "/mapx30";
    std::vector<uint8_t> file(5000);
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<uint8_t>(i * 13);
    write_bytes(map, file);
    auto ow = std::make_unique<kr_overworld>();
    ASSERT_EQ(kr_world_load(&ctx, ow.get(), 1, 0x0003), 0);
    std::vector<uint8_t> image[2];
    for (int v = 0; v < 2; ++v) {
        std::memset(ow->map, 0x10 + v, sizeof ow->map);
        ASSERT_EQ(kr_world_store(&ctx, ow.get(), 1), 0);
        image[v] = read_bytes(map);
    }
    ASSERT_EQ(image[0].size(), 5000u) << "the tail beyond 4096 bytes is kept";
    auto loop = kill_during_stores(
        [&](int k) {
            std::memset(ow->map, 0x10 + (k & 1), sizeof ow->map);
            kr_world_store(&ctx, ow.get(), 1);
        },
        map, image[0], image[1]);
    EXPECT_GT(loop.stale_temporaries, 0) << "no kill landed inside a store";
    EXPECT_EQ(kr_world_store(&ctx, ow.get(), 1), 0);
    EXPECT_EQ(kr_test::temporaries_in(g.data()), 0);
}

} // namespace
