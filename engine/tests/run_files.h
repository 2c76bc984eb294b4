// The end-to-end fixture of the tests of what a run is pointed at: a content directory with the
// era 3 surface, a save directory, a key script, and the real kr run on them headless.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support.h"

namespace kr_test {

struct RunFiles {
    TempDir dir;
    std::string data = dir.file("data"), saves = dir.file("saves");
    RunFiles();
    // A PLAYER in the save directory: a character on foot at (33, 23) of era 3's surface.
    void character();
    std::string script(const std::vector<std::string> &keys);
    // --headless --cleanroom --play-map on the two directories and the keys, then extra.
    std::vector<std::string> play_args(const std::vector<std::string> &keys,
                                       const std::vector<std::string> &extra = {});
    RunResult play(const std::vector<std::string> &keys,
                   const std::vector<std::string> &extra = {});
};

// What lstat says of path: its mode, or 0 when nothing stands there.
unsigned lmode(const std::string &path);
bool is_link(const std::string &path);
// A named pipe at path; false when none could be made.
bool make_fifo(const std::string &path);
// The last line of a text.
std::string last_line(const std::string &text);

} // namespace kr_test
