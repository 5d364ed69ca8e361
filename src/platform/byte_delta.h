// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A block of bytes kept as the pieces where it differs from a reference
// block: the screen and the back buffer during play are the arena with a few
// sprites and digits over it, so a saved copy of them holds a few kilobytes
// instead of 64. Pieces are 16 bytes; neighbouring pieces that differ are
// kept as one run. Bytes past the reference's end count as zero.
//
// The storage grows to the largest difference taken and is kept from one
// Take to the next, so a save made every tick allocates nothing once warm.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv {

class ByteDelta {
public:
    static constexpr std::size_t PieceBytes = 16;

    // Keeps the pieces of `block` that differ from `reference`.
    void Take(std::span<const std::uint8_t> block, std::span<const std::uint8_t> reference);
    // Makes `block` what it was at Take, given the same reference; false,
    // with `block` untouched, when it is not the size taken.
    bool Apply(std::span<std::uint8_t> block, std::span<const std::uint8_t> reference) const;

    std::size_t BlockSize() const { return Size; }
    // What the kept pieces and their places take.
    std::size_t HeldBytes() const { return Runs.size() * sizeof(Run) + Bytes.size(); }

    friend bool operator==(const ByteDelta&, const ByteDelta&) = default;

private:
    // Pieces First to First + Count - 1; their bytes follow those of the runs before.
    struct Run {
        std::uint32_t First = 0;
        std::uint32_t Count = 0;
        friend bool operator==(const Run&, const Run&) = default;
    };
    // The last piece of a block may be short.
    std::size_t RunBytes(const Run& run) const {
        const std::size_t at = std::size_t{run.First} * PieceBytes;
        const std::size_t n = std::size_t{run.Count} * PieceBytes;
        return n < Size - at ? n : Size - at;
    }
    std::vector<Run> Runs;
    std::vector<std::uint8_t> Bytes;
    std::size_t Size = 0;
};

}  // namespace qv
