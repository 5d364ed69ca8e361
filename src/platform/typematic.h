// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The keyboard's own typematic repeat: the most recently pressed key, while
// held, sends its make code again after 500 ms and then 10.9 times a second
// (the PC keyboard's defaults). Releasing it stops the repeat; releasing any
// other key does not.

#include <cstdint>
#include <optional>

#include "platform/machine_types.h"

namespace qv {

class TypematicRepeat {
public:
    static constexpr MachineTime Delay = 500'000'000;
    // 1 / 10.9 s = 10^10 / 109 ns, kept exact by counting repeats.
    static constexpr std::int64_t RateNumerator = 10'000'000'000;
    static constexpr std::int64_t RateDenominator = 109;

    void Pressed(PcKey key, MachineTime when) {
        if (key.Pause) {  // Pause sends one sequence and never repeats
            Repeating.reset();
            return;
        }
        Repeating = key;
        First = when + Delay;
        Count = 0;
    }
    void Released(PcKey key) {
        if (Repeating && *Repeating == key) Repeating.reset();
    }
    std::optional<PcKey> RepeatingKey() const { return Repeating; }
    MachineTime NextRepeat() const { return First + Count * RateNumerator / RateDenominator; }
    void Repeated() { ++Count; }

    friend bool operator==(const TypematicRepeat&, const TypematicRepeat&) = default;

private:
    std::optional<PcKey> Repeating;
    MachineTime First = 0;
    std::int64_t Count = 0;
};

}  // namespace qv
