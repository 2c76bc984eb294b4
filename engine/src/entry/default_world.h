// With no --data-dir and no game files in the current folder, an installed kr plays the
// demonstration world it was installed with, from a copy in the user's data folder, with its
// own tiles and the saves beside that copy (unless --save-dir names another place).
#pragma once

struct kr_ctx;

// The folders the run's options point into once the default world is chosen.
struct kr_default_world {
    char data_dir[1024];
    char save_dir[1024];
    char source[1024]; // the installed world the copy is made from
};

// Chooses the default world when the run reads a game folder and names none. sync 1 makes or
// refreshes the copy (a run), 0 only looks (--check-data: the copy when there is one, else the
// installed world). Returns 0 (the options may now point into w), or 1 with the reason printed.
int kr_use_default_world(kr_ctx *ctx, int sync, kr_default_world *w);
