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
    for (const vfy_file_digest &f : here) by_name[f.name] = &f;
    bool same = true;
    for (const vfy_file_digest &want : head.files) {
        auto it = by_name.find(want.name);
        if (it != by_name.end() && it->second->size == want.size && it->second->sha256 == want.sha256)
            continue;
        if (same) std::printf("kr-verify: DIVERGED before the first step: the input files differ\n");
        same = false;
        if (it == by_name.end())
            std::printf("  %s is missing (recorded: %lld bytes, sha256 %s)\n", want.name.c_str(),
                        want.size, want.sha256.c_str());
        else
            std::printf("  %s differs: %lld bytes, sha256 %s (recorded: %lld bytes, sha256 %s)\n",
                        want.name.c_str(), it->second->size, it->second->sha256.c_str(), want.size,
                        want.sha256.c_str());
    }
    return same;
}

// A bundle's step line matches the run's when it is that line with the three digests added.
bool same_step(const std::string &bundle, const std::string &run, size_t index) {
    if (index == 0) return bundle == run;
    size_t n = vfy_without_digests(bundle);
    return n && n == run.size() && run.back() == '}' && std::memcmp(bundle.data(), run.data(), n - 1) == 0;
}

} // namespace

int vfy_check(const vfy_args &args) {
    vfy_lines bundle;
    if (!bundle.open(args.bundle)) return cannot("cannot open the bundle '" + args.bundle + "'");
    vfy_bundle_head head;
    std::string first, why;
    if (!vfy_bundle_read_head(&bundle, &head, &first, &why)) return cannot(args.bundle + ": " + why);

    vfy_session s;
    std::vector<vfy_file_digest> here;
    if (!vfy_session_open(&s, &why) ||
        !vfy_session_copy(&s, args.has_data ? args.data_dir : ".", args.has_save ? args.save_dir : "saves",
                          &here, &why) ||
        !vfy_write_whole(s.script, head.script) ||
        (head.has_load_ds && !vfy_write_whole(s.load_ds, head.load_ds)))
        return cannot(why.empty() ? "cannot fill the scratch directory" : why);
    if (!same_inputs(head, here)) return 1;

    std::string kr = vfy_find_kr(args.argv0, args.kr);
    vfy_process p = vfy_session_run(s, kr, head.options, head.has_load_ds, false);
    if (!p.started) return cannot("cannot run '" + kr + "' (give --kr PATH)");

    // Line by line while the two agree; the first line that does not is explained in words.
    vfy_lines run;
    bool have_log = run.open(s.steps);
    std::string b = first, r;
    int status = 0;
    uint32_t steps = 0;
    for (size_t index = 0;; ++index) {
        if (index > 0) {
            int got = bundle.next(&b);
            if (got <= 0) return cannot(args.bundle + ": the bundle ends without its exit line");
        }
        bool bundle_done = vfy_bundle_exit_line(b, &status);
        int got = have_log ? run.next(&r) : 0;
        if (got < 0) return cannot("kr's step log cannot be read");
        if (bundle_done && got == 0) break;
        if (bundle_done || got == 0 || !same_step(b, r, index))
            return vfy_explain(args.bundle, head, s, p, index);
        if (r.compare(0, 8, "{\"step\":") == 0) ++steps;
    }
    if (status != p.status) {
        std::printf("kr-verify: DIVERGED at the end: every step agrees, but kr ended with status %d "
                    "and the recorded run with %d\n",
                    p.status, status);
        return 1;
    }
    std::printf("kr-verify: PASS %u steps\n", steps);
    return 0;
}
