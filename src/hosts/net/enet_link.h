#pragma once
// One peer over ENet: reliable messages on channel 0 (the handshake, the
// farewells, a side's last word), unreliable sequenced ones on channel 1
// (horizons and key events, digests, round-trip pings), where a late message
// is dropped rather than waited for.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/net/protocol.h"

namespace qv::net {

inline constexpr std::uint16_t DefaultPort = 28620;

class NetLink {
public:
    // A link that takes one peer on `port`, on every address of this machine.
    static std::unique_ptr<NetLink> Listen(std::uint16_t port, std::string& error);
    // A link to `host` (a name or an address); Service reports it connected.
    static std::unique_ptr<NetLink> Connect(const std::string& host, std::uint16_t port, std::string& error);
    ~NetLink();
    NetLink(const NetLink&) = delete;
    NetLink& operator=(const NetLink&) = delete;

    struct Event {
        enum class Kind { None, Connected, Received, Gone };
        Kind Type = Kind::None;
        std::vector<std::uint8_t> Bytes;
    };
    // Waits up to `waitMs` for something from the network.
    Event Service(std::uint32_t waitMs);
    bool Connected() const { return Up; }
    // The peer's IPv4 address, once connected.
    std::string PeerName() const;
    void Send(const Message& message, bool reliable);
    // Lets go of the peer at once, so that another may come.
    void Drop();
    // Sends what is queued, then lets go of the peer once it has every
    // reliable message, waiting at most `lingerMs`.
    void Close(std::uint32_t lingerMs);

private:
    NetLink() = default;
    struct HostDeleter {
        void operator()(void* host) const;
    };
    std::unique_ptr<void, HostDeleter> Host;
    void* Peer = nullptr;
    bool Listening = false;
    bool Up = false;  // connected, not yet gone
};

}  // namespace qv::net
