// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The door of a hosting link: what it answers a caller before ENet holds a
// slot for it. ENet gives a slot to the first connect datagram from any
// source, and a source address costs a forger nothing; so a caller's first
// connect is answered with a cookie, made from its address and port and a
// secret of the host, and only a connect that carries the cookie back (in
// ENet's connect data) has shown that it hears at that address. The door
// keeps nothing per caller: the cookie is made again to check it.
//
// The host's answers are datagrams of their own, no larger than the connect
// they answer, that no ENet takes: peer 4095 (no connection), no flags, and
// a checksum that does not hold. Each echoes the connect id of the connect
// it answers, which only that caller knows. Numbers are big-endian; the
// connect id is its four bytes as the connect carried them.
//
//   0  2 bytes  0x0FFF
//   2  4 bytes  "QVDR"
//   6  1 byte   what: 1 a cookie, 2 busy (no room for the caller now)
//   7  4 bytes  the connect id
//  11  4 bytes  the cookie (0 when busy)

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qv::net {

struct DoorSecret {
    std::array<std::uint8_t, 16> Key{};
};
DoorSecret NewDoorSecret();

// The cookie of a caller at IPv4 `address` and UDP `port` during `span`, a
// count of CookieSpanSeconds; never 0, which a connect without one carries.
inline constexpr std::uint64_t CookieSpanSeconds = 30;
std::uint32_t DoorCookie(const DoorSecret& secret, std::uint32_t address, std::uint16_t port, std::uint64_t span);

// A connect outside any connection, in ENet's layout with this build's
// checksum: one CONNECT command and nothing else.
struct DoorConnect {
    std::uint32_t ConnectId = 0;  // its bytes, as ENet keeps it
    std::uint32_t Data = 0;       // the cookie, or 0
};
// Whether a datagram names no connection (ENet's peer 4095): only a connect
// may, and the door judges those.
bool Connectionless(std::span<const std::uint8_t> datagram);
std::optional<DoorConnect> ConnectOf(std::span<const std::uint8_t> datagram);
// A connect of a build without the checksum.
bool ChecksumlessConnect(std::span<const std::uint8_t> datagram);

enum class DoorWord : std::uint8_t { Cookie = 1, Busy = 2 };
struct DoorAnswer {
    DoorWord Word = DoorWord::Cookie;
    std::uint32_t ConnectId = 0;
    std::uint32_t Cookie = 0;
};
std::vector<std::uint8_t> EncodeDoorAnswer(const DoorAnswer& answer);
std::optional<DoorAnswer> DecodeDoorAnswer(std::span<const std::uint8_t> datagram);

}  // namespace qv::net
