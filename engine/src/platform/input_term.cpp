// The terminal input is a stub in this system: it refuses to start.
#include <cstdio>

#include "machine/ctx.h"

namespace {

int term_init(kr_ctx *) {
    std::fprintf(stderr, "kr: terminal input is not available in this build; use --renderer=sdl "
                         "(the default in an SDL build)\n");
    return -1;
}
int term_poll(kr_ctx *, uint8_t *) {
    return -1;
}
int term_wait(kr_ctx *, uint8_t *) {
    return 0;
}
void term_shutdown(kr_ctx *) {}

} // namespace

const kr_input_ops kr_input_term = {
    .name = "term-stub",
    .init = term_init,
    .poll = term_poll,
    .wait = term_wait,
    .shutdown = term_shutdown,
};
