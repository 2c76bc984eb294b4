// The 320 by 200 pixel frame: one palette index a pixel (0..3 CGA, 0..15 EGA).
#pragma once

#include <cstdint>

inline constexpr int KR_FRAME_W = 320;
inline constexpr int KR_FRAME_H = 200;

struct kr_frame {
    uint8_t pixels[KR_FRAME_W * KR_FRAME_H]; // pixel (x, y) at y * 320 + x
};
