// What the binary says about itself: the build line (--version) and the licence record
// (--licenses).
#pragma once

#include <cstddef>
#include <cstdio>

// The one-line build description; returns its length (size - 1 when cut, 0 for no buffer).
int kr_build_info(char *buf, size_t size);
// --version: the build line and a newline on out; returns the exit status 0.
int kr_print_build_info(FILE *out);
// --licenses: the licence or notice of every part the binary carries; nothing for a null stream.
void kr_licenses_print(FILE *out);
