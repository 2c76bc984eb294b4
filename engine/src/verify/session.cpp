/*
 * Gives a run of kr its own scratch directory and removes it afterwards. A session is opened
 * first, which fixes its paths, then filled with copies of the data and save trees, the script and
 * perhaps a checkpoint; after that kr can be run on it, with the step log going to a file or
 * through a pipe. The helpers for finding kr and for bounded reading and writing of files serve
 * the same runs.
 */
#include "verify/session.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/fs.h"
#include "platform/key_script.h"

vfy_session::~vfy_session() {
    // root is empty when no directory was made, and then there is nothing to remove.
    if (!root.empty()) vfy_remove_tree(root);
}

bool vfy_session_open(vfy_session *s, std::string *error) {
    s->root = vfy_make_temp_dir();
    if (s->root.empty()) {
        *error = "cannot make a scratch directory";
        return false;
    }
    // Only root exists after this. The other paths are just names until the copies, the writes or
    // kr itself create them.
    s->data = s->root + "/data";
    s->save = s->root + "/save";
    s->script = s->root + "/keys.txt";
    s->load_ds = s->root + "/checkpoint.hex";
    s->steps = s->root + "/steps.jsonl";
    s->out = s->root + "/kr.out";
    s->err = s->root + "/kr.err";
    return true;
}

bool vfy_session_copy(vfy_session *s, const std::string &data_from, const std::string &save_from,
                      std::vector<vfy_file_digest> *files, std::string *error) {
    std::vector<vfy_file_digest> data, save;
    if (!vfy_copy_tree(data_from, s->data, "data", &data, error)) return false;
    if (!vfy_copy_tree(save_from, s->save, "save", &save, error)) return false;
    // The caller's list is replaced only once both trees are copied, data files first, so a
    // failure leaves it untouched.
    files->clear();
    files->insert(files->end(), data.begin(), data.end());
    files->insert(files->end(), save.begin(), save.end());
    return true;
}

namespace {

// Builds the command line shared by both ways of running, which differ only in where the step log
// goes. The user's own paths never appear among the words added here: the directories, script and
// checkpoint are the session's.
std::vector<std::string> kr_words(const vfy_session &s, const std::string &kr,
                                  const std::vector<std::string> &options, bool load_ds,
                                  const std::string &step_log) {
    // No settings file: everything that shapes the run is in the bundle's options.
    std::vector<std::string> argv = {kr, "--headless", "--no-config"};
    argv.insert(argv.end(), options.begin(), options.end());
    for (const std::string &w :
         {std::string("--data-dir"), s.data, std::string("--save-dir"), s.save,
          std::string("--script"), s.script, std::string("--step-log"), step_log})
        argv.push_back(w);
    if (load_ds) {
        argv.emplace_back("--load-ds");
        argv.push_back(s.load_ds);
    }
    return argv;
}

} // namespace

vfy_process vfy_session_run(const vfy_session &s, const std::string &kr,
                            const std::vector<std::string> &options, bool load_ds, bool watch) {
    std::vector<vfy_watch_root> roots;
    // Without roots nothing is watched, so the result's watched stays false.
    if (watch) roots = {{s.data, "data"}, {s.save, "save"}};
    return vfy_run_program(kr_words(s, kr, options, load_ds, s.steps), s.out, s.err, roots);
}

vfy_process vfy_session_run_piped(const vfy_session &s, const std::string &kr,
                                  const std::vector<std::string> &options, bool load_ds,
                                  void (*consume)(void *arg, const char *data, size_t n),
                                  void *arg) {
    // /dev/fd/3 is the descriptor on which vfy_run_piped places the pipe in the program.
    return vfy_run_piped(kr_words(s, kr, options, load_ds, "/dev/fd/3"), s.out, s.err, consume,
                         arg);
}

// Returns what kr --version prints without its line end, or an empty string when kr cannot be run,
// fails or prints more than 4096 bytes. It overwrites the session's output and error files.
std::string vfy_kr_build_line(const vfy_session &s, const std::string &kr) {
    vfy_process p = vfy_run_program({kr, "--version"}, s.out, s.err, {});
    std::string text;
    if (!p.started || p.status != 0 || !vfy_read_whole(s.out, 4096, &text)) return "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// A path given by the user wins without a check. Otherwise the places near this program are tried,
// and the last resort is the bare name, which the spawn looks up on PATH. From /usr/bin the second
// place is /usr/bin/../games/kr, that is /usr/games/kr.
std::string vfy_find_kr(const char *argv0, const std::string &given) {
    if (!given.empty()) return given;
    std::string dir = vfy_program_dir(argv0);
    if (!dir.empty()) {
        // Beside kr-verify (a build folder), or where a package puts the game: PREFIX/games/kr
        // beside PREFIX/bin/kr-verify.
        for (const char *name : {"/kr", "/../games/kr"}) {
            std::string path = dir + name;
            if (kr_fs_stat(path.c_str()).kind == KR_FS_REGULAR) return path;
        }
    }
    return "kr";
}

bool vfy_write_whole(const std::string &path, const std::string &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may fail to reach the disk only at the close, so its result counts too.
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

std::string vfy_read_input(const std::string &path, size_t limit, bool pipes, std::string *bytes) {
    bytes->clear();
    char *data = nullptr;
    size_t size = 0;
    kr_input_result r =
        kr_fs_read_input(path.c_str(), limit, pipes, KR_SCRIPT_PIPE_IDLE_MS, &data, &size);
    // Saved at once, since the calls that follow may change errno before the message is made.
    int e = errno;
    if (r == KR_INPUT_OK) bytes->assign(data, size);
    std::free(data);
    switch (r) {
    case KR_INPUT_OK:
        return "";
    case KR_INPUT_KIND:
        if (e == EISDIR) return std::strerror(e);
        return pipes ? "not a file, a device or a pipe" : "not a file or a device";
    case KR_INPUT_TOO_LARGE:
        // The shift turns bytes into MiB: a limit of 1u << 20 reads as "1 MiB".
        return "larger than " + std::to_string(limit >> 20) + " MiB";
    case KR_INPUT_IDLE:
        return "a pipe through which nothing came for " +
               std::to_string(KR_SCRIPT_PIPE_IDLE_MS / 1000) + " s";
    default:
        // An errno of 0 would give a message that speaks of success, so a general input error
        // stands in for it.
        return std::strerror(e ? e : EIO);
    }
}

bool vfy_read_whole(const std::string &path, size_t limit, std::string *bytes) {
    // An empty reason means success, so this drops the reason and keeps the verdict.
    return vfy_read_input(path, limit, false, bytes).empty();
}

std::string vfy_tail(const std::string &path, int lines) {
    std::string text;
    // The result is not checked: a file that cannot be read or exceeds 1 MiB leaves text empty,
    // and the tail is empty too.
    vfy_read_whole(path, 1u << 20, &text);
    std::vector<std::string> all;
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        // A last line without its newline still counts as a line.
        if (nl == std::string::npos) nl = text.size();
        all.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    std::string out;
    // With 8 lines and 5 wanted it starts at index 3. The comparison comes first because the
    // subtraction is unsigned and would wrap when there are fewer lines than wanted.
    for (size_t i = all.size() > static_cast<size_t>(lines) ? all.size() - lines : 0;
         i < all.size(); ++i)
        out += all[i] + "\n";
    return out;
}
