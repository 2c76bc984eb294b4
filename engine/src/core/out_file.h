// Every output file a run writes (the replay report, the DS dump, the screen, map and frame
// pictures, the roll and call traces, the per-turn log) goes through here. A regular file, a
// name not taken yet, or a link to either is written into an exclusive temporary beside the file
// and renamed onto it when complete, so a failed write leaves what stood there before; anything
// else (a device, a pipe, a terminal) is written as it stands and never removed.
#pragma once

#include <cstdio>

struct kr_out_file {
    FILE *stream;       // write here between open and commit
    int direct;         // 1: written straight into the path
    char target[2048];  // the file the temporary replaces (links followed)
    char temp[2080];
};

// 0, or -1 with errno set (a directory gives EISDIR) and nothing created.
int kr_out_open(kr_out_file *out, const char *path);
// Flushes and closes the stream; a temporary replaces its target when every write succeeded
// and is removed otherwise. 0, or -1 with errno set. Safe on a record that never opened.
int kr_out_commit(kr_out_file *out);
// Closes the stream and removes the temporary without replacing anything.
void kr_out_abandon(kr_out_file *out);
