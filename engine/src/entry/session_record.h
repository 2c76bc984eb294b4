// The entry's side of recording a played session: --record-keys FILE writes the key script as the
// session goes (machine/recording.h); --record-bundle FILE writes a kr-verify bundle of it
// (docs/verify.md): the inputs' digests taken as the session starts, the step log as the headless
// replay will write it, and at the end the key script and the exit status. And the other side:
// a key script whose first line marks it as a recording brings the options it was played with.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct kr_ctx;
struct kr_entry_opts;

// --demo: the session plays on copies of the data and save folders, removed at the end.
struct kr_demo_folders {
    char root[1024];
    std::string data, save;
    bool made;
};

// One file of the data or save folder as a session starts: "data/NAME" or "save/NAME".
struct kr_input_digest {
    std::string name;
    long long size;
    char sha256[65];
};

struct kr_session_record {
    const char *keys_path;   // --record-keys (or the setting), when this run records keys
    const char *bundle_path; // --record-bundle
    FILE *keys;              // the key script being written (a side file when only a bundle is)
    FILE *steps;             // the bundle's step lines, beside it until the end
    std::string keys_file, steps_file;   // the files those two write
    std::string options;                 // the carried options, the bundle's form
    std::vector<kr_input_digest> inputs; // the bundle's file lines
    int keys_failed;                     // the key script could not be written whole
    kr_demo_folders demo;
};

inline constexpr int KR_RECORDING_MAX_WORDS = 32;

// The words of a recording's first line, when the script at path is one: true with the words
// (pointing into line), false otherwise. A word a recording does not carry is refused there:
// *refused is then the word (or a description of what is wrong).
bool kr_recording_header(const char *path, char *line, size_t size, std::vector<char *> *words,
                         const char **refused);

// Refuses a recording the run cannot make (status 2, message printed) or returns -1 to go on. A
// record-keys of the settings file records only what a player plays: never a headless run of a
// written script or a demonstration.
int kr_session_record_check(const kr_ctx *ctx, kr_entry_opts &o);

// Starts whatever was asked before the game runs: 0, or the exit status after a message.
int kr_session_record_begin(kr_ctx *ctx, const kr_entry_opts &o, kr_session_record *r);

// --demo: copies of the two folders for the options to point at. 0, or the exit status.
int kr_demo_folders_begin(kr_ctx *ctx, kr_demo_folders *d);
void kr_demo_folders_end(kr_demo_folders *d);

// A recording's head names the files its session started from ("# from SHA256 SIZE data/NAME"):
// each that differs here, or is missing, is said on standard error, and the run goes on. Returns
// how many differ.
int kr_recording_check_inputs(const kr_ctx *ctx);

// After the backends have gone: the key script's pending polls and its end.
void kr_session_record_keys_end(kr_ctx *ctx, kr_session_record *r);

// After the step log's end line, with the run's exit status: the bundle put together. Returns
// the status (1 when a recording could not be written and the run had none worse).
int kr_session_record_finish(kr_session_record *r, int status);
