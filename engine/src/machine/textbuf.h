// A bounded text builder with snprintf's contract: it never writes past the buffer, always
// terminates when there is room, and counts the full length of everything appended.
#pragma once

#include <cstddef>
#include <cstring>

struct kr_textbuf {
    char *buf;
    size_t size;
    size_t len; // full length appended, may exceed size - 1
};

kr_textbuf kr_textbuf_make(char *buf, size_t size);

// The three appends are here in the header: the state digest, built at every step of the replay
// report, is made of many short ones, most of them of texts whose length is known at compile time.
inline void kr_textbuf_put(kr_textbuf *t, const char *text, size_t n) {
    if (t->len + n < t->size) { // the whole text with its terminator: the common case
        std::memcpy(t->buf + t->len, text, n);
        t->len += n;
        t->buf[t->len] = 0;
        return;
    }
    if (t->len + 1 < t->size) {
        size_t room = t->size - 1 - t->len;
        size_t k = n < room ? n : room;
        std::memcpy(t->buf + t->len, text, k);
        t->buf[t->len + k] = 0;
    }
    t->len += n;
}
inline void kr_textbuf_str(kr_textbuf *t, const char *text) {
    kr_textbuf_put(t, text, std::strlen(text));
}
inline void kr_textbuf_char(kr_textbuf *t, char c) {
    kr_textbuf_put(t, &c, 1);
}
void kr_textbuf_printf(kr_textbuf *t, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void kr_textbuf_uint(kr_textbuf *t, unsigned long long v);
void kr_textbuf_int(kr_textbuf *t, long long v);
