#pragma once
// Picks, for each requested moment, the screen visible then: the last
// graphics frame shown at or before it. Frames in text mode show no picture,
// so a moment after the switch back to text mode (or after the run) gets the
// last graphics frame.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "tools/replay/replay_options.h"

namespace qv::replay {

struct CapturedScreen {
    PngRequest Request;
    bool Captured = false;  // false only if no graphics frame came before it
    VideoMemory Screen{};
    DacColours Dac{};
};

class ScreenCapture {
public:
    explicit ScreenCapture(const std::vector<PngRequest>& requests);

    // A graphics frame became visible at `when`; frames come in time order.
    void Shown(const VideoMemory& screen, const DacColours& dac, MachineTime when);
    // The run is over: requests still open see the last frame shown.
    void Finish();

    const std::vector<CapturedScreen>& Screens() const { return Captures; }

private:
    void CaptureUpTo(MachineTime before);

    std::vector<CapturedScreen> Captures;  // in the order requested
    std::vector<std::size_t> ByTime;       // indices into Captures, earliest first
    std::size_t NextOpen = 0;
    bool HaveFrame = false;
    VideoMemory LastScreen{};
    DacColours LastDac{};
};

}  // namespace qv::replay
