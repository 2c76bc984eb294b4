/*
 * Connects the text sources on disk with the built world on disk. kr_wg_generate runs load, check,
 * build, a size test and write in that order, and looks at the shared kr_wg_diag between steps, so
 * the output folder is untouched until all earlier steps have passed. Loading starts with
 * world.txt, because it names the other sources, and every map waits for the legend. The parsed
 * records belong to the caches in kr_wg_sources; sectors and pictures only point into them.
 */
#include "world_gen.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The whole file, at most KR_WG_SOURCE_MAX bytes; 0 on success.
int read_source(const std::string &path, std::string *out, const char **why) {
    // Binary mode hands the parsers the bytes as they are, line ends included.
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *why = "cannot be opened";
        return 1;
    }
    out->clear();
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Tested before the append, so a file of exactly 1048576 bytes passes and the string never
        // grows beyond the limit.
        if (out->size() + n > KR_WG_SOURCE_MAX) {
            std::fclose(f);
            *why = "is larger than 1 MiB";
            return 1;
        }
        out->append(buf, n);
    }
    // fread gives 0 both at the end and on an error; only ferror tells them apart, and it has to
    // be asked before the stream is closed.
    bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) *why = "could not be read";
    return bad ? 1 : 0;
}

// Borrows the caller's folder name, sources and fault list, so it must not outlive the kr_wg_load
// call that makes it.
struct Loader {
    const std::string &dir;
    kr_wg_sources *s;
    kr_wg_diag *d;

    std::string path(const std::string &name) const { return dir + "/" + name; }

    // `line` and `col` are the place in the world description that names the file, so an
    // unreadable source is reported where it is asked for.
    bool text(const std::string &name, int line, int col, std::string *out) const {
        const char *why = "";
        if (read_source(path(name), out, &why) == 0) return true;
        kr_wg_fault(d, s->world.file, line, col, "%s %s", path(name).c_str(), why);
        return false;
    }

    // Each file is parsed once, however many sectors use it.
    template <class T, class Parse>
    const T *get(std::map<std::string, std::unique_ptr<T>> &cache, const std::string &name,
                 int line, int col, Parse parse) {
        auto it = cache.find(name);
        if (it != cache.end()) return it->second.get();
        auto rec = std::make_unique<T>();
        std::string body;
        if (text(name, line, col, &body)) {
            parse(body, path(name), rec.get());
        } else {
            // The empty record is cached too: the next sector naming this file gets it without a
            // second fault, and callers never receive null.
            rec->file = path(name);
        }
        return (cache[name] = std::move(rec)).get();
    }
};

// Names that a build may have left in the output folder: the fixed ones, unfinished temporary
// files, and sector files such as "mapx30" or "TLKG12", whose letters may be in either case.
bool stale_name(const std::string &n) {
    if (n == "monsters" || n == "MANIFEST.txt" || n == "CELLS.txt" || n == "picdra" ||
        n == "picspa" || n == "picvor")
        return true;
    if (n.size() > 6 && n.compare(n.size() - 6, 6, ".krtmp") == 0) return true;
    if (n.size() != 6) return false;
    std::string head = n.substr(0, 4);
    for (char &c : head)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    bool prefix = head == "mapx" || head == "monx" || head == "tlkx" || head == "mapg" ||
                  head == "mong" || head == "tlkg";
    return prefix && n[4] >= '0' && n[4] <= '9' && n[5] >= '0' && n[5] <= '9';
}

} // namespace

size_t kr_wg_expected_size(const std::string &name) {
    if (name == "monsters") return KR_WG_STROKE_BYTES;
    if (name == "picdra" || name == "picspa" || name == "picvor") return KR_WG_PIC_BYTES;
    // stale_name also accepts MANIFEST.txt, CELLS.txt and temporary names, which have no fixed
    // size; the length test sorts them out.
    if (!stale_name(name) || name.size() != 6) return 0;
    return name[0] == 'm' && name[1] == 'a' ? KR_WG_MAP_BYTES : 256;
}

void kr_wg_load(const std::string &dir, kr_wg_sources *s, kr_wg_diag *d) {
    s->dir = dir;
    std::string body;
    const char *why = "";
    std::string world_path = dir + "/world.txt";
    if (read_source(world_path, &body, &why) != 0) {
        kr_wg_fault(d, world_path, 1, 1, "the world description %s", why);
        return;
    }
    kr_wg_parse_world(body, world_path, &s->world, d);
    Loader L{dir, s, d};
    const kr_wg_world &w = s->world;
    if (!w.legend.empty() && L.text(w.legend, w.legend_line, 1, &body))
        kr_wg_parse_legend(body, L.path(w.legend), &s->legend, d);
    // Read before the legend test below, so faults in the sprites are reported in the same run as
    // a bad legend.
    if (!w.sprites.empty() && L.text(w.sprites, w.sprites_line, 1, &body))
        kr_wg_parse_sprites(body, L.path(w.sprites), &s->sprites, d);
    if (!s->legend.parsed) return; // every map needs the legend
    const kr_wg_legend *legend = &s->legend;
    for (const kr_wg_sector_decl &decl : w.sectors) {
        kr_wg_sector sec;
        // Points into s->world.sectors, so that list must not change after loading.
        sec.decl = &decl;
        // Towers and dungeons fill `levels`, all other sites `map`; kr_wg_build relies on one of
        // the two being set.
        bool levels = decl.site == KR_WG_TOWER || decl.site == KR_WG_DUNGEON;
        if (levels)
            sec.levels = L.get(s->levels, decl.map, decl.line, decl.col_map,
                               [&](const std::string &b, const std::string &p, kr_wg_levels *r) {
                                   kr_wg_parse_levels(b, p, legend, r, d);
                               });
        else
            sec.map = L.get(s->maps, decl.map, decl.line, decl.col_map,
                            [&](const std::string &b, const std::string &p, kr_wg_map *r) {
                                kr_wg_parse_map(b, p, legend, r, d);
                            });
        // "-" means the sector has no such file; the image is then built as zeros.
        if (decl.creatures != "-")
            sec.creatures =
                L.get(s->creatures, decl.creatures, decl.line, decl.col_creatures,
                      [&](const std::string &b, const std::string &p, kr_wg_creatures *r) {
                          kr_wg_parse_creatures(b, p, legend, r, d);
                      });
        if (decl.talk != "-")
            sec.talk = L.get(s->talks, decl.talk, decl.line, decl.col_talk,
                             [&](const std::string &b, const std::string &p, kr_wg_talk *r) {
                                 kr_wg_parse_talk(b, p, r, d);
                             });
        s->sectors.push_back(sec);
    }
    for (const kr_wg_picture_decl &p : w.pictures) {
        const kr_wg_picture *pic =
            L.get(s->picture_files, p.file, p.line, p.col_file,
                  [&](const std::string &b, const std::string &path, kr_wg_picture *r) {
                      kr_wg_parse_picture(b, path, r, d);
                  });
        s->pictures.emplace_back(&p, pic);
    }
}

// Files are replaced one at a time: after a failure those already renamed stay, and the stale
// files have not been removed yet.
int kr_wg_write(const std::string &out_dir, const std::vector<kr_wg_output> &files, kr_wg_diag *d) {
    std::error_code ec;
    fs::create_directories(out_dir, ec);
    if (ec) {
        kr_wg_fault(d, out_dir, 1, 1, "cannot create the output folder: %s", ec.message().c_str());
        return 1;
    }
    std::set<std::string> names;
    for (const kr_wg_output &f : files) {
        names.insert(f.name);
        std::string target = out_dir + "/" + f.name, tmp = target + ".krtmp";
        fs::create_directories(fs::path(target).parent_path(), ec); // pilot/PLAYER
        std::FILE *out = std::fopen(tmp.c_str(), "wb");
        bool ok = out && std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) == f.bytes.size();
        // Closes even after a short write, and counts a failed close as a failure, since buffered
        // bytes may only reach the disk there.
        if (out) ok = (std::fclose(out) == 0) && ok;
        if (ok) {
            fs::rename(tmp, target, ec);
            ok = !ec;
        }
        if (!ok) {
            fs::remove(tmp, ec);
            kr_wg_fault(d, target, 1, 1, "cannot write this file");
            return 1;
        }
    }
    // Runs only after every file is in place. It looks at the folder itself, not at subfolders
    // such as pilot.
    for (const auto &entry : fs::directory_iterator(out_dir, ec)) {
        std::string n = entry.path().filename().string();
        // Spares files just written, names no build uses, and folders that happen to bear a world
        // file's name.
        if (names.count(n) || !stale_name(n) || !entry.is_regular_file(ec)) continue;
        fs::remove(entry.path(), ec);
    }
    return 0;
}

int kr_wg_generate(const std::string &src_dir, const std::string &out_dir, kr_wg_diag *d) {
    kr_wg_sources s;
    kr_wg_load(src_dir, &s, d);
    if (!kr_wg_ok(d)) return 1;
    kr_wg_check(&s, d);
    if (!kr_wg_ok(d)) return 1;
    // Building follows pointers without testing all of them, so it must come after a load and
    // check without faults.
    std::vector<kr_wg_output> files = kr_wg_build(&s);
    for (const kr_wg_output &f : files) {
        size_t want = kr_wg_expected_size(f.name);
        // Zero means no fixed size, as for CELLS.txt or pilot/PLAYER, and such files pass
        // untested.
        if (want && f.bytes.size() != want)
            kr_wg_fault(d, out_dir + "/" + f.name, 1, 1, "built %zu bytes; the engine reads %zu",
                        f.bytes.size(), want);
    }
    // The sources have already passed, so a wrong size is not reported as their fault: the status
    // is 2, though nothing has been written.
    if (!kr_wg_ok(d)) return 2;
    return kr_wg_write(out_dir, files, d) ? 2 : 0;
}
