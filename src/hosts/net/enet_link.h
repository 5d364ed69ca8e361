// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The network under an online match, over ENet: reliable messages on
// channel 0 (the farewells, a side's last word, a refusal), unreliable
// sequenced ones on channel 1 (the handshake's, which the game repeats
// itself until answered, the horizons and key events, digests, round-trip
// pings), where a late message is dropped rather than waited for.
//
// A listening link hears many callers at once, so that strangers cannot
// hold the door: until one is chosen as the match's peer, each is known by
// its caller number, and ENet gives up on one that does not complete its
// connection within a short time. A caller gets a slot only once it has
// shown that it hears at its address (enet_door.h), and one address only a
// few; once a peer is chosen, the others are let go and later ones told
// that the host is busy. Every datagram carries ENet's CRC32, made with the
// connection's connect id, which a forger does not know: its disconnects
// and messages are dropped unread. No message longer than the protocol's
// longest is taken or kept.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosts/net/match_wire.h"
#include "hosts/net/protocol.h"

namespace qv::net {

inline constexpr std::uint16_t DefaultPort = 28620;

class NetLink {
public:
    using Caller = std::uint32_t;

    // A link that takes callers on `address` (an IPv4 address of this
    // machine, or every one when empty) and `port`.
    static std::unique_ptr<NetLink> Listen(const std::string& address, std::uint16_t port, std::string& error);
    // A link to `host` (a name or an address); Service reports it connected.
    static std::unique_ptr<NetLink> Connect(const std::string& host, std::uint16_t port, std::string& error);
    ~NetLink();
    NetLink(const NetLink&) = delete;
    NetLink& operator=(const NetLink&) = delete;

    struct Event {
        enum class Kind { None, Connected, Received, Gone };
        Kind Type = Kind::None;
        std::vector<std::uint8_t> Bytes;
        Caller From = 0;
    };
    // Waits up to `waitMs` for something from the network: from the peer,
    // or, listening before a peer is chosen, from any caller.
    Event Service(std::uint32_t waitMs);
    bool Connected() const { return Up; }
    // Joining: the host said it has no room for us (a match is on, or too
    // many callers); the link keeps trying.
    bool Busy() const;
    // Listening: where to say, at most once a second, how many calls the
    // door turned away and why.
    void NoteWith(std::function<void(const std::string&)> note);
    // The peer's IPv4 address, once connected; a caller's.
    std::string PeerName() const;
    std::string CallerName(Caller caller) const;

    // To the peer.
    void Send(const Message& message, bool reliable);
    // To a caller not chosen yet.
    void SendTo(Caller caller, const Message& message, bool reliable);
    // The caller becomes the match's peer; every other is let go.
    void Choose(Caller caller);
    // Tells the caller `message`, then lets it go once it has it.
    void Refuse(Caller caller, const Message& message);
    // Lets go of a caller at once.
    void LetGo(Caller caller);
    // Lets go of the peer at once, so that another may come.
    void Drop();
    // Sends what is queued, then lets go of the peer once it has every
    // reliable message, waiting at most `lingerMs`.
    void Close(std::uint32_t lingerMs);

private:
    NetLink();
    struct HostDeleter {
        void operator()(void* host) const;
    };
    // What the door keeps; its datagrams come to it while ENet serves.
    struct Door;
    int Serve(void* event, std::uint32_t waitMs);
    void Reconnect();

    std::unique_ptr<void, HostDeleter> Host;
    std::unique_ptr<Door> Gate;
    void* Peer = nullptr;
    bool Listening = false;
    bool Up = false;  // connected, not yet gone
};

// The link to the chosen peer as the match's wire.
std::unique_ptr<MatchWire> MatchWireOf(std::unique_ptr<NetLink> link);
// The same, the link staying the caller's (for the handshake, which may let
// the peer go and wait for another).
std::unique_ptr<MatchWire> MatchWireOf(NetLink& link);

}  // namespace qv::net
