#include "sheet_art.h"

#include "car_art.h"
#include "font_art.h"
#include "item_art.h"
#include "sheet_layout.h"
#include "tile_art.h"

namespace qv::sheetgen {

Sheet build_sheet() {
    Sheet sheet{IndexImage(layout::kSheetWidth, layout::kSheetHeight), build_sheet_palette()};
    IndexImage& image = sheet.image;

    for (std::int32_t frame = 0; frame < layout::kCarFrameCount; ++frame) {
        image.blit(render_car_frame(frame, sheet.palette), layout::car_frame_x(frame),
                   layout::car_frame_y(frame));
    }
    for (std::int32_t tile = 0; tile < layout::kTileCount; ++tile) {
        image.blit(render_tile(static_cast<Tile>(tile)), layout::kTileSize * tile,
                   layout::kTileBandTop);
    }
    for (std::int32_t kind = 0; kind < layout::kItemCount; ++kind) {
        image.blit(render_item(static_cast<ItemKind>(kind)), layout::kItemSize * kind,
                   layout::kItemBandTop);
    }
    for (std::size_t i = 0; i < kLetterBandChars.size(); ++i) {
        image.blit(render_glyph(kLetterBandChars[i], GlyphBand::kLetters),
                   layout::kGlyphWidth * static_cast<std::int32_t>(i), layout::kLetterBandTop);
    }
    for (std::size_t i = 0; i < kDigitBandChars.size(); ++i) {
        image.blit(render_glyph(kDigitBandChars[i], GlyphBand::kDigits),
                   layout::kGlyphWidth * static_cast<std::int32_t>(i), layout::kDigitBandTop);
    }
    return sheet;
}

}  // namespace qv::sheetgen
