// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the window says while an online match is being set up, before the
// game starts: lines of text, each with its style, which the waiting page
// lays out and draws. A new line (a link to the match, say) is one more
// entry here, not a new layout.

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct ShownLine {
    enum class Style : std::uint8_t {
        Heading,  // what is going on, large
        Text,     // an explanation
        Command,  // something to type or send, set in a fixed-width font
    };
    Style Kind = Style::Text;
    std::string Text;
    friend bool operator==(const ShownLine&, const ShownLine&) = default;
};

// The command that joins the match hosted at `address` (a name or an IPv4
// address) and `port` with `code`.
std::string JoinCommand(const std::string& address, std::uint16_t port, const std::string& code);

// A host waiting for the other player: the match's code, the command to
// send for each of `addresses` (the ones this machine can be reached at;
// none puts THIS-MACHINE in its place), and how to give up.
std::vector<ShownLine> HostWaitingLines(const std::string& code, std::uint16_t port,
                                        const std::vector<std::string>& addresses);
// A joiner calling the host at `address`:`port`.
std::vector<ShownLine> JoinWaitingLines(const std::string& address, std::uint16_t port);

// A match through the page's server, where its setting up stands: the
// window shows LinkWaitingLines of it afresh at every step.
struct LinkWait {
    enum class Stage : std::uint8_t {
        Asking,      // asking the server for a match, or for the one the link names
        Waiting,     // the server made the match: waiting for the friend to open its link
        Connecting,  // both are there: looking for a way through to the other side
        Connected,   // a way found, directly or through the server's relay: the match starts
        Lost,        // no match after all: `Why` says what went wrong
    };
    Stage At = Stage::Asking;
    bool Joining = false;  // this window opened a friend's link, rather than making one
    std::string Server;    // the server as the player named it
    std::string Link;      // the match's link (http://SERVER/#join=CODE), once there is one
    bool Relayed = false;  // connected through the relay
    std::string Why;       // a sentence, for a lost match
};

// The code in a match's link, after its "#join=", or empty.
std::string LinkCode(const std::string& link);
std::vector<ShownLine> LinkWaitingLines(const LinkWait& wait);

}  // namespace qv
