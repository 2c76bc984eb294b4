#include "world_support.h"

#include <cstring>

#include "files/save.h"
#include "game/loop.h"
#include "machine/bcd.h"
#include "machine/ds_map.h"

namespace kr_test {

namespace {
std::string sector_file(const std::string &dir, const char *prefix, int era, int site) {
    return dir + "/" + prefix + std::to_string(era) + std::to_string(site);
}
} // namespace

void write_map(const std::string &dir, int era, int site, const SectorMap &map) {
    write_bytes(sector_file(dir, "mapx", era, site), map.bytes);
}

void write_monx(const std::string &dir, int era, int site, const std::vector<Creature> &creatures) {
    std::vector<uint8_t> file(256, 0);
    for (const Creature &c : creatures) {
        const int v[6] = {c.x, c.y, c.hp, c.type, c.kind, c.role};
        for (int a = 0; a < 6; ++a) file[static_cast<size_t>(a * 32 + c.slot)] = static_cast<uint8_t>(v[a]);
    }
    write_bytes(sector_file(dir, "monx", era, site), file);
}

SectorMap read_map(const std::string &dir, int era, int site) {
    SectorMap m;
    m.bytes = read_bytes(sector_file(dir, "mapx", era, site));
    m.bytes.resize(4096);
    return m;
}

void put_character(kr_ctx &ctx, int era, int site, int col, int row) {
    uint8_t *ds = ctx.ds;
    std::memcpy(ds + KR_DS_PLAYER_NAME, "ROWAN", 5);
    ds[KR_DS_PLAYER_SEX] = 'F';
    ds[KR_DS_ERA] = static_cast<uint8_t>(era);
    ds[KR_DS_SITE] = static_cast<uint8_t>(site);
    ds[KR_DS_HP] = 0x04;
    ds[KR_DS_FOOD] = 0x04;
    ds[KR_DS_GOLD] = 0x04;
    ds[KR_DS_PLAYER_XY] = static_cast<uint8_t>(col);
    ds[KR_DS_PLAYER_XY + 1] = static_cast<uint8_t>(row);
}

void write_player(kr_ctx &ctx, const std::string &saves) {
    std::vector<uint8_t> file(384, 0);
    file[256] = 0x1A;
    std::memcpy(file.data(), ctx.ds + KR_DS_PLAYER_RECORD, KR_PLAYER_RECORD_SIZE);
    write_bytes(saves + "/PLAYER", file);
}

World::World() {
    ctx.opt.cleanroom = 1;
    g.data();
    g.saves();
}

int World::open() { return kr_overworld_init_state(&ctx, ow.get()); }

void World::play(const std::vector<std::string> &keys) {
    g.keys(keys);
    kr_overworld_loop(&ctx, ow.get());
}

int World::hp() const { return kr_bcd16(ctx.ds[KR_DS_HP], ctx.ds[KR_DS_HP + 1]); }

unsigned World::food() const {
    const uint8_t *f = ctx.ds + KR_DS_FOOD;
    return static_cast<unsigned>(kr_bcd16(f[0], f[1])) * 100u + (f[2] >> 4) * 10u + (f[2] & 15u);
}

std::string World::text() const {
    std::string s;
    for (int r = 20; r <= 23; ++r) s += g.row(r).substr(0, 30) + "\n";
    // Trailing blanks of the text window, left of the panel, carry nothing.
    std::string out;
    for (size_t start = 0; start < s.size();) {
        size_t end = s.find('\n', start);
        std::string line = s.substr(start, end - start);
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
        start = end + 1;
    }
    return out;
}

} // namespace kr_test
