// Where each picture lies in the 320 x 120 sheet. The game cuts its sprites from
// these exact places, so they must not move.
#pragma once

#include <cstdint>

namespace qv::sheetgen::layout {

inline constexpr std::int32_t kSheetWidth = 320;
inline constexpr std::int32_t kSheetHeight = 120;

// Car band: frames 0-11 on the first row of cells, 12-23 on the second.
inline constexpr std::int32_t kCarFrameSize = 22;
inline constexpr std::int32_t kCarFrameCount = 24;
inline constexpr std::int32_t kCarFramesPerRow = 12;
inline constexpr std::int32_t kCarBandTop = 0;

inline constexpr std::int32_t car_frame_x(std::int32_t frame) {
    return kCarFrameSize * (frame % kCarFramesPerRow);
}
inline constexpr std::int32_t car_frame_y(std::int32_t frame) {
    return kCarBandTop + kCarFrameSize * (frame / kCarFramesPerRow);
}

inline constexpr std::int32_t kTileSize = 44;
inline constexpr std::int32_t kTileCount = 7;
inline constexpr std::int32_t kTileBandTop = 44;

inline constexpr std::int32_t kItemSize = 12;
inline constexpr std::int32_t kItemCount = 5;
inline constexpr std::int32_t kItemBandTop = 88;

inline constexpr std::int32_t kGlyphWidth = 10;
inline constexpr std::int32_t kGlyphHeight = 9;
inline constexpr std::int32_t kLetterBandTop = 101;
inline constexpr std::int32_t kLetterCount = 28;  // A-Z, "(", ")"
inline constexpr std::int32_t kDigitBandTop = 111;
inline constexpr std::int32_t kDigitCount = 14;   // 0-9, "!", ":", ";", "."

// The space character is cut from the bottom row of this letter cell ("Q")
// followed by the blank row and the digit band below it.
inline constexpr std::int32_t kSpaceSourceCell = 16;

}  // namespace qv::sheetgen::layout
