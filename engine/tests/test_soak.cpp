// Random key scripts over the demonstration world: whatever a player types, every run of kr
// ends normally with a state JSON that parses. The suite plays a few; scripts/soak.sh plays
// thousands in the sanitizer build (KR_SOAK_RUNS runs from KR_SOAK_FIRST).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "machine/ds_map.h"
#include "machine/state.h"
#include "world_support.h"

namespace {

// A strict reader of one JSON value (RFC 8259 grammar); true when text is exactly one.
struct Json {
    // Held by reference, so the text must outlive the reader; in the tests below both temporaries
    // last until the full expression, whole() included, has ended.
    const std::string &s;
    // Index of the next unread character. A failed read may leave it partway through the text, so
    // a false result ends the parse; only word() puts nothing out of place when it fails.
    size_t i = 0;
    void space() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
            ++i;
    }
    // Skips white space before looking, and keeps it skipped even when c is not there, so callers
    // need no space() ahead of a bracket, comma, colon or opening quote.
    bool eat(char c) {
        space();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    bool word(const char *w) {
        size_t n = std::strlen(w);
        // compare() clips at the end of the text, so a cut-off "tru" is a mismatch. It throws if i
        // is past the end, which value() rules out by checking i first.
        if (s.compare(i, n, w) != 0) return false;
        i += n;
        return true;
    }
    bool string() {
        if (!eat('"')) return false;
        while (i < s.size() && s[i] != '"') {
            // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, are not taken for negative
            // numbers and refused as control characters.
            auto c = static_cast<unsigned char>(s[i]);
            if (c < 0x20) return false;
            if (c == '\\') {
                if (++i >= s.size() || !std::strchr("\"\\/bfnrtu", s[i])) return false;
                if (s[i] == 'u') {
                    // Stops on the fourth hex digit, not after it; the increment shared by all
                    // characters then steps past it.
                    for (int k = 0; k < 4; ++k)
                        if (++i >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i])))
                            return false;
                }
            }
            ++i;
        }
        // True only when the loop stopped at a closing quote, which is consumed here; text that
        // ran out gives false.
        return i++ < s.size();
    }
    bool number() {
        size_t start = i;
        if (i < s.size() && s[i] == '-') ++i;
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        // A leading zero stands alone: for "01" this reads the 0 and succeeds, and whole() then
        // refuses the 1 left over.
        if (s[i] == '0')
            ++i;
        else
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
                ++i;
        if (i < s.size() && s[i] == '.') {
            if (++i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
                ++i;
        }
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
            if (++i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
            if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
                ++i;
        }
        return i > start;
    }
    // Reads one value by recursive descent, picking the kind from its first character. The depth
    // cap bounds the recursion: the outermost value is at depth 0, so 65 nested arrays pass and 66
    // fail.
    bool value(int depth = 0) {
        if (depth > 64) return false;
        space();
        if (i >= s.size()) return false;
        char c = s[i];
        if (c == '{' || c == '[') {
            char close = c == '{' ? '}' : ']';
            ++i;
            // An empty container is accepted only here, before the loop. After a comma another
            // member is required, so "[1,]" fails when value() meets the bracket.
            if (eat(close)) return true;
            do {
                if (c == '{' && !(string() && eat(':'))) return false;
                if (!value(depth + 1)) return false;
            } while (eat(','));
            return eat(close);
        }
        if (c == '"') return string();
        if (word("true") || word("false") || word("null")) return true;
        return number();
    }
    bool whole() {
        bool ok = value();
        space();
        return ok && i == s.size();
    }
};

TEST(Soak, TheJsonReaderIsStrict) {
    for (const char *good : {"{}", "[1,-2.5,\"a\\n\",true,null,{\"k\":[]}]", " 0 ", "1e-3"})
        EXPECT_TRUE((Json{good}.whole())) << good;
    for (const char *bad : {"", "{", "[1,]", "{\"a\"}", "01", "\"\x01\"", "[] []", "{\"a\":1,}"})
        EXPECT_FALSE((Json{bad}.whole())) << bad;
}

const char *const TOKENS[] = {"A", "B", "C", "D", "E", "F", "G", "H",  "I",   "J",   "K",    "L",
                              "M", "N", "O", "P", "Q", "R", "S", "T",  "U",   "V",   "W",    "X",
                              "Y", "Z", "0", "1", "5", "8", "9", "CR", "ESC", "TAB", "WAIT", "BS"};
const char *const ARROWS[] = {"0xF0", "0xF1", "0xF2", "0xF3"};

// One random script: arrows half of the time, a pass, an attack, or any other key.
std::string script(std::mt19937 &rng, int keys) {
    std::string out;
    for (int k = 0; k < keys; ++k) {
        // One draw picks the kind of step: 0-49 an arrow, 50-59 a pass, 60-69 an attack with its
        // direction, 70-99 any token.
        unsigned r = rng() % 100;
        if (r < 50)
            out += ARROWS[rng() % 4];
        else if (r < 60)
            out += "SP";
        else if (r < 70)
            out += "A\n" + std::string(ARROWS[rng() % 4]);
        else
            out += TOKENS[rng() % (sizeof TOKENS / sizeof *TOKENS)];
        // Ends the step's last line. An attack already holds a line break, so a script can have
        // more lines than keys.
        out += "\n";
    }
    return out;
}

int env_number(const char *name, int fallback) {
    const char *v = std::getenv(name);
    // Unset and empty both give the fallback; text that does not start with a number gives 0 from
    // atoi.
    return v && *v ? std::atoi(v) : fallback;
}

TEST(Soak, RandomKeysOverTheDemonstrationWorld) {
    int runs = env_number("KR_SOAK_RUNS", 12), first = env_number("KR_SOAK_FIRST", 0);
    int keys = env_number("KR_SOAK_KEYS", 150);
    for (int n = first; n < first + runs; ++n) {
        SCOPED_TRACE("soak run " + std::to_string(n));
        // Everything random in a run comes from this generator, so run n can be repeated alone
        // with KR_SOAK_FIRST=n, KR_SOAK_RUNS=1 and the same KR_SOAK_KEYS. Adding or moving a draw
        // changes what every later draw yields.
        std::mt19937 rng(static_cast<unsigned>(n) * 2654435761u + 7);
        kr_test::TempDir dir;
        // Each run plays on its own copy, so files written by one game cannot affect the next or
        // the source world.
        std::filesystem::copy(KR_WORLD_DIR, dir.file("world"),
                              std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(dir.file("saves"));
        // Half the runs start at the fresh start, a quarter in Brackenford, a quarter in the
        // castle; the attributes are random bytes.
        kr_ctx record;
        kr_ctx_reset(&record);
        kr_state_init(record.ds);
        int where = static_cast<int>(rng() % 4);
        // Draws 0 and 1 give site 0, 2 gives site 2 and 3 gives site 3; the starting cell then
        // depends only on whether the site is 0.
        int site = where < 2 ? 0 : where == 2 ? 2 : 3;
        kr_test::put_character(record, 3, site, site ? 31 : 33, site ? 62 : 23);
        for (int s = 0; s < 6; ++s)
            record.ds[KR_DS_PLAYER_STATS + s] = static_cast<uint8_t>(rng());
        record.ds[KR_DS_READY_WEAPON] = static_cast<uint8_t>(rng() % 10);
        record.ds[KR_DS_WORN_ARMOUR] = static_cast<uint8_t>(rng() % 8);
        for (int i = 0; i < 16; ++i)
            record.ds[KR_DS_ITEMS + i] = static_cast<uint8_t>(rng() % 3);
        kr_test::write_player(record, dir.file("saves"));
        kr_test::write_file(dir.file("keys"), script(rng, keys));
        std::vector<std::string> args = {
            "--headless",      "--cleanroom",  "--play-map",      "--data-dir",
            dir.file("world"), "--save-dir",   dir.file("saves"), "--script",
            dir.file("keys"),  "--dump-state", "--seed",          std::to_string(rng() % 256)};
        if (rng() % 2) args.push_back("--enhanced");
        auto r = kr_test::run_kr(args);
        // A bad exit status ends the whole test at this run, whereas a JSON that fails to parse is
        // reported and the remaining runs still play.
        ASSERT_EQ(r.status, 0) << r.err;
        auto lines = kr_test::split_lines(r.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE((Json{lines.back()}.whole())) << lines.back();
    }
}

} // namespace
