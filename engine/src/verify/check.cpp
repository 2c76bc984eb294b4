// kr-verify check BUNDLE [--data-dir D] [--save-dir S] [--kr PATH]
#include <cstdio>
#include <cstring>
#include <map>

#include "verify/bundle.h"
#include "verify/divergence.h"
#include "verify/session.h"
#include "verify/steps.h"
#include "verify/verify.h"

namespace {

int cannot(const std::string &why) {
    std::fprintf(stderr, "kr-verify: %s\n", why.c_str());
    return 2;
}

// The input files must be those the bundle names, byte for byte, before any step runs.
bool same_inputs(const vfy_bundle_head &head, const std::vector<vfy_file_digest> &here) {
    std::map<std::string, const vfy_file_digest *> by_name;
    for (const vfy_file_digest &f : here)
        by_name[f.name] = &f;
    bool same = true, save_differs = false;
    for (const vfy_file_digest &want : head.files) {
        auto it = by_name.find(want.name);
        if (it != by_name.end() && it->second->size == want.size &&
            it->second->sha256 == want.sha256)
            continue;
        if (same)
            std::printf("kr-verify: DIVERGED before the first step: the input files differ\n");
        same = false;
        if (want.name.compare(0, 5, "save/") == 0) save_differs = true;
        if (it == by_name.end())
            std::printf("  %s is missing (recorded: %lld bytes, sha256 %s)\n", want.name.c_str(),
                        want.size, want.sha256.c_str());
        else
            std::printf("  %s differs: %lld bytes, sha256 %s (recorded: %lld bytes, sha256 %s)\n",
                        want.name.c_str(), it->second->size, it->second->sha256.c_str(), want.size,
                        want.sha256.c_str());
    }
    if (save_differs)
        std::printf(
            "  the recorded session started from a saved game: give --save-dir the save folder "
            "as it was when the session started, not as the session left it\n");
    return same;
}

// A bundle's step line matches the run's when it is that line with the three digests added.
bool same_step(const std::string &bundle, const std::string &run, size_t index) {
    if (index == 0) return bundle == run;
    size_t n = vfy_without_digests(bundle);
    return n && n == run.size() && run.back() == '}' &&
           std::memcmp(bundle.data(), run.data(), n - 1) == 0;
}

// The comparison as kr's step log arrives: each line against the bundle's next, until the first
// that differs; everything is also kept in a file for the account of a divergence.
struct live_compare {
    vfy_lines *bundle = nullptr;
    std::string first;    // the bundle's first step-log line, read with its head
    FILE *copy = nullptr; // the step log as it came
    std::string partial;  // a line not complete yet
    size_t index = 0;     // lines compared
    uint32_t steps = 0;
    bool diverged = false, bundle_done = false, bundle_bad = false;
    int bundle_status = 0;

    // The bundle's next line, or false at its exit line (or when it cannot be read).
    bool next_bundle_line(std::string *b) {
        if (bundle_done) return false;
        if (index == 0)
            *b = first;
        else if (bundle->next(b) <= 0) {
            bundle_bad = bundle_done = true;
            return false;
        }
        if (vfy_bundle_exit_line(*b, &bundle_status)) bundle_done = true;
        return !bundle_done;
    }
    void line(const std::string &r) {
        if (diverged) return;
        std::string b;
        if (!next_bundle_line(&b) || !same_step(b, r, index)) {
            diverged = true;
            return;
        }
        if (r.compare(0, 8, "{\"step\":") == 0) ++steps;
        ++index;
    }
    static void consume(void *arg, const char *data, size_t n) {
        auto *c = static_cast<live_compare *>(arg);
        std::fwrite(data, 1, n, c->copy);
        for (size_t i = 0; i < n;) {
            const auto *nl = static_cast<const char *>(std::memchr(data + i, '\n', n - i));
            size_t len = (nl ? static_cast<size_t>(nl - data) : n) - i;
            if (c->partial.size() + len > VFY_MAX_LINE) c->partial.clear();
            c->partial.append(data + i, len);
            i += len;
            if (!nl) break;
            ++i;
            c->line(c->partial);
            c->partial.clear();
        }
    }
    // After the run: the last line without a newline, then the bundle must be at its end.
    void finish() {
        if (!partial.empty()) line(partial);
        std::string b;
        if (!diverged && next_bundle_line(&b)) diverged = true;
    }
};

} // namespace

int vfy_check(const vfy_args &args) {
    vfy_lines bundle;
    if (!bundle.open(args.bundle)) return cannot("cannot open the bundle '" + args.bundle + "'");
    vfy_bundle_head head;
    std::string first, why;
    if (!vfy_bundle_read_head(&bundle, &head, &first, &why))
        return cannot(args.bundle + ": " + why);

    vfy_session s;
    std::vector<vfy_file_digest> here;
    if (!vfy_session_open(&s, &why) ||
        !vfy_session_copy(&s, args.has_data ? args.data_dir : ".",
                          args.has_save ? args.save_dir : "saves", &here, &why) ||
        !vfy_write_whole(s.script, head.script) ||
        (head.has_load_ds && !vfy_write_whole(s.load_ds, head.load_ds)))
        return cannot(why.empty() ? "cannot fill the scratch directory" : why);
    if (!same_inputs(head, here)) return 1;

    std::string kr = vfy_find_kr(args.argv0, args.kr);
    live_compare c;
    c.bundle = &bundle;
    c.first = first;
    c.copy = std::fopen(s.steps.c_str(), "wb");
    if (!c.copy) return cannot("cannot write '" + s.steps + "'");
    vfy_process p =
        vfy_session_run_piped(s, kr, head.options, head.has_load_ds, live_compare::consume, &c);
    bool copied = std::fclose(c.copy) == 0;
    if (!p.started) return cannot("cannot run '" + kr + "' (give --kr PATH)");
    if (!copied) return cannot("cannot write '" + s.steps + "'");
    c.finish();
    if (c.bundle_bad) return cannot(args.bundle + ": the bundle ends without its exit line");
    if (c.diverged) return vfy_explain(args.bundle, head, s, p, c.index);
    if (c.bundle_status != p.status) {
        std::printf(
            "kr-verify: DIVERGED at the end: every step agrees, but kr ended with status %d "
            "and the recorded run with %d\n",
            p.status, c.bundle_status);
        return 1;
    }
    std::printf("kr-verify: PASS %u steps\n", c.steps);
    return 0;
}
