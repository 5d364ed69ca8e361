// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A small model of the PC the game was written for. Machine is its processor
// and the board that joins the devices: the interrupt controller and vectors,
// the interval timer, the keyboard controller, the BIOS, the VGA and the DOS
// services, each in a file of its own.
//
// Everything runs on one thread. Interrupts are served whenever the main
// program calls into the machine with interrupts enabled, so a handler always
// falls between two steps of the main program, as on the PC. Waiting (a poll
// of a port that cannot change before the next event, a halt, a key read)
// lets the host sleep until the next event.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/bios.h"
#include "platform/dos_services.h"
#include "platform/host.h"
#include "platform/interrupt_controller.h"
#include "platform/interval_timer.h"
#include "platform/keyboard_controller.h"
#include "platform/machine_types.h"
#include "platform/random_generator.h"
#include "platform/vga.h"

namespace qv {

struct MachineState;

struct MachineSettings {
    // Bytes of memory the program may obtain in blocks.
    std::size_t MemoryBudget = 560 * 1024;
    TimeOfDay StartTime{};
};

class Machine {
public:
    Machine(Host& host, MachineSettings settings = {});
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
    ~Machine();

    // --- I/O ports ------------------------------------------------------
    std::uint8_t In(std::uint16_t port);
    void Out(std::uint16_t port, std::uint8_t value);

    // --- Interrupts -----------------------------------------------------
    InterruptHandler GetVector(std::uint8_t vector);
    void SetVector(std::uint8_t vector, InterruptHandler handler);
    void HoldInterrupts();     // CLI
    void ReleaseInterrupts();  // STI: interrupts that fell due meanwhile run now
    // Calls a handler the way an interrupt would (flags pushed, interrupts off).
    void CallAsInterrupt(InterruptHandler handler);
    // HLT: sleeps until the next interrupt has been served.
    void WaitForInterrupt();

    // The machine's own handlers, installed at power-on.
    InterruptHandler BiosTimerHandler() { return Firmware.TimerHandler(); }
    InterruptHandler BiosKeyboardHandler() { return Firmware.KeyboardHandler(); }

    // --- BIOS data area (segment 0040h) ---------------------------------
    std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset);
    void PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
    std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset);
    // Keystrokes waiting in the type-ahead buffer.
    int TypeAheadCount() const { return Firmware.TypeAheadCount(); }

    // --- Video ----------------------------------------------------------
    void SetVideoMode(std::uint8_t mode);  // INT 10h, function 00h
    // Copies words into video memory from offset 0; the frame becomes visible.
    void WriteVideoMemory(std::span<const std::uint8_t> source, std::uint16_t words);
    std::uint8_t VideoMode() const { return Display.Mode(); }
    const VideoMemory& Screen() const { return Display.Screen(); }
    const DacColours& Dac() const { return Display.Dac(); }
    bool InRetrace(MachineTime when) const { return Vga::InRetrace(when); }

    // --- DOS and general facilities -------------------------------------
    void StartPlatform();
    void ClearTextScreen();
    // Obtains a block of memory; ends the program with 203 when none is left.
    std::span<std::uint8_t> Allocate(std::size_t size);
    void Free(std::span<std::uint8_t> block);
    TimeOfDay GetTimeOfDay();
    void Randomize();  // seeds the generator from the time of day
    std::uint32_t Random(std::uint32_t n);
    RandomGenerator& Generator() { return Rng; }
    DecimalDigits DecimalText(std::uint16_t value);
    // Inline: the game copies its sprites one short row at a time.
    void CopyBytes(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination) {
        Enter();
        CopyRow(source.data(), destination.data(), std::min(source.size(), destination.size()));
    }
    // `rows` rows of `Width` bytes, each row a step of its own as CopyBytes is,
    // so that interrupts may fall between the rows. Copying touches nothing
    // that can make an interrupt due, so once an entry finds nothing to do the
    // rest of the rows would find the same and are copied without a look.
    // Rows up to 16 bytes are moved in the pieces they are read back in (a
    // glyph's 10 bytes as 8 and 2), longer ones as CopyRow moves them (as the
    // two overlapping halves a car row is painted in), so the reads that follow
    // get their bytes straight from these writes.
    template <std::size_t Width>
    void CopyRows(const std::uint8_t* source, std::size_t sourceStride, std::uint8_t* destination, std::size_t rows) {
        const bool apart = destination + rows * Width <= source || source + rows * sourceStride <= destination;
        const auto copyRow = [&](std::size_t r) {
            if (Width <= 16 && apart)
                std::memcpy(destination + r * Width, source + r * sourceStride, Width);
            else
                CopyRow(source + r * sourceStride, destination + r * Width, Width);
        };
        std::size_t r = 0;
        for (; r < rows && !Quiet(); ++r) {
            Enter();
            copyRow(r);
        }
        if (r == rows) return;
        if (HandlerDepth == 0) StatusPolled = false;  // all an entry would do
        for (; r < rows; ++r) copyRow(r);
    }
    // Waits for and reads one key: 0 and then the scan code for a key without
    // a character.
    std::uint8_t ReadKey();
    [[noreturn]] void Exit(int code);

    // The game's restore procedure, run before an abnormal end.
    void SetAbnormalEndHandler(InterruptHandler handler) { Ending.SetHandler(handler); }

    // --- What hosts call ------------------------------------------------
    void KeyDown(PcKey key, MachineTime when) {
        Keyboard.KeyDown(key, when);
        Unsettle();
    }
    void KeyUp(PcKey key, MachineTime when) {
        Keyboard.KeyUp(key, when);
        Unsettle();
    }
    void KeyboardByte(std::uint8_t byte, MachineTime when) {
        Keyboard.SendByte(byte, when);
        Unsettle();
    }
    // The window was closed or the process asked to stop: the program ends
    // at the next moment it talks to the machine, with this exit code.
    void RequestAbnormalEnd(int exitCode) {
        Ending.Request(exitCode);
        Unsettle();
    }

    // --- Saving and restoring a match (machine_state.h) ---------------------
    // Whether the main program waits for the retrace to begin: the one moment
    // a state can be saved or restored. Only a host sees it, in WaitUntil.
    bool WaitingForRetrace() const { return RetraceWait; }
    // Saves what can change, video memory as its difference from
    // `screenReference`; false, saving nothing, when not waiting for the retrace.
    bool SaveState(MachineState& into, std::span<const std::uint8_t> screenReference) const;
    // Puts back a state this machine saved, given the same screen reference.
    // The host first sets its clock back to the saved time and, once this
    // returns true, returns from WaitUntil without waiting. False, changing
    // nothing, when not waiting for the retrace or at another time.
    bool RestoreState(const MachineState& from, std::span<const std::uint8_t> screenReference);

    // --- Observation (tests, tools) ---------------------------------------
    MachineTime Now() { return HostRef.Now(); }
    std::uint16_t TimerDivisor() const { return Timer.Divisor(); }
    std::uint64_t InterruptsServed(std::uint8_t vector) const;
    bool InterruptsHeld() const { return !InterruptFlag; }
    std::size_t MemoryInUse() const { return Memory.InUse(); }
    std::size_t BlocksInUse() const { return Memory.Count(); }
    bool TextScreenCleared() const { return Display.TextScreenCleared(); }

private:
    // Rows of 8 to 32 bytes (glyphs, cars, items) are moved as two pieces of
    // 8 or 16 bytes that may overlap, both read before either is written, with
    // no call to the library's copy.
    static void CopyRow(const std::uint8_t* source, std::uint8_t* destination, std::size_t n) {
        if (n < 8 || n > 32) {
            std::memmove(destination, source, n);
        } else if (n > 16) {
            CopyEnds<16>(source, destination, n);
        } else {
            CopyEnds<8>(source, destination, n);
        }
    }
    template <std::size_t Piece>
    static void CopyEnds(const std::uint8_t* source, std::uint8_t* destination, std::size_t n) {
        std::array<std::uint8_t, 2 * Piece> pieces;
        std::memcpy(pieces.data(), source, Piece);
        std::memcpy(pieces.data() + Piece, source + n - Piece, Piece);
        std::memcpy(destination, pieces.data(), Piece);
        std::memcpy(destination + n - Piece, pieces.data() + Piece, Piece);
    }

    // Every main-program call: serve due interrupts. Inline, as most entries
    // find nothing to do and return at once.
    void Enter() {
        if (HandlerDepth == 0) StatusPolled = false;
        Serve();
    }
    void Serve() {
        if (!Quiet()) Look();
    }
    // Whether an entry has nothing to look at: interrupts held, or nothing
    // changed since the last look.
    bool Quiet() const { return !InterruptFlag || (Settled && HostRef.Changes() == HostChangesSeen); }
    void Look();
    // Something that can make an interrupt or the end due has changed.
    void Unsettle() { Settled = false; }
    bool InterruptDue(MachineTime now) const;
    bool ServeOne(MachineTime now);
    void RunInterrupt(std::uint8_t vector, int line);
    MachineTime NextEventTime() const;
    void SleepUntilNextEvent(MachineTime limit);
    [[noreturn]] void RunAbnormalEnd();
    std::uint8_t ReadStatus();

    Host& HostRef;

    // The processor: its interrupt flag, and how deep in handlers it is.
    bool InterruptFlag = true;
    int HandlerDepth = 0;
    // Whether the last main-program call read port 3DAh, and what it saw:
    // a repeated read with the same answer is a busy wait.
    bool StatusPolled = false;
    std::uint8_t LastStatus = 0;
    // While a repeated read sleeps: when the answer changes, and whether it is
    // the wait for the retrace to begin. Kept here rather than on the stack,
    // so that a restored state wakes to the read it was saved in.
    MachineTime StatusChange = 0;
    bool RetraceWait = false;
    // Whether the last look at the host and the interrupt lines found nothing
    // due, with nothing changed since: the machine clock stands still between
    // waits, so the next entry would find the same and skips the look. Every
    // change that can make something due clears it (the timer programmed, an
    // end of interrupt, interrupts released, a key handed over, a wait, an
    // end requested); the host counts its own changes.
    bool Settled = false;
    std::uint64_t HostChangesSeen = 0;

    InterruptController Interrupts;
    InterruptVectorTable Vectors{};
    IntervalTimer Timer;
    KeyboardController Keyboard;
    Bios Firmware;
    Vga Display;
    MemoryBlocks Memory;
    RandomGenerator Rng;
    AbnormalEnd Ending;
};

}  // namespace qv
