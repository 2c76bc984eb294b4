/*
 * Explains a divergence that the caller has already found at a known line. vfy_explain opens both
 * logs again, and read_side replays each up to that line, so that before holds the run just short
 * of it and step holds the line itself. explain_step then applies that line to copies and compares
 * the results by screen, digests, DS mirror and draws. Order matters: explain_draws reads on from
 * the same streams, past the differing step, so nothing after it can use their lines. The step
 * total is read through a third stream, which leaves those two where they are.
 */
#include "verify/divergence.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "verify/names.h"
#include "verify/steps.h"

namespace {

// One side of the comparison: its lines, the run rebuilt from them, and the line that differs.
struct side {
    vfy_lines lines;
    vfy_log_head head;
    vfy_run before;       // the run as the lines before the differing one left it
    vfy_step step;        // the differing line, when there is one
    bool stopped = false; // no line where the other side has one
};

int bad(const std::string &where, const std::string &why) {
    std::fprintf(stderr, "kr-verify: %s: %s\n", where.c_str(), why.c_str());
    return 2;
}

void add(std::string *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Appends through a fixed buffer: vsnprintf ends the text with a null byte, so whatever passes 511
// characters in one call is cut. Text of unbounded length has to be joined with += instead.
void add(std::string *out, const char *format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    *out += buf;
}

// Reads the side's lines 0..index (line 0 is the step log's head, given when already read):
// 0, or 2 after a message.
int read_side(side *sd, const std::string &name, size_t index, bool bundle,
              const std::string *first) {
    std::string line, why;
    vfy_json j;
    for (size_t i = 0; i <= index; ++i) {
        int status = 0;
        int got = 1;
        if (i == 0 && first)
            line = *first;
        else
            got = sd->lines.next(&line);
        if (got < 0) return bad(name, "cannot be read");
        // Running out is an answer only at index itself, where one side has no line to match the
        // other's. An earlier end means the file does not hold what was compared, so it is an
        // error. For a bundle the exit line counts as the end.
        if (got == 0 || (bundle && vfy_bundle_exit_line(line, &status))) {
            if (i < index) return bad(name, "ends before the line that differs");
            sd->stopped = true;
            return 0;
        }
        if (!vfy_json_parse(line.data(), line.size(), &j, &why))
            return bad(name + ", step line " + std::to_string(i), why);
        if (i == 0) {
            if (!vfy_log_head_from_json(j, &sd->head, &why)) return bad(name, why);
            continue;
        }
        if (!vfy_step_from_json(j, &sd->step, &why))
            return bad(name + ", step line " + std::to_string(i), why);
        if (i < index) vfy_run_apply(&sd->before, sd->step);
    }
    return 0;
}

// The number of steps the bundle holds: the number on its end line (read from a stream of its own).
uint32_t steps_in_bundle(const std::string &path, uint32_t seen) {
    vfy_lines in;
    vfy_bundle_head head;
    std::string line, why;
    if (!in.open(path) || !vfy_bundle_read_head(&in, &head, &line, &why)) return seen;
    while (in.next(&line) > 0)
        if (line.compare(0, 7, "{\"end\":") == 0)
            return static_cast<uint32_t>(std::strtoul(line.c_str() + 7, nullptr, 10));
    return seen;
}

std::string key_words(uint32_t key, const std::vector<vfy_script_key> &keys) {
    // Keys count from 1 and 0 means none yet, so key 3 is keys[2]. A number past the list is
    // reported as such and not used as an index.
    if (key == 0) return "before the first key";
    if (key > keys.size()) return "after key #" + std::to_string(key) + " (past the key script)";
    const vfy_script_key &k = keys[key - 1];
    return "after key #" + std::to_string(key) + " " + k.token + " (line " +
           std::to_string(k.line) + " of the key script)";
}

// The draws of one side from the differing step on, read on from its lines as needed.
struct draw_stream {
    draw_stream(side *s, bool is_bundle) : sd(s), bundle(is_bundle) {}
    side *sd;
    bool bundle;
    std::vector<std::pair<const std::string *, int>> now; // the draws of the current step
    std::vector<vfy_step> held;                           // keeps the site names alive
    size_t next = 0;
    std::string where; // "step 12", or "after step 27" for the draws after the last step

    // Copies the step before collecting pointers, since get() passes a local that is gone when it
    // returns. Filling now from held.back() and not from s is what keeps the site names valid
    // until the next take().
    void take(const vfy_step &s) {
        held.clear();
        held.push_back(s);
        now.clear();
        next = 0;
        where = (s.end ? "after step " : "step ") + std::to_string(s.number);
        for (const vfy_draws &g : held.back().draws)
            for (unsigned char v : g.values)
                now.emplace_back(&g.site, v);
    }
    // The next draw, or false when the side has no more.
    bool get(const std::string **site, int *value, std::string *at) {
        // A loop and not a single test: a step may hold no draws, and then the next line is read
        // at once. After the end line nothing more is read. A line that cannot be read or parsed
        // counts as no more draws.
        while (next == now.size()) {
            if (held.back().end) return false;
            std::string line, why;
            vfy_json j;
            vfy_step s;
            int status = 0;
            if (sd->lines.next(&line) <= 0 || (bundle && vfy_bundle_exit_line(line, &status)) ||
                !vfy_json_parse(line.data(), line.size(), &j, &why) ||
                !vfy_step_from_json(j, &s, &why))
                return false;
            take(s);
        }
        *site = now[next].first;
        *value = now[next].second;
        *at = where;
        ++next;
        return true;
    }
};

// The first draw, from the differing step on, that is not the same on both sides: its number,
// the step each side drew it in, and its site.
bool explain_draws(side *b, side *r, std::string *out, bool *in_this_step) {
    draw_stream bs{b, true}, rs{r, false};
    bs.take(b->step);
    rs.take(r->step);
    // The earlier lines agreed, so both sides enter this step with the same count and the bundle's
    // serves for both. After 40 rolls the first draw compared is #41.
    for (unsigned long long n = static_cast<unsigned long long>(b->before.rolls) + 1;; ++n) {
        const std::string *bsite = nullptr, *rsite = nullptr;
        int bv = 0, rv = 0;
        std::string bat, rat;
        bool in_b = bs.get(&bsite, &bv, &bat), in_r = rs.get(&rsite, &rv, &rat);
        if (!in_b && !in_r) return false;
        // Equal draws may carry the search into later steps. in_this_step becomes true only if
        // both streams still hold the differing step when a difference is found.
        if (in_b && in_r && *bsite == *rsite && bv == rv) continue;
        *in_this_step =
            bs.held.back().number == b->step.number && rs.held.back().number == r->step.number;
        add(out, "  first differing draw: #%llu:", n);
        if (in_b)
            add(out, " bundle %s 0x%02X (%s),", bsite->c_str(), bv, bat.c_str());
        else
            add(out, " bundle: none,");
        if (in_r)
            add(out, " run %s 0x%02X (%s)\n", rsite->c_str(), rv, rat.c_str());
        else
            add(out, " run: none\n");
        return true;
    }
}

void explain_step(side &b, side &r, const std::vector<vfy_script_key> &keys, uint32_t total) {
    // Copies take the differing line; b.before must stay as it was, because explain_draws numbers
    // the draws from its rolls.
    vfy_run bs = b.before, rs = r.before;
    vfy_run_apply(&bs, b.step);
    vfy_run_apply(&rs, r.step);
    // An end line on one side facing a step on the other means one run was longer. Two end lines
    // mean the steps agreed and the final lines differ.
    if (b.step.end && !r.step.end)
        std::printf("kr-verify: DIVERGED at step %u: the recorded run ended after %u steps, this "
                    "one goes on\n",
                    r.step.number, b.step.number);
    else if (!b.step.end && r.step.end)
        std::printf("kr-verify: DIVERGED at step %u of %u: this run ended after %u steps\n",
                    b.step.number, total, r.step.number);
    else if (b.step.end)
        std::printf("kr-verify: DIVERGED at the end of the run, after the last of %u steps\n",
                    total);
    else
        std::printf("kr-verify: DIVERGED at step %u of %u\n", b.step.number, total);

    std::vector<std::string> differs;
    std::string body;
    std::string rows;
    for (int row = 0; row < KR_VRAM_ROWS; ++row) {
        if (bs.rows[row] == rs.rows[row]) continue;
        add(&rows, "    row %2d bundle: %s\n", row, vfy_quote(bs.rows[row]).c_str());
        add(&rows, "              run: %s\n", vfy_quote(rs.rows[row]).c_str());
    }
    if (!rows.empty()) {
        differs.push_back("screen");
        body += "  screen rows that differ:\n" + rows;
    }
    vfy_digests bdig = vfy_run_digests(bs, b.head), rdig = vfy_run_digests(rs, r.head);
    if (std::strcmp(bdig.state, rdig.state) != 0) differs.push_back("state");
    bool mirror = std::memcmp(bs.ds, rs.ds, KR_DS_SIZE) != 0;
    if (mirror) differs.push_back("mirror");
    bool draws_here = false;
    std::string draws;
    // Draws join the summary only when they part in this very step. A later first difference is
    // still printed, with the step it was found in.
    if (explain_draws(&b, &r, &draws, &draws_here) && draws_here) differs.push_back("draws");
    if (bs.rolls != rs.rolls) add(&body, "  draws so far: bundle %u, run %u\n", bs.rolls, rs.rolls);
    if (bs.cells != rs.cells || std::memcmp(bs.cursor, rs.cursor, sizeof bs.cursor) != 0)
        add(&body,
            "  text grid: bundle %llu cells written, cursor %d,%d%s; run %llu, cursor %d,%d%s\n",
            bs.cells, bs.cursor[0], bs.cursor[1], bs.cursor[2] ? " shown" : "", rs.cells,
            rs.cursor[0], rs.cursor[1], rs.cursor[2] ? " shown" : "");
    if (bs.content != rs.content)
        body +=
            "  content: bundle " + vfy_quote(bs.content) + ", run " + vfy_quote(rs.content) + "\n";
    if (bs.at_key != rs.at_key)
        add(&body, "  key-script entries consumed: bundle %d, run %d\n", bs.at_key, rs.at_key);
    if (mirror) {
        body += "  DS bytes that differ (bundle -> run):\n";
        for (int i = 0; i < KR_DS_SIZE; ++i)
            if (bs.ds[i] != rs.ds[i])
                add(&body, "    %s %02x -> %02x\n", vfy_ds_byte_name(i).c_str(), bs.ds[i],
                    rs.ds[i]);
    }
    body += draws; // read on past this step, so it comes last

    std::printf("  key: %s", key_words(b.step.key, keys).c_str());
    if (r.step.key != b.step.key)
        std::printf("; this run: %s", key_words(r.step.key, keys).c_str());
    std::string list;
    for (const std::string &d : differs)
        list += (list.empty() ? "" : ", ") + d;
    // The list can be empty while body is not: roll counts, cursor, content and key entries are
    // shown without adding a word to the list.
    std::printf("\n  differs: %s\n%s",
                list.empty() ? "nothing the screen or the mirror shows" : list.c_str(),
                body.c_str());
}

} // namespace

int vfy_explain(const std::string &bundle_path, const vfy_bundle_head &head, const vfy_session &s,
                const vfy_process &p, size_t index) {
    side b, r;
    // This second head is read to move the stream on to the step log; the script used below comes
    // from the caller's head.
    vfy_bundle_head again;
    std::string first, why;
    if (!b.lines.open(bundle_path) || !vfy_bundle_read_head(&b.lines, &again, &first, &why))
        return bad(bundle_path, "cannot be read again");
    if (!r.lines.open(s.steps)) r.stopped = true;

    if (index == 0) {
        std::string line;
        std::printf("kr-verify: DIVERGED before the first step: the step logs begin differently\n");
        std::printf("  bundle: %s\n", first.c_str());
        if (!r.stopped && r.lines.next(&line) > 0)
            std::printf("  run:    %s\n", line.c_str());
        else
            std::printf("  run:    no step log; kr ended with status %d\n%s", p.status,
                        vfy_tail(s.err, 5).c_str());
        return 1;
    }
    int rc = read_side(&b, bundle_path, index, true, &first);
    if (rc == 0 && !r.stopped) rc = read_side(&r, "kr's step log", index, false, nullptr);
    if (rc) return rc;
    std::vector<vfy_script_key> keys = vfy_script_keys(head.script);
    // Has to come before b.step is used: a stopped side has no differing line, and its step still
    // holds whatever was read before.
    if (b.stopped) {
        std::printf(
            "kr-verify: DIVERGED after the last recorded line: the recorded run stopped there "
            "without its end line, this run goes on\n");
        return 1;
    }
    uint32_t total = steps_in_bundle(bundle_path, b.step.number);
    if (r.stopped) {
        std::printf(
            "kr-verify: DIVERGED at %s %u of %u: this run stopped before it, without its end line "
            "(kr ended with status %d)\n",
            b.step.end ? "the end after step" : "step", b.step.number, total, p.status);
        std::printf("  key: %s\n", key_words(b.step.key, keys).c_str());
        std::string tail = vfy_tail(s.err, 5);
        if (!tail.empty()) std::printf("  kr said:\n%s", tail.c_str());
        return 1;
    }
    explain_step(b, r, keys, total);
    return 1;
}
