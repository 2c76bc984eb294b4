/*
 * Reads the JSON lines of a step log into records, folds those records into one running picture of
 * the game and hashes that picture. The head line supplies the build line, the headless value and
 * the platform names; each later line becomes a vfy_step, which vfy_run_apply lays over a vfy_run.
 * A step carries only the DS runs and rows it lists, so steps must be applied in log order, from
 * the first, before the digests of a step can be taken. The parser checks offsets, row numbers and
 * sizes, and vfy_run_apply relies on that when it writes into fixed arrays. The last two functions
 * add the three digests to a line's text and find where they begin.
 */
#include "verify/steps.h"

#include <cstring>

#include "machine/dump.h"
#include "machine/sha256.h"

namespace {

// Returns false so that a caller can set the reason and leave in one statement.
bool fail(std::string *error, const std::string &why) {
    *error = why;
    return false;
}

// Accepts a null v, so the result of get can be passed straight in and an absent key fails like a
// bad value. Both bounds are inclusive, and out is written only on success.
bool whole(const vfy_json *v, long long lo, long long hi, long long *out) {
    if (!v || v->kind != vfy_json::NUMBER || v->number < lo || v->number > hi) return false;
    *out = v->number;
    return true;
}

// Upper-case digits give -1, so each value has a single accepted spelling.
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool is_digest(const std::string &s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (hex(c) < 0) return false;
    return true;
}

// Empty input succeeds with empty output; callers that need at least one byte test for that
// themselves. After a bad digit, out holds the bytes decoded before it.
bool hex_bytes(const char *p, size_t n, std::string *out) {
    if (n % 2) return false;
    out->clear();
    out->reserve(n / 2);
    for (size_t i = 0; i < n; i += 2) {
        int hi = hex(p[i]), lo = hex(p[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

// "oooo=hexbytes oooo=hexbytes": every run inside the mirror.
bool parse_ds(const std::string &text, vfy_step *out) {
    // Empty text is valid and adds no runs.
    size_t i = 0;
    while (i < text.size()) {
        size_t space = text.find(' ', i);
        if (space == std::string::npos) space = text.size();
        // The shortest run is four offset digits, the equals sign and two digits, 7 characters.
        // Testing the length first also keeps the look at i + 4 inside the run, and it refuses two
        // blanks in a row.
        if (space - i < 7 || text[i + 4] != '=') return false;
        int offset = 0;
        for (int k = 0; k < 4; ++k) {
            int v = hex(text[i + k]);
            if (v < 0) return false;
            // For "01f0" the offset goes 0, 1, 31, 496.
            offset = offset * 16 + v;
        }
        std::string bytes;
        if (!hex_bytes(text.data() + i + 5, space - i - 5, &bytes)) return false;
        // A run may end exactly at the mirror's last byte. This check is what allows vfy_run_apply
        // to copy without one.
        if (offset + bytes.size() > static_cast<size_t>(KR_DS_SIZE)) return false;
        out->ds.emplace_back(offset, std::move(bytes));
        i = space + (space < text.size() ? 1 : 0);
        if (space < text.size() && i == text.size()) return false; // a trailing blank
    }
    return true;
}

const char *const STEP_KEYS[] = {"key",   "at_key", "rolls", "draws",
                                 "cells", "cursor", "ds",    "rows"};

} // namespace

bool vfy_log_head_from_json(const vfy_json &j, vfy_log_head *out, std::string *error) {
    long long version = 0, headless = 0;
    // Equal bounds make 1 the only version accepted.
    if (!whole(j.get("steplog"), 1, 1, &version)) return fail(error, "not a step log of version 1");
    const vfy_json *engine = j.get("engine");
    const vfy_json *platform = j.get("platform");
    if (!engine || engine->kind != vfy_json::STRING ||
        !whole(j.get("headless"), -1000000, 1000000, &headless) || !platform ||
        platform->kind != vfy_json::ARRAY || platform->items.size() != 4)
        return fail(error, "the step log's first line lacks engine, headless or platform");
    out->engine = engine->text;
    out->headless = static_cast<int>(headless);
    for (int i = 0; i < 4; ++i) {
        if (platform->items[i].kind != vfy_json::STRING)
            return fail(error, "a platform name is not a string");
        out->platform[i] = platform->items[i].text;
    }
    return true;
}

bool vfy_step_from_json(const vfy_json &j, vfy_step *out, std::string *error) {
    *out = vfy_step();
    long long v = 0;
    const vfy_json *number = j.get("step");
    // A line without "step" is tried as the end line. If "end" is absent too, number stays null
    // and whole refuses it.
    if (!number) {
        number = j.get("end");
        out->end = true;
    }
    if (!whole(number, 0, 0xFFFFFFFFLL, &v)) return fail(error, "not a step line");
    out->number = static_cast<uint32_t>(v);
    // Once these keys are known to be present, the pointers for draws, cursor, ds and rows below
    // can be used without a null test. "content" and the three digests are optional and so are not
    // in the list.
    for (const char *k : STEP_KEYS)
        if (!j.get(k)) return fail(error, std::string("a step line lacks \"") + k + "\"");
    if (!whole(j.get("key"), 0, 0xFFFFFFFFLL, &v)) return fail(error, "bad \"key\"");
    out->key = static_cast<uint32_t>(v);
    if (!whole(j.get("at_key"), INT32_MIN, INT32_MAX, &v)) return fail(error, "bad \"at_key\"");
    out->at_key = static_cast<int32_t>(v);
    if (!whole(j.get("rolls"), 0, 0xFFFFFFFFLL, &v)) return fail(error, "bad \"rolls\"");
    out->rolls = static_cast<uint32_t>(v);
    long long cells = 0;
    // The limit is the largest long long, since the value passes through one before it reaches the
    // unsigned field.
    if (!whole(j.get("cells"), 0, 0x7FFFFFFFFFFFFFFFLL, &cells))
        return fail(error, "bad \"cells\"");
    out->cells = static_cast<unsigned long long>(cells);

    const vfy_json *draws = j.get("draws");
    if (draws->kind != vfy_json::ARRAY) return fail(error, "bad \"draws\"");
    for (const vfy_json &g : draws->items) {
        if (g.kind != vfy_json::ARRAY || g.items.size() != 2 ||
            g.items[0].kind != vfy_json::STRING || g.items[1].kind != vfy_json::STRING)
            return fail(error, "a group of draws is not [site, values]");
        vfy_draws d;
        d.site = g.items[0].text;
        // A group must hold at least one draw, so an empty string is refused even though hex_bytes
        // accepts it.
        if (!hex_bytes(g.items[1].text.data(), g.items[1].text.size(), &d.values) ||
            d.values.empty())
            return fail(error, "the values of a group of draws are not hex bytes");
        out->draws.push_back(std::move(d));
    }
    const vfy_json *cursor = j.get("cursor");
    if (cursor->kind != vfy_json::ARRAY || cursor->items.size() != 3)
        return fail(error, "bad \"cursor\"");
    for (int i = 0; i < 3; ++i) {
        if (!whole(&cursor->items[i], INT32_MIN, INT32_MAX, &v))
            return fail(error, "bad \"cursor\"");
        out->cursor[i] = static_cast<int>(v);
    }
    if (const vfy_json *content = j.get("content")) {
        if (content->kind != vfy_json::STRING) return fail(error, "bad \"content\"");
        out->has_content = true;
        out->content = content->text;
    }
    const vfy_json *ds = j.get("ds");
    if (ds->kind != vfy_json::STRING || !parse_ds(ds->text, out))
        return fail(error, "bad \"ds\": runs of oooo=hexbytes inside the mirror");
    const vfy_json *rows = j.get("rows");
    if (rows->kind != vfy_json::ARRAY) return fail(error, "bad \"rows\"");
    for (const vfy_json &r : rows->items) {
        // The size test has to come first, because the later ones index items. The call to whole
        // also leaves the row number in v for the line that stores the row.
        if (r.kind != vfy_json::ARRAY || r.items.size() != 2 ||
            !whole(&r.items[0], 0, KR_VRAM_ROWS - 1, &v) || r.items[1].kind != vfy_json::STRING ||
            r.items[1].text.size() > KR_VRAM_COLS)
            return fail(error, "a row is not [0..24, text of at most 40 bytes]");
        out->rows.emplace_back(static_cast<int>(v), r.items[1].text);
    }
    const char *names[3] = {"screen", "state", "mirror"};
    std::string *fields[3] = {&out->screen, &out->state, &out->mirror};
    for (int i = 0; i < 3; ++i) {
        // An absent digest is no error and leaves its field empty, as in a plain step log.
        const vfy_json *d = j.get(names[i]);
        if (!d) continue;
        if (d->kind != vfy_json::STRING || !is_digest(d->text))
            return fail(error, std::string("bad \"") + names[i] + "\": 64 lower-case hex digits");
        *fields[i] = d->text;
    }
    return true;
}

// Counters and cursor are replaced, not added to, because each line carries totals. Content, DS
// bytes and rows that the step doesn't mention keep their earlier values.
void vfy_run_apply(vfy_run *run, const vfy_step &step) {
    run->key = step.key;
    run->at_key = step.at_key;
    run->rolls = step.rolls;
    run->cells = step.cells;
    for (int i = 0; i < 3; ++i)
        run->cursor[i] = step.cursor[i];
    if (step.has_content) run->content = step.content;
    // A run at offset 16 with two bytes changes ds[16] and ds[17] only. Where runs overlap, the
    // later one wins.
    for (const auto &[offset, bytes] : step.ds)
        std::memcpy(run->ds + offset, bytes.data(), bytes.size());
    for (const auto &[row, text] : step.rows)
        run->rows[row] = text;
    // The end line's other values are applied like a step's, but its number is a count of steps
    // and leaves steps alone.
    if (!step.end) run->steps = step.number;
}

// No newline follows the last row; adding one would change the screen digest.
std::string vfy_screen_text(const vfy_run &run) {
    std::string text;
    for (int r = 0; r < KR_VRAM_ROWS; ++r) {
        text += run.rows[r];
        if (r + 1 < KR_VRAM_ROWS) text += '\n';
    }
    return text;
}

vfy_digests vfy_run_digests(const vfy_run &run, const vfy_log_head &head) {
    vfy_digests d{};
    std::string screen = vfy_screen_text(run);
    sha256_hex(screen.data(), screen.size(), d.screen);
    sha256_hex(run.ds, KR_DS_SIZE, d.mirror);

    // The digest JSON of a context that holds what the run held at that step.
    kr_ctx ctx;
    // Fields that are not set below keep the values these two calls give them.
    kr_ctx_reset(&ctx);
    kr_vram_init(&ctx.vram);
    std::memcpy(ctx.ds, run.ds, KR_DS_SIZE);
    // A cell takes two bytes with the character in the first: with 40 columns, row 2 column 5 is
    // at 2 * 40 * 2 + 5 * 2 = 170. The second byte, and the cells past the end of a row's text,
    // stay as kr_vram_init left them.
    for (int r = 0; r < KR_VRAM_ROWS; ++r)
        for (size_t c = 0; c < run.rows[r].size(); ++c)
            ctx.vram.cells[r * KR_VRAM_COLS * 2 + c * 2] = static_cast<uint8_t>(run.rows[r][c]);
    ctx.vram.cells_written = run.cells;
    ctx.vram.cursor_row = run.cursor[0];
    ctx.vram.cursor_col = run.cursor[1];
    ctx.vram.cursor_visible = run.cursor[2];
    ctx.rolls = run.rolls;
    ctx.opt.headless = head.headless;
    // The text "none", a fresh run's content, stands for a null source. Otherwise the pointer
    // borrows run's string, which outlives ctx.
    ctx.content_source = run.content == "none" ? nullptr : run.content.c_str();
    // Only the names are filled in and the callbacks stay null, so this context is fit for the
    // digest JSON and not for running a game. The order of the names is that of
    // vfy_log_head::platform.
    kr_renderer_ops renderer{};
    kr_input_ops input{};
    kr_audio_ops audio{};
    kr_clock_ops clock{};
    renderer.name = head.platform[0].c_str();
    input.name = head.platform[1].c_str();
    audio.name = head.platform[2].c_str();
    clock.name = head.platform[3].c_str();
    ctx.renderer = &renderer;
    ctx.input = &input;
    ctx.audio = &audio;
    ctx.clock = &clock;
    char json[KR_JSON_BUF];
    int n = kr_state_digest_json(&ctx, json, sizeof json);
    // A length beyond the buffer is cut to what json can hold before its terminator, so the hash
    // doesn't read past the array.
    if (n > static_cast<int>(sizeof json) - 1) n = sizeof json - 1;
    sha256_hex(json, static_cast<size_t>(n), d.state);
    return d;
}

// The last character is dropped without a look, so line must end in its closing brace with no
// newline after it.
std::string vfy_with_digests(const std::string &line, const vfy_digests &d) {
    std::string out = line.substr(0, line.size() - 1);
    out += ",\"screen\":\"";
    out += d.screen;
    out += "\",\"state\":\"";
    out += d.state;
    out += "\",\"mirror\":\"";
    out += d.mirror;
    out += "\"}";
    return out;
}

size_t vfy_without_digests(const std::string &line) {
    // The digests have a fixed length, so the tail does too: 11 + 64 + 11 + 64 + 12 + 64 + 2 = 228
    // bytes, each sizeof less its terminating zero.
    constexpr size_t TAIL = sizeof(",\"screen\":\"") - 1 + 64 + sizeof("\",\"state\":\"") - 1 + 64 +
                            sizeof("\",\"mirror\":\"") - 1 + 64 + sizeof("\"}") - 1;
    if (line.size() < TAIL + 2) return 0;
    // A 10-byte line {"step":1} loses its brace and gains 228 bytes, 237 in all; base is then 237
    // - 228 = 9 and the result 10. The byte at base is now a comma, so a caller rebuilding the old
    // line takes base bytes and adds the brace.
    size_t base = line.size() - TAIL;
    if (line.compare(base, 11, ",\"screen\":\"") != 0) return 0;
    return base + 1; // the step-log line ended with the brace where the digests begin
}
