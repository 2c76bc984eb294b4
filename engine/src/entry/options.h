// Reading the command line into the game context and the entry's own locals.
#pragma once

#include <cstdint>
#include <cstdio>

#include "entry/option_table.h"
#include "entry/session_record.h"
#include "files/out_file.h"

struct kr_ctx;

// What only the entry uses.
struct kr_entry_opts {
    const char *trace_dest; // null = no trace; "-" = standard error
    const char *replay_path;
    const char *step_log_path; // --step-log: the stream kr-verify reads
    const char *roll_trace_path;
    int rng_sequence;   // test vector count; 0 or less does nothing
    uint8_t seed_value; // the low 8 bits of the number given; they seed
    int rng_given;
    uint8_t rng_bytes[6];
    const char *dump_map_path;
    const char *dump_ds_path;
    kr_out_file trace_file; // --trace=FILE while it is written
    kr_out_file roll_file;  // --trace-rolls while it is written
    kr_out_file step_file;  // --step-log while it is written
    kr_out_file dg_file;    // the dungeon line trace (KR_DG_LINES) while it is written
    int check_data;         // --check-data: report on the game folder instead of playing
    // The settings file: --config FILE names another, --no-config reads none; --print-config
    // shows what is in force and ends the run. from_line has bit (1 << kr_setting_id) set for
    // each setting the command line gave, which the file then leaves alone.
    const char *config_path;
    int no_config;
    int print_config;
    uint32_t from_line;
    kr_print_request print_request; // --help, --version ...: printed as soon as it is read
    kr_session_record record;       // --record-keys, --record-bundle
};

inline constexpr int KR_PARSE_CONTINUE = -1;

// Reads every word after argv[0]; returns KR_PARSE_CONTINUE, or the exit status of a run that
// ends while the line is read (0 after an information option, 2 after a refusal).
int kr_parse_command_line(kr_ctx *ctx, kr_entry_opts *opts, int argc, char **argv);

// The checks after the whole line was read: KR_PARSE_CONTINUE, or 2.
int kr_check_options(kr_ctx *ctx);

void kr_print_usage(FILE *out, const char *argv0);
