// The page's keyboard: the page's key handler (engine/assets/web/kr-page.js) turns each key into
// the game's two bytes and appends them to a ring that lives in the input state here; poll takes
// them out. Waiting for a key yields to the browser, so the page keeps drawing and taking keys.
#include <emscripten.h>

#include <cstdlib>

#include "machine/ctx.h"

namespace {

constexpr uint32_t RING = 256; // keys the page may type ahead

// Written by the page at `head`, read here at `tail`; the layout is the page's too. `idle`
// counts the polls that found no key, so the page (and its tests) can tell when the game has
// taken every key and is waiting again.
struct kr_web_input_state {
    uint8_t keys[RING][2];
    uint32_t head;
    uint32_t tail;
    uint32_t idle;
};

EM_JS(void, web_attach_keys, (kr_web_input_state * ring, int size), {
    if (Module.krPage) Module.krPage.attachKeys(ring, size);
});

int web_input_init(kr_ctx *ctx) {
    auto *s = static_cast<kr_web_input_state *>(std::calloc(1, sizeof(kr_web_input_state)));
    if (!s) return -1;
    ctx->input_state = s;
    web_attach_keys(s, static_cast<int>(RING));
    return 0;
}

int web_poll(kr_ctx *ctx, uint8_t key[2]) {
    auto *s = static_cast<kr_web_input_state *>(ctx->input_state);
    if (!s) return -1;
    uint32_t head = __atomic_load_n(&s->head, __ATOMIC_ACQUIRE);
    if (s->tail == head) {
        s->idle++;
        return 0;
    }
    key[0] = s->keys[s->tail % RING][0];
    key[1] = s->keys[s->tail % RING][1];
    s->tail++;
    return 1;
}

// Sleeps between polls; each sleep hands the browser its turn.
int web_wait(kr_ctx *ctx, uint8_t key[2]) {
    for (;;) {
        int r = web_poll(ctx, key);
        if (r != 0) return r;
        emscripten_sleep(10);
    }
}

void web_input_shutdown(kr_ctx *ctx) {
    web_attach_keys(nullptr, 0);
    std::free(ctx->input_state);
    ctx->input_state = nullptr;
}

} // namespace

const kr_input_ops kr_input_web = {
    .name = "web",
    .init = web_input_init,
    .poll = web_poll,
    .wait = web_wait,
    .shutdown = web_input_shutdown,
};
