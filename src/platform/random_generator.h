// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The machine's pseudo-random generator: PCG32 (XSH-RR variant, 64-bit LCG
// state, 32-bit output). Plain integer arithmetic, so a seed gives the same
// sequence on every platform.

#include <cstdint>

namespace qv {

class RandomGenerator {
public:
    explicit RandomGenerator(std::uint64_t seed = 0) { Seed(seed); }

    void Seed(std::uint64_t seed) {
        State = 0;
        Next32();
        State += seed;
        Next32();
    }

    std::uint32_t Next32() {
        const std::uint64_t old = State;
        State = old * 6364136223846793005ULL + Increment;
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

    // Uniform on [0, n) for n >= 1: outputs below 2^32 mod n are drawn again,
    // so every result is equally likely (no modulo bias).
    std::uint32_t Below(std::uint32_t n) {
        const std::uint32_t threshold = (0u - n) % n;
        for (;;) {
            const std::uint32_t r = Next32();
            if (r >= threshold) return r % n;
        }
    }

    friend bool operator==(const RandomGenerator&, const RandomGenerator&) = default;

private:
    static constexpr std::uint64_t Increment = 1442695040888963407ULL;
    std::uint64_t State = 0;
};

}  // namespace qv
