// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/byte_delta.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qv {
namespace {

constexpr std::size_t Piece = ByteDelta::PieceBytes;
// Pieces compared together before looking at each: nearly all are equal.
constexpr std::size_t Group = 8;

// Whether bytes [at, at + n) of the block differ from the reference's,
// reading the reference as zero past its end.
bool Differs(std::span<const std::uint8_t> block, std::span<const std::uint8_t> reference, std::size_t at,
             std::size_t n) {
    const std::size_t common = at < reference.size() ? std::min(n, reference.size() - at) : 0;
    if (common > 0 && std::memcmp(block.data() + at, reference.data() + at, common) != 0) return true;
    for (std::size_t i = common; i < n; ++i)
        if (block[at + i] != 0) return true;
    return false;
}

std::uint64_t Word(const std::uint8_t* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The same for a group of full pieces against the reference or against
// zeros, in plain 64-bit words: fast everywhere, also where the library's
// compare goes a byte at a time.
bool GroupDiffers(const std::uint8_t* block, const std::uint8_t* reference) {
    std::uint64_t any = 0;
    for (std::size_t i = 0; i < Group * Piece; i += 8) any |= Word(block + i) ^ Word(reference + i);
    return any != 0;
}

bool PieceDiffers(const std::uint8_t* block, const std::uint8_t* reference) {
    return ((Word(block) ^ Word(reference)) | (Word(block + 8) ^ Word(reference + 8))) != 0;
}

}  // namespace

void ByteDelta::Take(std::span<const std::uint8_t> block, std::span<const std::uint8_t> reference) {
    static constexpr std::array<std::uint8_t, Group * Piece> Zeros{};
    Runs.clear();
    Bytes.clear();
    Size = block.size();
    // The runs first, then their bytes in one go.
    const auto keep = [&](std::size_t piece) {
        if (!Runs.empty() && Runs.back().First + Runs.back().Count == piece)
            ++Runs.back().Count;
        else
            Runs.push_back({static_cast<std::uint32_t>(piece), 1});
    };
    const std::size_t pieces = (Size + Piece - 1) / Piece;
    const std::size_t fullPieces = Size / Piece;
    std::size_t piece = 0;
    while (piece < pieces) {
        const std::size_t at = piece * Piece;
        // A group of full pieces wholly inside the reference or wholly past it.
        const std::uint8_t* against = nullptr;
        if (piece + Group <= fullPieces) {
            if (at + Group * Piece <= reference.size())
                against = reference.data() + at;
            else if (at >= reference.size())
                against = Zeros.data();
        }
        if (against != nullptr) {
            if (GroupDiffers(block.data() + at, against))
                for (std::size_t p = 0; p < Group; ++p)
                    if (PieceDiffers(block.data() + at + p * Piece, against + p * Piece)) keep(piece + p);
            piece += Group;
            continue;
        }
        // A piece across the reference's end, or the block's short last one.
        if (Differs(block, reference, at, std::min(Piece, Size - at))) keep(piece);
        ++piece;
    }
    std::size_t held = 0;
    for (const Run& run : Runs) held += RunBytes(run);
    Bytes.resize(held);
    std::size_t to = 0;
    for (const Run& run : Runs) {
        std::memcpy(Bytes.data() + to, block.data() + std::size_t{run.First} * Piece, RunBytes(run));
        to += RunBytes(run);
    }
}

bool ByteDelta::Apply(std::span<std::uint8_t> block, std::span<const std::uint8_t> reference) const {
    if (block.size() != Size) return false;
    const std::size_t common = std::min(Size, reference.size());
    std::copy_n(reference.begin(), common, block.begin());
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(common), block.end(), std::uint8_t{0});
    std::size_t from = 0;
    for (const Run& run : Runs) {
        std::memcpy(block.data() + std::size_t{run.First} * Piece, Bytes.data() + from, RunBytes(run));
        from += RunBytes(run);
    }
    return true;
}

}  // namespace qv
