// Where kr keeps the player's own things when no folder is named on the command line: the
// user's data folder ($XDG_DATA_HOME/kr, or ~/.local/share/kr; %LOCALAPPDATA%\kr on Windows)
// with the world copy and the saves, the settings file, and the demonstration world installed
// beside the executable (PREFIX/share/kr/world for PREFIX/bin/kr; world\ beside kr.exe).
#pragma once

#include <cstddef>

struct kr_ctx;

// "$XDG_DATA_HOME/kr" when that variable holds an absolute path, else "$HOME/.local/share/kr"
// (Windows: "%LOCALAPPDATA%\kr"). 0, or -1 when neither is set or the path does not fit.
int kr_user_data_dir(char *out, size_t size);

// The settings file: "$XDG_CONFIG_HOME/kr/kr.conf" when that variable holds an absolute path,
// else "$HOME/.config/kr/kr.conf" (Windows: "%APPDATA%\kr\kr.conf"). 0, or -1 when none of
// them is set or the path does not fit.
int kr_user_settings_path(char *out, size_t size);

// The installed demonstration world: PREFIX/share/kr/world for the executable PREFIX/bin/kr
// (on Windows first world\ beside kr.exe), when it holds MANIFEST.txt. 0, or -1 (not installed
// that way, or the path does not fit).
int kr_installed_world_dir(char *out, size_t size);

// True when dir holds a game executable or a terrain map of an era's surface in a spelling the
// engine reads: the player means to play what is there.
bool kr_dir_has_game_files(const kr_ctx *ctx, const char *dir);

// True when dir is kr's own demonstration world: its MANIFEST.txt, as kr-worldgen writes it,
// begins "# The demonstration world".
bool kr_dir_is_demo_world(const char *dir);

// Creates path and any missing folders above it: 0 or -1.
int kr_make_dirs(const char *path);
