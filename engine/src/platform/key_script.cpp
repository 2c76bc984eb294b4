/*
 * Turns a key script into an array of two-byte entries that the headless input plays in order. A
 * load takes the whole text into memory, copies it to a temporary stream and parses that line by
 * line: the first token of a line gives a code and a repeat count, and that many entries are
 * appended. The array belongs to the kr_key_script; a refused token or a full table releases it at
 * once.
 */
#include "platform/key_script.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "files/fs.h"
#include "machine/backends.h"
#include "machine/recording.h"

namespace {

struct named_key {
    const char *name;
    uint8_t code;
};

constexpr named_key KEY_NAMES[] = {
    {"SP", KR_KEY_SPACE}, {"CR", KR_KEY_RETURN},  {"LF", KR_KEY_LINE_FEED},
    {"TAB", KR_KEY_TAB},  {"ESC", KR_KEY_ESCAPE}, {"BS", KR_KEY_BACKSPACE},
    {"NUL", 0x00},        {"DEL", KR_KEY_DELETE},
};

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Doubles the capacity from 64, so the 65th entry grows the array to 128. When realloc fails, the
// old block still stands in s for the caller to free.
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

// Writes zeros over the blanks, so the words point into line and last only as long as it does. A
// longer word that merely begins with the mark is refused, since a blank must follow the mark.
int kr_key_script_header(char *line, char **words, int max) {
    size_t mark = std::strlen(KR_RECORDING_MARK);
    if (std::strncmp(line, KR_RECORDING_MARK, mark) != 0 || !is_blank(line[mark])) return -1;
    int n = 0;
    for (char *p = line + mark; *p;) {
        while (*p && is_blank(*p))
            *p++ = 0;
        if (!*p) break;
        if (n == max) return -2;
        words[n++] = p;
        while (*p && !is_blank(*p))
            ++p;
    }
    return n;
}

size_t kr_key_token_repeat(const char *token) {
    if (std::strncmp(token, "WAIT*", 5) != 0) return 1;
    size_t n = 0;
    const char *p = token + 5;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + static_cast<size_t>(*p - '0');
        // Stopping here keeps n small enough that a long row of digits cannot overflow it.
        if (n > KR_SCRIPT_MAX_ENTRIES) return 0;
    }
    // WAIT*12 gives 12; WAIT*, WAIT*0 and WAIT*3x give 0, which kr_key_token_code turns into a
    // refusal.
    return *p || p == token + 5 ? 0 : n;
}

int kr_key_token_code(const char *token) {
    if (std::strcmp(token, "WAIT") == 0) return KR_SCRIPT_WAIT;
    if (std::strcmp(token, "CLOSE") == 0) return KR_SCRIPT_CLOSE;
    if (std::strncmp(token, "WAIT*", 5) == 0)
        return kr_key_token_repeat(token) ? KR_SCRIPT_WAIT : -1;
    for (const named_key &k : KEY_NAMES)
        if (strcasecmp(token, k.name) == 0) return k.code;
    if (token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        unsigned v = 0;
        // Only the low eight bits are kept, so 0x141 gives 0x41 and the code fits an entry's byte.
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
        // The cut comes before the token is found, so the # key itself has to be written as 0x23.
        if (char *hash = std::strchr(line, '#')) *hash = 0;
        char *tok = line;
        while (*tok && is_blank(*tok))
            ++tok;
        if (!*tok) continue;
        char *end = tok;
        while (*end && !is_blank(*end))
            ++end;
        *end = 0;
        // Has to come before the token lookup, which would refuse EOF as unknown; lines after it
        // are not read.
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
        // Checked for the whole repeat at once, so a WAIT*N that is too long appends nothing. Both
        // terms are at most KR_SCRIPT_MAX_ENTRIES, so the sum cannot wrap.
        bool room = s->count + repeat <= KR_SCRIPT_MAX_ENTRIES;
        // CLOSE is 0x100 and does not fit a byte, hence the WAIT code told apart by its mark.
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

// Leaves the struct itself to its owner; the null entries after the reset make a second call
// harmless.
void kr_key_script_free(kr_key_script *s) {
    std::free(s->entries);
    *s = kr_key_script{};
}

// MEND: the script is read whole under a bound, never blocking in the open: /dev/zero was read
// for ever, and a named pipe no program writes to held the run in its open. A pipe is read as
// long as something comes through it.
int kr_key_script_read(const char *path, char **text, size_t *size, FILE *err) {
    const char *name = path ? path : "(null)";
    kr_input_result r =
        kr_fs_read_input(path, KR_SCRIPT_MAX_BYTES, true, KR_SCRIPT_PIPE_IDLE_MS, text, size);
    const char *why = nullptr;
    char line[160];
    switch (r) {
    case KR_INPUT_OK:
        return 0;
    case KR_INPUT_OPEN:
        std::snprintf(line, sizeof line, "cannot open script '%s'", name);
        break;
    case KR_INPUT_KIND:
        why = errno == EISDIR ? std::strerror(errno) : "not a file, a device or a pipe";
        std::snprintf(line, sizeof line, "cannot read script '%s': %s", name, why);
        break;
    case KR_INPUT_TOO_LARGE:
        std::snprintf(line, sizeof line,
                      "script '%s' is larger than any key script (%zu MiB); not played", name,
                      KR_SCRIPT_MAX_BYTES >> 20);
        break;
    case KR_INPUT_IDLE:
        std::snprintf(line, sizeof line,
                      "script '%s' is a pipe through which nothing came for %d s; not played", name,
                      KR_SCRIPT_PIPE_IDLE_MS / 1000);
        break;
    // EIO stands in when errno is 0, so the message does not give success as the reason.
    default:
        // MEND: a script that cannot be read (a read error part-way) was played as a shortened
        // one; it ends the start like a script that does not open.
        std::snprintf(line, sizeof line, "cannot read script '%s': %s", name,
                      std::strerror(errno ? errno : EIO));
        break;
    }
    if (err) std::fprintf(err, "kr: %s\n", line);
    return -1;
}

int kr_key_script_parse_text(kr_key_script *s, const char *text, size_t size, const char *path,
                             FILE *err) {
    *s = kr_key_script{};
    if (size == 0) return 0;
    // A scratch stream of the bytes: the parser reads streams, on every platform.
    FILE *in = std::tmpfile();
    if (!in) return -1;
    // The stream stands at its end after the write, and C requires a repositioning between writing
    // and reading.
    if (std::fwrite(text, 1, size, in) != size || std::fseek(in, 0, SEEK_SET) != 0) {
        std::fclose(in);
        return -1;
    }
    int rc = kr_key_script_parse(s, in, path, err);
    std::fclose(in);
    return rc;
}

// The text can be freed after the parse because entries hold codes, not pointers into it. s is
// emptied first, so a failed read leaves nothing stale in it.
int kr_key_script_load(kr_key_script *s, const char *path, FILE *err) {
    *s = kr_key_script{};
    char *text = nullptr;
    size_t size = 0;
    if (kr_key_script_read(path, &text, &size, err) != 0) return -1;
    int rc = kr_key_script_parse_text(s, text, size, path, err);
    std::free(text);
    return rc;
}
