// kr-verify record BUNDLE [--kr PATH] -- KR-OPTIONS...
#include <cstdio>
#include <set>

#include "files/fs.h"
#include "verify/bundle.h"
#include "verify/kr_options.h"
#include "verify/session.h"
#include "verify/steps.h"
#include "verify/verify.h"

namespace {

// Prints the reason and returns 2, so callers can refuse and leave in one statement.
int refuse(const std::string &why) {
    std::fprintf(stderr, "kr-verify: %s\n", why.c_str());
    return 2;
}

// The input files: those the run opened that were there before it; all of them when the
// opens could not be watched.
std::vector<vfy_file_digest> files_read(const std::vector<vfy_file_digest> &copied,
                                        const vfy_process &p) {
    if (!p.watched) return copied;
    // The match relies on the digests being named as the watcher names opens, "label/relative".
    // Files the run itself created are not among the copied ones and so drop out, and the order of
    // copied is kept.
    std::set<std::string> opened(p.opened.begin(), p.opened.end());
    std::vector<vfy_file_digest> read;
    for (const vfy_file_digest &f : copied)
        if (opened.count(f.name)) read.push_back(f);
    return read;
}

// Copies the step log into the bundle, each step with its digests; counts the steps.
bool write_steps(const std::string &log_path, FILE *out, uint32_t *steps, bool *ended,
                 std::string *error) {
    vfy_lines in;
    if (!in.open(log_path)) {
        *error = "kr wrote no step log";
        return false;
    }
    std::string line, why;
    vfy_json j;
    vfy_log_head head;
    vfy_run run;
    vfy_step step;
    int got;
    while ((got = in.next(&line)) > 0) {
        if (!vfy_json_parse(line.data(), line.size(), &j, &why)) {
            *error = "kr's step log, line " + std::to_string(in.number()) + ": " + why;
            return false;
        }
        // The first line is the log's head. It is copied unchanged and kept, because the digests
        // of every later step are computed with it.
        if (in.number() == 1) {
            if (!vfy_log_head_from_json(j, &head, &why)) {
                *error = "kr's step log: " + why;
                return false;
            }
            // next strips the newline, so it is put back here. Write errors are not checked at
            // each call; the caller asks ferror once at the end.
            std::fwrite(line.data(), 1, line.size(), out);
            std::fputc('\n', out);
            continue;
        }
        if (!vfy_step_from_json(j, &step, &why)) {
            *error = "kr's step log, line " + std::to_string(in.number()) + ": " + why;
            return false;
        }
        // run accumulates over the whole log, so each step must be applied in order and before its
        // digests are taken: they describe the state after that step.
        vfy_run_apply(&run, step);
        std::string with = vfy_with_digests(line, vfy_run_digests(run, head));
        std::fwrite(with.data(), 1, with.size(), out);
        std::fputc('\n', out);
        // The end line is not counted. steps takes the number the last ordinary step carries, not
        // a tally of lines.
        if (step.end)
            *ended = true;
        else
            *steps = step.number;
    }
    if (got < 0) {
        *error = "kr's step log cannot be read";
        return false;
    }
    return true;
}

} // namespace

// Reads the script and checkpoint into memory, fills a scratch session, runs kr there and turns
// its step log into the bundle. Returns 0 once the bundle is in place and 2 otherwise. A nonzero
// status from kr does not by itself stop the recording, as it is stored in the bundle.
int vfy_record(const vfy_args &args) {
    vfy_kr_line line;
    std::string why;
    if (!vfy_split_kr_options(args.kr_options, &line, &why)) return refuse(why);
    vfy_bundle_head head;
    head.options = line.kept;
    // MEND: the key script and the checkpoint are read as kr reads them, never blocking in the
    // open: a named pipe no program writes to held kr-verify in fopen for ever. A program may
    // feed the script through a pipe; the checkpoint is a file.
    std::string cannot = vfy_read_input(line.script, VFY_MAX_SCRIPT, true, &head.script);
    if (!cannot.empty())
        return refuse("cannot read the key script '" + line.script + "': " + cannot);
    if (line.has_load_ds) {
        cannot = vfy_read_input(line.load_ds, VFY_MAX_LOAD_DS, false, &head.load_ds);
        if (!cannot.empty())
            return refuse("cannot read the checkpoint '" + line.load_ds + "': " + cannot);
        head.has_load_ds = true;
    }
    // Its destructor removes the scratch tree on every return below.
    vfy_session s;
    std::vector<vfy_file_digest> copied;
    // The order matters: opening sets the paths that the copy and the writes use, and the first
    // failure skips the rest. A failed vfy_write_whole gives no reason, hence the general message
    // when why is empty.
    if (!vfy_session_open(&s, &why) ||
        !vfy_session_copy(&s, line.has_data ? line.data_dir : ".",
                          line.has_save ? line.save_dir : "saves", &copied, &why) ||
        !vfy_write_whole(s.script, head.script) ||
        (head.has_load_ds && !vfy_write_whole(s.load_ds, head.load_ds)))
        return refuse(why.empty() ? "cannot fill the scratch directory" : why);

    std::string kr = vfy_find_kr(args.argv0, args.kr);
    // Must come before the recorded run: both write to s.out and s.err, and the tail shown on a
    // refusal has to be from the recorded run.
    head.recorded_by = vfy_kr_build_line(s, kr);
    vfy_process p = vfy_session_run(s, kr, head.options, head.has_load_ds, true);
    if (!p.started) return refuse("cannot run '" + kr + "' (give --kr PATH)");
    // The missing step log, not the exit status, is the sign that kr refused to start the run. The
    // last 5 lines of its error output tell the user why.
    if (kr_fs_stat(s.steps.c_str()).kind != KR_FS_REGULAR) {
        std::fputs(vfy_tail(s.err, 5).c_str(), stderr);
        return refuse("kr refused the run (status " + std::to_string(p.status) +
                      "); no bundle written");
    }
    head.files = files_read(copied, p);

    // The bundle is written under a temporary name beside its final one and moved only when
    // complete, so a failure leaves an existing bundle as it was.
    std::string tmp = args.bundle + ".krtmp";
    FILE *out = std::fopen(tmp.c_str(), "wb");
    if (!out) return refuse("cannot write '" + tmp + "'");
    vfy_bundle_write_head(out, head);
    uint32_t steps = 0;
    bool ended = false;
    bool ok = write_steps(s.steps, out, &steps, &ended, &why);
    vfy_bundle_write_exit(out, p.status);
    if (std::ferror(out)) ok = false, why = "cannot write '" + tmp + "'";
    // fclose flushes the last buffered bytes, so a full disk may show only here. Testing ok keeps
    // an earlier reason from being overwritten.
    if (std::fclose(out) != 0 && ok) ok = false, why = "cannot write '" + tmp + "'";
    if (ok && kr_fs_rename_over(tmp.c_str(), args.bundle.c_str()) != 0)
        ok = false, why = "cannot move the bundle onto '" + args.bundle + "'";
    if (!ok) {
        std::remove(tmp.c_str());
        return refuse(why);
    }
    std::printf(
        "kr-verify: recorded %u steps and %zu input files into %s (kr ended with status %d%s)\n",
        steps, head.files.size(), args.bundle.c_str(), p.status,
        ended ? "" : ", without its end line");
    if (!p.watched)
        std::printf("kr-verify: the files kr opened could not be watched here; every file of the "
                    "two directories is listed\n");
    // What the user's settings file would have changed, said so that it is not a surprise.
    std::string config;
    // Runs last because it overwrites the recorded run's output files. If it fails, only the notes
    // are left out; the bundle is already in place and the result stays 0.
    vfy_process c = vfy_run_program({kr, "--print-config"}, s.out, s.err, {});
    if (c.started && c.status == 0 && vfy_read_whole(s.out, 1u << 16, &config))
        for (const std::string &setting : vfy_settings_left_out(config, head.options))
            std::printf("kr-verify: note: the settings file sets %s; kr-verify reads no settings "
                        "file, so the run was recorded without it (give it after -- to record "
                        "with it)\n",
                        setting.c_str());
    return 0;
}
