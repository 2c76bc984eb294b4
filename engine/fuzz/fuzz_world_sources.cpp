// Any bytes as a world source: every parser stays within its input, and the rules check and the
// byte builders stay within their maps, whatever a parsed map holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "world_image.h"

namespace {

// The one legend the map, level and creature cases are parsed against. It is fixed so that fuzzed
// text meets known characters and does not depend on a fuzzed legend.
const char *kLegend = "[map]\n'~' 0x00 w\n',' 0x08 p\n'^' 0x10 m\n'1' 0x14 e\n'2' 0x18 t\n"
                      "'3' 0x20 c\n'4' 0x1C r\n'5' 0x24 d\n'F' 0x48 f\n'*' 0x5C x\n'.' 0x70 o\n"
                      "'|' 0x7C k\n'L' 0xA0 l\n'M' 0x68 creature m\n'G' 0x60 creature g\n"
                      "[level]\n'.' 0x00 f\n'#' 0x80 w\n'%' 0xFF r\n'+' 0xC0 d\n'$' 0x40 c\n"
                      "'^' 0x10 u\n'v' 0x20 d\n'X' 0x30 b\n";

// The parsed map or levels standing for every sector kind at once.
void check_as_world(const kr_wg_legend &legend, const kr_wg_map *map, const kr_wg_levels *lv,
                    const kr_wg_creatures *creatures) {
    kr_wg_sources s;
    s.world.file = "world.txt";
    s.legend = legend;
    // Sites from KR_WG_TOWER up take the levels and those below it the map. A null argument drops
    // its whole group, so a map alone declares only the lower sites.
    for (int site = 0; site < 6; ++site) {
        bool levels = site >= KR_WG_TOWER;
        if ((levels && !lv) || (!levels && !map)) continue;
        kr_wg_sector_decl d;
        d.era = 3;
        d.site = site;
        d.map = "m";
        s.world.sectors.push_back(d);
    }
    // A second loop, because each sector keeps a pointer into s.world.sectors: a push_back there
    // could move the entries, so all of them must be in place first.
    for (const auto &d : s.world.sectors) {
        kr_wg_sector sec;
        sec.decl = &d;
        if (d.site >= KR_WG_TOWER)
            sec.levels = lv;
        else
            sec.map = map;
        if (d.site < KR_WG_TOWER) sec.creatures = creatures;
        s.sectors.push_back(sec);
    }
    kr_wg_diag d;
    d.limit = 8;
    kr_wg_check(&s, &d);
    // Built whatever the check reported, so the builders also meet maps that the rules refuse.
    kr_wg_build(&s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    static kr_wg_legend legend;
    static bool ready = false;
    kr_wg_diag d;
    d.limit = 8;
    if (!ready) {
        kr_wg_parse_legend(kLegend, "legend", &legend, &d);
        ready = true;
    }
    std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);
    // The first byte picks the parser and the rest is its text, empty for a one-byte input.
    // Remainder 7 has no case of its own and goes to the world parser: 0x0F % 8 = 7.
    switch (data[0] % 8) {
    case 0: {
        kr_wg_legend l;
        kr_wg_parse_legend(text, "f", &l, &d);
        break;
    }
    case 1: {
        kr_wg_map m;
        kr_wg_parse_map(text, "f", &legend, &m, &d);
        if (m.parsed) check_as_world(legend, &m, nullptr, nullptr);
        break;
    }
    case 2: {
        kr_wg_levels l;
        kr_wg_parse_levels(text, "f", &legend, &l, &d);
        if (l.parsed) check_as_world(legend, nullptr, &l, nullptr);
        break;
    }
    case 3: {
        kr_wg_creatures c;
        kr_wg_parse_creatures(text, "f", &legend, &c, &d);
        if (c.parsed) {
            // Creatures need a map to stand on: every cell is made '.' with byte 0x70, the pair
            // kLegend gives, so that cells and chars agree.
            kr_wg_map m;
            for (int i = 0; i < KR_WG_MAP_BYTES; ++i) {
                m.cells[i] = 0x70;
                m.chars[i] = '.';
            }
            m.parsed = 1;
            check_as_world(legend, &m, nullptr, &c);
        }
        break;
    }
    case 4: {
        kr_wg_talk t;
        kr_wg_parse_talk(text, "f", &t, &d);
        // The image is built even when the parse failed, from whatever it left in t.
        uint8_t out[KR_WG_TALK_BYTES];
        kr_wg_talk_image(&t, out);
        break;
    }
    case 5: {
        kr_wg_sprites s;
        kr_wg_parse_sprites(text, "f", &s, &d);
        uint8_t out[KR_WG_STROKE_BYTES];
        kr_wg_stroke_image(&s, out);
        break;
    }
    case 6: {
        kr_wg_picture p;
        kr_wg_parse_picture(text, "f", &p, &d);
        break;
    }
    default: {
        kr_wg_world w;
        kr_wg_parse_world(text, "f", &w, &d);
        break;
    }
    }
    return 0;
}
