// A verification bundle (docs/verify.md): JSON Lines. The head says what ran: who recorded it,
// the kr options, every input file the run read (name, size, SHA-256; never its bytes), the key
// script and a DS checkpoint when one was loaded. Then come the lines of the run's step log, each
// step with the replay report's three digests added, and last the exit status.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "verify/lines.h"
#include "verify/tree.h"

// The most a bundle may carry: no real run comes near them, and kr itself refuses a larger key
// script or checkpoint.
inline constexpr size_t VFY_MAX_SCRIPT = 16u << 20; // bytes of key script
inline constexpr size_t VFY_MAX_LOAD_DS = 1u << 20; // bytes of checkpoint
inline constexpr size_t VFY_MAX_FILES = 4096;       // file lines
inline constexpr size_t VFY_MAX_OPTIONS = 256;      // words of the options line
inline constexpr size_t VFY_MAX_OPTION_SIZE = 4096; // bytes of one of them

struct vfy_bundle_head {
    std::string recorded_by;          // kr's build line
    std::vector<std::string> options; // carried kr options (verify/kr_options.h)
    std::vector<vfy_file_digest> files;
    std::string script; // the key script, byte for byte
    bool has_load_ds = false;
    std::string load_ds; // the --load-ds checkpoint, byte for byte
};

// Reads the head; the first line after it (the first line of the step log) is left in *first.
// false with the reason (and the line number in it) when the head is not a bundle's.
bool vfy_bundle_read_head(vfy_lines *in, vfy_bundle_head *head, std::string *first,
                          std::string *error);

void vfy_bundle_write_head(FILE *out, const vfy_bundle_head &head);

// The last line: {"exit":S}. true with the status, false when line is not it.
bool vfy_bundle_exit_line(const std::string &line, int *status);
void vfy_bundle_write_exit(FILE *out, int status);
