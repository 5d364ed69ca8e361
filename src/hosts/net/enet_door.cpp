// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/net/enet_door.h"

#include <enet/enet.h>
#include <sodium.h>

#include <cstring>

namespace qv::net {
namespace {

constexpr std::uint16_t NoPeer = ENET_PROTOCOL_MAXIMUM_PEER_ID;
constexpr std::array<std::uint8_t, 4> Mark = {'Q', 'V', 'D', 'R'};
constexpr std::size_t AnswerBytes = 15;

std::uint16_t Be16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]); }
std::uint32_t Be32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}
void PutBe32(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The size of ENet's header before the checksum: the peer field, and the
// sending time when its flag is set; 0 for a compressed datagram, which the
// game never sends.
std::size_t HeaderBytes(std::span<const std::uint8_t> datagram) {
    const std::uint16_t field = Be16(datagram.data());
    if (field & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return 0;
    return field & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? sizeof(ENetProtocolHeader) : sizeof(enet_uint16);
}

bool IsConnectCommand(std::uint8_t command) {
    return (command & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_CONNECT;
}

}  // namespace

DoorSecret NewDoorSecret() {
    DoorSecret secret;
    static_assert(sizeof secret.Key == crypto_shorthash_KEYBYTES);
    randombytes_buf(secret.Key.data(), secret.Key.size());
    return secret;
}

std::uint32_t DoorCookie(const DoorSecret& secret, std::uint32_t address, std::uint16_t port, std::uint64_t span) {
    std::array<std::uint8_t, 14> input{};
    std::memcpy(input.data(), &address, 4);
    std::memcpy(input.data() + 4, &port, 2);
    std::memcpy(input.data() + 6, &span, 8);
    std::array<std::uint8_t, crypto_shorthash_BYTES> hash{};
    crypto_shorthash(hash.data(), input.data(), input.size(), secret.Key.data());
    const std::uint32_t cookie = Be32(hash.data());
    return cookie == 0 ? 1 : cookie;
}

bool Connectionless(std::span<const std::uint8_t> datagram) {
    return datagram.size() >= 2 && (Be16(datagram.data()) & NoPeer) == NoPeer;
}

std::optional<DoorConnect> ConnectOf(std::span<const std::uint8_t> datagram) {
    if (!Connectionless(datagram)) return std::nullopt;
    const std::size_t header = HeaderBytes(datagram);
    const std::size_t command = header + sizeof(enet_uint32);
    if (header == 0 || datagram.size() != command + sizeof(ENetProtocolConnect) || !IsConnectCommand(datagram[command]))
        return std::nullopt;
    // The checksum of a datagram outside any connection is made with 0 in
    // its place.
    std::array<std::uint8_t, ENET_PROTOCOL_MAXIMUM_MTU> copy{};
    std::memcpy(copy.data(), datagram.data(), datagram.size());
    enet_uint32 carried = 0;
    std::memcpy(&carried, copy.data() + header, sizeof carried);
    std::memset(copy.data() + header, 0, sizeof carried);
    ENetBuffer buffer{};
    buffer.data = copy.data();
    buffer.dataLength = datagram.size();
    if (enet_crc32(&buffer, 1) != carried) return std::nullopt;
    const std::uint8_t* connect = datagram.data() + command;
    DoorConnect result;
    std::memcpy(&result.ConnectId, connect + offsetof(ENetProtocolConnect, connectID), 4);
    result.Data = Be32(connect + offsetof(ENetProtocolConnect, data));
    return result;
}

bool ChecksumlessConnect(std::span<const std::uint8_t> datagram) {
    if (!Connectionless(datagram)) return false;
    const std::size_t header = HeaderBytes(datagram);
    return header != 0 && datagram.size() == header + sizeof(ENetProtocolConnect) && IsConnectCommand(datagram[header]);
}

std::vector<std::uint8_t> EncodeDoorAnswer(const DoorAnswer& answer) {
    std::vector<std::uint8_t> bytes(AnswerBytes);
    bytes[0] = NoPeer >> 8;
    bytes[1] = NoPeer & 0xFF;
    std::memcpy(bytes.data() + 2, Mark.data(), Mark.size());
    bytes[6] = static_cast<std::uint8_t>(answer.Word);
    std::memcpy(bytes.data() + 7, &answer.ConnectId, 4);
    PutBe32(bytes.data() + 11, answer.Cookie);
    return bytes;
}

std::optional<DoorAnswer> DecodeDoorAnswer(std::span<const std::uint8_t> datagram) {
    if (datagram.size() != AnswerBytes || Be16(datagram.data()) != NoPeer ||
        std::memcmp(datagram.data() + 2, Mark.data(), Mark.size()) != 0)
        return std::nullopt;
    DoorAnswer answer;
    if (datagram[6] != std::uint8_t(DoorWord::Cookie) && datagram[6] != std::uint8_t(DoorWord::Busy))
        return std::nullopt;
    answer.Word = static_cast<DoorWord>(datagram[6]);
    std::memcpy(&answer.ConnectId, datagram.data() + 7, 4);
    answer.Cookie = Be32(datagram.data() + 11);
    if ((answer.Word == DoorWord::Cookie) != (answer.Cookie != 0)) return std::nullopt;
    return answer;
}

}  // namespace qv::net
