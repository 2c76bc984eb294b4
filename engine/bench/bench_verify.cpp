// kr-verify check of a bundle against the same run of kr alone: 100,000 steps of the self-test
// (the cheapest step there is, so the check's own share shows most), and the overworld: a plane
// of a character with 9999 hit points and food flying to and fro over the demonstration world
// for 100,000 keys, until its creatures have killed it (the "steps" counter says how far it got).
// Each pair records its bundle once; the figure to read is check / run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

struct bench_run {
    std::string dir, restore, run, check;
    double steps = 0;
};

// A copy of the plane fixture with 9999 hit points (DS:0051) and 9999 food (DS:0053).
void write_strong_player(const std::string &path) {
    std::ifstream in(KR_CASES_DIR "/plane.PLAYER", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int offset : {0x51, 0x52, 0x53, 0x54})
        bytes.at(offset - 0x36) = static_cast<char>(0x99);
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string quoted(const std::string &s) {
    return "'" + s + "'";
}

// A scratch directory with the key script, the save directory and the recorded bundle.
bench_run prepare(const char *name, bool overworld) {
    bench_run b;
    b.dir = (fs::temp_directory_path() / ("kr-bench-verify-" + std::string(name))).string();
    fs::remove_all(b.dir);
    fs::create_directories(b.dir + "/saves");
    std::ofstream keys(b.dir + "/keys.txt");
    for (int i = 0; i < 100000; ++i)
        keys << (overworld ? std::string(i % 2 ? "0xF3" : "0xF2") : std::string(1, "ABCD"[i % 4]))
             << '\n';
    keys.close();
    // The run alone gets a copy of the world, put back before every run (a run rewrites sectors).
    fs::copy(KR_WORLD_DIR, b.dir + "/world", fs::copy_options::recursive);
    b.restore = "rm -rf " + quoted(b.dir + "/world-run") + " && cp -r " + quoted(b.dir + "/world") +
                " " + quoted(b.dir + "/world-run");
    std::string options = "--cleanroom --data-dir " + quoted(b.dir + "/world-run") +
                          " --save-dir " + quoted(b.dir + "/saves") + " --script " +
                          quoted(b.dir + "/keys.txt") + (overworld ? " --play-map" : " --selftest");
    if (overworld) { // every run starts from the same PLAYER too
        write_strong_player(b.dir + "/strong.PLAYER");
        b.restore +=
            " && cp " + quoted(b.dir + "/strong.PLAYER") + " " + quoted(b.dir + "/saves/PLAYER");
    }
    std::string record = b.restore + " && " + quoted(KR_VERIFY_PATH) + " record " +
                         quoted(b.dir + "/bundle.jsonl") + " -- " + options + " >/dev/null 2>&1";
    if (std::system(record.c_str()) != 0) std::fprintf(stderr, "bench_verify: recording failed\n");
    std::ifstream bundle(b.dir + "/bundle.jsonl");
    for (std::string line; std::getline(bundle, line);)
        b.steps += line.rfind("{\"step\":", 0) == 0;
    b.run = quoted(KR_BINARY_PATH) + " --headless " + options + " >/dev/null 2>&1";
    b.check = quoted(KR_VERIFY_PATH) + " check " + quoted(b.dir + "/bundle.jsonl") +
              " --data-dir " + quoted(b.dir + "/world") + " --save-dir " +
              quoted(b.dir + "/saves") + " >/dev/null 2>&1";
    return b;
}

const bench_run &selftest() {
    static const bench_run b = prepare("selftest", false);
    return b;
}

const bench_run &overworld() {
    static const bench_run b = prepare("overworld", true);
    return b;
}

// Times the command alone; the files are put back before each run, untimed.
void run_command(benchmark::State &state, const bench_run &b, const std::string &command) {
    for (auto _ : state) {
        state.PauseTiming();
        if (std::system(b.restore.c_str()) != 0) state.SkipWithError("cannot restore the files");
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("the command failed");
    }
    state.counters["steps"] = b.steps;
}

void BM_Selftest100kRunAlone(benchmark::State &state) {
    run_command(state, selftest(), selftest().run);
}
void BM_Selftest100kCheck(benchmark::State &state) {
    run_command(state, selftest(), selftest().check);
}
void BM_OverworldRunAlone(benchmark::State &state) {
    run_command(state, overworld(), overworld().run);
}
void BM_OverworldCheck(benchmark::State &state) {
    run_command(state, overworld(), overworld().check);
}

BENCHMARK(BM_Selftest100kRunAlone)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Selftest100kCheck)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OverworldRunAlone)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OverworldCheck)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
