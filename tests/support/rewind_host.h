// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A scripted host that can be put back: its clock and its input are saved
// and restored beside a saved match, and a test acts at the start of every
// wait, where a match can be saved or restored.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "hosts/shared/key_timeline.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace qv::test {

class RewindHost : public Host {
public:
    explicit RewindHost(std::vector<ScriptEvent> events = {}) : Events(std::move(events)) {}

    // The host's own part of a saved match.
    struct Mark {
        MachineTime Clock = 0;
        KeyTimeline Events;
    };
    Mark Save() const { return {Clock, Events}; }
    // Puts the clock and the input back; a wait that does so from OnWait
    // returns without waiting.
    void Restore(const Mark& mark);

    // Called at the start of every wait, before the clock moves.
    std::function<void(Machine&)> OnWait;
    std::function<void(const Machine&, MachineTime)> OnShow;
    // The run ends with exit code 124 when the clock reaches this time.
    std::optional<MachineTime> Limit;

    MachineTime Now() override { return Clock; }
    void WaitUntil(Machine& machine, MachineTime deadline) override;
    MachineTime Poll(Machine& machine) override;
    void Show(const Machine& machine) override {
        if (OnShow) OnShow(machine, Clock);
    }

private:
    void Deliver(Machine& machine);

    KeyTimeline Events;
    MachineTime Clock = 0;
    std::uint64_t Restores = 0;
};

}  // namespace qv::test
