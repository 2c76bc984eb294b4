#include "platform/key_script.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "machine/backends.h"

namespace {

struct named_key {
    const char *name;
    uint8_t code;
};

constexpr named_key KEY_NAMES[] = {
    {"SP", KR_KEY_SPACE},   {"CR", KR_KEY_RETURN},   {"LF", KR_KEY_LINE_FEED}, {"TAB", KR_KEY_TAB},
    {"ESC", KR_KEY_ESCAPE}, {"BS", KR_KEY_BACKSPACE}, {"NUL", 0x00},           {"DEL", KR_KEY_DELETE},
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool append(kr_key_script *s, uint8_t code) {
    if (s->count == s->capacity) {
        size_t cap = s->capacity ? s->capacity * 2 : 64;
        void *grown = std::realloc(s->entries, cap * sizeof s->entries[0]);
        if (!grown) return false;
        s->entries = static_cast<uint8_t(*)[2]>(grown);
        s->capacity = cap;
    }
    s->entries[s->count][0] = code;
    s->entries[s->count][1] = 0;
    s->count++;
    return true;
}

} // namespace

int kr_key_token_code(const char *token) {
    if (std::strcmp(token, "WAIT") == 0) return KR_SCRIPT_WAIT;
    for (const named_key &k : KEY_NAMES)
        if (strcasecmp(token, k.name) == 0) return k.code;
    if (token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        unsigned v = 0;
        for (const char *p = token + 2; hex_digit(*p) >= 0; ++p)
            v = (v << 4 | static_cast<unsigned>(hex_digit(*p))) & 0xFF;
        return static_cast<int>(v);
    }
    if (token[0] && !token[1]) return static_cast<unsigned char>(token[0]);
    return -1;
}

int kr_key_script_parse(kr_key_script *s, FILE *in, const char *path, FILE *err) {
    *s = kr_key_script{};
    char line[256];
    while (std::fgets(line, sizeof line, in)) {
        if (char *hash = std::strchr(line, '#')) *hash = 0;
        char *tok = line;
        while (*tok && is_blank(*tok)) ++tok;
        if (!*tok) continue;
        char *end = tok;
        while (*end && !is_blank(*end)) ++end;
        *end = 0;
        if (std::strcmp(tok, "EOF") == 0) break;
        int code = kr_key_token_code(tok);
        if (code < 0) {
            if (err)
                std::fprintf(err, "kr: %s:%zu: unknown key token '%s'\n", path ? path : "(null)",
                             s->count + 1, tok);
            kr_key_script_free(s);
            return -1;
        }
        if (!append(s, static_cast<uint8_t>(code))) {
            kr_key_script_free(s);
            return -1;
        }
    }
    return 0;
}

void kr_key_script_free(kr_key_script *s) {
    std::free(s->entries);
    *s = kr_key_script{};
}
