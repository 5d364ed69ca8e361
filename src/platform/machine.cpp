// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/machine.h"

#include <algorithm>
#include <cstdio>

namespace qv {

Machine::Machine(Host& host, MachineSettings settings)
    : HostRef(host), Firmware(*this, settings.StartTime), Memory(settings.MemoryBudget) {
    Vectors[TimerVector] = Firmware.TimerHandler();
    Vectors[KeyboardVector] = Firmware.KeyboardHandler();
}

Machine::~Machine() = default;

// --- Interrupt delivery ---------------------------------------------------

// Takes the host's input and time, serves what is due and carries out a
// requested end. Only with interrupts enabled: a handler that lets them
// through again (the firmware's pause does) is itself interrupted, as on the
// PC; the interrupt controller's in-service lines still hold back what its end
// of interrupt has not freed.
void Machine::Look() {
    const std::uint64_t changes = HostRef.Changes();
    const MachineTime now = HostRef.Poll(*this);
    while (InterruptDue(now) && ServeOne(now)) {
    }
    if (Ending.Due()) RunAbnormalEnd();
    // Nothing is due at `now`; a handler that waited has moved the clock on,
    // and then the next entry looks again.
    Settled = HostRef.Now() == now;
    HostChangesSeen = changes;
}

// Whether ServeOne has anything to do at `now`: checked inline first since
// nearly every entry to the machine finds nothing due.
bool Machine::InterruptDue(MachineTime now) const {
    if (Interrupts.Allows(InterruptController::TimerLine) && Timer.NextTick() <= now) return true;
    return Interrupts.Allows(InterruptController::KeyboardLine) && Keyboard.NextDelivery() <= now;
}

// Serves the earliest interrupt that is due at `now` and that the interrupt
// controller lets through; returns whether it served one.
bool Machine::ServeOne(MachineTime now) {
    Keyboard.TakeRepeats(now);
    const bool timerDue = Interrupts.Allows(InterruptController::TimerLine) && Timer.NextTick() <= now;
    const bool keyboardDue = Interrupts.Allows(InterruptController::KeyboardLine) && Keyboard.NextDelivery() <= now;
    if (timerDue && (!keyboardDue || Timer.NextTick() <= Keyboard.NextDelivery())) {
        Timer.Advance();
        RunInterrupt(TimerVector, InterruptController::TimerLine);
        return true;
    }
    if (keyboardDue) {
        Keyboard.DeliverByte(now);
        RunInterrupt(KeyboardVector, InterruptController::KeyboardLine);
        return true;
    }
    return false;
}

void Machine::RunInterrupt(std::uint8_t vector, int line) {
    Interrupts.Begin(line);
    CallAsInterrupt(Vectors[vector]);
}

void Machine::CallAsInterrupt(InterruptHandler handler) {
    // The return from the interrupt puts the flags back, also when the
    // program ends inside the handler (a window closed during a pause).
    struct Frame {
        Machine& Pc;
        bool Flag;
        ~Frame() {
            --Pc.HandlerDepth;
            Pc.InterruptFlag = Flag;
        }
    } frame{*this, InterruptFlag};
    InterruptFlag = false;
    ++HandlerDepth;
    if (handler.Routine != nullptr) handler.Routine(handler.Context);
}

// The next moment something can happen. A line that is still in service (a
// handler that did not acknowledge) wakes nobody, as on the PC; a sleeper then
// looks again a second later, so the host can still end the program.
MachineTime Machine::NextEventTime() const {
    MachineTime next = HostRef.Now() + Seconds(1);
    if (Interrupts.Allows(InterruptController::TimerLine)) next = std::min(next, Timer.NextTick());
    if (Interrupts.Allows(InterruptController::KeyboardLine)) next = std::min(next, Keyboard.NextDelivery());
    return next;
}

void Machine::SleepUntilNextEvent(MachineTime limit) {
    const MachineTime deadline = std::min(limit, NextEventTime());
    if (HostRef.Now() < deadline) HostRef.WaitUntil(*this, deadline);
    Unsettle();
}

void Machine::RunAbnormalEnd() {
    const InterruptHandler restore = Ending.Begin();
    if (restore.Routine != nullptr) restore.Routine(restore.Context);
    if (Display.Mode() != TextMode) SetVideoMode(TextMode);
    throw ProgramEnd{Ending.ExitCode()};
}

void Machine::HoldInterrupts() { InterruptFlag = false; }

void Machine::ReleaseInterrupts() {
    InterruptFlag = true;
    Unsettle();
    Enter();
}

// Returns once at least one interrupt has been served since the call, one
// served on the way in included, so a loop that looks at what the handlers
// write between two halts sees every keyboard byte's effect.
void Machine::WaitForInterrupt() {
    const std::uint64_t before = Interrupts.ServedInAll();
    Enter();
    while (Interrupts.ServedInAll() == before) {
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
    if (vector == TimerVector) return Interrupts.ServedOn(InterruptController::TimerLine);
    if (vector == KeyboardVector) return Interrupts.ServedOn(InterruptController::KeyboardLine);
    return 0;
}

// --- I/O ports ----------------------------------------------------------------

std::uint8_t Machine::In(std::uint16_t port) {
    if (port == 0x3DA) return ReadStatus();
    Enter();
    if (port == 0x60) return Keyboard.Data();
    return 0xFF;
}

// A read of the input status that repeats the previous read's answer, with no
// other call in between, is a busy wait: the machine sleeps until the answer
// changes (serving interrupts that fall due meanwhile) instead of spinning.
std::uint8_t Machine::ReadStatus() {
    const bool repeated = StatusPolled && HandlerDepth == 0;
    Serve();
    MachineTime now = HostRef.Now();
    std::uint8_t status = Vga::InRetrace(now) ? 0x08 : 0x00;
    if (repeated && status == LastStatus) {
        StatusChange = RetraceClock::NextChange(now);
        RetraceWait = status == 0;
        SleepUntilNextEvent(StatusChange);
        RetraceWait = false;
        Serve();
        now = HostRef.Now();
        // Woken at or after the change: the program sees the change itself,
        // however late the host woke.
        if (now >= StatusChange) status = static_cast<std::uint8_t>(LastStatus ^ 0x08);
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
            Interrupts.WriteCommand(value);
            Unsettle();
            break;
        case 0x43:
            Timer.WriteCommand(value);
            Unsettle();
            break;
        case 0x40:
            Timer.WriteData(value, now);
            Unsettle();
            break;
        case 0x3C8: Display.WriteDacIndex(value); break;
        case 0x3C9: Display.WriteDacData(value); break;
        default: break;
    }
}

// --- BIOS data area -----------------------------------------------------------

// Only segment 0040h, the BIOS data area, is modelled.
std::uint16_t Machine::PeekWord(std::uint16_t segment, std::uint16_t offset) {
    static_cast<void>(segment);
    Enter();
    return Firmware.Word(offset);
}

void Machine::PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    static_cast<void>(segment);
    Enter();
    Firmware.SetWord(offset, value);
}

std::uint8_t Machine::PeekByte(std::uint16_t segment, std::uint16_t offset) {
    static_cast<void>(segment);
    Enter();
    return Firmware.Byte(offset);
}

// --- Video ----------------------------------------------------------------------

void Machine::SetVideoMode(std::uint8_t mode) {
    Enter();
    Display.SetMode(mode);
    HostRef.Show(*this);
}

void Machine::WriteVideoMemory(std::span<const std::uint8_t> source, std::uint16_t words) {
    Enter();
    Display.WriteVideoMemory(source, words);
    HostRef.Show(*this);
}

// --- DOS and general facilities ---------------------------------------------------

void Machine::StartPlatform() { Enter(); }

void Machine::ClearTextScreen() {
    Enter();
    Display.ClearTextScreen();
}

std::span<std::uint8_t> Machine::Allocate(std::size_t size) {
    Enter();
    if (const auto block = Memory.Allocate(size)) return *block;
    // Back to text mode first, so the report can be read.
    if (Display.Mode() != TextMode) SetVideoMode(TextMode);
    std::fputs("Fatal error 203: not enough memory\n", stderr);
    Exit(ExitOutOfMemory);
}

void Machine::Free(std::span<std::uint8_t> block) {
    Enter();
    Memory.Free(block);
}

TimeOfDay Machine::GetTimeOfDay() { return TimeOfDayFromTicks(Firmware.TickCount()); }

void Machine::Randomize() { Rng.Seed(SeedFromTimeOfDay(GetTimeOfDay())); }

std::uint32_t Machine::Random(std::uint32_t n) {
    Enter();
    return Rng.Below(n);
}

DecimalDigits Machine::DecimalText(std::uint16_t value) {
    Enter();
    return qv::DecimalText(value);
}

std::uint8_t Machine::ReadKey() {
    Enter();
    return Firmware.ReadKey();
}

void Machine::Exit(int code) { throw ProgramEnd{code}; }

}  // namespace qv
