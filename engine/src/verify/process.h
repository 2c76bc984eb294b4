// What kr-verify needs of the operating system: a scratch directory, removing it again, and
// running kr with its output in files while noting which files below the scratch copies it opens.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct vfy_watch_root {
    std::string path;  // a directory to watch, with everything below it
    std::string label; // the name it is reported under ("data", "save")
};

struct vfy_process {
    bool started = false;
    int status = -1;                 // exit status, 128 + signal when a signal ended it
    bool watched = false;            // true when every open below the roots was seen
    std::vector<std::string> opened; // "label/relative/path" of every file opened, in order
};

// Runs argv[0] (searched on PATH when it names no directory) with standard input from the null
// device and standard output and error into the two files.
vfy_process vfy_run_program(const std::vector<std::string> &argv, const std::string &out_path,
                            const std::string &err_path, const std::vector<vfy_watch_root> &roots);

// The same with a pipe on descriptor 3 of the program (name it "/dev/fd/3" among the arguments):
// everything it writes there is handed to consume as it comes, while it runs.
vfy_process vfy_run_piped(const std::vector<std::string> &argv, const std::string &out_path,
                          const std::string &err_path,
                          void (*consume)(void *arg, const char *data, size_t n), void *arg);

// A new private directory under TMPDIR (or /tmp); empty when none can be made.
std::string vfy_make_temp_dir();

// Removes a tree that kr-verify made; never follows a symbolic link.
void vfy_remove_tree(const std::string &path);

// The directory of this program as argv[0] names it, or empty when argv[0] names none.
std::string vfy_program_dir(const char *argv0);
