#include "hosts/net/peer_address.h"

#include <charconv>

#include "hosts/net/enet_link.h"

namespace qv::net {

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end || value < 1 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<PeerAddress> ParsePeerAddress(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    const std::string_view host = text.substr(0, colon);
    if (host.empty() || host.find(':') != std::string_view::npos) return std::nullopt;
    if (colon == std::string_view::npos) return PeerAddress{std::string(host), DefaultPort};
    const auto port = ParsePort(text.substr(colon + 1));
    if (!port) return std::nullopt;
    return PeerAddress{std::string(host), *port};
}

}  // namespace qv::net
