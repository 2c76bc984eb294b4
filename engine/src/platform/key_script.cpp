#include "platform/key_script.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "machine/backends.h"
#include "machine/recording.h"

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

bool append(kr_key_script *s, uint8_t code, uint8_t mark = 0) {
    if (s->count >= KR_SCRIPT_MAX_ENTRIES) return false;
    if (s->count == s->capacity) {
        size_t cap = s->capacity ? s->capacity * 2 : 64;
        void *grown = std::realloc(s->entries, cap * sizeof s->entries[0]);
        if (!grown) return false;
        s->entries = static_cast<uint8_t(*)[2]>(grown);
        s->capacity = cap;
    }
    s->entries[s->count][0] = code;
    s->entries[s->count][1] = mark;
    s->count++;
    return true;
}

} // namespace

int kr_key_script_header(char *line, char **words, int max) {
    size_t mark = std::strlen(KR_RECORDING_MARK);
    if (std::strncmp(line, KR_RECORDING_MARK, mark) != 0 || !is_blank(line[mark])) return -1;
    int n = 0;
    for (char *p = line + mark; *p;) {
        while (*p && is_blank(*p)) *p++ = 0;
        if (!*p) break;
        if (n == max) return -2;
        words[n++] = p;
        while (*p && !is_blank(*p)) ++p;
    }
    return n;
}

size_t kr_key_token_repeat(const char *token) {
    if (std::strncmp(token, "WAIT*", 5) != 0) return 1;
    size_t n = 0;
    const char *p = token + 5;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + static_cast<size_t>(*p - '0');
        if (n > KR_SCRIPT_MAX_ENTRIES) return 0;
    }
    return *p || p == token + 5 ? 0 : n;
}

int kr_key_token_code(const char *token) {
    if (std::strcmp(token, "WAIT") == 0) return KR_SCRIPT_WAIT;
    if (std::strcmp(token, "CLOSE") == 0) return KR_SCRIPT_CLOSE;
    if (std::strncmp(token, "WAIT*", 5) == 0) return kr_key_token_repeat(token) ? KR_SCRIPT_WAIT : -1;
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
        bool close = code == KR_SCRIPT_CLOSE;
        size_t repeat = kr_key_token_repeat(tok);
        bool room = s->count + repeat <= KR_SCRIPT_MAX_ENTRIES;
        for (size_t i = 0; room && i < repeat; ++i)
            room = append(s, close ? KR_SCRIPT_WAIT : static_cast<uint8_t>(code),
                          close ? KR_SCRIPT_CLOSE_MARK : 0);
        if (!room) {
            if (err && s->count + repeat > KR_SCRIPT_MAX_ENTRIES)
                std::fprintf(err, "kr: %s:%zu: the script holds more than %zu entries\n",
                             path ? path : "(null)", s->count + 1, KR_SCRIPT_MAX_ENTRIES);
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

int kr_key_script_load(kr_key_script *s, const char *path, FILE *err) {
    *s = kr_key_script{};
    FILE *in = path ? std::fopen(path, "r") : nullptr;
    if (!in) {
        if (err) std::fprintf(err, "kr: cannot open script '%s'\n", path ? path : "(null)");
        return -1;
    }
    errno = 0;
    int rc = kr_key_script_parse(s, in, path, err);
    int error = errno;
    // MEND: a script that cannot be read (a directory, a read error part-way) was played as an
    // empty or shortened one; it ends the start like a script that does not open.
    if (rc == 0 && std::ferror(in)) {
        if (err) std::fprintf(err, "kr: cannot read script '%s': %s\n", path, std::strerror(error ? error : EIO));
        kr_key_script_free(s);
        rc = -1;
    }
    std::fclose(in);
    return rc;
}
