/*
 * Hands out a file's lines from a fixed buffer that fread refills, so a line may be pieced
 * together from several refills. The stream comes from open or attach before next is called, and
 * the destructor closes only one that open made.
 */
#include "verify/lines.h"

#include <cstring>

vfy_lines::~vfy_lines() {
    if (owned_ && file_) std::fclose(file_);
}

bool vfy_lines::open(const std::string &path) {
    file_ = std::fopen(path.c_str(), "rb");
    owned_ = true;
    return file_ != nullptr;
}

void vfy_lines::attach(FILE *stream) {
    file_ = stream;
    owned_ = false;
}

int vfy_lines::next(std::string *line) {
    line->clear();
    if (!file_) return -1;
    bool any = false;
    for (;;) {
        if (pos_ == len_) {
            len_ = std::fread(buf_, 1, sizeof buf_, file_);
            pos_ = 0;
            if (len_ == 0) {
                if (std::ferror(file_)) return -1;
                // "a\nb" gives "a", then "b" without its newline, then 0; a file that ends in a
                // newline gives no extra empty line.
                if (!any) return 0;
                ++number_;
                return 1; // a last line without its newline
            }
        }
        any = true;
        const char *start = buf_ + pos_;
        const auto *nl = static_cast<const char *>(std::memchr(start, '\n', len_ - pos_));
        size_t n = nl ? static_cast<size_t>(nl - start) : len_ - pos_;
        if (line->size() + n > VFY_MAX_LINE) return -1;
        line->append(start, n);
        pos_ += n;
        if (nl) {
            ++pos_;
            ++number_;
            return 1;
        }
    }
}
