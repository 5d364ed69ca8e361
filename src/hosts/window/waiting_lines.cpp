// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/waiting_lines.h"

#include <string_view>

namespace qv {
namespace {

constexpr const char* GiveUp = "Esc or closing the window gives up.";
constexpr const char* Leave = "Esc or closing the window leaves.";
constexpr std::string_view CodeMark = "#join=";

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

std::string LinkCode(const std::string& link) {
    const std::size_t mark = link.rfind(CodeMark);
    return mark == std::string::npos ? std::string() : link.substr(mark + CodeMark.size());
}

std::vector<ShownLine> LinkWaitingLines(const LinkWait& wait) {
    using Style = ShownLine::Style;
    using Stage = LinkWait::Stage;
    const std::string code = LinkCode(wait.Link);
    // The link in the fixed-width font, where no letter looks like another;
    // the page cuts one too long for it before the code, which stays whole.
    const auto link = [&](std::vector<ShownLine>& lines, const char* before) {
        lines.push_back({Style::Text, before});
        lines.push_back({Style::Command, wait.Link});
    };
    std::vector<ShownLine> lines;
    switch (wait.At) {
        case Stage::Asking:
        case Stage::Waiting:
            if (wait.Joining) {
                lines = {{Style::Heading, "Joining your friend's match"},
                         {Style::Text,
                          "Asking " + wait.Server + " for the match" + (code.empty() ? "" : " " + code) + "\u2026"}};
            } else if (wait.At == Stage::Asking || wait.Link.empty()) {
                lines = {{Style::Heading, "Making an online match"},
                         {Style::Text, "Asking " + wait.Server + " for a match\u2026"}};
            } else {
                lines = {{Style::Heading, "Waiting for your friend"}};
                link(lines, "Send your friend this link, to open in any browser:");
                lines.push_back({Style::Text, "Waiting for your friend to open the link\u2026"});
            }
            break;
        case Stage::Connecting:
            lines = {{Style::Heading, "Connecting to your friend"},
                     {Style::Text, wait.Joining ? "Your friend is there: finding a way through\u2026"
                                                : "Your friend opened the link: finding a way through\u2026"}};
            break;
        case Stage::Connected:
            lines = {{Style::Heading, "Connected"},
                     {Style::Text, wait.Relayed ? "Connected through the server's relay: starting the match\u2026"
                                                : "Connected directly: starting the match\u2026"}};
            break;
        case Stage::Lost:
            lines = {{Style::Heading, "No online match"},
                     {Style::Text, wait.Why.empty() ? "The connection to your friend was lost." : wait.Why}};
            break;
    }
    // Once the friend is there the link stays, to say which match this is.
    if ((wait.At == Stage::Connecting || wait.At == Stage::Connected) && !wait.Link.empty())
        link(lines, "The match's link:");
    lines.push_back({Style::Text, wait.At == Stage::Lost ? Leave : GiveUp});
    return lines;
}

}  // namespace qv
