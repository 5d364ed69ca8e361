#pragma once
// HOST[:PORT] as a player writes it for --join: a name or an IPv4 address,
// and a UDP port (the default one when left out).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::net {

struct PeerAddress {
    std::string Host;
    std::uint16_t Port = 0;
};

std::optional<PeerAddress> ParsePeerAddress(std::string_view text);
// A port from 1 to 65535, digits only.
std::optional<std::uint16_t> ParsePort(std::string_view text);

}  // namespace qv::net
