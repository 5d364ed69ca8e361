#include "pcx_writer.h"

namespace qv::sheetgen {
namespace {

constexpr std::uint8_t kRunFlag = 0xC0;
constexpr std::size_t kMaxRun = 63;

void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::vector<std::uint8_t> header(const IndexImage& image) {
    std::vector<std::uint8_t> h(kPcxHeaderSize, 0);
    h[0] = 0x0A;  // manufacturer
    h[1] = 5;     // version with a 256-colour palette
    h[2] = 1;     // run-length encoding
    h[3] = 8;     // bits per pixel
    put_u16(h, 4, 0);
    put_u16(h, 6, 0);
    put_u16(h, 8, static_cast<std::uint16_t>(image.width() - 1));
    put_u16(h, 10, static_cast<std::uint16_t>(image.height() - 1));
    put_u16(h, 12, 320);  // resolution fields as a mode 13h paint program writes them
    put_u16(h, 14, 200);
    // 16 to 63: the 16-colour palette, unused; 64: reserved.
    h[65] = 1;  // one colour plane
    put_u16(h, 66, static_cast<std::uint16_t>(image.width()));
    put_u16(h, 68, 1);  // colour palette
    put_u16(h, 70, 52);
    put_u16(h, 72, 44);
    return h;
}

}  // namespace

void encode_pcx_row(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out) {
    std::size_t i = 0;
    while (i < row.size()) {
        const std::uint8_t value = row[i];
        std::size_t run = 1;
        while (i + run < row.size() && run < kMaxRun && row[i + run] == value) ++run;
        if (run > 1 || value >= kRunFlag) {
            out.push_back(static_cast<std::uint8_t>(kRunFlag | run));
        }
        out.push_back(value);
        i += run;
    }
}

std::vector<std::uint8_t> encode_pcx(const IndexImage& image, const Palette& palette) {
    std::vector<std::uint8_t> out = header(image);
    const auto width = static_cast<std::size_t>(image.width());
    const std::span<const std::uint8_t> pixels(image.pixels());
    for (std::size_t row = 0; row < static_cast<std::size_t>(image.height()); ++row) {
        encode_pcx_row(pixels.subspan(row * width, width), out);
    }
    out.push_back(kPcxPaletteMarker);
    for (const Rgb& entry : palette) {
        out.push_back(entry.r);
        out.push_back(entry.g);
        out.push_back(entry.b);
    }
    return out;
}

}  // namespace qv::sheetgen
