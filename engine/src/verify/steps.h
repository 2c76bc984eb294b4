// The lines of a step log (kr --step-log) and of the steps of a bundle, and the run they
// describe, rebuilt line by line: the whole DS mirror, the screen rows, the grid's cursor and
// cell count, the keys taken and the draws, from which the replay report's three digests follow.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "machine/ctx.h"
#include "machine/vram.h"
#include "verify/json_line.h"

// The step log's first line: what the digest JSON takes from outside the mirror and the grid.
struct vfy_log_head {
    std::string engine;
    int headless = 0;
    std::string platform[4]; // renderer, input, audio, clock
};

struct vfy_draws {
    std::string site;
    std::string values; // one byte a draw
};

struct vfy_step {
    bool end = false;             // the end line (after the last step)
    uint32_t number = 0;          // step number; for the end line the count of steps
    uint32_t key = 0;             // keys the game had taken
    int32_t at_key = 0;           // key-script entries consumed (the report's at_key)
    uint32_t rolls = 0;           // draws so far
    std::vector<vfy_draws> draws; // the draws since the line before, in order
    unsigned long long cells = 0;
    int cursor[3] = {0, 0, 0}; // row, column, visible
    bool has_content = false;
    std::string content;
    std::vector<std::pair<int, std::string>> ds;   // DS offset, the bytes written from it
    std::vector<std::pair<int, std::string>> rows; // row, its new text
    std::string screen, state, mirror;             // a bundle's digests (empty in a step log)
};

bool vfy_log_head_from_json(const vfy_json &j, vfy_log_head *out, std::string *error);
bool vfy_step_from_json(const vfy_json &j, vfy_step *out, std::string *error);

struct vfy_run {
    uint8_t ds[KR_DS_SIZE] = {};
    std::string rows[KR_VRAM_ROWS];
    unsigned long long cells = 0;
    int cursor[3] = {0, 0, 0};
    uint32_t key = 0;
    int32_t at_key = 0;
    uint32_t rolls = 0;
    std::string content = "none";
    uint32_t steps = 0;
};

void vfy_run_apply(vfy_run *run, const vfy_step &step);

// The screen text of the replay report (rows joined by newlines).
std::string vfy_screen_text(const vfy_run &run);

// SHA-256 of the screen text, of the digest JSON and of the whole mirror, as the replay report
// with --replay-digest 2 writes them.
struct vfy_digests {
    char screen[65], state[65], mirror[65];
};
vfy_digests vfy_run_digests(const vfy_run &run, const vfy_log_head &head);

// Appends ,"screen":"..","state":"..","mirror":".." before the closing brace of a step line.
std::string vfy_with_digests(const std::string &line, const vfy_digests &d);
// The length of the step-log line a bundle line was made from, or 0 when it carries no digests.
size_t vfy_without_digests(const std::string &line);
