/*
 * Runs programs as child processes for the tests and collects what they leave behind. run_kr and
 * run_program go through spawn, wait without a time limit and read the child's two output files
 * back into a RunResult. start_kr and start_program use the same spawn but hand the process id to
 * the caller, who ends with wait_for so that the child is reaped. The remaining helpers make and
 * remove scratch directories, read and write whole files and prepare environment entries.
 */
#include "support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char **environ;

namespace kr_test {

// mkdtemp overwrites the X's in place, so it gets a writable copy of the template with its own
// terminating zero.
TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kr-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) std::abort();
    path_ = buf.data();
}

// A directory whose owner bits a test took away could not be emptied, so they are added back
// first. The error_code forms keep the destructor from throwing.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened gives the same empty string as an empty file.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool file_exists(const std::string &path) {
    return std::filesystem::exists(path);
}

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

namespace {

std::vector<std::string> environment_with(const std::vector<std::string> &changes) {
    std::vector<std::string> envs;
    for (char **e = environ; *e; ++e)
        envs.emplace_back(*e);
    // The settings file of whoever runs the tests stays out of them, unless a test names one.
    std::erase_if(envs, [](const std::string &e) { return e.rfind("XDG_CONFIG_HOME=", 0) == 0; });
    // Set before the changes are applied, so that a test's own XDG_CONFIG_HOME entry replaces it.
    envs.emplace_back("XDG_CONFIG_HOME=/nonexistent/kr-tests/config");
    for (const std::string &c : changes) {
        std::string name = c.substr(0, c.find('='));
        // The "=" belongs to the match: changing LD must not remove LD_DEBUG=files.
        std::erase_if(envs, [&](const std::string &e) { return e.rfind(name + "=", 0) == 0; });
        if (c.find('=') != std::string::npos) envs.push_back(c);
    }
    return envs;
}

int spawn(const std::string &program, const std::vector<std::string> &args, const std::string &cwd,
          const std::vector<std::string> &env, const std::string &out_path,
          const std::string &err_path) {
    // argv and envp only point into words and envs, so both vectors must be complete before the
    // pointers are taken: a later insertion could move the strings.
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> envs = environment_with(env);
    std::vector<char *> envp;
    for (auto &e : envs)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the order they were added, so relative output paths are opened before the
    // directory changes.
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// An exit with 3 gives 3; death by SIGSEGV (signal 11) gives 139.
int status_of(int st) {
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

} // namespace

RunResult run_kr(const std::vector<std::string> &args, const std::string &cwd,
                 const std::vector<std::string> &env) {
    return run_program(KR_BINARY, args, cwd, env);
}

RunResult run_program(const std::string &program, const std::vector<std::string> &args,
                      const std::string &cwd, const std::vector<std::string> &env) {
    // Output goes to files, so a talkative child cannot block on a full pipe while this process
    // sits in waitpid. The directory lives until both files are read.
    TempDir io;
    std::string out_path = io.file("stdout"), err_path = io.file("stderr");
    RunResult r;
    int pid = spawn(program, args, cwd, env, out_path, err_path);
    if (pid > 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        r.status = status_of(st);
    }
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}

RunResult run_kr_as_nobody(const std::vector<std::string> &args, const std::string &cwd) {
    if (geteuid() != 0) return run_kr(args, cwd);
    const char *setpriv = "/usr/bin/setpriv";
    if (access(setpriv, X_OK) != 0) return RunResult{-2, "", ""};
    std::vector<std::string> words = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                      KR_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    RunResult r = run_program(setpriv, words, cwd);
    // Either sign is taken to mean that setpriv never got kr running, which callers see as -2 and
    // not as a failure of kr.
    if (r.status == 127 || r.err.rfind("setpriv:", 0) == 0) r.status = -2;
    return r;
}

void give_to_nobody(const std::string &path) {
    if (geteuid() == 0 && chown(path.c_str(), 65534, 65534) != 0) {
        // Left as it is: the test that needs it skips when kr cannot run as nobody.
    }
}

int start_kr(const std::vector<std::string> &args, const std::vector<std::string> &env,
             const std::string &out_path, const std::string &err_path) {
    return spawn(KR_BINARY, args, "", env, out_path, err_path);
}

int start_program(const std::string &program, const std::vector<std::string> &args,
                  const std::string &out_path, const std::string &err_path) {
    return spawn(program, args, "", {}, out_path, err_path);
}

// Polls every 10 ms and checks before the first sleep, so a timeout of 0 still looks once. Only
// the sleeps are counted, so the real wait can be somewhat longer.
int wait_for(int pid, int timeout_ms) {
    for (int waited = 0;; waited += 10) {
        int st = 0;
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) return status_of(st);
        if (r < 0) return -1;
        if (waited >= timeout_ms) break;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    // Blocks until the killed child is reaped, so no zombie stays.
    waitpid(pid, nullptr, 0);
    return -1;
}

// WNOWAIT leaves the child for wait_for. While it still runs, waitid succeeds with si_pid at 0; a
// failing waitid, as for a child already reaped, counts as ended.
bool has_ended(int pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid == pid;
}

std::vector<std::string> split_lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

int temporaries_in(const std::string &dir) {
    int n = 0;
    // With ec, a directory that cannot be opened counts as 0 entries instead of throwing.
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        n += name.find(".krtmp.") != std::string::npos || name.find(".tmp.") != std::string::npos;
    }
    return n;
}

// The sanitizer takes the last setting of an option, so detect_leaks=0 goes after the inherited
// ones: "a=1" becomes "a=1:detect_leaks=0".
std::string without_leak_check() {
    const char *now = std::getenv("ASAN_OPTIONS");
    std::string options = now && *now ? std::string(now) + ":" : "";
    return "ASAN_OPTIONS=" + options + "detect_leaks=0";
}

} // namespace kr_test
