// The binary files the engine reads, built from checked sources: terrain maps, creature files,
// talk files, the `monsters` stroke table and the title pictures, plus two text files that
// describe them (MANIFEST.txt, one line per file, and CELLS.txt, the cells worth knowing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world_rules.h"

struct kr_wg_output {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string what; // one line for the manifest
};

// "mapx30", "monx30", "tlkx30" for Earth era 3's surface; "mapg50" ... for planet 5.
std::string kr_wg_sector_file(const kr_wg_sector_decl *decl, const char *kind);

// The byte images, one per source record.
void kr_wg_map_image(const uint8_t *cells, uint8_t out[KR_WG_MAP_BYTES]);
void kr_wg_creature_image(const kr_wg_creatures *c, uint8_t out[256]);
void kr_wg_talk_image(const kr_wg_talk *t, uint8_t out[KR_WG_TALK_BYTES]);
void kr_wg_stroke_image(const kr_wg_sprites *s, uint8_t out[KR_WG_STROKE_BYTES]);
void kr_wg_picture_image(const kr_wg_picture *p, uint8_t out[KR_WG_PIC_BYTES]);

// Every file of the world in a fixed order, the manifest and the cell list last.
std::vector<kr_wg_output> kr_wg_build(const kr_wg_sources *s);
