// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The VGA as the game uses it: the BIOS mode set, mode 13h's video memory at
// segment A000h, the DAC's 256 colours written through ports 3C8h and 3C9h,
// and the vertical retrace that port 3DAh reports.

#include <array>
#include <cstdint>
#include <span>

#include "platform/machine_types.h"
#include "platform/retrace_clock.h"

namespace qv {

inline constexpr std::size_t ScreenWidth = 320;
inline constexpr std::size_t ScreenHeight = 200;
inline constexpr std::size_t VideoMemorySize = ScreenWidth * ScreenHeight;
using VideoMemory = std::array<std::uint8_t, VideoMemorySize>;
using DacColours = std::array<std::uint8_t, 768>;  // 6-bit R, G, B per entry

inline constexpr std::uint8_t GraphicsMode = 0x13;
inline constexpr std::uint8_t TextMode = 0x03;

// The VGA's state beside its video memory: the mode and the DAC.
struct VgaRegisters {
    std::uint8_t Mode = TextMode;
    DacColours Dac{};
    std::uint8_t DacIndex = 0;
    std::uint8_t DacComponent = 0;
    bool TextCleared = false;
    friend bool operator==(const VgaRegisters&, const VgaRegisters&) = default;
};

class Vga {
public:
    // INT 10h, function 00h. Mode 13h starts black.
    void SetMode(std::uint8_t mode);
    // Port 3C8h: the entry the next component bytes go to.
    void WriteDacIndex(std::uint8_t index) {
        DacIndex = index;
        DacComponent = 0;
    }
    // Port 3C9h: the next of the entry's red, green and blue, then the next entry.
    void WriteDacData(std::uint8_t value);
    // Copies words into video memory from offset 0.
    void WriteVideoMemory(std::span<const std::uint8_t> source, std::uint16_t words);
    // Port 3DAh bit 3.
    static bool InRetrace(MachineTime when) { return RetraceClock::InRetrace(when); }

    // The text screen is not modelled beyond having been cleared.
    void ClearTextScreen() { TextCleared = true; }
    bool TextScreenCleared() const { return TextCleared; }

    std::uint8_t Mode() const { return CurrentMode; }
    const VideoMemory& Screen() const { return Vram; }
    const DacColours& Dac() const { return DacTable; }

    // For a saved match, which keeps video memory apart.
    VgaRegisters Registers() const { return {CurrentMode, DacTable, DacIndex, DacComponent, TextCleared}; }
    void SetRegisters(const VgaRegisters& r) {
        CurrentMode = r.Mode;
        DacTable = r.Dac;
        DacIndex = r.DacIndex;
        DacComponent = r.DacComponent;
        TextCleared = r.TextCleared;
    }
    VideoMemory& MemoryForRestore() { return Vram; }

private:
    std::uint8_t CurrentMode = TextMode;
    alignas(PageSize) VideoMemory Vram{};
    DacColours DacTable{};
    std::uint8_t DacIndex = 0;
    std::uint8_t DacComponent = 0;
    bool TextCleared = false;
};

}  // namespace qv
