// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/net/enet_door.h"

#include <enet/enet.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <vector>

namespace qv::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The first datagram a real ENet host sends when it connects with `data`:
// with the checksum the game's hosts use, or without one.
Bytes FirstConnect(bool checksum, std::uint32_t data, std::uint32_t* connectId = nullptr) {
    EXPECT_EQ(enet_initialize(), 0);
    ENetAddress here{};
    // The port stays 0, so the system picks a free one at the bind. Reading the address back
    // afterwards fills in the real port, which the caller needs to reach this socket.
    enet_address_set_host_ip(&here, "127.0.0.1");
    ENetSocket ear = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    EXPECT_EQ(enet_socket_bind(ear, &here), 0);
    EXPECT_EQ(enet_socket_get_address(ear, &here), 0);
    ENetHost* caller = enet_host_create(nullptr, 1, 2, 0, 0);
    // This has to come before the flush: ENet adds the checksum field while it builds the
    // datagram, not when the connect is queued.
    if (checksum) caller->checksum = enet_crc32;
    ENetPeer* peer = enet_host_connect(caller, &here, 2, data);
    if (connectId != nullptr) *connectId = peer->connectID;
    // The connect call only queues its command; the flush puts it on the wire without waiting for
    // an answer.
    enet_host_flush(caller);
    Bytes datagram(ENET_PROTOCOL_MAXIMUM_MTU);
    ENetBuffer buffer{};
    buffer.data = datagram.data();
    buffer.dataLength = datagram.size();
    ENetAddress from{};
    enet_uint32 ready = ENET_SOCKET_WAIT_RECEIVE;
    EXPECT_EQ(enet_socket_wait(ear, &ready, 2000), 0);
    const int got = enet_socket_receive(ear, &from, &buffer, 1);
    EXPECT_GT(got, 0);
    // The buffer was as long as the largest datagram, so it is cut to what arrived, or to nothing
    // after a failed receive.
    datagram.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    enet_host_destroy(caller);
    enet_socket_destroy(ear);
    return datagram;
}

TEST(EnetDoor, ReadsTheConnectOfEnetWithTheChecksum) {
    std::uint32_t connectId = 0;
    const Bytes datagram = FirstConnect(true, 0x12345678, &connectId);
    EXPECT_TRUE(Connectionless(datagram));
    const auto connect = ConnectOf(datagram);
    ASSERT_TRUE(connect);
    EXPECT_EQ(connect->ConnectId, connectId);
    // ENet sends the data in network byte order, so this holds only if it is turned back to host
    // order. The connect id travels just as the peer holds it.
    EXPECT_EQ(connect->Data, 0x12345678u);
    EXPECT_FALSE(ChecksumlessConnect(datagram));
}

TEST(EnetDoor, TellsAConnectWithoutTheChecksumFromOneWithAWrongOne) {
    const Bytes older = FirstConnect(false, 0);
    EXPECT_FALSE(ConnectOf(older));
    EXPECT_TRUE(ChecksumlessConnect(older));

    const Bytes ours = FirstConnect(true, 7);
    struct Case {
        const char* What;
        Bytes Datagram;
    };
    // Each case starts from the same good connect. The short one is already cut here, which is why
    // index 2 is missing from the changes below.
    std::vector<Case> cases{{"a byte of the connect changed", ours},
                            {"a byte more", ours},
                            {"a byte short", Bytes(ours.begin(), ours.end() - 1)},
                            {"no connect but a ping", ours},
                            {"compressed", ours},
                            {"for a connection", ours}};
    // The last byte is the low byte of the connect's data, so 7 becomes 6 while the length stays
    // right.
    cases[0].Datagram.back() ^= 1;
    cases[1].Datagram.push_back(0);
    // With a checksum the header takes 8 bytes: peer id 2, sent time 2, checksum 4. Byte 8 is
    // therefore the first command's own.
    cases[3].Datagram[8] = int{ENET_PROTOCOL_COMMAND_PING} | int{ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE};
    // The flags share the first 16 bits with the peer id, high byte first, so the shift moves
    // 0x4000 to 0x40 in byte 0.
    cases[4].Datagram[0] |= ENET_PROTOCOL_HEADER_FLAG_COMPRESSED >> 8;
    // A connect carries peer id 0xFFF, which stands for no peer yet. Clearing the low byte leaves
    // 0xF00, the id of an ordinary peer.
    cases[5].Datagram[1] = 0;
    for (const Case& c : cases) EXPECT_FALSE(ConnectOf(c.Datagram)) << c.What;
    EXPECT_FALSE(Connectionless(cases[5].Datagram));
}

TEST(EnetDoor, ACookieBelongsToOneAddressPortAndSpan) {
    // sodium_init returns 1 when it has already run, so only a negative result is a failure.
    ASSERT_GE(sodium_init(), 0);
    const DoorSecret secret = NewDoorSecret();
    const std::uint32_t cookie = DoorCookie(secret, 0x0100007F, 40000, 9);
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(DoorCookie(secret, 0x0100007F, 40000, 9), cookie);
    EXPECT_NE(DoorCookie(secret, 0x0200007F, 40000, 9), cookie);
    EXPECT_NE(DoorCookie(secret, 0x0100007F, 40001, 9), cookie);
    EXPECT_NE(DoorCookie(secret, 0x0100007F, 40000, 10), cookie);
    EXPECT_NE(DoorCookie(NewDoorSecret(), 0x0100007F, 40000, 9), cookie);
}

TEST(EnetDoor, AnswersComeBackAsSentAndNoLargerThanAConnect) {
    const Bytes connect = FirstConnect(true, 0);
    for (const DoorAnswer& sent :
         {DoorAnswer{DoorWord::Cookie, 0xA1B2C3D4, 0x01020304}, DoorAnswer{DoorWord::Busy, 0x00000001, 0}}) {
        const Bytes bytes = EncodeDoorAnswer(sent);
        // An answer shorter than the connect that asked for it cannot multiply the traffic sent to
        // an address.
        EXPECT_LT(bytes.size(), connect.size());
        const auto back = DecodeDoorAnswer(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Word, sent.Word);
        EXPECT_EQ(back->ConnectId, sent.ConnectId);
        EXPECT_EQ(back->Cookie, sent.Cookie);
        // No ENet takes it: it names no connection and holds no connect.
        EXPECT_TRUE(Connectionless(bytes));
        EXPECT_FALSE(ConnectOf(bytes));
        EXPECT_FALSE(ChecksumlessConnect(bytes));
    }
}

TEST(EnetDoor, RefusesWhatIsNoAnswer) {
    const Bytes good = EncodeDoorAnswer({DoorWord::Cookie, 5, 6});
    std::vector<Bytes> bad(5, good);
    bad[0][3] = 'X';                                      // another mark
    bad[1][6] = 3;                                        // no such word
    // The cookie has to fit the word: nonzero with Cookie, 0 with Busy. The decoder holds to both
    // rules.
    bad[2] = EncodeDoorAnswer({DoorWord::Cookie, 5, 0});  // a cookie of 0
    bad[3] = EncodeDoorAnswer({DoorWord::Busy, 5, 6});    // busy with a cookie
    bad[4].pop_back();
    for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(DecodeDoorAnswer(bad[i])) << i;
}

}  // namespace
}  // namespace qv::net
