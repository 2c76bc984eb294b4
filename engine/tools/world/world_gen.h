// The world generator's file side: reads the description (world.txt) and every source it names
// from a folder, and writes the built files into the output folder, each through a temporary
// file and a rename, removing world files left there by an earlier build.
#pragma once

#include <string>
#include <vector>

#include "world_image.h"

inline constexpr size_t KR_WG_SOURCE_MAX = 1 << 20; // no source of this world comes near 1 MiB

// Reads "DIR/world.txt" and the files it names; faults name the file, line and column.
void kr_wg_load(const std::string &dir, kr_wg_sources *s, kr_wg_diag *d);

// Writes the files into `out_dir` (created when missing) and removes stale world files there.
// Returns 0, or 1 with a fault in `d`.
int kr_wg_write(const std::string &out_dir, const std::vector<kr_wg_output> &files, kr_wg_diag *d);

// The size the engine reads of a world file ("mapx30" 4096, "monx30" 256, "monsters" 2048,
// "picdra" 16000), or 0 for a name that is not one.
size_t kr_wg_expected_size(const std::string &name);

// Load, check, build, and only when nothing is wrong write. Returns 0; 1 when a source is at
// fault (nothing written); 2 when writing failed.
int kr_wg_generate(const std::string &src_dir, const std::string &out_dir, kr_wg_diag *d);
