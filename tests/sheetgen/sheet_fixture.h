// The sheet as the generator draws it, built once for all tests, and small
// helpers to read regions of it.
#pragma once

#include <cstdint>
#include <functional>

#include "sheet_art.h"

namespace qv::sheetgen::testing {

inline const Sheet& generated_sheet() {
    static const Sheet sheet = build_sheet();
    return sheet;
}

struct Rect {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
};

// Calls `visit(x, y, colour)` for every pixel of `r`, coordinates relative to its corner.
inline void for_each_pixel(const IndexImage& image, Rect r,
                           const std::function<void(std::int32_t, std::int32_t, std::uint8_t)>& visit) {
    for (std::int32_t y = 0; y < r.height; ++y) {
        for (std::int32_t x = 0; x < r.width; ++x) visit(x, y, image.at(r.x + x, r.y + y));
    }
}

}  // namespace qv::sheetgen::testing
