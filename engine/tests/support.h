// Helpers of the test suite: temporary directories, whole files, and running the real kr.
#pragma once

#include <string>
#include <vector>

namespace kr_test {

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::string read_file(const std::string &path);
bool file_exists(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);

struct RunResult {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs build/kr with the arguments, in cwd when given. env changes the inherited environment:
// "NAME=value" sets NAME, a bare "NAME" removes it.
RunResult run_kr(const std::vector<std::string> &args, const std::string &cwd = "",
                 const std::vector<std::string> &env = {});

// Runs build/kr as the user nobody when this process is root (through setpriv), so that file
// permissions hold; as this user otherwise. status is -2 when that cannot be done here.
RunResult run_kr_as_nobody(const std::vector<std::string> &args, const std::string &cwd = "");
// Gives path to the user nobody when this process is root (chown, not recursive).
void give_to_nobody(const std::string &path);

// The same for any program of the build (a tool or a generator).
RunResult run_program(const std::string &program, const std::vector<std::string> &args,
                      const std::string &cwd = "", const std::vector<std::string> &env = {});
// Starts build/kr without waiting for it, standard output and error into the two files;
// returns its process id, or -1.
int start_kr(const std::vector<std::string> &args, const std::vector<std::string> &env,
             const std::string &out_path, const std::string &err_path);
// The same for any program of the build.
int start_program(const std::string &program, const std::vector<std::string> &args,
                  const std::string &out_path, const std::string &err_path);
// The longest a test waits for anything: a guard against a hung run only, far past what the
// slowest build takes on a machine busy with other work. A test waits for the event it checks;
// this bound ends the wait only when that event is never coming.
inline constexpr int HANG_GUARD_MS = 300000;

// Waits for a started process to end: its exit status (128 + signal when killed by one), or -1
// when it was still running after timeout_ms, in which case it is killed.
int wait_for(int pid, int timeout_ms = HANG_GUARD_MS);
// True once the started process has ended (it is left to wait_for to reap).
bool has_ended(int pid);

std::vector<std::string> split_lines(const std::string &text);

// The engine's temporaries in dir: entries whose names hold ".krtmp." or ".tmp.".
int temporaries_in(const std::string &dir);

// The environment entry that turns LeakSanitizer off for a started kr, keeping the inherited
// ASAN_OPTIONS otherwise. Runs that open SDL's video drivers need it in the sanitizer build: the
// drivers' own libraries (Mesa, D-Bus and others that SDL loads and unloads) leak at exit, past
// any suppression by name.
std::string without_leak_check();

} // namespace kr_test
