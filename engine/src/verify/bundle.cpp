/*
 * Reads and writes a bundle as lines of JSON: a head, the steps, and an exit line. The reader
 * wants the version line first, then takes options, file digests, script pieces and load_ds in any
 * order until the first steplog line. That line has already been taken from the input, so it is
 * handed back for the caller to use. The writer puts out the same kinds of head line but no steps,
 * and the exit line has its own pair of functions.
 */
#include "verify/bundle.h"

#include "verify/json_line.h"
#include "verify/kr_options.h"

namespace {

// Always returns false, so a caller can set the message and leave in one statement.
bool fail(std::string *error, long line, const std::string &why) {
    *error = "line " + std::to_string(line) + ": " + why;
    return false;
}

// "<what> carries more than <bound> <unit>": which bound a bundle passed.
std::string too_many(const char *what, size_t bound, const char *unit) {
    return std::string(what) + " carries more than " + std::to_string(bound) + " " + unit;
}

// Exactly 64 lowercase hex digits; the same digest in capitals is refused.
bool is_digest(const std::string &s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Fills f only once every check has passed, so a refused line leaves it untouched.
bool file_line(const vfy_json &j, vfy_file_digest *f) {
    const vfy_json *name = j.get("file"), *size = j.get("size"), *sha = j.get("sha256");
    if (!name || name->kind != vfy_json::STRING || !size || size->kind != vfy_json::NUMBER ||
        size->number < 0 || !sha || sha->kind != vfy_json::STRING || !is_digest(sha->text))
        return false;
    const std::string &n = name->text;
    if (n.compare(0, 5, "data/") != 0 && n.compare(0, 5, "save/") != 0) return false;
    // The prefix alone is five characters, so "data/" names no file and is refused.
    if (n.size() == 5) return false;
    f->name = n;
    f->size = size->number;
    f->sha256 = sha->text;
    return true;
}

void write_line(FILE *out, const std::string &line) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
}

} // namespace

// True once the steps begin, with their first line in *first. On false *error holds the line and
// the reason, *first is unchanged, and *head may be partly filled, so it should not be used.
bool vfy_bundle_read_head(vfy_lines *in, vfy_bundle_head *head, std::string *first,
                          std::string *error) {
    *head = vfy_bundle_head();
    std::string line, why;
    vfy_json j;
    bool have_options = false;
    // state only sets the first line apart, which must be the version line; after it the order is
    // free.
    for (int state = 0;; ++state) {
        int got = in->next(&line);
        if (got < 0) return fail(error, in->number() + 1, "unreadable or longer than 64 MB");
        if (got == 0) return fail(error, in->number() + 1, "the bundle ends before its steps");
        // On success why holds the decoded script text, not an error message.
        if (state > 0 && vfy_json_only_string(line, "script", &why)) { // the common line, quickly
            // The bound is tested on the joined size before appending, so many small pieces cannot
            // pass it together.
            if (head->script.size() + why.size() > VFY_MAX_SCRIPT)
                return fail(error, in->number(),
                            too_many("the key script", VFY_MAX_SCRIPT, "bytes"));
            head->script += why;
            continue;
        }
        // Cleared because the quick attempt above shares this string, and the message below should
        // carry only the parser's reason.
        why.clear();
        if (!vfy_json_parse(line.data(), line.size(), &j, &why) || j.kind != vfy_json::OBJECT)
            return fail(error, in->number(), "not a JSON object: " + why);
        if (state == 0) {
            const vfy_json *b = j.get("bundle"), *v = j.get("version"), *by = j.get("recorded_by");
            if (!b || b->kind != vfy_json::STRING || b->text != "kr-verify")
                return fail(error, in->number(), "not a kr-verify bundle");
            if (!v || v->kind != vfy_json::NUMBER || v->number != 1)
                return fail(error, in->number(), "a bundle version this kr-verify does not know");
            if (by && by->kind == vfy_json::STRING) head->recorded_by = by->text;
            continue;
        }
        // The first key that matches decides the kind of line: one with both "options" and "file"
        // is read as options.
        if (const vfy_json *o = j.get("options")) {
            if (have_options || o->kind != vfy_json::ARRAY)
                return fail(error, in->number(), "a second or malformed options line");
            if (o->items.size() > VFY_MAX_OPTIONS)
                return fail(error, in->number(),
                            too_many("the options line", VFY_MAX_OPTIONS, "options"));
            for (const vfy_json &w : o->items) {
                if (w.kind != vfy_json::STRING)
                    return fail(error, in->number(), "an option is not a string");
                if (w.text.size() > VFY_MAX_OPTION_SIZE)
                    return fail(error, in->number(),
                                too_many("an option", VFY_MAX_OPTION_SIZE, "bytes"));
                head->options.push_back(w.text);
            }
            // The list is judged as a whole, after each word has passed its type and size checks.
            if (!vfy_check_carried(head->options, &why)) return fail(error, in->number(), why);
            have_options = true;
        } else if (j.get("file")) {
            vfy_file_digest f;
            // Files are added one at a time, so testing for equality before the push is enough to
            // hold the bound.
            if (head->files.size() == VFY_MAX_FILES)
                return fail(error, in->number(),
                            too_many("the bundle", VFY_MAX_FILES, "file lines"));
            if (!file_line(j, &f))
                return fail(error, in->number(),
                            "a file line needs data/ or save/ NAME, size and sha256");
            head->files.push_back(f);
        } else if (const vfy_json *s = j.get("script")) {
            if (s->kind != vfy_json::STRING)
                return fail(error, in->number(), "a script line is not a string");
            if (head->script.size() + s->text.size() > VFY_MAX_SCRIPT)
                return fail(error, in->number(),
                            too_many("the key script", VFY_MAX_SCRIPT, "bytes"));
            head->script += s->text;
        } else if (const vfy_json *d = j.get("load_ds")) {
            if (head->has_load_ds || d->kind != vfy_json::STRING)
                return fail(error, in->number(), "a second or malformed load_ds line");
            if (d->text.size() > VFY_MAX_LOAD_DS)
                return fail(error, in->number(),
                            too_many("the load_ds checkpoint", VFY_MAX_LOAD_DS, "bytes"));
            head->has_load_ds = true;
            head->load_ds = d->text;
        } else if (j.get("steplog")) {
            // Options are the one required line besides the version; files, script and load_ds may
            // be absent.
            if (!have_options)
                return fail(error, in->number(), "the steps begin before the options line");
            *first = line;
            return true;
        } else {
            return fail(error, in->number(), "a line this kr-verify does not know");
        }
    }
}

// Writes the head in an order the reader accepts, with the version line first. The options line is
// written even when the list is empty, since the reader refuses steps without one.
void vfy_bundle_write_head(FILE *out, const vfy_bundle_head &head) {
    std::string line = "{\"bundle\":\"kr-verify\",\"version\":1,\"recorded_by\":";
    vfy_json_append_string(&line, head.recorded_by);
    write_line(out, line + "}");
    line = "{\"options\":[";
    for (size_t i = 0; i < head.options.size(); ++i) {
        if (i) line += ',';
        vfy_json_append_string(&line, head.options[i]);
    }
    write_line(out, line + "]}");
    for (const vfy_file_digest &f : head.files) {
        line = "{\"file\":";
        vfy_json_append_string(&line, f.name);
        // The digest goes in without escaping, so it must already be plain hex text.
        line += ",\"size\":" + std::to_string(f.size) + ",\"sha256\":\"" + f.sha256 + "\"}";
        write_line(out, line);
    }
    // The script one line of its own at a time (long lines in pieces), so the bundle reads well.
    for (size_t i = 0; i < head.script.size();) {
        size_t nl = head.script.find('\n', i);
        // The newline stays with its piece, so joining the pieces gives the script back. For
        // "ab\ncd" the first piece is 3 bytes and the second, with no newline left, is 5 - 3 = 2.
        size_t n = (nl == std::string::npos ? head.script.size() : nl + 1) - i;
        // A script line of 5000 bytes goes out as 4096 and then 904; n is at least 1, so the loop
        // always advances.
        if (n > 4096) n = 4096;
        line = "{\"script\":";
        vfy_json_append_string(&line, head.script.substr(i, n));
        write_line(out, line + "}");
        i += n;
    }
    if (head.has_load_ds) {
        line = "{\"load_ds\":";
        vfy_json_append_string(&line, head.load_ds);
        write_line(out, line + "}");
    }
}

// Tells the exit line from a step by its exact opening text, so a space after the brace would make
// it no match. It must hold the one key and a number from 0 to 255; otherwise the result is false
// and *status is left alone.
bool vfy_bundle_exit_line(const std::string &line, int *status) {
    if (line.compare(0, 8, "{\"exit\":") != 0) return false; // every step line is read here
    vfy_json j;
    std::string why;
    if (!vfy_json_parse(line.data(), line.size(), &j, &why)) return false;
    const vfy_json *e = j.get("exit");
    if (!e || e->kind != vfy_json::NUMBER || j.keys.size() != 1 || e->number < 0 || e->number > 255)
        return false;
    *status = static_cast<int>(e->number);
    return true;
}

// The text has no spaces because vfy_bundle_exit_line compares its first eight characters
// literally.
void vfy_bundle_write_exit(FILE *out, int status) {
    std::fprintf(out, "{\"exit\":%d}\n", status);
}
