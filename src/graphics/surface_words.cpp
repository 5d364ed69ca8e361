#include "graphics/surface_words.h"

#include <algorithm>
#include <cstring>

namespace qv {

void FillWords(std::span<std::uint8_t> surface, std::uint16_t n) {
    const std::size_t bytes = std::min<std::size_t>(std::size_t{n} * 2, surface.size());
    std::memset(surface.data(), 0, bytes);
}

void CopyWords(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination, std::uint16_t n) {
    const std::size_t bytes = std::min({std::size_t{n} * 2, source.size(), destination.size()});
    // Source and destination are always different surfaces, so the block copy
    // moves the words in the same order as a word-by-word loop would.
    std::memcpy(destination.data(), source.data(), bytes);
}

}  // namespace qv
