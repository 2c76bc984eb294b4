// One run of kr under kr-verify: a scratch directory holding copies of the data and save
// directories, the key script and the checkpoint, and the step log kr writes there.
#pragma once

#include <string>
#include <vector>

#include "verify/process.h"
#include "verify/tree.h"

struct vfy_session {
    std::string root, data, save, script, load_ds, steps, out, err;
    vfy_session() = default;
    ~vfy_session();
    vfy_session(const vfy_session &) = delete;
    vfy_session &operator=(const vfy_session &) = delete;
};

bool vfy_session_open(vfy_session *s, std::string *error);

// Copies the two directories into the scratch directory; files gets every file copied.
bool vfy_session_copy(vfy_session *s, const std::string &data_from, const std::string &save_from,
                      std::vector<vfy_file_digest> *files, std::string *error);

// Runs kr headless on the scratch copies with the carried options, writing the step log;
// with watch, notes the files it opens below the copies.
vfy_process vfy_session_run(const vfy_session &s, const std::string &kr,
                            const std::vector<std::string> &options, bool load_ds, bool watch);

// The same with the step log on a pipe (kr writes it to /dev/fd/3): consume gets it as it comes.
vfy_process vfy_session_run_piped(const vfy_session &s, const std::string &kr,
                                  const std::vector<std::string> &options, bool load_ds,
                                  void (*consume)(void *arg, const char *data, size_t n),
                                  void *arg);

// kr's build line ("kr --version"), or empty.
std::string vfy_kr_build_line(const vfy_session &s, const std::string &kr);

// The kr to run: the one given, else the kr beside this program or in the games folder beside
// its folder (an installed package), else kr on PATH.
std::string vfy_find_kr(const char *argv0, const std::string &given);

// Whole files: true on success.
bool vfy_write_whole(const std::string &path, const std::string &bytes);
// Reads a file a user names (the key script, the checkpoint) whole through the engine's input
// reader: never blocking in its open, at most limit bytes, a pipe only when pipes is true (read
// until its writer closes it, or nothing comes for KR_SCRIPT_PIPE_IDLE_MS, as kr reads a key
// script). Empty when read, else why not ("larger than 16 MiB").
std::string vfy_read_input(const std::string &path, size_t limit, bool pipes, std::string *bytes);
// The same for a file of kr's, no pipe: false when it cannot be read or is larger than limit.
bool vfy_read_whole(const std::string &path, size_t limit, std::string *bytes);

// The last lines of a file of kr's, for a message.
std::string vfy_tail(const std::string &path, int lines);
