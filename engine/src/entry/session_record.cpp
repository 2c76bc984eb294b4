/*
 * Records a played session and helps replay one. A recorded run goes through
 * kr_session_record_check, kr_session_record_begin, kr_session_record_keys_end and
 * kr_session_record_finish in that order, with kr_session_record carrying paths, open streams and
 * the failure flag between them. Begin digests the data and save folders and opens the key script
 * and the step log; finish joins both with the options and digests into the bundle. On the replay
 * side, kr_recording_header takes option words from a script's first line,
 * kr_recording_check_inputs compares its "# from" lines with the files here, and the demo
 * functions swap the folders for scratch copies.
 */
#include "entry/session_record.h"

#include <algorithm>
#include <cstring>

#include "entry/options.h"
#include "entry/settings.h"
#include "files/fs.h"
#include "files/out_file.h"
#include "files/world_copy.h"
#include "machine/ctx.h"
#include "machine/json.h"
#include "machine/recording.h"
#include "machine/sha256.h"
#include "machine/steplog.h"
#include "platform/buildinfo.h"
#include "platform/key_script.h"

namespace {

// 256 MiB, or 268,435,456 bytes; a file of exactly this size is still digested.
constexpr long long MAX_DIGESTED = 256ll << 20; // an input file larger than this is not listed

// The options of this run that a replay needs, as command-line words (all of them carried, as
// kr_option_carried says); the key script's form also names original fidelity, so a settings
// file cannot change it on replay.
std::string run_options(const kr_ctx *ctx, const kr_entry_opts &o, bool for_script) {
    const kr_options &opt = ctx->opt;
    // The seed is written on every run, so the string is never empty and each later word can start
    // with its own space. put_options_line relies on single spaces between words.
    std::string w = "--seed " + std::to_string(opt.seed);
    if (opt.enhanced)
        w += " --enhanced";
    else if (for_script)
        w += " --fidelity original";
    if (opt.keep_site_state) w += " --keep-site-state";
    if (opt.cleanroom) w += " --cleanroom";
    if (opt.play_map) w += " --play-map";
    if (opt.selftest) w += " --selftest";
    if (opt.dev) w += " --dev";
    if (opt.ega) w += " --ega";
    if (opt.ega_theme && opt.ega_theme[0]) w += std::string(" --ega-theme ") + opt.ega_theme;
    if (opt.auto_pass_polls) w += " --auto-pass-polls " + std::to_string(opt.auto_pass_polls);
    if (o.rng_given) {
        // Each pass writes two digits and a NUL, and the next pass overwrites that NUL: six bytes
        // end as 12 digits and one NUL, 13 of the 16 characters.
        char hex[16];
        for (int i = 0; i < 6; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", o.rng_bytes[i]);
        w += std::string(" --rng-state ") + hex;
    }
    return w;
}

// The bundle's options line from the same words.
void put_options_line(FILE *out, const std::string &words) {
    std::fputs("{\"options\":[", out);
    // Splits at each space, so an option and its value become two strings: "--seed 7 --dev" gives
    // "--seed", "7", "--dev". The comma goes before each word but the first, which is the one at i
    // = 0.
    for (size_t i = 0; i < words.size();) {
        size_t end = words.find(' ', i);
        if (end == std::string::npos) end = words.size();
        if (i) std::fputc(',', out);
        kr_json_put_string(out, words.data() + i, end - i);
        i = end + 1;
    }
    std::fputs("]}\n", out);
}

using input_file = kr_input_digest;

// The size and SHA-256 of a regular file: false when it is not one, cannot be read or is larger
// than MAX_DIGESTED.
bool digest_file(const std::string &path, input_file *f) {
    // The kind is checked before the open, so that a pipe or device is never read. *f is written
    // only on success, and then only its size and digest; the name is left to the caller.
    kr_fs_status st = kr_fs_stat(path.c_str());
    if (st.kind != KR_FS_REGULAR || st.size > MAX_DIGESTED) return false;
    FILE *in = kr_fs_open_read(path.c_str());
    if (!in) return false;
    kr_sha256 s;
    kr_sha256_init(&s);
    char buf[65536];
    long long size = 0;
    size_t n;
    // The size is counted again while reading, since the file can grow after the stat. The loop
    // ends once the count passes the limit, and the test below then refuses the file. The size
    // reported is the number of bytes hashed, so it always belongs to the digest.
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0 && size <= MAX_DIGESTED) {
        kr_sha256_update(&s, buf, n);
        size += static_cast<long long>(n);
    }
    bool ok = !std::ferror(in) && size <= MAX_DIGESTED;
    std::fclose(in);
    if (!ok) return false;
    uint8_t digest[32];
    kr_sha256_final(&s, digest);
    kr_hex_digest(digest, f->sha256);
    f->size = size;
    return true;
}

// What input_files hands through kr_fs_list's untyped argument to digest_one. The vector belongs
// to input_files; both folders append to the same one.
struct digest_walk {
    const char *dir;
    const char *prefix; // "data/" or "save/"
    std::vector<input_file> *files;
};

// Called by kr_fs_list with a bare file name. A file that digest_file turns down is left out of
// the list, and the return value is 0 in that case too.
int digest_one(void *arg, const char *name) {
    auto *w = static_cast<digest_walk *>(arg);
    input_file f;
    if (!digest_file(std::string(w->dir) + "/" + name, &f)) return 0;
    f.name = std::string(w->prefix) + name;
    w->files->push_back(f);
    return 0;
}

// A null or empty option means the current folder. Recording and checking both go through this
// function, so they look in the same place for the same options.
const char *data_dir(const kr_ctx *ctx) {
    return ctx->opt.data_dir && ctx->opt.data_dir[0] ? ctx->opt.data_dir : ".";
}

// As data_dir, with "saves" below the current folder as the default.
const char *save_dir(const kr_ctx *ctx) {
    return ctx->opt.save_dir && ctx->opt.save_dir[0] ? ctx->opt.save_dir : "saves";
}

// Every regular file of the two folders as they are now.
std::vector<input_file> input_files(const kr_ctx *ctx) {
    std::vector<input_file> files;
    digest_walk dw = {data_dir(ctx), "data/", &files};
    // The results of both listings are not looked at: a folder that cannot be listed adds no
    // files, and the session still starts.
    kr_fs_list(dw.dir, digest_one, &dw);
    dw = {save_dir(ctx), "save/", &files};
    kr_fs_list(dw.dir, digest_one, &dw);
    // Sorted so that the list does not depend on the order the folder is read in. The prefix is
    // part of the name, so all "data/" entries come before the "save/" ones.
    std::sort(files.begin(), files.end(),
              [](const input_file &a, const input_file &b) { return a.name < b.name; });
    return files;
}

// The key script names the files a session started from on comment lines of its head.
constexpr const char *FROM = "# from ";

// True when both name one file (the links they name followed), or both the same name.
bool same_file(const char *a, const char *b) {
    // A path that was not given matches nothing, not even another missing one;
    // kr_session_record_check passes its optional paths without testing them first.
    if (!a || !b) return false;
    if (std::strcmp(a, b) == 0) return true;
    // Equal spelling was settled above and also covers files that do not exist yet. Beyond that
    // both paths must resolve to the same regular file, so two different names of one device do
    // not count as the same.
    char ra[2048], rb[2048];
    return kr_fs_resolve(a, ra, sizeof ra) == 0 && kr_fs_resolve(b, rb, sizeof rb) == 0 &&
           kr_fs_stat(ra).kind == KR_FS_REGULAR && std::strcmp(ra, rb) == 0;
}

// Appends the file's bytes to out unchanged, which suits the step log because its lines go into
// the bundle as they are. A short write or a read error gives false; out may then hold part of the
// file, and write_bundle abandons it.
bool copy_into(FILE *out, const std::string &path) {
    FILE *in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    char buf[65536];
    size_t n;
    bool ok = true;
    while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0)
        ok = std::fwrite(buf, 1, n, out) == n;
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    return ok;
}

// The key script as the bundle's script lines, one line of it at a time.
bool script_lines(FILE *out, const std::string &path) {
    FILE *in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    // Holds 4,096 characters and the NUL. Each piece keeps its line end, so the strings joined
    // give the script back. A longer line spans several entries: 5,000 characters and a line end
    // become pieces of 4,096 and 905.
    char piece[4097];
    bool ok = true;
    while (ok && std::fgets(piece, sizeof piece, in)) {
        std::fputs("{\"script\":", out);
        kr_json_put_string(out, piece, std::strlen(piece));
        ok = std::fputs("}\n", out) >= 0;
    }
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    return ok;
}

// Reads the key script and the step log back by name, so both streams must have been closed first,
// or buffered text would be missing. The bundle's order is header, options, files, script, steps,
// exit status.
bool write_bundle(kr_session_record *r, int status) {
    kr_out_file out;
    if (kr_out_open(&out, r->bundle_path) != 0) return false;
    char build[192];
    kr_build_info(build, sizeof build);
    FILE *f = out.stream;
    std::fputs("{\"bundle\":\"kr-verify\",\"version\":1,\"recorded_by\":", f);
    kr_json_put_cstring(f, build);
    std::fputs("}\n", f);
    put_options_line(f, r->options);
    for (const input_file &i : r->inputs) {
        std::fputs("{\"file\":", f);
        kr_json_put_string(f, i.name.data(), i.name.size());
        std::fprintf(f, ",\"size\":%lld,\"sha256\":\"%s\"}\n", i.size, i.sha256);
    }
    // The earlier writes are not checked one by one; the ferror at the end of the chain catches a
    // failure in them. Only a bundle that passes is committed, otherwise the output is abandoned.
    bool ok = script_lines(f, r->keys_file) && copy_into(f, r->steps_file) &&
              std::fprintf(f, "{\"exit\":%d}\n", status) > 0 && !std::ferror(f);
    if (!ok) {
        kr_out_abandon(&out);
        return false;
    }
    return kr_out_commit(&out) == 0;
}

} // namespace

// The words point into line, so the caller's buffer must outlive them. There are three outcomes:
// false for no recording, true with *refused null for usable words, and true with *refused set for
// a recording that must be turned down.
bool kr_recording_header(const char *path, char *line, size_t size, std::vector<char *> *words,
                         const char **refused) {
    words->clear();
    *refused = nullptr;
    // Only a regular file is looked into: a pipe's first line would be lost to the script input.
    FILE *in = path && kr_fs_stat(path).kind == KR_FS_REGULAR ? kr_fs_open_read(path) : nullptr;
    if (!in) return false;
    bool got = std::fgets(line, static_cast<int>(size), in) != nullptr;
    std::fclose(in);
    char *split[KR_RECORDING_MAX_WORDS];
    // -1 means the line is not a recording's header, and an empty file is treated the same way. -2
    // means more words than split can hold; words then stays empty.
    int n = got ? kr_key_script_header(line, split, KR_RECORDING_MAX_WORDS) : -1;
    if (n == -1) return false;
    if (n == -2) {
        *refused = "more words than a recording's options";
        return true;
    }
    words->assign(split, split + n);
    for (int i = 0; i < n; ++i) {
        // kr_option_carried is negative for a word a recording may not hold, otherwise it tells
        // whether a value follows. With "--seed 7 --dev", i goes from 0 to 2, so "7" is not tested
        // as an option. A final "--seed" without its value is refused.
        int takes_value = kr_option_carried(split[i]);
        if (takes_value < 0 || (takes_value && i + 1 == n)) {
            *refused = split[i];
            return true;
        }
        i += takes_value;
    }
    return true;
}

// Settles r.keys_path for the rest of the run, so it has to come before kr_session_record_begin.
// The path is the option's own string, not a copy.
int kr_session_record_check(const kr_ctx *ctx, kr_entry_opts &o) {
    kr_session_record &r = o.record;
    r.keys_path = ctx->opt.record_keys && ctx->opt.record_keys[0] ? ctx->opt.record_keys : nullptr;
    // Tells a --record-keys on the command line from one in the settings file. In a run that
    // cannot be recorded, the first is refused below with a message, while the second is dropped
    // here without one.
    bool keys_asked = o.from_line & (1u << KR_SET_RECORD_KEYS);
    if (r.keys_path && !keys_asked &&
        (kr_polls_once(ctx->opt) || ctx->opt.demo_path || ctx->opt.load_ds))
        r.keys_path = nullptr; // the setting's recording is for sessions played
    // Comes before the early return because this combination is refused whether or not anything is
    // recorded.
    if (ctx->opt.demo_path && ctx->opt.headless) {
        std::fprintf(stderr, "kr: --demo plays in the window; a recording plays headless with "
                             "--headless --script FILE\n");
        return 2;
    }
    if (!r.keys_path && !r.bundle_path) return KR_PARSE_CONTINUE;
    if (ctx->opt.demo_path) {
        std::fprintf(stderr, "kr: a --demo is not recorded again; record the session itself\n");
        return 2;
    }
    // The option the messages name; when both were given it is --record-keys.
    const char *option = r.keys_path ? "--record-keys" : "--record-bundle";
    if (kr_polls_once(ctx->opt)) {
        std::fprintf(stderr,
                     "kr: %s records a played session; a headless run of a written key "
                     "script is recorded by kr-verify record\n",
                     option);
        return 2;
    }
    if (ctx->opt.load_ds) {
        std::fprintf(stderr,
                     "kr: %s cannot record a run resumed with --load-ds; record the "
                     "session that saved it instead\n",
                     option);
        return 2;
    }
    if (r.bundle_path && o.step_log_path) {
        std::fprintf(stderr, "kr: --record-bundle writes its own step log; leave out --step-log\n");
        return 2;
    }
    // A recording is written from the start of the run: it must not be a file the run reads.
    const char *script = ctx->opt.script_path;
    // Opening an output empties it, so a recording over the script would destroy the input before
    // it is read, and two recordings in one file would overwrite each other.
    if (same_file(r.keys_path, r.bundle_path) || same_file(r.keys_path, script) ||
        same_file(r.bundle_path, script)) {
        std::fprintf(stderr, "kr: %s names the same file as %s; record into another\n", option,
                     same_file(r.keys_path, r.bundle_path) ? "--record-bundle" : "--script");
        return 2;
    }
    return KR_PARSE_CONTINUE;
}

// Must run before the game can change its folders, as the digests describe the start of the
// session. They are also taken before any output is opened here, so this run's new files are not
// listed as inputs.
int kr_session_record_begin(kr_ctx *ctx, const kr_entry_opts &o, kr_session_record *r) {
    if (!r->keys_path && !r->bundle_path) return 0;
    std::vector<input_file> inputs = input_files(ctx);
    if (r->bundle_path) {
        r->options = run_options(ctx, o, false);
        r->inputs = inputs;
        // The step lines go to a side file because the bundle puts them after the key script,
        // which is complete only at the end of the run.
        r->steps_file = std::string(r->bundle_path) + ".steps.krtmp";
        r->steps = std::fopen(r->steps_file.c_str(), "wb");
        if (!r->steps || kr_steplog_begin_replayed(ctx, r->steps) != 0) {
            std::fprintf(stderr, "kr: cannot write --record-bundle file '%s'\n", r->bundle_path);
            return 2;
        }
    }
    // When only a bundle is wanted, the keys go to a side file next to it, which
    // kr_session_record_finish removes. A path the player gave is written directly and kept.
    r->keys_file = r->keys_path ? r->keys_path : std::string(r->bundle_path) + ".keys.krtmp";
    r->keys = std::fopen(r->keys_file.c_str(), "w"); // written as it goes: a kill leaves it
    char build[192];
    kr_build_info(build, sizeof build);
    std::string comment = std::string("played with ") + build +
                          "; replay: kr --headless --script FILE, with the same --data-dir and "
                          "--save-dir as they were (docs/verify.md)";
    // Adds a line such as "# from SHA256 300 data/NAME" for each file, the form
    // kr_recording_check_inputs parses. A line end in the name would break that line in two. The
    // bundle's list in r->inputs is not filtered.
    for (const input_file &f : inputs) // a name with a line end in it is not listed
        if (f.name.find_first_of("\r\n") == std::string::npos)
            comment +=
                std::string("\n") + FROM + f.sha256 + " " + std::to_string(f.size) + " " + f.name;
    if (!r->keys ||
        kr_recording_begin(ctx, r->keys, run_options(ctx, o, true).c_str(), comment.c_str()) != 0) {
        std::fprintf(stderr, "kr: cannot write --record-keys file '%s'\n", r->keys_file.c_str());
        return 2;
    }
    return 0;
}

// Does nothing when no keys are being written or they were closed already. Failures are only noted
// in keys_failed; kr_session_record_finish reports them and lets them affect the exit status.
void kr_session_record_keys_end(kr_ctx *ctx, kr_session_record *r) {
    if (!r->keys) return;
    if (kr_recording_end(ctx) != 0) r->keys_failed = 1;
    // The last buffered text is written by the close, so a full disk may show only here.
    if (std::fclose(r->keys) != 0) r->keys_failed = 1;
    r->keys = nullptr;
}

// The bundle records the run's own status, while the return value may be raised by a recording
// failure. Only 0 is raised, to 1: a run that ended with 3 still returns 3.
int kr_session_record_finish(kr_session_record *r, int status) {
    int worst = status;
    if (r->keys_failed) {
        std::fprintf(stderr, "kr: cannot write --record-keys file '%s'\n", r->keys_file.c_str());
        if (worst == 0) worst = 1;
    }
    if (r->bundle_path && r->steps) {
        // Closed before write_bundle opens the same file by name. The tests below run left to
        // right, so no bundle is attempted when the steps or the keys are incomplete.
        bool steps_ok = std::fclose(r->steps) == 0;
        r->steps = nullptr;
        if (!steps_ok || r->keys_failed || !write_bundle(r, status)) {
            std::fprintf(stderr, "kr: cannot write --record-bundle file '%s'\n", r->bundle_path);
            if (worst == 0) worst = 1;
        }
        // The side files go whether or not the bundle was written; a key script the player asked
        // for stays.
        std::remove(r->steps_file.c_str());
        if (!r->keys_path) std::remove(r->keys_file.c_str());
    }
    return worst;
}

// On success the options point into d's strings, so d must stay where it is, with both strings
// unchanged, for as long as the options are used.
int kr_demo_folders_begin(kr_ctx *ctx, kr_demo_folders *d) {
    if (!ctx->opt.demo_path) return 0;
    if (kr_fs_make_temp_dir(d->root, sizeof d->root) != 0) {
        std::fprintf(stderr, "kr: --demo: cannot make a scratch folder for the session\n");
        return 1;
    }
    // Set before the copying starts, so that kr_demo_folders_end also removes a copy that failed
    // halfway.
    d->made = true;
    d->data = std::string(d->root) + "/data";
    d->save = std::string(d->root) + "/save";
    const char *data = ctx->opt.data_dir && ctx->opt.data_dir[0] ? ctx->opt.data_dir : ".";
    const char *save = ctx->opt.save_dir && ctx->opt.save_dir[0] ? ctx->opt.save_dir : "saves";
    kr_copy_report report{};
    // A save folder that does not exist yet is no error: the session then starts with an empty
    // one.
    if (kr_world_copy_sync(data, d->data.c_str(), &report) != 0 ||
        (kr_fs_is_dir(save) ? kr_world_copy_sync(save, d->save.c_str(), &report)
                            : kr_fs_mkdir(d->save.c_str())) != 0) {
        std::fprintf(stderr, "kr: --demo: cannot copy the folders: %s\n", report.error);
        return 1;
    }
    ctx->opt.data_dir = d->data.c_str();
    ctx->opt.save_dir = d->save.c_str();
    return 0;
}

void kr_demo_folders_end(kr_demo_folders *d) {
    if (!d->made) return;
    // The inner folders go before the root that holds them. Clearing made turns a second call into
    // a no-op.
    kr_fs_remove_flat(d->data.c_str());
    kr_fs_remove_flat(d->save.c_str());
    kr_fs_remove_flat(d->root);
    d->made = false;
}

// Does nothing unless as_played is set. Only files named in the head are compared, so an extra
// file in the folders goes unnoticed. The folders are those the options name at the time of the
// call.
int kr_recording_check_inputs(const kr_ctx *ctx) {
    if (!ctx->opt.as_played) return 0;
    const char *path = ctx->opt.demo_path ? ctx->opt.demo_path : ctx->opt.script_path;
    FILE *in = path && kr_fs_stat(path).kind == KR_FS_REGULAR ? kr_fs_open_read(path) : nullptr;
    if (!in) return 0;
    char line[1024];
    int differ = 0;
    size_t from = std::strlen(FROM);
    // The head only: the comment lines before the first key, at most 4,096 of them.
    for (int n = 0; n < 4096 && std::fgets(line, sizeof line, in) && line[0] == '#'; ++n) {
        // Room for 64 hex digits and the NUL, matching the width in the sscanf. %n is not counted
        // in the result, hence the 2. For "# from ab12 300 data/X", the scan starts after the 7
        // characters of FROM and name_at becomes 9, where "data/X" begins.
        char sha[65];
        long long size = -1;
        int name_at = 0;
        if (std::strncmp(line, FROM, from) != 0 ||
            std::sscanf(line + from, "%64[0-9a-f] %lld %n", sha, &size, &name_at) != 2 || !name_at)
            continue;
        std::string name = line + from + name_at;
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        // Both prefixes are five characters long, which the tests and the substr(5) below depend
        // on. Only a file directly in the folder is accepted: "data/" alone and "data/a/b" are
        // skipped without being counted.
        bool in_data = name.compare(0, 5, "data/") == 0, in_save = name.compare(0, 5, "save/") == 0;
        if ((!in_data && !in_save) || name.size() == 5 || name.find('/', 5) != std::string::npos)
            continue;
        input_file here;
        bool found = digest_file(
            std::string(in_data ? data_dir(ctx) : save_dir(ctx)) + "/" + name.substr(5), &here);
        // here is filled only when the digest succeeded, so found has to be tested first. It is
        // also false for a file that cannot be read or is over the size limit.
        if (found && here.size == size && std::strcmp(here.sha256, sha) == 0) continue;
        ++differ;
        if (!found)
            std::fprintf(stderr,
                         "kr: %s: the session started from %s (%lld bytes, sha256 %s), which is "
                         "not here\n",
                         path, name.c_str(), size, sha);
        else
            std::fprintf(stderr,
                         "kr: %s: the session started from %s of %lld bytes, sha256 %s; this one "
                         "differs (%lld bytes, sha256 %s)\n",
                         path, name.c_str(), size, sha, here.size, here.sha256);
    }
    std::fclose(in);
    if (differ)
        std::fprintf(stderr,
                     "kr: %s: %d input file%s from the session's; it will not play as it was "
                     "played (give --data-dir and --save-dir as they were when it started)\n",
                     path, differ, differ == 1 ? " differs" : "s differ");
    return differ;
}
