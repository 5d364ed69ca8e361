#include "hosts/shared/pad_keys.h"

namespace qv {
namespace {

// Whether an axis that was `pushed` is pushed at `travel` (0 at rest).
bool Pushed(bool pushed, int travel) {
    return pushed ? travel > AxisReleaseWithin : travel >= AxisPressAt;
}

}  // namespace

PcKey PadControlKey(int player, PadControl control) {
    constexpr std::array<PcKey, 4> Car1{PcKey{0x48, true}, PcKey{0x50, true}, PcKey{0x4B, true}, PcKey{0x4D, true}};
    constexpr std::array<PcKey, 4> Car2{PcKey{0x23}, PcKey{0x24}, PcKey{0x1E}, PcKey{0x1F}};
    switch (control) {
        case PadControl::Space: return PcKey{0x39};
        case PadControl::Esc: return PcKey{0x01};
        default: return (player == 0 ? Car1 : Car2)[static_cast<std::size_t>(control)];
    }
}

PadControls PadReader::Read(const PadState& state) {
    StickLeft = Pushed(StickLeft, -static_cast<int>(state.StickX));
    StickRight = Pushed(StickRight, state.StickX);
    LeftTrigger = Pushed(LeftTrigger, state.LeftTrigger);
    RightTrigger = Pushed(RightTrigger, state.RightTrigger);
    PadControls controls;
    controls[static_cast<std::size_t>(PadControl::Forward)] = state.South || RightTrigger;
    controls[static_cast<std::size_t>(PadControl::Backward)] = state.East || LeftTrigger;
    controls[static_cast<std::size_t>(PadControl::TurnLeft)] = state.DpadLeft || StickLeft;
    controls[static_cast<std::size_t>(PadControl::TurnRight)] = state.DpadRight || StickRight;
    controls[static_cast<std::size_t>(PadControl::Space)] = state.Start;
    controls[static_cast<std::size_t>(PadControl::Esc)] = state.Back;
    return controls;
}

}  // namespace qv
