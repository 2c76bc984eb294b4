/*
 * Runs programs through posix_spawnp and manages scratch directories. One way of running watches
 * directory trees with inotify while it waits for the program; the other hands over what the
 * program writes to a pipe and collects the status afterwards. Both share the same spawn step and
 * status decoding, and report a failed start by leaving started false.
 */
#include "verify/process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if __has_include(<sys/inotify.h>)
#include <sys/inotify.h>
// Without this header the watching code drops out and watched stays false, which callers must take
// as "opens unknown", not as "nothing opened".
#define KR_VERIFY_INOTIFY 1
#endif

extern char **environ;

namespace {

#ifdef KR_VERIFY_INOTIFY
// Watches every directory below the roots for opened files.
struct watcher {
    int fd = -1;
    // Cleared when a watch cannot be set or events are lost; it ends up as the result's watched
    // flag.
    bool complete = true;
    std::map<int, std::string> dirs; // watch descriptor -> "label/relative"
    std::vector<std::string> opened;

    void add_tree(const std::string &path, const std::string &name, int depth) {
        int wd = inotify_add_watch(fd, path.c_str(), IN_OPEN | IN_ONLYDIR);
        if (wd < 0) {
            // A directory that does not exist has no files to open, so its absence does not spoil
            // the record. Other failures do.
            if (errno != ENOENT) complete = false;
            return;
        }
        dirs[wd] = name;
        if (depth > 16) return;
        DIR *d = opendir(path.c_str());
        if (!d) return;
        while (dirent *e = readdir(d)) {
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
            std::string child = path + "/" + e->d_name;
            struct stat st {};
            // lstat does not follow links, so a symbolic link to a directory is not descended into
            // and cannot lead the walk round in a circle.
            if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                add_tree(child, name + "/" + e->d_name, depth + 1);
        }
        closedir(d);
    }
    void drain() {
        // Events are read in place through a cast, so the buffer needs their alignment.
        alignas(inotify_event) char buf[16384];
        for (;;) {
            ssize_t n = read(fd, buf, sizeof buf);
            // The descriptor is non-blocking: an empty queue makes read fail, which ends the loop
            // instead of waiting.
            if (n <= 0) return;
            for (ssize_t i = 0; i < n;) {
                auto *ev = reinterpret_cast<inotify_event *>(buf + i);
                if (ev->mask & IN_Q_OVERFLOW) complete = false;
                auto dir = dirs.find(ev->wd);
                // An event without a name concerns the watched directory itself and is skipped, as
                // are subdirectories. Opening A.DAT in the root labelled "data" is noted as
                // "data/A.DAT"; a file opened twice is noted twice.
                if (ev->len && !(ev->mask & IN_ISDIR) && dir != dirs.end())
                    opened.push_back(dir->second + "/" + ev->name);
                // Events vary in length: the padded name follows the fixed header, and len counts
                // its padding.
                i += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
        }
    }
};
#endif

// Follows the shell's convention, so a program ended by signal 9 gives 137. A raw status that is
// neither an exit nor a signal gives -1.
int decode_status(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

// Starts argv[0] from the PATH with standard input from /dev/null, standard output and error into
// the two files and, when extra_fd is not -1, that descriptor as 3: posix_spawnp's result.
int spawn(const std::vector<std::string> &argv, const std::string &out_path,
          const std::string &err_path, int extra_fd, pid_t *pid) {
    std::vector<char *> args;
    // The pointers refer to the strings in argv, which must stay unchanged until the spawn
    // returns.
    args.reserve(argv.size() + 1);
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The copy made by dup2 stays open across the exec, so the program finds the pipe at 3
    // whatever number it has here.
    if (extra_fd >= 0) posix_spawn_file_actions_adddup2(&actions, extra_fd, 3);
    int rc = posix_spawnp(pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

int wait_status(pid_t pid) {
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    return decode_status(raw);
}

} // namespace

vfy_process vfy_run_program(const std::vector<std::string> &argv, const std::string &out_path,
                            const std::string &err_path, const std::vector<vfy_watch_root> &roots) {
    vfy_process result;
#ifdef KR_VERIFY_INOTIFY
    watcher w;
    // The watches must be in place before the program starts, or its first opens would be missed.
    if (!roots.empty()) {
        // Close-on-exec keeps the program from inheriting the watch descriptor.
        w.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (w.fd >= 0)
            for (const vfy_watch_root &r : roots)
                w.add_tree(r.path, r.label, 0);
        else
            w.complete = false;
    }
#endif
    pid_t pid = -1;
    int rc = spawn(argv, out_path, err_path, -1, &pid);
    if (rc == 0) {
        result.started = true;
        int raw = 0;
#ifdef KR_VERIFY_INOTIFY
        if (w.fd >= 0) {
            // Read the events while the run goes, so a long run cannot overflow the queue.
            for (;;) {
                // The wait must not block, because the same loop also has to empty the event
                // queue.
                pid_t done = waitpid(pid, &raw, WNOHANG);
                if (done == pid) break;
                if (done < 0 && errno != EINTR) break;
                pollfd p{w.fd, POLLIN, 0};
                // The 20 ms limit bounds how long the exit of a program that opens nothing can go
                // unnoticed.
                if (poll(&p, 1, 20) > 0) w.drain();
            }
            // Picks up events queued between the last drain and the program's exit.
            w.drain();
        } else
#endif
        {
            while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
            }
        }
        result.status = decode_status(raw);
    }
#ifdef KR_VERIFY_INOTIFY
    if (w.fd >= 0) {
        close(w.fd);
        result.watched = w.complete;
        result.opened = std::move(w.opened);
    }
#endif
    return result;
}

vfy_process vfy_run_piped(const std::vector<std::string> &argv, const std::string &out_path,
                          const std::string &err_path,
                          void (*consume)(void *arg, const char *data, size_t n), void *arg) {
    vfy_process result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    // The program gets only the writing side; the reading side is closed in it at exec.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    pid_t pid = -1;
    int rc = spawn(argv, out_path, err_path, fds[1], &pid);
    close(fds[1]); // the pipe ends when the program does
    if (rc == 0) {
        result.started = true;
        char buf[65536];
        for (;;) {
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            consume(arg, buf, static_cast<size_t>(n));
        }
        // Waiting comes after the pipe has been read to its end. The other way round, a program
        // blocked on a full pipe would never exit.
        result.status = wait_status(pid);
    }
    close(fds[0]);
    return result;
}

std::string vfy_make_temp_dir() {
    const char *base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kr-verify.XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer with its
    // own terminating zero.
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return "";
    return buf.data();
}

void vfy_remove_tree(const std::string &path) {
    struct stat st {};
    // With lstat a symbolic link counts as a non-directory, so the link is unlinked and its target
    // left alone.
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR *d = opendir(path.c_str())) {
            while (dirent *e = readdir(d)) {
                if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
                vfy_remove_tree(path + "/" + e->d_name);
            }
            closedir(d);
        }
        // rmdir removes only empty directories, so the entries have to go first. Failures are not
        // reported.
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

std::string vfy_program_dir(const char *argv0) {
    if (!argv0) return "";
    const char *slash = std::strrchr(argv0, '/');
    // "/opt/x/kr-verify" gives "/opt/x"; a bare "kr-verify", found through PATH, gives an empty
    // string.
    if (!slash) return "";
    return std::string(argv0, static_cast<size_t>(slash - argv0));
}
