#include "machine/json.h"

#include <cstring>

void kr_json_put_string(FILE *out, const char *bytes, size_t length) {
    static const char digits[] = "0123456789ABCDEF";
    std::fputc('"', out);
    for (size_t i = 0; i < length; ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '"' || b == '\\') {
            std::fputc('\\', out);
            std::fputc(b, out);
        } else if (b < 0x20 || b > 0x7E) {
            char esc[7] = {'\\', 'u', '0', '0', digits[b >> 4], digits[b & 15], 0};
            std::fputs(esc, out);
        } else {
            std::fputc(b, out);
        }
    }
    std::fputc('"', out);
}

void kr_json_put_cstring(FILE *out, const char *text) {
    kr_json_put_string(out, text, std::strlen(text));
}
