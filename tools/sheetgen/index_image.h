// An 8-bit colour-index picture: the sheet and every piece drawn into it.
#pragma once

#include <cstdint>
#include <vector>

namespace qv::sheetgen {

class IndexImage {
public:
    IndexImage(std::int32_t width, std::int32_t height, std::uint8_t fill = 0)
        : width_(width), height_(height),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

    bool contains(std::int32_t x, std::int32_t y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }
    std::uint8_t at(std::int32_t x, std::int32_t y) const { return pixels_[offset(x, y)]; }
    void set(std::int32_t x, std::int32_t y, std::uint8_t value) { pixels_[offset(x, y)] = value; }

    // Copies the whole of `part` with its top-left corner at (x, y), colour 0 included.
    void blit(const IndexImage& part, std::int32_t x, std::int32_t y) {
        for (std::int32_t row = 0; row < part.height(); ++row) {
            for (std::int32_t col = 0; col < part.width(); ++col) {
                set(x + col, y + row, part.at(col, row));
            }
        }
    }

    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    std::size_t offset(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    std::int32_t width_;
    std::int32_t height_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace qv::sheetgen
