// The start of kr, from exec to exit: a headless self-test of one key, the shortest run there is,
// as the suite, kr-verify and the fuzzing start it thousands of times. The process is spawned
// directly (no shell) with its output thrown away; the figure to read is the median.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern char **environ;

namespace {

namespace fs = std::filesystem;

const std::string &one_key_script() {
    static const std::string path = [] {
        fs::path dir = fs::temp_directory_path() / "kr-bench-start";
        fs::create_directories(dir);
        std::ofstream((dir / "keys.txt").string()) << "Q\n";
        return (dir / "keys.txt").string();
    }();
    return path;
}

// One run of kr with these arguments; false when it could not be started or failed.
bool run_kr(const std::string &script) {
    std::string exe = KR_BINARY_PATH;
    const char *argv[] = {exe.c_str(),    "--headless", "--script",
                          script.c_str(), "--selftest", nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, exe.c_str(), &files, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_StartSelftestOneKey(benchmark::State &state) {
    const std::string &script = one_key_script();
    for (auto _ : state)
        if (!run_kr(script)) state.SkipWithError("kr did not run");
}

BENCHMARK(BM_StartSelftestOneKey)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

} // namespace
