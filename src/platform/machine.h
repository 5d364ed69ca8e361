#pragma once
// A small model of the PC the game was written for: the I/O ports it uses,
// the interrupt controller and vectors, the interval timer, the keyboard and
// its BIOS handling, the VGA's video memory and DAC, memory blocks and the
// few DOS services the game calls.
//
// Everything runs on one thread. Interrupts are served whenever the main
// program calls into the machine with interrupts enabled, so a handler always
// falls between two steps of the main program, as on the PC. Waiting (a poll
// of a port that cannot change before the next event, a halt, a key read)
// lets the host sleep until the next event.

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/keyboard_model.h"
#include "platform/keyboard_queue.h"
#include "platform/machine_types.h"
#include "platform/random_generator.h"
#include "platform/retrace_clock.h"
#include "platform/timer_clock.h"

namespace qv {

inline constexpr std::size_t ScreenWidth = 320;
inline constexpr std::size_t ScreenHeight = 200;
inline constexpr std::size_t VideoMemorySize = ScreenWidth * ScreenHeight;
// Memory blocks and video memory start on page boundaries, so that block
// copies between them run alike whatever the layout: a destination just past
// its source modulo 4096 bytes stalls the processor on false conflicts
// between stores and later loads.
inline constexpr std::size_t PageSize = 4096;
using VideoMemory = std::array<std::uint8_t, VideoMemorySize>;
using DacColours = std::array<std::uint8_t, 768>;  // 6-bit R, G, B per entry

inline constexpr std::uint8_t TimerVector = 0x08;
inline constexpr std::uint8_t KeyboardVector = 0x09;
inline constexpr std::uint8_t GraphicsMode = 0x13;
inline constexpr std::uint8_t TextMode = 0x03;
inline constexpr int ExitOutOfMemory = 203;

// Thrown by the machine when the program ends, caught by RunProgram. The game
// code never throws nor catches: ending the program unwinds it the way DOS's
// terminate call abandons a program's stack.
struct ProgramEnd {
    int ExitCode;
};

struct MachineSettings {
    // Bytes of memory the program may obtain in blocks.
    std::size_t MemoryBudget = 560 * 1024;
    TimeOfDay StartTime{};
};

// The decimal text of a number: its digits only.
struct DecimalDigits {
    std::array<char, 5> Chars{};
    std::uint8_t Length = 0;
    std::string_view View() const { return {Chars.data(), Length}; }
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
    InterruptHandler BiosTimerHandler();
    InterruptHandler BiosKeyboardHandler();

    // --- BIOS data area (segment 0040h) ---------------------------------
    std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset);
    void PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
    std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset);
    // Keystrokes waiting in the type-ahead buffer.
    int TypeAheadCount();

    // --- Video ----------------------------------------------------------
    void SetVideoMode(std::uint8_t mode);  // INT 10h, function 00h
    // Copies words into video memory from offset 0; the frame becomes visible.
    void WriteVideoMemory(std::span<const std::uint8_t> source, std::uint16_t words);
    std::uint8_t VideoMode() const { return Mode; }
    const VideoMemory& Screen() const { return Vram; }
    const DacColours& Dac() const { return DacTable; }
    bool InRetrace(MachineTime when) const;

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
    void CopyBytes(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination);
    // Waits for and reads one key: 0 and then the scan code for a key without
    // a character.
    std::uint8_t ReadKey();
    [[noreturn]] void Exit(int code);

    // The game's restore procedure, run before an abnormal end.
    void SetAbnormalEndHandler(InterruptHandler handler);

    // --- What hosts call ------------------------------------------------
    void KeyDown(PcKey key, MachineTime when);
    void KeyUp(PcKey key, MachineTime when);
    void KeyboardByte(std::uint8_t byte, MachineTime when);
    // The window was closed or the process asked to stop: the program ends
    // at the next moment it talks to the machine, with this exit code.
    void RequestAbnormalEnd(int exitCode);

    // --- Observation (tests, tools) ---------------------------------------
    MachineTime Now() { return HostRef.Now(); }
    std::uint16_t TimerDivisor() const { return Timer.Divisor(); }
    std::uint64_t InterruptsServed(std::uint8_t vector) const;
    bool InterruptsHeld() const { return !InterruptFlag; }
    std::size_t MemoryInUse() const { return MemoryUsed; }
    std::size_t BlocksInUse() const { return Blocks.size(); }
    bool TextScreenCleared() const { return TextCleared; }
    Host& HostInterface() { return HostRef; }

private:
    void Enter();  // every main-program call: serve due interrupts
    std::uint16_t BiosWord(std::uint16_t offset) const;
    void SetBiosWord(std::uint16_t offset, std::uint16_t value);
    void Serve();
    bool InterruptDue(MachineTime now) const;
    bool ServeOne(MachineTime now);
    void RunInterrupt(std::uint8_t vector, int line);
    MachineTime NextEventTime() const;
    void SleepUntilNextEvent(MachineTime limit);
    void QueueBytes(std::span<const std::uint8_t> bytes, MachineTime when);
    void RunAbnormalEnd();
    std::uint8_t ReadStatus();
    void WriteStatus();
    void BiosTimerTick();
    void BiosKeyboardEvent();
    bool PushKeystroke(std::uint16_t keystroke);

    static void BiosTimerEntry(void* context);
    static void BiosKeyboardEntry(void* context);

    Host& HostRef;
    MachineSettings Settings;

    // CPU and interrupt controller.
    bool InterruptFlag = true;
    int HandlerDepth = 0;
    std::uint8_t InService = 0;  // bit 0: IRQ 0 (timer), bit 1: IRQ 1 (keyboard)
    std::array<InterruptHandler, 256> Vectors{};
    std::array<std::uint64_t, 2> Served{};
    std::uint64_t ServedTotal = 0;

    // Interval timer channel 0 and the refresh.
    TimerClock Timer;
    RetraceClock Retrace;
    bool TimerLowByteNext = true;
    std::uint8_t TimerLowByte = 0;

    // Keyboard controller: bytes waiting to be delivered, the latch of port 60h.
    KeyboardQueue PendingBytes;
    KeyboardModel Typematic;
    std::uint8_t KeyboardData = 0;

    // BIOS data area, offsets 0000h to 00FFh of segment 0040h.
    std::array<std::uint8_t, 256> BiosData{};
    bool KeyboardPrefixE0 = false;
    std::uint16_t PendingScanCode = 0;  // second character of an extended key, + 1

    // Video.
    std::uint8_t Mode = TextMode;
    alignas(PageSize) VideoMemory Vram{};
    DacColours DacTable{};
    std::uint8_t DacIndex = 0;
    std::uint8_t DacComponent = 0;
    bool StatusPolled = false;  // the last main-program call read port 3DAh
    std::uint8_t LastStatus = 0;
    bool TextCleared = false;

    // Memory blocks and the rest.
    struct PageDelete {
        void operator()(std::uint8_t* block) const { ::operator delete[](block, std::align_val_t{PageSize}); }
    };
    std::vector<std::unique_ptr<std::uint8_t[], PageDelete>> Blocks;
    std::vector<std::size_t> BlockSizes;
    std::size_t MemoryUsed = 0;
    RandomGenerator Rng;
    InterruptHandler AbnormalEnd{};
    int AbnormalEndCode = 0;
    bool AbnormalEndPending = false;
    bool Ending = false;
};

// Runs a program to its end and returns its exit code: the code it passed to
// Exit, or 0 if it simply returned.
template <typename Program>
int RunProgram(Program&& program) {
    try {
        program();
    } catch (const ProgramEnd& end) {
        return end.ExitCode;
    }
    return 0;
}

}  // namespace qv
