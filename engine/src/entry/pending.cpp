// Entry points of features that this build does not carry yet. Each says so plainly; none
// pretends to work.
#include <cstdio>

#include "info.h"

int kr_ega_check(kr_ctx *, char *reason, size_t size) {
    std::snprintf(reason, size, "EGA art is not part of this build yet");
    return 1;
}
