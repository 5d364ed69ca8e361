// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A saved machine, to put a match back where it was and play it on from
// there: online play runs the other player's keys as a guess and, when their
// real keys arrive for an earlier moment, goes back and plays again.
//
// What is saved is what can change during a match, as plain data with no
// address in it: the interrupt controller, the timer's divisor and phase, the
// keyboard's waiting bytes and typematic repeat, the BIOS data area and its
// keyboard handler's place in a key's bytes, the VGA's mode and DAC, the
// random generator, the retrace read's wake time, and video memory as its
// difference from a block the caller names (the game's back buffer, which it
// is a frame behind). Left out: the vector table (set before a match and put
// back after it, and it holds addresses), the memory blocks (their contents
// are the program's, which saves what of them changes), an end the host asked
// for (a request from outside the match that a restore must not take back),
// the host's clock and input (the host's own), and the machine's note that
// nothing was due (it looks again after a restore).
//
// Why a restore is sound. A running program is also its C++ stack: the calls
// it is in and their locals. Putting the machine back is enough when the
// stack at the restore is the same as at the save and carries nothing the
// program reads afterwards that the machine does not hold. Both hold while
// WaitingForRetrace(): the main program, no handler running, reads port 3DAh
// with bit 3 clear for the second time in a row, and the machine sleeps in
// the host's WaitUntil until the retrace begins. The read's one value that
// outlives the sleep, when the bit changes, is a member and saved; the rest of
// the read is fixed by the moment (a repeated read, bit clear). The game
// waits so in one place only during play, its frame loop's wait for the
// retrace, under the same calls every frame, and keeps nothing of the frame on
// the stack across it (see flow/match_state.h). A pause holds the program in
// the keyboard handler, a title or result screen in its own loop: neither is
// such a moment. After a restore the host, whose clock now stands at the saved
// time again, returns from WaitUntil without waiting; the machine looks again,
// as after any early wake, finds what it found at the save, and the program
// reads the port again, as it would have.

#include <cstdint>
#include <type_traits>

#include "platform/bios.h"
#include "platform/byte_delta.h"
#include "platform/interrupt_controller.h"
#include "platform/interval_timer.h"
#include "platform/keyboard_controller.h"
#include "platform/machine_types.h"
#include "platform/random_generator.h"
#include "platform/vga.h"

namespace qv {

struct MachineState {
    MachineTime When = 0;          // the host's clock at the save
    MachineTime StatusChange = 0;  // when the sleeping read's answer changes
    InterruptController Interrupts;
    IntervalTimer Timer;
    KeyboardController Keyboard;
    BiosMemory Firmware;
    VgaRegisters Display;
    RandomGenerator Rng{};
    ByteDelta Screen;
    friend bool operator==(const MachineState&, const MachineState&) = default;
};

// The devices are copied whole: plain data, nothing that points anywhere.
static_assert(std::is_trivially_copyable_v<InterruptController> && std::is_trivially_copyable_v<IntervalTimer> &&
              std::is_trivially_copyable_v<KeyboardController> && std::is_trivially_copyable_v<RandomGenerator>);

// The bytes a save holds: its fixed part and the kept pieces of the screen.
inline std::size_t HeldBytes(const MachineState& state) {
    return sizeof(MachineState) - sizeof(ByteDelta) + state.Screen.HeldBytes();
}

}  // namespace qv
