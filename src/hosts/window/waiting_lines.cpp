// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/waiting_lines.h"

namespace qv {
namespace {

constexpr const char* GiveUp = "Esc or closing the window gives up.";

}  // namespace

std::string JoinCommand(const std::string& address, std::uint16_t port, const std::string& code) {
    return "quindravolex --join " + address + ":" + std::to_string(port) + " --code " + code;
}

std::vector<ShownLine> HostWaitingLines(const std::string& code, std::uint16_t port,
                                        const std::vector<std::string>& addresses) {
    using Style = ShownLine::Style;
    std::vector<ShownLine> lines{
        {Style::Heading, "Waiting for the other player"},
        {Style::Text, "The match's code is " + code + ", on UDP port " + std::to_string(port) + "."},
    };
    if (addresses.empty()) {
        lines.push_back({Style::Text, "Send the other player this command, with this machine's name or address:"});
        lines.push_back({Style::Command, JoinCommand("THIS-MACHINE", port, code)});
    } else {
        lines.push_back({Style::Text, addresses.size() == 1
                                          ? "Send the other player this command:"
                                          : "Send the other player the command for the network you share:"});
        for (const std::string& address : addresses)
            lines.push_back({Style::Command, JoinCommand(address, port, code)});
    }
    lines.push_back({Style::Text, GiveUp});
    return lines;
}

std::vector<ShownLine> JoinWaitingLines(const std::string& address, std::uint16_t port) {
    using Style = ShownLine::Style;
    return {
        {Style::Heading, "Joining the match"},
        {Style::Text, "Calling " + address + ", UDP port " + std::to_string(port) + "."},
        {Style::Text, GiveUp},
    };
}

}  // namespace qv
