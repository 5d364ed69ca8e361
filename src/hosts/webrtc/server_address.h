// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The page's server as the window names it: the page's address for
// --online (a new match there) or a page's link for --join-link (the match
// its #join=CODE names). The window speaks to the server as the page at
// that address does: the socket at /signal of its host, the page's own
// module beside the page, the link made of the page's address and the code.

#include <string>
#include <variant>

namespace qv::webrtc {

struct ServerAddress {
    std::string Page;    // scheme://host[:port]/path, no query, no fragment
    std::string Origin;  // scheme://host[:port], which the socket is opened from
    std::string Signal;  // ws[s]://host[:port]/signal
    std::string Module;  // the page's game module, whose digest names its build
    // ?relay in the address: through the TURN relay only, as the page takes it.
    bool RelayOnly = false;
    // The match to join (--join-link); empty for a new one (--online).
    std::string Code;
};

// An http:// or https:// address; `joining` wants a #join=CODE fragment in
// it, a new match none. The error is one line naming what is wrong.
std::variant<ServerAddress, std::string> ParseServerAddress(const std::string& text, bool joining);

// The link the other player opens to join the match `code`, as a page
// makes it.
std::string JoinLink(const ServerAddress& server, const std::string& code);

// The link that lets its holder watch the match `code` streams, as a
// page makes it.
std::string WatchLink(const ServerAddress& server, const std::string& code);
// A watch code as the server makes them: 22 of A-Z a-z 0-9 _ -.
bool IsWatchCode(const std::string& code);

// A room's code as the server makes them: 11 of A-Z a-z 0-9 _ -.
bool IsRoomCode(const std::string& code);

}  // namespace qv::webrtc
