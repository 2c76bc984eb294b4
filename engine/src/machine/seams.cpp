#include "machine/seams.h"

#include <bit>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/dump.h"
#include "machine/recording.h"
#include "machine/replay.h"
#include "machine/rng.h"
#include "machine/steplog.h"
#include "machine/trace.h"
#include "machine/vram.h"

namespace {

// The message window of the game: rows 20 to 23.
constexpr int KR_TEXT_TOP = 20;
constexpr int KR_TEXT_BOTTOM = 23;

void sync_cursor(kr_ctx *ctx) {
    kr_vram_goto(&ctx->vram, ctx->ds[KR_DS_TEXT_ROW], ctx->ds[KR_DS_TEXT_COL]);
}

// DOS new-line step of 5003: byte arithmetic on the DS cursor, scrolling rows 20..23.
void new_line(kr_ctx *ctx, bool reset_col) {
    uint8_t *ds = ctx->ds;
    if (reset_col) ds[KR_DS_TEXT_COL] = ds[KR_DS_LEFT_MARGIN];
    ds[KR_DS_TEXT_ROW] = static_cast<uint8_t>(ds[KR_DS_TEXT_ROW] + 1);
    if (ds[KR_DS_TEXT_ROW] > KR_TEXT_BOTTOM) {
        kr_vram_scroll_window(&ctx->vram, KR_TEXT_TOP, KR_TEXT_BOTTOM, 0, ds[KR_DS_RIGHT_MARGIN],
                              ds[KR_DS_TEXT_ATTR]);
        ds[KR_DS_TEXT_ROW] = KR_TEXT_BOTTOM;
    }
    sync_cursor(ctx);
}

bool line_end(uint8_t c) {
    return c == 0x0D || c == 0x0A;
}

constexpr uint64_t ONES = 0x0101010101010101u, HIGHS = 0x8080808080808080u;

// Whether a byte of v (each below 0x80) may be b: never false when one is.
bool may_hold(uint64_t v, uint8_t b) {
    uint64_t x = v ^ (ONES * b);
    return ((x - ONES) & ~x & HIGHS) != 0;
}

// How many characters from text[from] on, before limit, are not a line break (masked to seven
// bits, as 5003 looks at them): eight at a time while no break can be among them.
size_t plain_count(const uint8_t *text, size_t from, size_t limit) {
    size_t i = from;
    for (; i + 8 <= limit; i += 8) {
        uint64_t v;
        std::memcpy(&v, text + i, 8);
        v &= ONES * 0x7F;
        if (may_hold(v, 0x0D) || may_hold(v, 0x0A)) break;
    }
    while (i < limit && !line_end(text[i] & 0x7F))
        ++i;
    return i - from;
}

// Whether a byte of v (each below 0x80) may be below 0x0E, as both line breaks are: never
// false when one is.
bool may_hold_control(uint64_t v) {
    return ((v - ONES * 0x0E) & ~v & HIGHS) != 0;
}

// Four characters (in the low half of x) as four cells: each character in the low byte of a
// 16-bit lane, the attributes ORed above them.
uint64_t spread(uint64_t x, uint64_t attrs) {
    x = (x | x << 16) & 0x0000FFFF0000FFFFu;
    return ((x | x << 8) & 0x00FF00FF00FF00FFu) | attrs;
}

// Characters of text (masked to seven bits) with the attribute into the cells from cell, up to
// limit or to the first line break: how many; changed is set when a cell changed. On a
// little-endian machine eight or four at a time while no control character can be among them.
size_t store_plain(uint8_t *cell, const uint8_t *text, size_t limit, uint8_t attr, bool *changed) {
    uint64_t diff = 0;
    size_t k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t attrs = 0x0100010001000100u * attr;
        for (; k + 8 <= limit; k += 8) {
            uint64_t eight, was[2];
            std::memcpy(&eight, text + k, 8);
            eight &= ONES * 0x7F;
            if (may_hold_control(eight)) break;
            const uint64_t now[2] = {spread(eight & 0xFFFFFFFFu, attrs),
                                     spread(eight >> 32, attrs)};
            std::memcpy(was, cell + k * 2, 16);
            diff |= (was[0] ^ now[0]) | (was[1] ^ now[1]);
            std::memcpy(cell + k * 2, now, 16);
        }
        for (; k + 4 <= limit; k += 4) {
            uint32_t four;
            std::memcpy(&four, text + k, 4);
            uint64_t x = four & 0x7F7F7F7Fu;
            if (may_hold_control(x | 0xFFFFFFFF00000000u)) break;
            x = spread(x, attrs);
            uint64_t was;
            std::memcpy(&was, cell + k * 2, 8);
            diff |= was ^ x;
            std::memcpy(cell + k * 2, &x, 8);
        }
    }
    for (; k < limit; ++k) {
        auto c = static_cast<uint8_t>(text[k] & 0x7F);
        if (line_end(c)) break;
        diff |= static_cast<unsigned>(cell[k * 2] ^ c) | (cell[k * 2 + 1] ^ attr);
        cell[k * 2] = c;
        cell[k * 2 + 1] = attr;
    }
    if (diff) *changed = true;
    return k;
}

// The commonest print: a reply, a prompt or a panel line of 4 to 16 characters without a line
// break, whole on the cursor's row before the margin. With SSE2 the characters are interleaved
// with the attribute eight cells at a time, the first and the last eight (or four) overlapping;
// false (nothing stored) for any other text, which print_run takes.
bool print_short(kr_ctx *ctx, const char *text, size_t len) {
#if defined(__SSE2__)
    uint8_t *ds = ctx->ds;
    uint8_t row = ds[KR_DS_TEXT_ROW], col = ds[KR_DS_TEXT_COL];
    if (len < 4 || len > 16 || row >= KR_VRAM_ROWS || col + len > ds[KR_DS_RIGHT_MARGIN] ||
        col + len > KR_VRAM_COLS)
        return false;
    const size_t tail_at = len >= 8 ? len - 8 : len - 4;
    __m128i head, tail;
    if (len >= 8) {
        head = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(text));
        tail = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(text + tail_at));
    } else {
        int32_t h, t;
        std::memcpy(&h, text, 4);
        std::memcpy(&t, text + tail_at, 4);
        head = _mm_cvtsi32_si128(h);
        tail = _mm_cvtsi32_si128(t);
    }
    const __m128i seven_bits = _mm_set1_epi8(0x7F);
    head = _mm_and_si128(head, seven_bits);
    tail = _mm_and_si128(tail, seven_bits);
    // Line breaks and every other character below 0x0E go the long way.
    __m128i both = len >= 8 ? _mm_unpacklo_epi64(head, tail) : _mm_unpacklo_epi32(head, tail);
    int looked = len >= 8 ? 0xFFFF : 0xFF;
    if (_mm_movemask_epi8(_mm_cmplt_epi8(both, _mm_set1_epi8(0x0E))) & looked) return false;
    const __m128i attr = _mm_set1_epi8(static_cast<char>(ds[KR_DS_TEXT_ATTR]));
    kr_vram *g = &ctx->vram;
    uint8_t *at_head = g->cells + (row * KR_VRAM_COLS + col) * 2, *at_tail = at_head + tail_at * 2;
    __m128i head_cells = _mm_unpacklo_epi8(head, attr), tail_cells = _mm_unpacklo_epi8(tail, attr);
    int same;
    if (len >= 8) {
        __m128i was_head = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at_head));
        __m128i was_tail = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at_tail));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(at_head), head_cells);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(at_tail), tail_cells);
        same = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(was_head, head_cells),
                                               _mm_cmpeq_epi8(was_tail, tail_cells)));
    } else {
        __m128i was_head = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(at_head));
        __m128i was_tail = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(at_tail));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(at_head), head_cells);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(at_tail), tail_cells);
        same = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(was_head, head_cells),
                                               _mm_cmpeq_epi8(was_tail, tail_cells))) |
               0xFF00;
    }
    if (same != 0xFFFF) g->dirty = 1;
    g->cells_written += len;
    ds[KR_DS_TEXT_COL] = static_cast<uint8_t>(col + len);
    sync_cursor(ctx);
    return true;
#else
    (void)ctx;
    (void)text;
    (void)len;
    return false;
#endif
}

// The characters of 5003 for a run that traces nothing: the same stores, counts and new lines as
// a call of seam_char_print for each. The text goes in pieces that end at a line break or at the
// right margin; the DS cursor is written back before each new line and once at the end.
void print_run(kr_ctx *ctx, const uint8_t *text, size_t len) {
    if (len == 0) return;
    uint8_t *ds = ctx->ds;
    kr_vram *g = &ctx->vram;
    uint8_t row = ds[KR_DS_TEXT_ROW], col = ds[KR_DS_TEXT_COL];
    const uint8_t attr = ds[KR_DS_TEXT_ATTR], margin = ds[KR_DS_RIGHT_MARGIN];
    // Most texts are a word or a prompt that fits before the margin on the grid's row.
    if (row < KR_VRAM_ROWS && col + len <= margin && col + len <= KR_VRAM_COLS) {
        bool changed = false;
        size_t n =
            store_plain(g->cells + (row * KR_VRAM_COLS + col) * 2, text, len, attr, &changed);
        if (changed) g->dirty = 1;
        g->cells_written += n;
        if (n == len) {
            ds[KR_DS_TEXT_COL] = static_cast<uint8_t>(col + n);
            return sync_cursor(ctx);
        }
        // A line break at n: the rest as below.
        text += n;
        len -= n;
        col = static_cast<uint8_t>(col + n);
    }
    size_t i = 0;
    while (i < len) {
        uint8_t c = text[i] & 0x7F;
        if (line_end(c)) {
            ++i;
        } else {
            // Up to the margin (one character at least, as 5003 prints before it looks), and no
            // further than the column byte can count; of those columns, the ones on the grid.
            size_t room = col <= margin ? static_cast<size_t>(margin - col) + 1 : 1;
            size_t end = len - i < room ? len : i + room;
            size_t on_grid = row < KR_VRAM_ROWS && col < KR_VRAM_COLS ? KR_VRAM_COLS - col : 0;
            size_t n = 0;
            if (on_grid) {
                bool changed = false;
                size_t limit = end - i < on_grid ? end - i : on_grid;
                n = store_plain(g->cells + (row * KR_VRAM_COLS + col) * 2, text + i, limit, attr,
                                &changed);
                if (changed) g->dirty = 1;
                g->cells_written += n;
                // Beyond the grid's edge the characters are counted through, not stored.
                if (n == limit && i + n < end) n += plain_count(text, i + n, end);
            } else {
                n = plain_count(text, i, end);
            }
            i += n;
            col = static_cast<uint8_t>(col + n);
            if (i < end || margin >= col) continue; // a line break next, or room left
        }
        ds[KR_DS_TEXT_ROW] = row;
        ds[KR_DS_TEXT_COL] = col;
        new_line(ctx, c != 0x0A);
        row = ds[KR_DS_TEXT_ROW];
        col = ds[KR_DS_TEXT_COL];
    }
    ds[KR_DS_TEXT_ROW] = row;
    ds[KR_DS_TEXT_COL] = col;
    sync_cursor(ctx);
}

// Letters arrive upper-cased, then as the settings file remapped them.
void upper_case_key(const kr_ctx *ctx, uint8_t key[2]) {
    if (key[0] >= 'a' && key[0] <= 'z') key[0] &= 0xDF;
    if (uint8_t to = ctx->opt.key_map[key[0]]) key[0] = to;
}

} // namespace

void seam_char_print(kr_ctx *ctx, uint8_t ch) {
    uint8_t *ds = ctx->ds;
    uint8_t c = ch & 0x7F;
    if (ctx->trace_on) // the commonest seam: a run without the trace skips the call
        kr_trace(ctx, "char_print", "5003", "ch=0x%02X at=%u,%u", c, ds[KR_DS_TEXT_ROW],
                 ds[KR_DS_TEXT_COL]);
    if (c == 0x0D) return new_line(ctx, true);
    if (c == 0x0A) return new_line(ctx, false);
    kr_vram_poke(&ctx->vram, ds[KR_DS_TEXT_ROW], ds[KR_DS_TEXT_COL], c, ds[KR_DS_TEXT_ATTR]);
    ds[KR_DS_TEXT_COL] = static_cast<uint8_t>(ds[KR_DS_TEXT_COL] + 1);
    if (ds[KR_DS_RIGHT_MARGIN] < ds[KR_DS_TEXT_COL])
        new_line(ctx, true);
    else
        sync_cursor(ctx);
}

void seam_char_out(kr_ctx *ctx, uint8_t ch) {
    kr_trace(ctx, "char_out", "-", "ch=0x%02X", ch);
    kr_vram_put(&ctx->vram, ch, ctx->ds[KR_DS_TEXT_ATTR]);
}

void seam_str_out(kr_ctx *ctx, const char *text) {
    size_t len = std::strlen(text);
    if (ctx->trace_on) {
        kr_trace(ctx, "str_out", "4FDF", "len=%zu", len);
        char shown[160];
        size_t n = len < 159 ? len : 159;
        for (size_t i = 0; i < n; ++i) {
            // MEND: the byte is masked before carriage return and line feed are looked for, so
            // 0x8D and 0x8A do not split the trace line; 0x80 (masked to 0) would cut it short.
            auto b = static_cast<uint8_t>(static_cast<uint8_t>(text[i]) & 0x7F);
            shown[i] = (b == 0x0D || b == 0x0A) ? '|' : b == 0 ? '.' : static_cast<char>(b);
        }
        shown[n] = 0;
        kr_trace(ctx, "str_out", "4FDF", "text=%s", shown);
    }
    if (!ctx->trace_on) {
        if (print_short(ctx, text, len)) return;
        return print_run(ctx, reinterpret_cast<const uint8_t *>(text), len);
    }
    for (size_t i = 0; i < len; ++i)
        seam_char_print(ctx, static_cast<uint8_t>(text[i]));
}

void seam_goto(kr_ctx *ctx, int col, int row) {
    ctx->ds[KR_DS_TEXT_COL] = static_cast<uint8_t>(col);
    ctx->ds[KR_DS_TEXT_ROW] = static_cast<uint8_t>(row);
    sync_cursor(ctx);
    if (ctx->trace_on) kr_trace(ctx, "goto", "51FD", "col=%d row=%d", col, row);
}

void seam_str_out_at(kr_ctx *ctx, int col, int row, const char *text) {
    if (ctx->trace_on) // the length is not worked out for a run that traces nothing
        kr_trace(ctx, "str_out_at", "51EB", "col=%d row=%d len=%zu", col, row, std::strlen(text));
    seam_goto(ctx, col, row);
    seam_str_out(ctx, text);
}

void seam_clear_row(kr_ctx *ctx, int row) {
    ctx->ds[KR_DS_TEXT_ROW] = static_cast<uint8_t>(row);
    ctx->ds[KR_DS_TEXT_COL] = 0;
    sync_cursor(ctx);
    kr_trace(ctx, "goto", "51FD", "col=%d row=%d", 0, row);
    if (!ctx->trace_on) {
        uint8_t blanks[KR_VRAM_COLS];
        std::memset(blanks, ' ', sizeof blanks);
        return print_run(ctx, blanks, sizeof blanks);
    }
    for (int i = 0; i < KR_VRAM_COLS; ++i)
        seam_char_print(ctx, ' ');
}

void seam_clear_screen(kr_ctx *ctx) {
    kr_vram_clear(&ctx->vram, ctx->ds[KR_DS_TEXT_ATTR]);
    ctx->ds[KR_DS_TEXT_COL] = 0;
    ctx->ds[KR_DS_TEXT_ROW] = 0;
    kr_trace(ctx, "clear_screen", "4C1C", "whole grid blanked");
}

int seam_key_poll(kr_ctx *ctx, uint8_t key[2]) {
    int r = ctx->input->poll(ctx, key);
    if (r > 0) upper_case_key(ctx, key);
    if (ctx->recording) kr_recording_poll(ctx, r, key);
    if (r > 0) {
        ctx->keys_read++;
        if (ctx->trace_on) kr_trace(ctx, "key_poll", "4F4D", "ready=1 ch=0x%02X", key[0]);
        return 1;
    }
    if (r < 0) {
        ctx->input_ended = 1;
        kr_trace(ctx, "key_poll", "4F4D", "ready=end");
        return 0;
    }
    kr_trace(ctx, "key_poll", "4F4D", "ready=0");
    return 0;
}

int seam_key_wait(kr_ctx *ctx, uint8_t key[2]) {
    int r = ctx->input->wait(ctx, key);
    unsigned shown = 0;
    if (r >= 1) {
        upper_case_key(ctx, key);
        ctx->keys_read++;
        shown = key[0];
    }
    if (ctx->recording) kr_recording_wait(ctx, r, key);
    kr_trace(ctx, "key_wait", "4F4D", "got=%d ch=0x%02X", r, shown);
    return r;
}

int seam_key_wait_shown(kr_ctx *ctx, uint8_t key[2]) {
    if (ctx->present_owner) {
        kr_trace(ctx, "present", "-", "present=menu before=key_wait");
        ctx->present_owner->present(ctx, ctx->present_owner);
    } else {
        kr_trace(ctx, "present", "-", "present=skipped no_present_now");
    }
    return seam_key_wait(ctx, key);
}

unsigned seam_rand_byte(kr_ctx *ctx) {
    unsigned v = kr_rand_byte_at(ctx, "seam_rand_byte");
    kr_trace(ctx, "rand_byte", "5217", "value=%u zero=%d rolls=%u", v, v == 0 ? 1 : 0, ctx->rolls);
    return v;
}

void kr_wait_ms(kr_ctx *ctx, unsigned ms) {
    if (ctx->clock && ctx->clock->sleep_ms) ctx->clock->sleep_ms(ctx, ms);
}

void seam_wait_ms(kr_ctx *ctx, unsigned ms) {
    kr_trace(ctx, "timed_wait", "52CA", "ms=%u", ms);
    kr_wait_ms(ctx, ms);
}

void seam_tone(kr_ctx *ctx, uint16_t divisor, unsigned ms) {
    if (ctx->trace_on) kr_trace(ctx, "speaker_freq", "5CD2", "divisor=%u ms=%u", divisor, ms);
    ctx->audio->tone(ctx, divisor, ms);
}

void seam_present(kr_ctx *ctx) {
    bool was_dirty = ctx->vram.dirty != 0;
    kr_vram_flush(&ctx->vram, ctx);
    if (was_dirty && ctx->replay) kr_replay_record(ctx);
    if (was_dirty && ctx->steplog) kr_steplog_record(ctx);
    if (ctx->opt.dump_each) {
        kr_dump_screen(ctx, stdout);
        std::fflush(stdout);
    }
}

bool kr_frame_shown(const kr_ctx *ctx) {
    return ctx && ctx->frame && ctx->renderer && ctx->renderer->present_frame;
}

int seam_present_frame(kr_ctx *ctx) {
    if (!kr_frame_shown(ctx)) return 0;
    return ctx->renderer->present_frame(ctx, ctx->frame);
}

void kr_feedback(kr_ctx *ctx, const char *text) {
    if (ctx->opt.enhanced != 1) return;
    seam_str_out(ctx, text);
    seam_char_print(ctx, 0x0D);
}
