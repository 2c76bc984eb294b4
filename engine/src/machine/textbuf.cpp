/*
 * Appends formatted text and decimal numbers to a bounded buffer. Everything advances the same
 * len, which keeps counting past the end, so a caller can compare it with size to detect a cut.
 */
#include "machine/textbuf.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

kr_textbuf kr_textbuf_make(char *buf, size_t size) {
    if (buf && size > 0) buf[0] = 0;
    // A null buffer gets size 0, so later appends store nothing and only count.
    return kr_textbuf{buf, buf ? size : 0, 0};
}

void kr_textbuf_printf(kr_textbuf *t, const char *format, ...) {
    char small[256];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof small)
        return kr_textbuf_put(t, small, static_cast<size_t>(n));
    // Longer than the scratch buffer: format straight into the destination's remaining room.
    size_t room = t->len < t->size ? t->size - t->len : 0;
    // The first pass consumed the arguments, so they are started again.
    va_start(ap, format);
    if (room > 0) std::vsnprintf(t->buf + t->len, room, format, ap);
    va_end(ap);
    t->len += static_cast<size_t>(n);
}

void kr_textbuf_uint(kr_textbuf *t, unsigned long long v) {
    // Most numbers of the digest JSON are bytes.
    if (v < 10) return kr_textbuf_char(t, static_cast<char>('0' + v));
    if (v < 100) {
        const char two[2] = {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
        return kr_textbuf_put(t, two, 2);
    }
    char digits[24];
    int n = 0;
    // Digits fill the array from its end, lowest first; do-while would still give zero one digit.
    do {
        digits[sizeof digits - 1 - n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    kr_textbuf_put(t, digits + sizeof digits - n, static_cast<size_t>(n));
}

void kr_textbuf_int(kr_textbuf *t, long long v) {
    if (v < 0) {
        kr_textbuf_char(t, '-');
        // Negating as unsigned keeps the most negative value from overflowing.
        kr_textbuf_uint(t, 0ull - static_cast<unsigned long long>(v));
    } else {
        kr_textbuf_uint(t, static_cast<unsigned long long>(v));
    }
}
