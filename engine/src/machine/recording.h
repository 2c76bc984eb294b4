// A played session written down as it goes (--record-keys): the outcome of every key poll and
// key wait, in the key-script format, so a headless run of the file plays the session again.
// A key is one line; polls that found no key are WAIT lines, a run of them one "WAIT*N"; the
// window being closed is CLOSE. Each key is flushed to the file as it is taken, so a run that is
// killed loses at most the key it was taking and the idle polls after the last key.
//
// The recorder also keeps the context's script_pos as the key-script input will when the file is
// played, so a step log of the session (--record-bundle) counts the keys as its replay does.
#pragma once

#include <cstdint>
#include <cstdio>

struct kr_ctx;

inline constexpr const char *KR_RECORDING_MARK = "# kr-recording 1";

// Starts recording into out (the caller's; open until kr_recording_end), which receives the head
// at once: the mark with the options that shape the run, then a comment line of its own. 0, or
// -1 when there is no memory or the head cannot be written.
int kr_recording_begin(kr_ctx *ctx, FILE *out, const char *options, const char *comment);

// The outcome of one poll (1 a key, 0 none, below 0 the input ended) and of one wait.
void kr_recording_poll(kr_ctx *ctx, int result, const uint8_t key[2]);
void kr_recording_wait(kr_ctx *ctx, int result, const uint8_t key[2]);

// Writes the idle polls still pending, flushes and detaches: 0, or -1 when any write failed.
int kr_recording_end(kr_ctx *ctx);

// The token a key is written as: a printable character itself, SP, or 0xNN. Empty for 0xFF,
// which a key script cannot hold as a key (it is the WAIT entry).
void kr_recording_token(uint8_t code, char out[8]);
