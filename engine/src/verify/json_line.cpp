#include "verify/json_line.h"

#include <cstring>

namespace {

// value() calls itself for each level, so this bounds the call stack. The outermost value has
// depth 0, and one at depth 65 is refused.
constexpr int MAX_DEPTH = 64;

struct parser {
    // The text runs from p up to but not including end and need not finish with a null byte, so p
    // has to be checked against end before it is read.
    const char *p;
    const char *end;
    std::string *error;

    bool fail(const char *why) {
        // The first reason stands, which needs error to be empty at the start.
        if (error->empty()) *error = why;
        return false;
    }
    void blanks() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
    }
    bool literal(const char *word) {
        size_t n = std::strlen(word);
        if (static_cast<size_t>(end - p) < n || std::memcmp(p, word, n) != 0)
            return fail("not JSON");
        p += n;
        return true;
    }
    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    static void put_utf8(std::string *s, unsigned cp) {
        if (cp < 0x80) {
            s->push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            s->push_back(static_cast<char>(0xC0 | cp >> 6));
            s->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            // Three bytes are enough, since four hex digits reach 0xFFFF at most. 0x20AC becomes
            // E2 82 AC.
            s->push_back(static_cast<char>(0xE0 | cp >> 12));
            s->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            s->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    // Called with p on the opening quote; on success leaves it after the closing one. Plain
    // stretches are copied in one append, and an escape ends a stretch.
    bool string(std::string *s) {
        ++p; // the opening quote
        for (;;) {
            const char *run = p;
            while (p < end && *p != '"' && *p != '\\')
                ++p;
            s->append(run, static_cast<size_t>(p - run));
            if (p >= end) return fail("a string does not end");
            if (*p == '"') {
                ++p;
                return true;
            }
            if (++p >= end) return fail("a string does not end");
            char e = *p++;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                s->push_back(e);
                break;
            case 'b':
                s->push_back('\b');
                break;
            case 'f':
                s->push_back('\f');
                break;
            case 'n':
                s->push_back('\n');
                break;
            case 'r':
                s->push_back('\r');
                break;
            case 't':
                s->push_back('\t');
                break;
            case 'u': {
                if (end - p < 4) return fail("a \\u escape is cut short");
                unsigned cp = 0;
                for (int i = 0; i < 4; ++i) {
                    int v = hex(p[i]);
                    if (v < 0) return fail("a \\u escape is not hexadecimal");
                    cp = cp * 16 + static_cast<unsigned>(v);
                }
                p += 4;
                if (cp <= 0xFF)
                    s->push_back(static_cast<char>(cp));
                else
                    put_utf8(s, cp);
                break;
            }
            default:
                return fail("an unknown escape in a string");
            }
        }
    }
    bool number(long long *v) {
        bool negative = *p == '-';
        if (negative) ++p;
        if (p >= end || *p < '0' || *p > '9') return fail("not JSON");
        unsigned long long n = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            // Tested before multiplying, so n * 10 + 9 fits the unsigned type. The last digit may
            // still pass the signed limit, which the check after the loop catches:
            // 9223372036854775807 is the largest magnitude accepted, with either sign.
            if (n > (~0ULL >> 1) / 10) return fail("a number is too large");
            n = n * 10 + static_cast<unsigned>(*p - '0');
        }
        if (p < end && (*p == '.' || *p == 'e' || *p == 'E')) return fail("a number is not whole");
        if (n > static_cast<unsigned long long>(~0ULL >> 1)) return fail("a number is too large");
        *v = negative ? -static_cast<long long>(n) : static_cast<long long>(n);
        return true;
    }
    bool value(vfy_json *out, int depth) {
        if (depth > MAX_DEPTH) return fail("nested too deeply");
        blanks();
        if (p >= end) return fail("a value is missing");
        switch (*p) {
        case '"':
            out->kind = vfy_json::STRING;
            return string(&out->text);
        case 't':
            out->kind = vfy_json::BOOL;
            out->boolean = true;
            return literal("true");
        case 'f':
            out->kind = vfy_json::BOOL;
            return literal("false");
        case 'n':
            out->kind = vfy_json::NUL;
            return literal("null");
        case '[': {
            out->kind = vfy_json::ARRAY;
            ++p;
            blanks();
            if (p < end && *p == ']') {
                ++p;
                return true;
            }
            for (;;) {
                out->items.emplace_back();
                // The pointer to the new element stays good during the call, as the recursion adds
                // to that element's own items and not to this list.
                if (!value(&out->items.back(), depth + 1)) return false;
                blanks();
                if (p < end && *p == ',') {
                    ++p;
                    continue;
                }
                if (p < end && *p == ']') {
                    ++p;
                    return true;
                }
                return fail("an array is not closed");
            }
        }
        case '{': {
            out->kind = vfy_json::OBJECT;
            ++p;
            blanks();
            if (p < end && *p == '}') {
                ++p;
                return true;
            }
            for (;;) {
                blanks();
                if (p >= end || *p != '"') return fail("an object key is not a string");
                out->keys.emplace_back();
                if (!string(&out->keys.back())) return false;
                blanks();
                if (p >= end || *p != ':') return fail("an object key has no value");
                ++p;
                // Added right after its key, so that keys[i] and items[i] belong together, which
                // get() relies on.
                out->items.emplace_back();
                if (!value(&out->items.back(), depth + 1)) return false;
                blanks();
                if (p < end && *p == ',') {
                    ++p;
                    continue;
                }
                if (p < end && *p == '}') {
                    ++p;
                    return true;
                }
                return fail("an object is not closed");
            }
        }
        default:
            out->kind = vfy_json::NUMBER;
            return number(&out->number);
        }
    }
};

} // namespace

const vfy_json *vfy_json::get(const char *key) const {
    if (kind != OBJECT) return nullptr;
    // With a duplicate key the first one wins.
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

bool vfy_json_parse(const char *data, size_t length, vfy_json *out, std::string *error) {
    *out = vfy_json();
    // fail() keeps an existing reason, so one left from an earlier line would hide the new one.
    error->clear();
    parser ps{data, data + length, error};
    if (!ps.value(out, 0)) return false;
    ps.blanks();
    if (ps.p != ps.end) return ps.fail("text follows the value");
    return true;
}

bool vfy_json_only_string(const std::string &line, const char *key, std::string *out) {
    std::string head = std::string("{\"") + key + "\":\"";
    if (line.size() < head.size() + 2 || line.compare(0, head.size(), head) != 0 ||
        line.back() != '}')
        return false;
    std::string error;
    // The range starts at the value's opening quote, where string() expects it, and leaves out the
    // final brace. For {"key":"a"} that is offsets 7 to 9, and the string must end exactly there.
    parser ps{line.data() + head.size() - 1, line.data() + line.size() - 1, &error};
    out->clear();
    return ps.string(out) && ps.p == ps.end;
}

void vfy_json_append_string(std::string *out, const std::string &bytes) {
    static const char digits[] = "0123456789ABCDEF";
    out->push_back('"');
    for (unsigned char b : bytes) {
        if (b == '"' || b == '\\') {
            out->push_back('\\');
            out->push_back(static_cast<char>(b));
        } else if (b < 0x20 || b > 0x7E) {
            char esc[6] = {'\\', 'u', '0', '0', digits[b >> 4], digits[b & 15]};
            out->append(esc, 6);
        } else {
            out->push_back(static_cast<char>(b));
        }
    }
    out->push_back('"');
}
