// A plain reader of 8-bit PCX files by the published run-length scheme, written
// apart from the encoder so that the tests can check one against the other.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qv::sheetgen::testing {

struct DecodedPcx {
    std::int32_t width;
    std::int32_t height;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> palette;  // 768 bytes
};

inline std::uint16_t read_u16(std::span<const std::uint8_t> file, std::size_t at) {
    return static_cast<std::uint16_t>(file[at] | (file[at + 1] << 8));
}

// Nothing if the data is malformed: a run header with a count of 0, a run
// without its value, pixel data that falls short of or runs past the image.
inline std::optional<DecodedPcx> decode_pcx(std::span<const std::uint8_t> file) {
    if (file.size() < 128 + 769) return std::nullopt;
    DecodedPcx out;
    out.width = read_u16(file, 8) - read_u16(file, 4) + 1;
    out.height = read_u16(file, 10) - read_u16(file, 6) + 1;
    const std::size_t total = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    const std::size_t data_end = file.size() - 769;
    if (file[data_end] != 0x0C) return std::nullopt;
    std::size_t at = 128;
    while (at < data_end) {
        const std::uint8_t b = file[at++];
        std::size_t count = 1;
        std::uint8_t value = b;
        if ((b & 0xC0) == 0xC0) {
            count = b & 0x3F;
            if (count == 0 || at >= data_end) return std::nullopt;
            value = file[at++];
        }
        if (out.pixels.size() + count > total) return std::nullopt;
        out.pixels.insert(out.pixels.end(), count, value);
    }
    if (out.pixels.size() != total) return std::nullopt;
    out.palette.assign(file.begin() + static_cast<std::ptrdiff_t>(data_end + 1), file.end());
    return out;
}

}  // namespace qv::sheetgen::testing
