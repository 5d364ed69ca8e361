#include "hosts/net/enet_link.h"

#include <enet/enet.h>

namespace qv::net {
namespace {

constexpr std::size_t Channels = 2;

ENetHost* HostOf(void* host) { return static_cast<ENetHost*>(host); }
ENetPeer* PeerOf(void* peer) { return static_cast<ENetPeer*>(peer); }

// ENet is initialised once for the process and left for its end.
bool Initialised() {
    static const bool ok = enet_initialize() == 0;
    return ok;
}

void Tune(ENetPeer* peer) {
    // ENet's throttle drops unreliable packets when it thinks the link is
    // busy; ours carry the match and are few, so none is ever dropped here.
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, 0, 0);
    // ENet gives up on a peer later than the match does on its silence.
    enet_peer_timeout(peer, 0, 8000, 8000);
}

}  // namespace

void NetLink::HostDeleter::operator()(void* host) const { enet_host_destroy(HostOf(host)); }

std::unique_ptr<NetLink> NetLink::Listen(std::uint16_t port, std::string& error) {
    if (!Initialised()) {
        error = "cannot start the network library";
        return nullptr;
    }
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    ENetHost* host = enet_host_create(&address, 1, Channels, 0, 0);
    if (host == nullptr) {
        error = "cannot listen on UDP port " + std::to_string(port) + " (in use?)";
        return nullptr;
    }
    std::unique_ptr<NetLink> link(new NetLink);
    link->Host.reset(host);
    link->Listening = true;
    return link;
}

std::unique_ptr<NetLink> NetLink::Connect(const std::string& name, std::uint16_t port, std::string& error) {
    if (!Initialised()) {
        error = "cannot start the network library";
        return nullptr;
    }
    ENetAddress address{};
    if (enet_address_set_host(&address, name.c_str()) != 0) {
        error = "cannot find the host " + name;
        return nullptr;
    }
    address.port = port;
    ENetHost* host = enet_host_create(nullptr, 1, Channels, 0, 0);
    if (host == nullptr) {
        error = "cannot open a UDP socket";
        return nullptr;
    }
    std::unique_ptr<NetLink> link(new NetLink);
    link->Host.reset(host);
    ENetPeer* peer = enet_host_connect(host, &address, Channels, 0);
    if (peer == nullptr) {
        error = "cannot reach " + name;
        return nullptr;
    }
    link->Peer = peer;
    return link;
}

NetLink::~NetLink() {
    // Tells the peer at once, rather than leaving it to notice the silence.
    if (Peer != nullptr) {
        enet_peer_disconnect_now(PeerOf(Peer), 0);
        enet_host_flush(HostOf(Host.get()));
    }
}

NetLink::Event NetLink::Service(std::uint32_t waitMs) {
    ENetEvent event{};
    Event result;
    if (enet_host_service(HostOf(Host.get()), &event, waitMs) <= 0) return result;
    switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            if (Listening && Peer != nullptr && event.peer != Peer) {
                // One match at a time: a second caller is turned away.
                enet_peer_disconnect_now(event.peer, 0);
                break;
            }
            Peer = event.peer;
            Up = true;
            // Tuned once connected: a command queued before breaks ENet's handshake.
            Tune(event.peer);
            result.Type = Event::Kind::Connected;
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (event.peer == Peer) {
                result.Type = Event::Kind::Received;
                result.Bytes.assign(event.packet->data, event.packet->data + event.packet->dataLength);
            }
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (event.peer == Peer) {
                Peer = nullptr;
                Up = false;
                result.Type = Event::Kind::Gone;
            }
            break;
        case ENET_EVENT_TYPE_NONE: break;
    }
    return result;
}

std::string NetLink::PeerName() const {
    if (Peer == nullptr) return "";
    char name[64] = {};
    if (enet_address_get_host_ip(&PeerOf(Peer)->address, name, sizeof name) != 0) return "";
    return name;
}

void NetLink::Send(const Message& message, bool reliable) {
    if (!Up) return;
    const std::vector<std::uint8_t> bytes = Encode(message);
    ENetPacket* packet =
        enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(PeerOf(Peer), reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
    enet_host_flush(HostOf(Host.get()));
}

void NetLink::Drop() {
    if (Peer == nullptr) return;
    enet_peer_disconnect_now(PeerOf(Peer), 0);
    enet_host_flush(HostOf(Host.get()));
    Peer = nullptr;
    Up = false;
}

void NetLink::Close(std::uint32_t lingerMs) {
    if (!Up) return;
    enet_peer_disconnect_later(PeerOf(Peer), 0);
    for (std::uint32_t waited = 0; Peer != nullptr && waited < lingerMs; waited += 10) {
        ENetEvent event{};
        while (enet_host_service(HostOf(Host.get()), &event, 10) > 0) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == Peer) {
                Peer = nullptr;
                Up = false;
            }
            if (Peer == nullptr) break;
        }
    }
}

}  // namespace qv::net
