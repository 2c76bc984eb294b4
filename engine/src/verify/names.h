// Words for what a tester reads: a DS byte by its name in the DS map, a key by its token in the
// key script, a screen row or a byte string shown safely on one line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "DS:0051 hp[0]", "DS:0013 transport", "DS:0300 (unnamed)".
std::string vfy_ds_byte_name(int offset);
// The field a byte belongs to ("hp", or "(unnamed)"), for grouping.
std::string vfy_ds_field_name(int offset);

// The keys of a key script as kr's parser takes them: the token and its line for every entry
// that gives the game a key (WAIT entries give none), in order.
struct vfy_script_key {
    std::string token;
    int line;
};
std::vector<vfy_script_key> vfy_script_keys(const std::string &script);

// A byte string between double quotes; bytes outside 0x20..0x7E as \xNN.
std::string vfy_quote(const std::string &bytes);
