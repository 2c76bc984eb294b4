// A bounded text builder with snprintf's contract: it never writes past the buffer, always
// terminates when there is room, and counts the full length of everything appended.
#pragma once

#include <cstddef>

struct kr_textbuf {
    char *buf;
    size_t size;
    size_t len; // full length appended, may exceed size - 1
};

kr_textbuf kr_textbuf_make(char *buf, size_t size);
void kr_textbuf_put(kr_textbuf *t, const char *text, size_t n);
void kr_textbuf_str(kr_textbuf *t, const char *text);
void kr_textbuf_char(kr_textbuf *t, char c);
void kr_textbuf_printf(kr_textbuf *t, const char *format, ...) __attribute__((format(printf, 2, 3)));
void kr_textbuf_uint(kr_textbuf *t, unsigned long long v);
void kr_textbuf_int(kr_textbuf *t, long long v);
