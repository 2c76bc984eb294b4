/*
 * Turns raw offsets, script text and bytes into words for reports. DS offsets are looked up in the
 * machine's field map, while a key script is walked with the same token rules as kr's own parser,
 * so that the keys listed match those the game received.
 */
#include "verify/names.h"

#include <cstdio>
#include <cstring>

#include "machine/ds_map.h"
#include "platform/key_script.h"

std::string vfy_ds_byte_name(int offset) {
    char buf[64];
    const kr_ds_field *f = kr_ds_field_at(static_cast<uint16_t>(offset));
    if (!f)
        std::snprintf(buf, sizeof buf, "DS:%04X (unnamed)", offset);
    else if (f->width == 1)
        std::snprintf(buf, sizeof buf, "DS:%04X %s", offset, f->name);
    else
        std::snprintf(buf, sizeof buf, "DS:%04X %s[%d]", offset, f->name, offset - f->offset);
    return buf;
}

std::string vfy_ds_field_name(int offset) {
    const kr_ds_field *f = kr_ds_field_at(static_cast<uint16_t>(offset));
    return f ? f->name : "(unnamed)";
}

// The script input reads lines in pieces of at most 255 characters, cuts each at "#", takes its
// first token and stops at the token EOF (platform/key_script.cpp).
std::vector<vfy_script_key> vfy_script_keys(const std::string &script) {
    std::vector<vfy_script_key> keys;
    size_t i = 0;
    int line = 1;
    while (i < script.size()) {
        size_t piece_end = i;
        // A line of 300 characters gives pieces of 255 and 45. Each can yield a token, and both
        // carry the same line number, since line moves on only at a newline.
        while (piece_end < script.size() && piece_end - i < 255 && script[piece_end] != '\n')
            ++piece_end;
        bool newline = piece_end < script.size() && script[piece_end] == '\n';
        std::string piece = script.substr(i, piece_end - i);
        i = piece_end + (newline ? 1 : 0);
        int at = line;
        if (newline) ++line;
        size_t hash = piece.find('#');
        if (hash != std::string::npos) piece.resize(hash);
        size_t start = piece.find_first_not_of(" \t\r\n");
        if (start == std::string::npos) continue;
        size_t stop = piece.find_first_of(" \t\r\n", start);
        std::string token =
            piece.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
        if (token == "EOF") break;
        int code = kr_key_token_code(token.c_str());
        // The keys before the refused token are still returned.
        if (code < 0) break; // the parser refuses the script here
        if (code == KR_SCRIPT_WAIT || code == KR_SCRIPT_CLOSE) continue;
        keys.push_back({token, at});
    }
    return keys;
}

std::string vfy_quote(const std::string &bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        // The quote and the backslash are escaped too, so the closing quote stays unambiguous: a"b
        // becomes "a\x22b". The loop needs unsigned char, as a negative value would print more
        // than two hex digits.
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}
