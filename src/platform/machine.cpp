#include "platform/machine.h"

#include <algorithm>
#include <cstdio>

#include "platform/bios_keyboard_layout.h"

namespace qv {
namespace {

constexpr std::uint16_t ShiftStateOffset = 0x17;
constexpr std::uint16_t HeldLocksOffset = 0x18;  // lock keys held down, so repeats do not toggle
constexpr std::uint16_t BufferHeadOffset = 0x1A;
constexpr std::uint16_t BufferTailOffset = 0x1C;
constexpr std::uint16_t BufferStart = 0x1E;
constexpr std::uint16_t BufferEnd = 0x3E;
constexpr std::uint16_t TickCountOffset = 0x6C;
constexpr std::uint16_t MidnightOffset = 0x70;
constexpr std::uint32_t TicksPerDay = 0x1800B0;

constexpr int TimerLine = 0;
constexpr int KeyboardLine = 1;

}  // namespace

std::uint16_t Machine::BiosWord(std::uint16_t offset) const {
    const auto at = static_cast<std::size_t>(offset & 0xFF);
    return static_cast<std::uint16_t>(BiosData[at] | (BiosData[(at + 1) & 0xFF] << 8));
}

void Machine::SetBiosWord(std::uint16_t offset, std::uint16_t value) {
    const auto at = static_cast<std::size_t>(offset & 0xFF);
    BiosData[at] = static_cast<std::uint8_t>(value & 0xFF);
    BiosData[(at + 1) & 0xFF] = static_cast<std::uint8_t>(value >> 8);
}

Machine::Machine(Host& host, MachineSettings settings) : HostRef(host), Settings(settings) {
    Vectors[TimerVector] = BiosTimerHandler();
    Vectors[KeyboardVector] = BiosKeyboardHandler();
    Timer.Program(0, 0);
    SetBiosWord(BufferHeadOffset, BufferStart);
    SetBiosWord(BufferTailOffset, BufferStart);
    // The BIOS tick count of the start time: 1193180 / 65536 ticks a second.
    const auto& t = Settings.StartTime;
    const std::int64_t hundredths = ((t.Hours * 60 + t.Minutes) * 60 + t.Seconds) * 100 + t.Hundredths;
    const auto ticks = static_cast<std::uint32_t>(hundredths * TimerInputHz / (65536 * 100));
    SetBiosWord(TickCountOffset, static_cast<std::uint16_t>(ticks & 0xFFFF));
    SetBiosWord(TickCountOffset + 2, static_cast<std::uint16_t>(ticks >> 16));
}

Machine::~Machine() = default;

// --- Interrupt delivery ---------------------------------------------------

void Machine::Enter() {
    if (HandlerDepth == 0) StatusPolled = false;
    Serve();
}

void Machine::Serve() {
    if (!InterruptFlag || HandlerDepth > 0) return;
    const MachineTime now = HostRef.Poll(*this);
    while (InterruptDue(now) && ServeOne(now)) {
    }
    if (AbnormalEndPending && !Ending) RunAbnormalEnd();
}

// Whether ServeOne has anything to do at `now`: checked inline first since
// nearly every entry to the machine finds nothing due.
bool Machine::InterruptDue(MachineTime now) const {
    if (Typematic.RepeatingKey() && Typematic.NextRepeat() <= now) return true;
    if ((InService & 0x01) == 0 && Timer.NextTick() <= now) return true;
    return (InService & 0x03) == 0 && !PendingBytes.Empty() && PendingBytes.Front().When <= now;
}

// Serves the earliest interrupt that is due at `now` and that the interrupt
// controller lets through; returns whether it served one.
bool Machine::ServeOne(MachineTime now) {
    // Typematic repeats enter the keyboard controller when they fall due.
    while (Typematic.RepeatingKey() && Typematic.NextRepeat() <= now) {
        const PcKey key = *Typematic.RepeatingKey();
        const MachineTime when = Typematic.NextRepeat();
        Typematic.Repeated();
        if (key.Extended) {
            const std::array<std::uint8_t, 2> bytes{0xE0, key.Code};
            QueueBytes(bytes, when);
        } else {
            const std::array<std::uint8_t, 1> bytes{key.Code};
            QueueBytes(bytes, when);
        }
    }
    // A line in service blocks itself and every line of lower priority.
    const bool timerAllowed = (InService & 0x01) == 0;
    const bool keyboardAllowed = (InService & 0x03) == 0;
    const bool timerDue = timerAllowed && Timer.NextTick() <= now;
    const bool keyboardDue = keyboardAllowed && !PendingBytes.Empty() && PendingBytes.Front().When <= now;
    if (timerDue && (!keyboardDue || Timer.NextTick() <= PendingBytes.Front().When)) {
        Timer.Advance();
        RunInterrupt(TimerVector, TimerLine);
        return true;
    }
    if (keyboardDue) {
        KeyboardData = PendingBytes.Front().Byte;
        PendingBytes.Pop();
        RunInterrupt(KeyboardVector, KeyboardLine);
        return true;
    }
    return false;
}

void Machine::RunInterrupt(std::uint8_t vector, int line) {
    InService = static_cast<std::uint8_t>(InService | (1u << line));
    ++Served[static_cast<std::size_t>(line)];
    ++ServedTotal;
    CallAsInterrupt(Vectors[vector]);
}

void Machine::CallAsInterrupt(InterruptHandler handler) {
    const bool flag = InterruptFlag;
    InterruptFlag = false;
    ++HandlerDepth;
    if (handler.Routine != nullptr) handler.Routine(handler.Context);
    --HandlerDepth;
    InterruptFlag = flag;
}

// The next moment something can happen. A line that is still in service (a
// handler that did not acknowledge) wakes nobody, as on the PC; a sleeper then
// looks again a second later, so the host can still end the program.
MachineTime Machine::NextEventTime() const {
    MachineTime next = HostRef.Now() + Seconds(1);
    if ((InService & 0x01) == 0) next = std::min(next, Timer.NextTick());
    if ((InService & 0x03) == 0 && !PendingBytes.Empty()) next = std::min(next, PendingBytes.Front().When);
    if (Typematic.RepeatingKey()) next = std::min(next, Typematic.NextRepeat());
    return next;
}

void Machine::SleepUntilNextEvent(MachineTime limit) {
    const MachineTime deadline = std::min(limit, NextEventTime());
    if (HostRef.Now() < deadline) HostRef.WaitUntil(*this, deadline);
}

void Machine::RunAbnormalEnd() {
    Ending = true;
    if (AbnormalEnd.Routine != nullptr) AbnormalEnd.Routine(AbnormalEnd.Context);
    if (Mode != TextMode) SetVideoMode(TextMode);
    throw ProgramEnd{AbnormalEndCode};
}

void Machine::HoldInterrupts() {
    InterruptFlag = false;
}

void Machine::ReleaseInterrupts() {
    InterruptFlag = true;
    Enter();
}

void Machine::WaitForInterrupt() {
    Enter();
    const std::uint64_t before = ServedTotal;
    while (ServedTotal == before) {
        SleepUntilNextEvent(NextEventTime());
        Serve();
    }
}

InterruptHandler Machine::GetVector(std::uint8_t vector) {
    Enter();
    return Vectors[vector];
}

void Machine::SetVector(std::uint8_t vector, InterruptHandler handler) {
    Enter();
    Vectors[vector] = handler;
}

std::uint64_t Machine::InterruptsServed(std::uint8_t vector) const {
    if (vector == TimerVector) return Served[TimerLine];
    if (vector == KeyboardVector) return Served[KeyboardLine];
    return 0;
}

void Machine::SetAbnormalEndHandler(InterruptHandler handler) {
    AbnormalEnd = handler;
}

void Machine::RequestAbnormalEnd(int exitCode) {
    if (AbnormalEndPending) return;
    AbnormalEndPending = true;
    AbnormalEndCode = exitCode;
}

// --- I/O ports ----------------------------------------------------------------

std::uint8_t Machine::In(std::uint16_t port) {
    if (port == 0x3DA) return ReadStatus();
    Enter();
    if (port == 0x60) return KeyboardData;
    return 0xFF;
}

// A read of the input status that repeats the previous read's answer, with no
// other call in between, is a busy wait: the machine sleeps until the answer
// changes (serving interrupts that fall due meanwhile) instead of spinning.
std::uint8_t Machine::ReadStatus() {
    const bool repeated = StatusPolled && HandlerDepth == 0;
    Serve();
    MachineTime now = HostRef.Now();
    std::uint8_t status = InRetrace(now) ? 0x08 : 0x00;
    if (repeated && status == LastStatus) {
        const MachineTime change = RetraceClock::NextChange(now);
        SleepUntilNextEvent(change);
        Serve();
        now = HostRef.Now();
        // Woken at or after the change: the program sees the change itself,
        // however late the host woke.
        if (now >= change) status = static_cast<std::uint8_t>(LastStatus ^ 0x08);
    }
    if (HandlerDepth == 0) {
        StatusPolled = true;
        LastStatus = status;
    }
    return status;
}

void Machine::Out(std::uint16_t port, std::uint8_t value) {
    Enter();
    const MachineTime now = HostRef.Now();
    HostRef.PortWritten(port, value, now);
    switch (port) {
        case 0x20:
            if (value == 0x20) {  // non-specific end of interrupt: the highest line in service
                if (InService & 0x01)
                    InService = static_cast<std::uint8_t>(InService & ~0x01);
                else
                    InService = static_cast<std::uint8_t>(InService & ~0x02);
            }
            break;
        case 0x43:
            if ((value & 0xC0) == 0x00 && (value & 0x30) == 0x30) TimerLowByteNext = true;
            break;
        case 0x40:
            if (TimerLowByteNext) {
                TimerLowByte = value;
                TimerLowByteNext = false;
            } else {
                Timer.Program(static_cast<std::uint16_t>(TimerLowByte | (value << 8)), now);
                TimerLowByteNext = true;
            }
            break;
        case 0x3C8:
            DacIndex = value;
            DacComponent = 0;
            break;
        case 0x3C9:
            DacTable[DacIndex * 3u + DacComponent] = static_cast<std::uint8_t>(value & 0x3F);
            if (++DacComponent == 3) {
                DacComponent = 0;
                ++DacIndex;
            }
            break;
        default:
            break;
    }
}

bool Machine::InRetrace(MachineTime when) const {
    return RetraceClock::InRetrace(when);
}

// --- BIOS data area and the machine's own handlers ------------------------------

// Only segment 0040h, the BIOS data area, is modelled.
std::uint16_t Machine::PeekWord(std::uint16_t segment, std::uint16_t offset) {
    static_cast<void>(segment);
    Enter();
    return BiosWord(offset);
}

void Machine::PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    static_cast<void>(segment);
    Enter();
    SetBiosWord(offset, value);
}

std::uint8_t Machine::PeekByte(std::uint16_t segment, std::uint16_t offset) {
    static_cast<void>(segment);
    Enter();
    return BiosData[offset & 0xFF];
}

int Machine::TypeAheadCount() {
    const int head = BiosWord(BufferHeadOffset);
    const int tail = BiosWord(BufferTailOffset);
    return ((tail - head + (BufferEnd - BufferStart)) % (BufferEnd - BufferStart)) / 2;
}

InterruptHandler Machine::BiosTimerHandler() {
    return {&Machine::BiosTimerEntry, this};
}

InterruptHandler Machine::BiosKeyboardHandler() {
    return {&Machine::BiosKeyboardEntry, this};
}

void Machine::BiosTimerEntry(void* context) {
    static_cast<Machine*>(context)->BiosTimerTick();
}

void Machine::BiosKeyboardEntry(void* context) {
    static_cast<Machine*>(context)->BiosKeyboardEvent();
}

// Counts the time of day and acknowledges.
void Machine::BiosTimerTick() {
    std::uint32_t ticks = BiosWord(TickCountOffset) |
                          (static_cast<std::uint32_t>(BiosWord(TickCountOffset + 2)) << 16);
    if (++ticks >= TicksPerDay) {
        ticks = 0;
        BiosData[MidnightOffset] = 1;
    }
    SetBiosWord(TickCountOffset, static_cast<std::uint16_t>(ticks & 0xFFFF));
    SetBiosWord(TickCountOffset + 2, static_cast<std::uint16_t>(ticks >> 16));
    Out(0x20, 0x20);
}

// Reads the byte, keeps the shift and lock states, queues a keystroke for a
// key press that makes one, and acknowledges.
void Machine::BiosKeyboardEvent() {
    const std::uint8_t byte = In(0x60);
    if (byte == 0xE0 || byte == 0xE1) {
        KeyboardPrefixE0 = byte == 0xE0;
        Out(0x20, 0x20);
        return;
    }
    const bool extended = KeyboardPrefixE0;
    KeyboardPrefixE0 = false;
    const std::uint8_t code = byte & 0x7F;
    const bool release = (byte & 0x80) != 0;
    std::uint8_t shift = BiosData[ShiftStateOffset];
    std::uint8_t held = BiosData[HeldLocksOffset];
    const auto setBit = [](std::uint8_t& flags, std::uint8_t bit, bool on) {
        flags = static_cast<std::uint8_t>(on ? flags | bit : flags & ~bit);
    };
    const auto toggleLock = [&](std::uint8_t bit) {
        if (release) {
            setBit(held, bit, false);
        } else if ((held & bit) == 0) {
            setBit(held, bit, true);
            shift = static_cast<std::uint8_t>(shift ^ bit);
        }
    };
    bool modifier = true;
    switch (code) {
        case 0x2A:
            if (!extended) setBit(shift, ShiftFlag::LeftShift, !release);  // E0 2A is a fake shift
            break;
        case 0x36:
            if (!extended) setBit(shift, ShiftFlag::RightShift, !release);
            break;
        case 0x1D: setBit(shift, ShiftFlag::Ctrl, !release); break;
        case 0x38: setBit(shift, ShiftFlag::Alt, !release); break;
        case 0x3A: toggleLock(ShiftFlag::CapsLock); break;
        case 0x45: toggleLock(ShiftFlag::NumLock); break;
        case 0x46: toggleLock(ShiftFlag::ScrollLock); break;
        default: modifier = false; break;
    }
    BiosData[ShiftStateOffset] = shift;
    BiosData[HeldLocksOffset] = held;
    if (!modifier && !release) {
        if (const auto keystroke = TranslateKey(code, extended, shift)) PushKeystroke(*keystroke);
    }
    Out(0x20, 0x20);
}

bool Machine::PushKeystroke(std::uint16_t keystroke) {
    const std::uint16_t tail = BiosWord(BufferTailOffset);
    std::uint16_t next = static_cast<std::uint16_t>(tail + 2);
    if (next >= BufferEnd) next = BufferStart;
    if (next == BiosWord(BufferHeadOffset)) return false;  // full: the BIOS beeps
    SetBiosWord(tail, keystroke);
    SetBiosWord(BufferTailOffset, next);
    return true;
}

// --- Keyboard input from the host ------------------------------------------------

void Machine::QueueBytes(std::span<const std::uint8_t> bytes, MachineTime when) {
    for (const std::uint8_t b : bytes) PendingBytes.Push({when, b});
}

void Machine::KeyDown(PcKey key, MachineTime when) {
    if (key.Pause) {
        const std::array<std::uint8_t, 6> bytes{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
        QueueBytes(bytes, when);
    } else if (key.Extended) {
        const std::array<std::uint8_t, 2> bytes{0xE0, key.Code};
        QueueBytes(bytes, when);
    } else {
        const std::array<std::uint8_t, 1> bytes{key.Code};
        QueueBytes(bytes, when);
    }
    Typematic.Pressed(key, when);
}

void Machine::KeyUp(PcKey key, MachineTime when) {
    Typematic.Released(key);
    if (key.Pause) return;  // Pause sends nothing when released
    const auto breakCode = static_cast<std::uint8_t>(key.Code | 0x80);
    if (key.Extended) {
        const std::array<std::uint8_t, 2> bytes{0xE0, breakCode};
        QueueBytes(bytes, when);
    } else {
        const std::array<std::uint8_t, 1> bytes{breakCode};
        QueueBytes(bytes, when);
    }
}

void Machine::KeyboardByte(std::uint8_t byte, MachineTime when) {
    const std::array<std::uint8_t, 1> bytes{byte};
    QueueBytes(bytes, when);
}

// --- Video ----------------------------------------------------------------------

void Machine::SetVideoMode(std::uint8_t mode) {
    Enter();
    Mode = mode;
    if (mode == GraphicsMode) {
        Vram.fill(0);
        // The BIOS loads the default colours; black is all the game relies on.
        DacTable.fill(0);
    }
    HostRef.Show(*this);
}

void Machine::WriteVideoMemory(std::span<const std::uint8_t> source, std::uint16_t words) {
    Enter();
    const std::size_t bytes = std::min<std::size_t>(std::size_t{words} * 2, Vram.size());
    std::copy_n(source.begin(), std::min(bytes, source.size()), Vram.begin());
    HostRef.Show(*this);
}

// --- DOS and general facilities ---------------------------------------------------

void Machine::StartPlatform() {
    Enter();
}

void Machine::ClearTextScreen() {
    Enter();
    TextCleared = true;
}

std::span<std::uint8_t> Machine::Allocate(std::size_t size) {
    Enter();
    if (size > Settings.MemoryBudget - MemoryUsed) {
        // Back to text mode first, so the report can be read.
        if (Mode != TextMode) SetVideoMode(TextMode);
        std::fputs("Fatal error 203: not enough memory\n", stderr);
        Exit(ExitOutOfMemory);
    }
    Blocks.emplace_back(new (std::align_val_t{PageSize}) std::uint8_t[size]());
    BlockSizes.push_back(size);
    MemoryUsed += size;
    return {Blocks.back().get(), size};
}

void Machine::Free(std::span<std::uint8_t> block) {
    Enter();
    for (std::size_t i = 0; i < Blocks.size(); ++i) {
        if (Blocks[i].get() == block.data()) {
            MemoryUsed -= BlockSizes[i];
            Blocks.erase(Blocks.begin() + static_cast<std::ptrdiff_t>(i));
            BlockSizes.erase(BlockSizes.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

TimeOfDay Machine::GetTimeOfDay() {
    const std::uint32_t ticks = BiosWord(TickCountOffset) |
                                (static_cast<std::uint32_t>(BiosWord(TickCountOffset + 2)) << 16);
    const std::int64_t hundredths = static_cast<std::int64_t>(ticks) * 65536 * 100 / TimerInputHz;
    TimeOfDay t;
    t.Hundredths = static_cast<std::uint8_t>(hundredths % 100);
    t.Seconds = static_cast<std::uint8_t>(hundredths / 100 % 60);
    t.Minutes = static_cast<std::uint8_t>(hundredths / 6000 % 60);
    t.Hours = static_cast<std::uint8_t>(hundredths / 360000 % 24);
    return t;
}

void Machine::Randomize() {
    const TimeOfDay t = GetTimeOfDay();
    Rng.Seed((((t.Hours * 60u + t.Minutes) * 60u + t.Seconds) * 100u) + t.Hundredths);
}

std::uint32_t Machine::Random(std::uint32_t n) {
    Enter();
    return Rng.Below(n);
}

DecimalDigits Machine::DecimalText(std::uint16_t value) {
    Enter();
    DecimalDigits text;
    std::array<char, 5> reversed{};
    std::uint8_t length = 0;
    do {
        reversed[length++] = static_cast<char>('0' + value % 10);
        value = static_cast<std::uint16_t>(value / 10);
    } while (value != 0);
    for (std::uint8_t i = 0; i < length; ++i) text.Chars[i] = reversed[length - 1 - i];
    text.Length = length;
    return text;
}

void Machine::CopyBytes(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination) {
    Enter();
    std::copy_n(source.begin(), std::min(source.size(), destination.size()), destination.begin());
}

std::uint8_t Machine::ReadKey() {
    Enter();
    if (PendingScanCode != 0) {
        const auto scan = static_cast<std::uint8_t>(PendingScanCode - 1);
        PendingScanCode = 0;
        return scan;
    }
    while (BiosWord(BufferHeadOffset) == BiosWord(BufferTailOffset)) WaitForInterrupt();
    const std::uint16_t head = BiosWord(BufferHeadOffset);
    const std::uint16_t keystroke = BiosWord(head);
    std::uint16_t next = static_cast<std::uint16_t>(head + 2);
    if (next >= BufferEnd) next = BufferStart;
    SetBiosWord(BufferHeadOffset, next);
    const auto character = static_cast<std::uint8_t>(keystroke & 0xFF);
    if (character == 0) PendingScanCode = static_cast<std::uint16_t>((keystroke >> 8) + 1);
    return character;
}

void Machine::Exit(int code) {
    throw ProgramEnd{code};
}

}  // namespace qv
