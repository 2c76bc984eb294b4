// A small JSON reader for the one-line records of bundles and step logs. Strings are byte
// strings: \u00XX stands for the byte XX (the engine writes every byte outside 0x20..0x7E so);
// other \u escapes become UTF-8. Numbers are whole. Bounded: at most 64 levels of nesting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct vfy_json {
    enum kind_t { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
    bool boolean = false;
    long long number = 0;
    std::string text;              // STRING
    std::vector<vfy_json> items;   // ARRAY elements, OBJECT values
    std::vector<std::string> keys; // OBJECT keys, parallel to items

    // The member named key of an object, or null.
    const vfy_json *get(const char *key) const;
};

// Parses one whole line (no text may follow the value but blanks): true, or false with the
// reason in error.
bool vfy_json_parse(const char *data, size_t length, vfy_json *out, std::string *error);

// A line that is exactly {"key":"..."} (no blanks): true with the string. The bundle's key
// script is read this way, a line at a time, without building a tree for each.
bool vfy_json_only_string(const std::string &line, const char *key, std::string *out);

// Writes a JSON string with the engine's escaping (machine/json.h) into out.
void vfy_json_append_string(std::string *out, const std::string &bytes);
