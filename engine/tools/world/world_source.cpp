/*
 * Turns the text files of a world folder into structs: the legend, maps, level stacks, creature
 * rows, talk texts, sprite drawings, pictures, and the world file that names them. Each parser
 * resets its output, walks the lines of text already in memory, and sends faults with file, line
 * and column to `kr_wg_fault`. Where the position in the text is still known after a fault,
 * parsing goes on, so one run can report several; `parsed` is set once the end is reached. The
 * legend has to be parsed before maps, levels and creatures, because those look their characters
 * up in its glyph tables.
 */
#include "world_source.h"

#include <cstdarg>
#include <cstdio>

namespace {

// One line of the source with its 1-based number. `text` is a view into the caller's buffer, so a
// Line must not outlive the text it was split from.
struct Line {
    int number;
    std::string_view text;
};

// Splits on '\n' and drops one '\r' before it, so files saved with CR LF read the same.
std::vector<Line> split_lines(std::string_view text) {
    // Empty text gives no lines at all, and a final line break adds none: "a\n" is one line,
    // "a\n\n" is two, the second empty.
    std::vector<Line> lines;
    size_t start = 0;
    int number = 1;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back({number++, line});
        // When the last line has no '\n', `end` is the text's size, so this steps past it and ends
        // the loop.
        start = end + 1;
    }
    return lines;
}

// A word and the column where it starts. Like Line it only views the source; parsers rely on that
// when they take "the rest of the line" by pointer from a word's first character.
struct Token {
    std::string_view text;
    int col; // 1-based
};

bool is_space(char c) {
    return c == ' ' || c == '\t';
}

// Whitespace-separated words; a word starting with "'" is a quoted character ('x'), and '#' at
// the start of a word begins a comment.
std::vector<Token> tokens(std::string_view line) {
    // Because '#' only counts at the start of a word, "a#b" stays one word, while "a #b" gives
    // just "a".
    std::vector<Token> out;
    size_t i = 0;
    while (i < line.size()) {
        if (is_space(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        size_t start = i;
        // The three characters are taken whole, so '#' or a space between quotes neither opens a
        // comment nor splits the word. The word ends at the closing quote: 'x'y gives two words.
        // Without a closing quote two places on, it is read as an ordinary word.
        if (line[i] == '\'' && i + 2 < line.size() && line[i + 2] == '\'') {
            i += 3;
        } else {
            while (i < line.size() && !is_space(line[i]))
                ++i;
        }
        out.push_back({line.substr(start, i - start), static_cast<int>(start) + 1});
    }
    return out;
}

bool blank(std::string_view line) {
    for (char c : line)
        if (!is_space(c)) return false;
    return true;
}

// A decimal or 0x-hexadecimal number within [lo, hi].
bool parse_number(std::string_view s, long lo, long hi, long *out) {
    // No sign is accepted, so a negative number fails on its '-'. `out` is written only on
    // success, and callers keep their initial value otherwise.
    if (s.empty() || s.size() > 12) return false;
    int base = 10;
    size_t i = 0;
    // At least one digit has to follow the prefix. A bare "0x" stays decimal and then fails on the
    // 'x'.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        i = 2;
    }
    long v = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // For "0x1F" this goes 0*16+1 = 1, then 1*16+15 = 31.
        v = v * base + digit;
    }
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Names a source character in a fault message. The cast to unsigned keeps bytes from 0x80 up at
// two hex digits instead of a sign-extended value; a space is outside the quoted range and shows
// as "byte 0x20".
std::string shown_char(char c) {
    char buf[16];
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u <= 0x7E)
        std::snprintf(buf, sizeof buf, "'%c'", c);
    else
        std::snprintf(buf, sizeof buf, "byte 0x%02X", u);
    return buf;
}

// Cuts a word to 24 characters and puts '?' for control and non-ASCII bytes, so a binary or very
// long word cannot garble the fault line that quotes it.
std::string shown_word(std::string_view w) {
    std::string s(w.substr(0, 24));
    for (char &c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    return s;
}

bool is_quoted_char(std::string_view w) {
    return w.size() == 3 && w[0] == '\'' && w[2] == '\'';
}

// Reads a grid of `rows` lines of `cols` characters starting at lines[first]; each character
// must be in the glyph table, or the fault "<character> <unknown>" names it. `chars` may be null.
// Returns 1 when every line had the right length and every character was known.
int read_grid(const std::vector<Line> &lines, size_t first, int rows, int cols,
              const std::string &file, const kr_wg_glyph *glyphs, const std::string &unknown,
              uint8_t *cells, char *chars, int stride, kr_wg_diag *d) {
    // The caller must have made sure that `first + rows` lines exist; they are indexed unchecked.
    // Cells whose character is missing or unknown are not written and keep what the caller put
    // there, so the grid is complete only when 1 is returned.
    int ok = 1;
    for (int r = 0; r < rows; ++r) {
        const Line &l = lines[first + r];
        if (static_cast<int>(l.text.size()) != cols) {
            // A short line is marked just after its end, a long one at its first surplus
            // character: for 64 columns, a line of 60 gives column 61 and a line of 70 gives
            // column 65.
            int col = static_cast<int>(l.text.size()) < cols ? static_cast<int>(l.text.size()) + 1
                                                             : cols + 1;
            kr_wg_fault(d, file, l.number, col, "line is %zu characters long; it needs %d",
                        l.text.size(), cols);
            ok = 0;
        }
        // A line of the wrong length is still read as far as it goes, so its unknown characters
        // are reported in the same run.
        for (int c = 0; c < cols && c < static_cast<int>(l.text.size()); ++c) {
            auto u = static_cast<unsigned char>(l.text[c]);
            // The range test has to come first: the glyph table is indexed by ASCII code, and a
            // byte of 128 or more would read past a 128-entry table such as the one for pictures.
            if (u >= 128 || !glyphs[u].defined) {
                kr_wg_fault(d, file, l.number, c + 1, "%s %s", shown_char(l.text[c]).c_str(),
                            unknown.c_str());
                ok = 0;
                continue;
            }
            // `stride` is the distance between rows in the output, so row 2, column 5 with a
            // stride of 16 goes to index 37.
            cells[r * stride + c] = glyphs[u].byte;
            if (chars) chars[r * stride + c] = l.text[c];
        }
    }
    return ok;
}

// The lines of a whole-file grid (a map or a picture) without trailing empty lines; false, with
// a fault, when there are not `rows` of them.
bool grid_lines(std::string_view text, int rows, int cols, const std::string &file,
                const char *what, std::vector<Line> *lines, kr_wg_diag *d) {
    *lines = split_lines(text);
    // Only lines with no characters are dropped. A last line made of spaces still counts, and
    // shows up as a line too many or as unknown characters.
    while (!lines->empty() && lines->back().text.empty())
        lines->pop_back();
    if (static_cast<int>(lines->size()) == rows) return true;
    int at =
        static_cast<int>(lines->size()) < rows ? static_cast<int>(lines->size()) + 1 : rows + 1;
    kr_wg_fault(d, file, at, 1, "a %s has %d lines of %d characters; this one has %zu lines", what,
                rows, cols, lines->size());
    return false;
}

} // namespace

// Formats one fault as "file:line:col: message" and adds it to the list in `d`. The format follows
// printf, so text taken from a source goes in through "%s" and never as the format itself. A
// message over 511 characters is cut off by vsnprintf.
void kr_wg_fault(kr_wg_diag *d, const std::string &file, int line, int col, const char *format,
                 ...) {
    char msg[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(msg, sizeof msg, format, ap);
    va_end(ap);
    char head[64];
    std::snprintf(head, sizeof head, ":%d:%d: ", line, col);
    std::string text = file + head + msg;
    // A source shared by several sectors would otherwise report its faults once per sector.
    for (const auto &seen : d->lines)
        if (seen == text) return;
    // The search for a repeat comes before this limit, so a fault already in the list never counts
    // as dropped. Faults past the limit are only counted, and as they are not stored, the same one
    // dropped twice counts twice.
    if (d->lines.size() >= d->limit) {
        ++d->dropped;
        return;
    }
    d->lines.push_back(std::move(text));
}

// The complete set of bytes a [level] glyph may stand for. The legend parser refuses others before
// it defines the glyph, so `read_grid` cannot write any other code into a level.
bool kr_wg_level_code_allowed(uint8_t code) {
    switch (code) {
    case 0x00: // floor
    case 0x10: // ladder up
    case 0x20: // ladder down
    case 0x30: // ladders both ways
    case 0x40: // chest
    case 0x80: // wall
    case 0xC0: // door in a wall
    case 0xFF: // solid rock
        return true;
    default:
        return false;
    }
}

// The position in this table is the site number, and `site_from_word` searches it to turn a word
// back into that number. Reordering the names would change what both the files and the numbers
// mean.
const char *kr_wg_site_name(int site) {
    static const char *const names[] = {"surface", "plain", "town", "castle", "tower", "dungeon"};
    return site >= 0 && site < 6 ? names[site] : "?";
}

// Fills two glyph tables, one per section, indexed by character code. A faulty entry is skipped
// and the rest still read. The same character may be defined once in [map] and once in [level],
// with different bytes.
void kr_wg_parse_legend(std::string_view text, const std::string &file, kr_wg_legend *out,
                        kr_wg_diag *d) {
    *out = kr_wg_legend{};
    out->file = file;
    kr_wg_glyph *section = nullptr;
    bool level = false;
    int ok = 1;
    for (const Line &l : split_lines(text)) {
        std::vector<Token> t = tokens(l.text);
        if (t.empty()) continue;
        // A header only switches the table that later entries go to, so a section may be left and
        // opened again; its earlier entries stay.
        if (t[0].text == "[map]" || t[0].text == "[level]") {
            level = t[0].text == "[level]";
            section = level ? out->level : out->map;
            continue;
        }
        if (!section) {
            kr_wg_fault(d, file, l.number, t[0].col, "expected [map] or [level] before entries");
            ok = 0;
            continue;
        }
        if (!is_quoted_char(t[0].text)) {
            kr_wg_fault(d, file, l.number, t[0].col,
                        "an entry starts with a quoted character, like '~'");
            ok = 0;
            continue;
        }
        auto ch = static_cast<unsigned char>(t[0].text[1]);
        // A quoted space does arrive here as a word, since `tokens` keeps ' ' whole, and is
        // refused. The range also keeps the table index below 128.
        if (ch < 0x21 || ch > 0x7E) {
            kr_wg_fault(d, file, l.number, t[0].col + 1,
                        "a map character is printable and not a space");
            ok = 0;
            continue;
        }
        long byte = 0;
        if (t.size() < 2 || !parse_number(t[1].text, 0, 255, &byte)) {
            kr_wg_fault(d, file, l.number,
                        t.size() < 2 ? static_cast<int>(l.text.size()) + 1 : t[1].col,
                        "expected a byte value 0..255 (decimal or 0x..)");
            ok = 0;
            continue;
        }
        // "creature" as the third word is a marker, and the name then starts at the fourth. An
        // entry whose only name is "creature" therefore fails as having no name.
        size_t name_at = 2;
        int creature = 0;
        if (t.size() > 2 && t[2].text == "creature") {
            creature = 1;
            name_at = 3;
        }
        if (t.size() <= name_at) {
            kr_wg_fault(d, file, l.number, static_cast<int>(l.text.size()) + 1,
                        "the entry needs a name");
            ok = 0;
            continue;
        }
        if (level && creature) {
            kr_wg_fault(d, file, l.number, t[2].col,
                        "levels hold no creatures; towers and dungeons make their own");
            ok = 0;
            continue;
        }
        if (level && !kr_wg_level_code_allowed(static_cast<uint8_t>(byte))) {
            kr_wg_fault(d, file, l.number, t[1].col,
                        "0x%02lX is no level cell; use 0x00 floor, 0x10 ladder up, 0x20 ladder "
                        "down, 0x30 both, 0x40 chest, 0x80 wall, 0xC0 door or 0xFF rock",
                        byte);
            ok = 0;
            continue;
        }
        // Creature rows take tile codes 1..255, so a creature glyph of 0 could never be used in
        // one.
        if (creature && byte == 0) {
            kr_wg_fault(d, file, l.number, t[1].col, "a creature's tile code is not 0");
            ok = 0;
            continue;
        }
        kr_wg_glyph &g = section[ch];
        // The first definition stands; `line` is kept so that this fault can point back to it.
        if (g.defined) {
            kr_wg_fault(d, file, l.number, t[0].col, "'%c' is already defined on line %d", ch,
                        g.line);
            ok = 0;
            continue;
        }
        g.defined = 1;
        g.byte = static_cast<uint8_t>(byte);
        g.creature = creature;
        g.line = l.number;
        const char *rest = t[name_at].text.data();
        // Takes the line from the name's first word to its end, which keeps the spaces between
        // words that `tokens` would lose. The comment is cut afterwards: from "old wall  # note"
        // the resize leaves "old wall " and the trim below gives "old wall".
        g.name.assign(rest, l.text.data() + l.text.size() - rest);
        size_t hash = g.name.find(" #");
        if (hash != std::string::npos) g.name.resize(hash);
        while (!g.name.empty() && is_space(g.name.back()))
            g.name.pop_back();
    }
    out->parsed = ok;
}

// Reads a square grid of [map] glyphs into `cells` (bytes) and `chars` (the source characters).
// With the wrong number of lines no cell is read, and `out` stays as the reset left it, apart from
// its file name.
void kr_wg_parse_map(std::string_view text, const std::string &file, const kr_wg_legend *legend,
                     kr_wg_map *out, kr_wg_diag *d) {
    *out = kr_wg_map{};
    out->file = file;
    std::vector<Line> lines;
    if (!grid_lines(text, KR_WG_MAP_SIDE, KR_WG_MAP_SIDE, file, "map", &lines, d)) return;
    out->parsed = read_grid(lines, 0, KR_WG_MAP_SIDE, KR_WG_MAP_SIDE, file, legend->map,
                            "is not in the [map] section of " + legend->file, out->cells,
                            out->chars, KR_WG_MAP_SIDE, d);
}

// Reads the levels in order, each a "level N" header followed by 16 grid lines. A bad character or
// line length lets the reading go on, but a wrong header or missing lines end it at once, since
// the start of the next level is then unknown.
void kr_wg_parse_levels(std::string_view text, const std::string &file, const kr_wg_legend *legend,
                        kr_wg_levels *out, kr_wg_diag *d) {
    *out = kr_wg_levels{};
    out->file = file;
    std::vector<Line> lines = split_lines(text);
    size_t i = 0;
    int ok = 1;
    for (int level = 0; level < KR_WG_LEVELS; ++level) {
        // Blank lines may separate levels. A comment line may not: it has no words, so it fails
        // the header test below.
        while (i < lines.size() && blank(lines[i].text))
            ++i;
        if (i >= lines.size()) {
            int at = lines.empty() ? 1 : lines.back().number + 1;
            kr_wg_fault(d, file, at, 1, "the file ends before level %d; it needs 16 levels", level);
            out->parsed = 0;
            return;
        }
        std::vector<Token> t = tokens(lines[i].text);
        long n = -1;
        // The number must equal the loop's count, so a level left out, repeated or out of order is
        // caught here and not stored under the wrong number.
        if (t.size() < 2 || t[0].text != "level" || !parse_number(t[1].text, 0, 15, &n) ||
            n != level) {
            kr_wg_fault(d, file, lines[i].number, 1, "expected the header \"level %d\"", level);
            out->parsed = 0;
            return;
        }
        if (t.size() > 2) {
            const char *rest = t[2].text.data();
            out->titles[level].assign(rest, lines[i].text.data() + lines[i].text.size() - rest);
        }
        ++i;
        // `read_grid` indexes its lines without a check, so all 16 must be present before the
        // call.
        if (i + KR_WG_LEVEL_SIDE > lines.size()) {
            kr_wg_fault(d, file, static_cast<int>(lines.size()) + 1, 1,
                        "level %d needs 16 lines of 16 characters", level);
            out->parsed = 0;
            return;
        }
        // `i` is already past the header, so this is the number of the first grid row; adding a
        // row to it gives that row's source line.
        out->first_line[level] = lines[i].number;
        // Each level takes 256 cells in one flat array: level 3, row 2, column 5 is 3*256 + 2*16 +
        // 5 = 805. The `&=` keeps an earlier level's failure while the later ones are still read.
        ok &= read_grid(lines, i, KR_WG_LEVEL_SIDE, KR_WG_LEVEL_SIDE, file, legend->level,
                        "is not in the [level] section of " + legend->file,
                        out->cells + level * 256, out->chars + level * 256, KR_WG_LEVEL_SIDE, d);
        i += KR_WG_LEVEL_SIDE;
    }
    while (i < lines.size() && blank(lines[i].text))
        ++i;
    if (i < lines.size()) {
        kr_wg_fault(d, file, lines[i].number, 1, "text after level 15");
        ok = 0;
    }
    out->parsed = ok;
}

namespace {

// Reads a role as a word, as "talk:N" with N from 1 to 127, stored as N above `KR_WG_ROLE_TALK`,
// or as a plain number 0..255. `substr` accepts words shorter than five characters, so no length
// test is needed.
bool parse_role(std::string_view w, long *out) {
    if (w == "still")
        *out = KR_WG_ROLE_STILL;
    else if (w == "hostile")
        *out = KR_WG_ROLE_HOSTILE;
    else if (w == "follow")
        *out = KR_WG_ROLE_FOLLOW;
    else if (w == "wander")
        *out = KR_WG_ROLE_WANDER;
    else if (w.substr(0, 5) == "talk:") {
        long n = 0;
        if (!parse_number(w.substr(5), 1, 127, &n)) return false;
        *out = KR_WG_ROLE_TALK + n;
    } else
        return parse_number(w, 0, 255, out);
    return true;
}

} // namespace

// Reads one creature per line from seven fields. Rows that fail are left out while the others are
// kept, so `rows` can be partly filled when `parsed` is 0. Slots are not compared here: two rows
// naming the same slot are both stored.
void kr_wg_parse_creatures(std::string_view text, const std::string &file,
                           const kr_wg_legend *legend, kr_wg_creatures *out, kr_wg_diag *d) {
    *out = kr_wg_creatures{};
    out->file = file;
    int ok = 1;
    // `what`, `lo` and `hi` run in the order of the row's fields, as do `v` and `field_col`. A
    // changed field order has to be made in all of them and in the copy to `c` below.
    static const char *const what[7] = {"slot 0..31",
                                        "column 0..63",
                                        "row 0..63",
                                        "hit points 1..255",
                                        "tile code 1..255 or a quoted legend character",
                                        "kind 0..255, or - for 0x70",
                                        "role: still, hostile, follow, wander, talk:N or 0..255"};
    static const long lo[7] = {0, 0, 0, 1, 1, 0, 0};
    static const long hi[7] = {31, 63, 63, 255, 255, 255, 255};
    for (const Line &l : split_lines(text)) {
        std::vector<Token> t = tokens(l.text);
        if (t.empty()) continue;
        if (t.size() != 7) {
            // Too few fields are marked after the end of the line, too many at the eighth word.
            int col = t.size() < 7 ? static_cast<int>(l.text.size()) + 1 : t[7].col;
            kr_wg_fault(d, file, l.number, col,
                        "a creature row has 7 fields: slot column row hp tile kind role");
            ok = 0;
            continue;
        }
        kr_wg_creature c;
        c.line = l.number;
        long v[7] = {};
        bool row_ok = true;
        // Stops at the first bad field, so a row gives one fault at most.
        for (int f = 0; f < 7 && row_ok; ++f) {
            c.field_col[f] = t[f].col;
            std::string_view w = t[f].text;
            bool good;
            // A quoted character stands for the byte of its [map] glyph. An undefined character,
            // or one whose byte is 0, fails like a number out of range. The glyph's creature mark
            // is not looked at here.
            if (f == KR_WG_TILE && is_quoted_char(w)) {
                auto ch = static_cast<unsigned char>(w[1]);
                good = ch < 128 && legend->map[ch].defined && legend->map[ch].byte != 0;
                if (good) v[f] = legend->map[ch].byte;
            } else if (f == KR_WG_KIND && w == "-") {
                good = true;
                v[f] = 0x70;
            } else if (f == KR_WG_ROLE) {
                good = parse_role(w, &v[f]);
            } else {
                good = parse_number(w, lo[f], hi[f], &v[f]);
            }
            if (!good) {
                kr_wg_fault(d, file, l.number, t[f].col, "'%s': expected %s", shown_word(w).c_str(),
                            what[f]);
                row_ok = false;
            }
        }
        if (!row_ok) {
            ok = 0;
            continue;
        }
        c.slot = static_cast<int>(v[0]);
        c.col = static_cast<int>(v[1]);
        c.row = static_cast<int>(v[2]);
        c.hp = static_cast<int>(v[3]);
        c.tile = static_cast<int>(v[4]);
        c.kind = static_cast<int>(v[5]);
        c.role = static_cast<int>(v[6]);
        out->rows.push_back(c);
    }
    out->parsed = ok;
}

// Reads numbered texts, one per line, and adds up the space they need in the 256-byte talk file.
// Text N ends up at index N-1 of `texts`, with its source line at the same index of `lines`.
void kr_wg_parse_talk(std::string_view text, const std::string &file, kr_wg_talk *out,
                      kr_wg_diag *d) {
    *out = kr_wg_talk{};
    out->file = file;
    int ok = 1;
    size_t total = 1; // the leading zero byte
    for (const Line &l : split_lines(text)) {
        size_t i = 0;
        while (i < l.text.size() && is_space(l.text[i]))
            ++i;
        // '#' opens a comment only as the first character of a line that is not blank; inside a
        // text it is an ordinary character.
        if (i == l.text.size() || l.text[i] == '#') continue;
        // The first colon ends the number, so further colons belong to the text.
        size_t colon = l.text.find(':', i);
        long n = 0;
        // The number due next follows from the texts stored so far. A line with a wrong number is
        // not stored, so the same number stays due: after "1:", writing "3:" faults, and so does
        // every line until "2:" comes.
        int want = static_cast<int>(out->texts.size()) + 1;
        if (colon == std::string_view::npos ||
            !parse_number(l.text.substr(i, colon - i), 1, 255, &n) || n != want) {
            kr_wg_fault(d, file, l.number, static_cast<int>(i) + 1,
                        "expected \"%d: TEXT\" (texts are numbered from 1 in order)", want);
            ok = 0;
            continue;
        }
        size_t s = colon + 1;
        while (s < l.text.size() && is_space(l.text[s]))
            ++s;
        std::string bytes;
        bool line_ok = true;
        for (size_t k = s; k < l.text.size(); ++k) {
            auto u = static_cast<unsigned char>(l.text[k]);
            // Each source character becomes exactly one byte, which the column sum for a text that
            // is too long depends on.
            if (u == '|') {
                bytes += '\r';
            } else if (u >= 0x20 && u <= 0x7E) {
                bytes += static_cast<char>(u);
            } else {
                kr_wg_fault(d, file, l.number, static_cast<int>(k) + 1,
                            "%s: a talk text holds printable ASCII, with '|' for a line break",
                            shown_char(l.text[k]).c_str());
                line_ok = false;
                break;
            }
        }
        if (line_ok && bytes.empty()) {
            kr_wg_fault(d, file, l.number, static_cast<int>(s) + 1, "text %d is empty", want);
            line_ok = false;
        }
        if (line_ok && bytes.size() > KR_WG_TALK_TEXT_MAX) {
            kr_wg_fault(d, file, l.number, static_cast<int>(s) + KR_WG_TALK_TEXT_MAX + 1,
                        "text %d is %zu characters long; at most %d are shown", want, bytes.size(),
                        KR_WG_TALK_TEXT_MAX);
            line_ok = false;
        }
        // Each text costs its length and one more byte. Texts of 10 and 20 characters need 1 + 11
        // + 21 = 33. A faulty text is counted too, with the bytes read before its fault.
        total += bytes.size() + 1;
        if (line_ok && total > KR_WG_TALK_BYTES) {
            kr_wg_fault(d, file, l.number, static_cast<int>(s) + 1,
                        "text %d does not fit: the talk file holds 256 bytes, these texts need "
                        "%zu",
                        want, total);
            line_ok = false;
        }
        if (!line_ok) ok = 0;
        // Stored even when its content is faulty, so that the numbering goes on and the following
        // lines are not blamed for it.
        out->texts.push_back(bytes);
        out->lines.push_back(l.number);
    }
    out->parsed = ok;
}

namespace {

// Start of each block's stroke list, as a byte offset. Blocks 0..6 are the pages, 256 bytes apart;
// blocks 7..11 are the depths, which share 128..255 in shrinking pieces of 64, 32, 16, 8 and 8
// bytes.
constexpr int kSpriteOffset[KR_WG_SPRITE_BLOCKS] = {256,  512, 768, 1024, 1280, 1536,
                                                    1792, 128, 192, 224,  240,  248};
// One past the last byte of each block, in the same order as the starts. Both tables must change
// together, as the capacity is computed from their difference.
constexpr int kSpriteEnd[KR_WG_SPRITE_BLOCKS] = {512,  768, 1024, 1280, 1536, 1792,
                                                 2048, 192, 224,  240,  248,  256};

// Stroke characters: the pattern index (bits 7..5 of the code) each one draws.
int stroke_pattern(char c) {
    // The results 0..5 fit the three bits they are shifted into. '.' is no stroke and is skipped
    // by the caller before this; -1 makes the caller report the character.
    switch (c) {
    case '#':
        return 0; // four pixels of colour 3
    case 'c':
        return 1; // 0,1,0,1
    case 'm':
        return 2; // 2,0,2,0
    case 'w':
        return 3; // 3,0,3,0
    case 'v':
        return 4; // 0,3,0,3
    case 'o':
        return 5; // four pixels of colour 0
    default:
        return -1;
    }
}

} // namespace

// A block number out of range gives 0, which is no block's offset, as the lowest is 128.
int kr_wg_sprite_offset(int block) {
    return block >= 0 && block < KR_WG_SPRITE_BLOCKS ? kSpriteOffset[block] : 0;
}

// Pairs that fit before the next list, keeping one byte for the terminating column 0.
int kr_wg_sprite_capacity(int block) {
    if (block < 0 || block >= KR_WG_SPRITE_BLOCKS) return 0;
    // A stroke is two bytes. A page holds (256 - 1) / 2 = 127, depth 2 holds (64 - 1) / 2 = 31,
    // and depths 5 and 6 hold (8 - 1) / 2 = 3 each.
    return (kSpriteEnd[block] - kSpriteOffset[block] - 1) / 2;
}

// Writes the name used in the source files into the caller's buffer and returns that buffer, so
// the result lives as long as `buf`. Block 0 is "page 1" and block 7 is "depth 2".
const char *kr_wg_sprite_block_name(int block, char *buf, size_t size) {
    if (block < 7)
        std::snprintf(buf, size, "page %d", block + 1);
    else
        std::snprintf(buf, size, "depth %d", block - 5);
    return buf;
}

// Walks the lines with a small state: `block` is the one being drawn, or -1 outside any, `at_col`
// and `at_row` are its origin from the header, and `drawn` counts its lines so far. Each stroke
// becomes a column and code pair in that block's list, in reading order.
void kr_wg_parse_sprites(std::string_view text, const std::string &file, kr_wg_sprites *out,
                         kr_wg_diag *d) {
    *out = kr_wg_sprites{};
    out->file = file;
    int ok = 1;
    int block = -1, at_col = 0, at_row = 0, drawn = 0;
    bool overflow_told = false;
    std::vector<Line> lines = split_lines(text);
    for (const Line &l : lines) {
        std::vector<Token> t = tokens(l.text);
        // A header is recognised inside a block too, so a new block can start without a blank line
        // before it.
        bool header = !t.empty() && (t[0].text == "page" || t[0].text == "depth");
        if (!header) {
            // Outside a block '#' opens a comment line, inside one "# " does (a drawing line
            // holds no spaces); a blank line ends the block.
            if (!l.text.empty() && l.text[0] == '#' &&
                (block < 0 || (l.text.size() >= 2 && l.text[1] == ' ')))
                continue;
            if (blank(l.text)) {
                block = -1;
                continue;
            }
            if (block < 0) {
                kr_wg_fault(d, file, l.number, 1,
                            "a drawing line outside a block; start one with \"page K at C R\" or "
                            "\"depth D at C R\"");
                ok = 0;
                continue;
            }
            for (size_t k = 0; k < l.text.size(); ++k) {
                char ch = l.text[k];
                if (ch == '.') continue;
                int p = stroke_pattern(ch);
                // The origin is added to the place in the drawing: after "page 1 at 10 5", the
                // fifth character of the third line is k = 4, drawn = 2, so column 14, row 7.
                int col = at_col + static_cast<int>(k), row = at_row + drawn;
                if (p < 0) {
                    kr_wg_fault(d, file, l.number, static_cast<int>(k) + 1,
                                "%s: a stroke is '#', 'c', 'm', 'w', 'v', 'o' or '.' for none",
                                shown_char(ch).c_str());
                    ok = 0;
                    continue;
                }
                // Column 0 marks the end of a list, so a stroke there would cut the list short.
                // Row 31 is the most that the five low bits of the code can hold.
                if (col < 1 || col > 63 || row > 31) {
                    kr_wg_fault(d, file, l.number, static_cast<int>(k) + 1,
                                "this stroke falls at cell %d, %d, outside the view (columns "
                                "1..63, rows 0..31)",
                                col, row);
                    ok = 0;
                    continue;
                }
                auto &list = out->strokes[block];
                if (static_cast<int>(list.size()) >= kr_wg_sprite_capacity(block)) {
                    // Reported once per block, as otherwise each further stroke would add its own
                    // fault.
                    if (!overflow_told) {
                        char name[24];
                        kr_wg_fault(d, file, l.number, static_cast<int>(k) + 1,
                                    "too many strokes: %s holds %d",
                                    kr_wg_sprite_block_name(block, name, sizeof name),
                                    kr_wg_sprite_capacity(block));
                        overflow_told = true;
                    }
                    ok = 0;
                    continue;
                }
                // The code holds the pattern in bits 7..5 and the row in bits 4..0: 'w' (3) on row
                // 7 is 3*32 + 7 = 103, or 0x67.
                list.push_back({static_cast<uint8_t>(col), static_cast<uint8_t>(p << 5 | row)});
            }
            // A line with faults counts as well, so the lines after it keep their rows.
            ++drawn;
            continue;
        }
        long k = 0, c = 0, r = 0;
        bool is_page = t[0].text == "page";
        if (t.size() != 5 || t[2].text != "at" ||
            !parse_number(t[1].text, is_page ? 1 : 2, is_page ? 7 : 6, &k) ||
            !parse_number(t[3].text, 0, 63, &c) || !parse_number(t[4].text, 0, 31, &r)) {
            kr_wg_fault(d, file, l.number, 1,
                        "expected \"page K at COLUMN ROW\" (K 1..7) or \"depth D at COLUMN ROW\" "
                        "(D 2..6), column 0..63, row 0..31");
            ok = 0;
            // With no block open, the drawing lines under a refused header are reported as outside
            // a block and cannot land in the previous one.
            block = -1;
            continue;
        }
        // Pages 1..7 become blocks 0..6 and depths 2..6 become blocks 7..11, the reverse of
        // `kr_wg_sprite_block_name`.
        block = is_page ? static_cast<int>(k) - 1 : static_cast<int>(k) + 5;
        // Line numbers start at 1, so a nonzero `line` means the block has had its header.
        if (out->line[block]) {
            kr_wg_fault(d, file, l.number, 1, "%s %ld is already drawn on line %d",
                        is_page ? "page" : "depth", k, out->line[block]);
            ok = 0;
            block = -1;
            continue;
        }
        out->line[block] = l.number;
        at_col = static_cast<int>(c);
        at_row = static_cast<int>(r);
        drawn = 0;
        overflow_told = false;
    }
    int end = lines.empty() ? 1 : lines.back().number + 1;
    for (int b = 0; b < KR_WG_SPRITE_BLOCKS; ++b) {
        // Every block needs a header, but one without strokes passes, as only its line is tested.
        if (out->line[b]) continue;
        char name[24];
        kr_wg_fault(d, file, end, 1, "%s is not drawn",
                    kr_wg_sprite_block_name(b, name, sizeof name));
        ok = 0;
    }
    out->parsed = ok;
}

// Reads a picture with the same grid reader as the maps, using a small glyph table of its own in
// place of the legend. Each cell becomes a colour 0..3.
void kr_wg_parse_picture(std::string_view text, const std::string &file, kr_wg_picture *out,
                         kr_wg_diag *d) {
    // Built once, on the first call, and shared afterwards. The position in ".cmw" is the colour:
    // '.' is 0, 'c' 1, 'm' 2 and 'w' 3. The other entries stay undefined, so `read_grid` refuses
    // those characters.
    static const kr_wg_glyph *colours = [] {
        static kr_wg_glyph g[128];
        for (int c = 0; c < 4; ++c) {
            g[static_cast<int>(".cmw"[c])].defined = 1;
            g[static_cast<int>(".cmw"[c])].byte = static_cast<uint8_t>(c);
        }
        return g;
    }();
    *out = kr_wg_picture{};
    out->file = file;
    std::vector<Line> lines;
    if (!grid_lines(text, KR_WG_PIC_ROWS, KR_WG_PIC_COLS, file, "picture", &lines, d)) return;
    // The colour rows are handed over as one flat array with the column count as stride. The null
    // means that the source characters are not kept.
    out->parsed = read_grid(lines, 0, KR_WG_PIC_ROWS, KR_WG_PIC_COLS, file, colours,
                            "is no picture cell: '.', 'c', 'm' or 'w' (colours 0 to 3)",
                            &out->colour[0][0], nullptr, KR_WG_PIC_COLS, d);
}

namespace {

// Gives the site number 0..5 of a word, or -1 when it is none of the six names; the match is
// exact, with no change of case.
int site_from_word(std::string_view w) {
    for (int s = 0; s < 6; ++s)
        if (w == kr_wg_site_name(s)) return s;
    return -1;
}

// Accepts a bare name of at most 64 characters. Slashes, backslashes and a leading '.' are
// refused, so a name cannot be a path, nor "." or "..".
bool plain_file_name(std::string_view w) {
    if (w.empty() || w.size() > 64 || w[0] == '.') return false;
    for (char c : w)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.'))
            return false;
    return true;
}

} // namespace

namespace {

// "pilot NAME ERA COLUMN ROW FUEL"; false with a fault.
bool parse_pilot(const std::vector<Token> &t, int line, const std::string &file, kr_wg_pilot *out,
                 kr_wg_diag *d) {
    // `line` is 0 until a pilot has been accepted, which makes it the mark for a second one.
    if (out->line) {
        kr_wg_fault(d, file, line, t[0].col, "the pilot is already named on line %d", out->line);
        return false;
    }
    if (t.size() != 6) {
        kr_wg_fault(d, file, line, t[0].col, "expected \"pilot NAME ERA COLUMN ROW FUEL\"");
        return false;
    }
    std::string_view name = t[1].text;
    bool letters = !name.empty() && name.size() <= 12;
    for (char c : name)
        letters = letters && c >= 'A' && c <= 'Z';
    if (!letters) {
        kr_wg_fault(d, file, line, t[1].col, "a pilot's name is 1 to 12 capital letters");
        return false;
    }
    // The four numbers after the name with their ranges and fault texts, in the order of the line;
    // entry i belongs to word i + 2.
    struct field {
        long lo, hi;
        const char *what;
    } fields[4] = {{0, 4, "an Earth era is 0..4"},
                   {0, 63, "a column is 0..63"},
                   {0, 63, "a row is 0..63"},
                   {1, 99, "the pilot's TRI-LITHIUM is 1..99"}};
    // Values are gathered here first and `out` is set only when all have passed. A refused pilot
    // line leaves `out` untouched, so a later correct one is still accepted.
    long v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        if (!parse_number(t[static_cast<size_t>(i) + 2].text, fields[i].lo, fields[i].hi, &v[i])) {
            kr_wg_fault(d, file, line, t[static_cast<size_t>(i) + 2].col, "%s", fields[i].what);
            return false;
        }
    }
    *out = {std::string(name),      static_cast<int>(v[0]), static_cast<int>(v[1]),
            static_cast<int>(v[2]), static_cast<int>(v[3]), line};
    return true;
}

} // namespace

// Reads the file that lists everything else: legend, sprites, pictures, pilot and sectors. It
// records names and their positions without opening the files. The lines may come in any order,
// and only the legend and sprites lines are required here.
void kr_wg_parse_world(std::string_view text, const std::string &file, kr_wg_world *out,
                       kr_wg_diag *d) {
    *out = kr_wg_world{};
    out->file = file;
    int ok = 1;
    std::vector<Line> lines = split_lines(text);
    out->last_line = lines.empty() ? 1 : lines.back().number;
    // Reports a refused file name and clears `ok` itself, so its callers only have to skip the
    // line.
    auto bad_name = [&](const Line &l, const Token &t) {
        kr_wg_fault(d, file, l.number, t.col,
                    "'%s' is no file name in this folder (letters, digits, '-', '_', '.')",
                    shown_word(t.text).c_str());
        ok = 0;
    };
    for (const Line &l : lines) {
        std::vector<Token> t = tokens(l.text);
        if (t.empty()) continue;
        std::string_view key = t[0].text;
        if (key == "legend" || key == "sprites") {
            if (t.size() != 2) {
                kr_wg_fault(d, file, l.number, t[0].col, "expected \"%s FILE\"",
                            std::string(key).c_str());
                ok = 0;
                continue;
            }
            if (!plain_file_name(t[1].text)) {
                bad_name(l, t[1]);
                continue;
            }
            std::string &slot = key == "legend" ? out->legend : out->sprites;
            int &slot_line = key == "legend" ? out->legend_line : out->sprites_line;
            // An empty string can mean "not named yet", because `plain_file_name` refuses an empty
            // name.
            if (!slot.empty()) {
                kr_wg_fault(d, file, l.number, t[0].col, "%s is already named on line %d",
                            std::string(key).c_str(), slot_line);
                ok = 0;
                continue;
            }
            slot = t[1].text;
            slot_line = l.number;
            continue;
        }
        if (key == "picture") {
            if (t.size() != 3 ||
                !(t[1].text == "picdra" || t[1].text == "picspa" || t[1].text == "picvor")) {
                kr_wg_fault(d, file, l.number, t[0].col,
                            "expected \"picture NAME FILE\" with NAME picdra, picspa or picvor");
                ok = 0;
                continue;
            }
            if (!plain_file_name(t[2].text)) {
                bad_name(l, t[2]);
                continue;
            }
            bool dup = false;
            for (const auto &p : out->pictures)
                dup |= p.name == t[1].text;
            if (dup) {
                kr_wg_fault(d, file, l.number, t[1].col, "picture %s is already named",
                            std::string(t[1].text).c_str());
                ok = 0;
                continue;
            }
            // The column kept is that of the file name, so a later fault about the file can point
            // at it.
            out->pictures.push_back(
                {std::string(t[1].text), std::string(t[2].text), l.number, t[2].col});
            continue;
        }
        if (key == "pilot") {
            if (!parse_pilot(t, l.number, file, &out->pilot, d)) ok = 0;
            continue;
        }
        // The other keywords have been handled above, so from here on the line describes a sector.
        if (key != "earth" && key != "planet") {
            kr_wg_fault(d, file, l.number, t[0].col,
                        "'%s': a line starts with legend, sprites, picture, pilot, earth or planet",
                        shown_word(key).c_str());
            ok = 0;
            continue;
        }
        if (t.size() != 6) {
            kr_wg_fault(d, file, l.number, t[0].col,
                        "expected \"%s NUMBER SITE MAP CREATURES TALK\"", std::string(key).c_str());
            ok = 0;
            continue;
        }
        kr_wg_sector_decl s;
        // This flag also picks the number's range: 1..9 for a planet, 0..4 for Earth. Either
        // number goes into `era`, so `era` means nothing without `planet`.
        s.planet = key == "planet";
        long n = 0;
        if (!parse_number(t[1].text, s.planet ? 1 : 0, s.planet ? 9 : 4, &n)) {
            kr_wg_fault(d, file, l.number, t[1].col,
                        s.planet ? "a planet is numbered 1..9" : "an Earth era is 0..4");
            ok = 0;
            continue;
        }
        s.era = static_cast<int>(n);
        s.site = site_from_word(t[2].text);
        if (s.site < 0) {
            kr_wg_fault(d, file, l.number, t[2].col,
                        "'%s': a site is surface, plain, town, castle, tower or dungeon",
                        shown_word(t[2].text).c_str());
            ok = 0;
            continue;
        }
        bool names_ok = true;
        // All three names are checked before the line is given up, so two bad names give two
        // faults. A "-" for creatures or talk means no file and is stored as it stands.
        for (int f = 3; f < 6; ++f) {
            if (f > 3 && t[f].text == "-") continue;
            if (!plain_file_name(t[f].text)) {
                bad_name(l, t[f]);
                names_ok = false;
            }
        }
        if (!names_ok) continue;
        s.map = t[3].text;
        s.creatures = t[4].text;
        s.talk = t[5].text;
        s.line = l.number;
        s.col_map = t[3].col;
        s.col_creatures = t[4].col;
        s.col_talk = t[5].col;
        bool dup = false;
        for (const auto &o : out->sectors) {
            // A sector is identified by planet flag, number and site together, so "earth 3 town"
            // and "planet 3 town" are different ones. On a repeat the first is kept.
            if (o.planet == s.planet && o.era == s.era && o.site == s.site) {
                kr_wg_fault(d, file, l.number, t[0].col, "this sector is already made on line %d",
                            o.line);
                dup = true;
                ok = 0;
            }
        }
        if (!dup) out->sectors.push_back(s);
    }
    // Marked one line past the end, as the missing line has no place of its own. A legend line
    // that was refused leaves the name empty, so this fault then follows its own.
    if (out->legend.empty()) {
        kr_wg_fault(d, file, out->last_line + 1, 1, "no \"legend FILE\" line");
        ok = 0;
    }
    if (out->sprites.empty()) {
        kr_wg_fault(d, file, out->last_line + 1, 1, "no \"sprites FILE\" line");
        ok = 0;
    }
    out->parsed = ok;
}
