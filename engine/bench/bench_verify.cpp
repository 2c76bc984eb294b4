// kr-verify check of a bundle of 100,000 steps against the same run of kr alone: the self-test
// (the cheapest step there is, so the check's own share shows most) and the overworld (a plane
// flying to and fro over the demonstration world until the game ends and past it). Each pair
// records its bundle once; the figure to read is check / run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct bench_run {
    std::string dir, restore, run, check;
};

std::string quoted(const std::string &s) { return "'" + s + "'"; }

// A scratch directory with the key script, the save directory and the recorded bundle.
bench_run prepare(const char *name, bool overworld) {
    bench_run b;
    b.dir = (fs::temp_directory_path() / ("kr-bench-verify-" + std::string(name))).string();
    fs::remove_all(b.dir);
    fs::create_directories(b.dir + "/saves");
    std::ofstream keys(b.dir + "/keys.txt");
    for (int i = 0; i < 100000; ++i)
        keys << (overworld ? std::string(i % 2 ? "0xF3" : "0xF2") : std::string(1, "ABCD"[i % 4])) << '\n';
    keys.close();
    // The run alone gets a copy of the world, put back before every run (a run rewrites sectors).
    fs::copy(KR_WORLD_DIR, b.dir + "/world", fs::copy_options::recursive);
    b.restore = "rm -rf " + quoted(b.dir + "/world-run") + " && cp -r " + quoted(b.dir + "/world") + " " +
                quoted(b.dir + "/world-run");
    std::string options = "--cleanroom --data-dir " + quoted(b.dir + "/world-run") + " --save-dir " +
                          quoted(b.dir + "/saves") + " --script " + quoted(b.dir + "/keys.txt") +
                          (overworld ? " --play-map" : " --selftest");
    if (overworld) fs::copy_file(KR_CASES_DIR "/plane.PLAYER", b.dir + "/saves/PLAYER");
    std::string record = b.restore + " && " + quoted(KR_VERIFY_PATH) + " record " +
                         quoted(b.dir + "/bundle.jsonl") + " -- " + options + " >/dev/null 2>&1";
    if (std::system(record.c_str()) != 0) std::fprintf(stderr, "bench_verify: recording failed\n");
    // The run alone starts from the same PLAYER each time too.
    if (overworld)
        b.restore += " && cp " + quoted(KR_CASES_DIR "/plane.PLAYER") + " " + quoted(b.dir + "/saves/PLAYER");
    b.run = quoted(KR_BINARY_PATH) + " --headless " + options + " >/dev/null 2>&1";
    b.check = quoted(KR_VERIFY_PATH) + " check " + quoted(b.dir + "/bundle.jsonl") + " --data-dir " +
              quoted(b.dir + "/world") + " --save-dir " + quoted(b.dir + "/saves") + " >/dev/null 2>&1";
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
}

void BM_Selftest100kRunAlone(benchmark::State &state) { run_command(state, selftest(), selftest().run); }
void BM_Selftest100kCheck(benchmark::State &state) { run_command(state, selftest(), selftest().check); }
void BM_Overworld100kRunAlone(benchmark::State &state) { run_command(state, overworld(), overworld().run); }
void BM_Overworld100kCheck(benchmark::State &state) { run_command(state, overworld(), overworld().check); }

BENCHMARK(BM_Selftest100kRunAlone)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Selftest100kCheck)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Overworld100kRunAlone)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Overworld100kCheck)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
