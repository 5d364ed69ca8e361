// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/net/enet_link.h"

#include <enet/enet.h>
#include <enet/time.h>
#include <sodium.h>

#include <chrono>
#include <optional>

#include "hosts/net/enet_door.h"

namespace qv::net {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t Channels = 2;
// Callers heard at once: ENet's peers are small, and strangers would need
// many addresses to hold them all.
constexpr std::size_t ListenSlots = 1024;
// Slots one address may hold; the next caller from it is told "busy".
constexpr std::size_t SlotsPerAddress = 4;
// ENet lets go of a caller whose connection has not completed, or whose
// reliable commands go unanswered, this long.
constexpr enet_uint32 CallerTimeoutMs = 2000;
// The chosen peer it never lets go of by itself: the handshake's limits and
// the match's silence watch end a peer that is gone. ENet's deadline runs
// from its first unanswered keep-alive (sent half a second into any
// silence) until that one is answered, and its resends back off, doubling
// from about 70 ms: after a 3 s outage a single resend fell before a
// deadline of 8 s, and with it or its answer lost, ENet ended a match that
// had gone on. A day is the longest span ENet's clock compares.
constexpr enet_uint32 PeerTimeoutMs = ENET_TIME_OVERFLOW - 1;
// ENet's first guess at the round trip, before it has measured one: its
// own resends of the connection's commands come after this, rather than
// after half a second.
constexpr enet_uint32 FirstRoundTripMs = 100;
// What a peer may have waiting in ENet's buffers: a few dozen messages.
constexpr std::size_t WaitingBytes = 64 * MaxMessageBytes;
// The door says how many calls it turned away at most this often.
constexpr Clock::duration TallySpacing = std::chrono::seconds(1);

ENetHost* HostOf(void* host) { return static_cast<ENetHost*>(host); }
ENetPeer* PeerOf(void* peer) { return static_cast<ENetPeer*>(peer); }

// ENet and libsodium are initialised once for the process and left for its
// end.
bool Initialised() {
    static const bool ok = enet_initialize() == 0 && sodium_init() >= 0;
    return ok;
}

ENetHost* NewHost(const ENetAddress* address, std::size_t slots) {
    ENetHost* host = enet_host_create(address, slots, Channels, 0, 0);
    if (host == nullptr) return nullptr;
    host->maximumPacketSize = MaxMessageBytes;
    host->maximumWaitingData = WaitingBytes;
    host->checksum = enet_crc32;
    // ENet's connect ids count up from this seed, its own made of the
    // time and an address: one a forger cannot guess.
    host->randomSeed = randombytes_random();
    return host;
}

// A new connection starts from these: ENet resets a slot's settings
// whenever it is let go, so they are set again before each connection.
void Prime(ENetPeer* slot) {
    enet_peer_timeout(slot, 0, CallerTimeoutMs, CallerTimeoutMs);
    slot->roundTripTime = FirstRoundTripMs;
}

void Tune(ENetPeer* peer) {
    // ENet's throttle drops unreliable packets when it thinks the link is
    // busy; ours carry the match and are few, so none is ever dropped here.
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, 0, 0);
    enet_peer_timeout(peer, 0, PeerTimeoutMs, PeerTimeoutMs);
}

void SendOn(ENetHost* host, ENetPeer* peer, const Message& message, bool reliable) {
    const std::vector<std::uint8_t> bytes = Encode(message);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(peer, reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
    enet_host_flush(host);
}

std::string AddressName(const ENetAddress& address) {
    char name[64] = {};
    if (enet_address_get_host_ip(&address, name, sizeof name) != 0) return "";
    return name;
}

bool SameAddress(const ENetAddress& a, const ENetAddress& b) { return a.host == b.host && a.port == b.port; }

void Answer(ENetHost* host, const DoorAnswer& answer) {
    const std::vector<std::uint8_t> bytes = EncodeDoorAnswer(answer);
    ENetBuffer buffer{};
    buffer.data = const_cast<std::uint8_t*>(bytes.data());
    buffer.dataLength = bytes.size();
    enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
}

// Calls turned away for one reason since the last line about them.
struct Tally {
    explicit Tally(const char* why) : Why(why) {}
    const char* Why;
    std::uint32_t Count = 0;
    std::string Latest;  // the latest caller's address
    Clock::time_point LastLine{};
};

}  // namespace

struct NetLink::Door {
    explicit Door(NetLink& link) : Link(link) {}
    // ENet's callback for every datagram, which has no room for the door:
    // the door of the link being served.
    static thread_local Door* Serving;
    static int ENET_CALLBACK OnDatagram(ENetHost* host, ENetEvent* event);
    // A datagram ENet has not read yet: 1 when the door took it.
    int Datagram(ENetHost* host);
    int AtTheDoor(ENetHost* host, std::span<const std::uint8_t> datagram);
    int FromTheHost(ENetHost* host, std::span<const std::uint8_t> datagram);
    void TurnAway(Tally& tally, const ENetAddress& from);
    void Say(Tally& tally, Clock::time_point now);
    void SayAll();

    NetLink& Link;
    DoorSecret Secret = NewDoorSecret();
    std::function<void(const std::string&)> Note;
    Tally Busy{"the host is busy"};
    Tally Older{"another version of the game"};
    // Joining: the host, its cookie to connect with, and whether it is new.
    ENetAddress Remote{};
    std::uint32_t Cookie = 0;
    bool NewCookie = false;
    bool HeardBusy = false;
};

thread_local NetLink::Door* NetLink::Door::Serving = nullptr;

int ENET_CALLBACK NetLink::Door::OnDatagram(ENetHost* host, ENetEvent*) {
    return Serving != nullptr ? Serving->Datagram(host) : 0;
}

int NetLink::Door::Datagram(ENetHost* host) {
    const std::span<const std::uint8_t> datagram(host->receivedData, host->receivedDataLength);
    return Link.Listening ? AtTheDoor(host, datagram) : FromTheHost(host, datagram);
}

int NetLink::Door::AtTheDoor(ENetHost* host, std::span<const std::uint8_t> datagram) {
    // A datagram of a connection ENet checks itself, by its checksum.
    if (!Connectionless(datagram)) return 0;
    const ENetAddress& from = host->receivedAddress;
    const auto connect = ConnectOf(datagram);
    if (!connect) {
        if (ChecksumlessConnect(datagram)) TurnAway(Older, from);
        return 1;
    }
    const auto span = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count() / CookieSpanSeconds);
    const std::uint32_t cookie = DoorCookie(Secret, from.host, from.port, span);
    if (connect->Data != cookie && connect->Data != DoorCookie(Secret, from.host, from.port, span - 1)) {
        Answer(host, {DoorWord::Cookie, connect->ConnectId, cookie});
        return 1;
    }
    ENetPeer* free = nullptr;
    std::size_t fromThere = 0;
    for (std::size_t i = 0; i < host->peerCount; ++i) {
        ENetPeer* slot = &host->peers[i];
        if (slot->state == ENET_PEER_STATE_DISCONNECTED) {
            if (free == nullptr) free = slot;
            continue;
        }
        if (slot->address.host != from.host) continue;
        // A connect repeated: ENet knows it already.
        if (slot->address.port == from.port && slot->connectID == connect->ConnectId) return 0;
        ++fromThere;
    }
    if (Link.Peer != nullptr || free == nullptr || fromThere >= SlotsPerAddress) {
        Answer(host, {DoorWord::Busy, connect->ConnectId, 0});
        TurnAway(Busy, from);
        return 1;
    }
    // ENet takes the first free slot.
    Prime(free);
    return 0;
}

int NetLink::Door::FromTheHost(ENetHost* host, std::span<const std::uint8_t> datagram) {
    ENetPeer* peer = PeerOf(Link.Peer);
    if (peer == nullptr || peer->state != ENET_PEER_STATE_CONNECTING ||
        !SameAddress(host->receivedAddress, peer->address))
        return 0;
    const auto answer = DecodeDoorAnswer(datagram);
    if (!answer) return 0;
    // An answer to another connect, ours or a forger's, says nothing.
    if (answer->ConnectId != peer->connectID) return 1;
    if (answer->Word == DoorWord::Busy) HeardBusy = true;
    if (answer->Word == DoorWord::Cookie && answer->Cookie != Cookie) {
        Cookie = answer->Cookie;
        NewCookie = true;
    }
    return 1;
}

void NetLink::Door::TurnAway(Tally& tally, const ENetAddress& from) {
    ++tally.Count;
    tally.Latest = AddressName(from);
    Say(tally, Clock::now());
}

void NetLink::Door::Say(Tally& tally, Clock::time_point now) {
    if (tally.Count == 0 || now - tally.LastLine < TallySpacing) return;
    if (Note) {
        Note(tally.Count == 1 ? "quindravolex: turned away a call from " + tally.Latest + ": " + tally.Why
                              : "quindravolex: turned away " + std::to_string(tally.Count) +
                                    " calls, the latest from " + tally.Latest + ": " + tally.Why);
    }
    tally.Count = 0;
    tally.LastLine = now;
}

void NetLink::Door::SayAll() {
    const Clock::time_point now = Clock::now();
    Say(Busy, now);
    Say(Older, now);
}

NetLink::NetLink() : Gate(std::make_unique<Door>(*this)) {}

void NetLink::HostDeleter::operator()(void* host) const { enet_host_destroy(HostOf(host)); }

int NetLink::Serve(void* event, std::uint32_t waitMs) {
    Door::Serving = Gate.get();
    const int served = enet_host_service(HostOf(Host.get()), static_cast<ENetEvent*>(event), waitMs);
    Door::Serving = nullptr;
    if (Listening) Gate->SayAll();
    if (Gate->NewCookie) Reconnect();
    return served;
}

// Connects again, with the host's cookie: ENet's connect data is fixed
// once the connect is sent.
void NetLink::Reconnect() {
    ENetHost* host = HostOf(Host.get());
    ENetPeer* peer = PeerOf(Peer);
    Gate->NewCookie = false;
    if (peer != nullptr) enet_peer_reset(peer);
    Prime(&host->peers[0]);
    Peer = enet_host_connect(host, &Gate->Remote, Channels, Gate->Cookie);
    enet_host_flush(host);
}

bool NetLink::Busy() const { return Gate->HeardBusy; }

void NetLink::NoteWith(std::function<void(const std::string&)> note) { Gate->Note = std::move(note); }

std::unique_ptr<NetLink> NetLink::Listen(const std::string& address, std::uint16_t port, std::string& error) {
    if (!Initialised()) {
        error = "cannot start the network library";
        return nullptr;
    }
    ENetAddress bind{};
    bind.host = ENET_HOST_ANY;
    bind.port = port;
    if (!address.empty() && enet_address_set_host_ip(&bind, address.c_str()) != 0) {
        error = "cannot listen on " + address + ": not an IPv4 address";
        return nullptr;
    }
    ENetHost* host = NewHost(&bind, ListenSlots);
    if (host == nullptr) {
        error = "cannot listen on UDP port " + std::to_string(port) + (address.empty() ? "" : " of " + address) +
                " (in use, or not this machine's address?)";
        return nullptr;
    }
    host->duplicatePeers = SlotsPerAddress;
    host->intercept = Door::OnDatagram;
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
    ENetHost* host = NewHost(nullptr, 1);
    if (host == nullptr) {
        error = "cannot open a UDP socket";
        return nullptr;
    }
    host->intercept = Door::OnDatagram;
    std::unique_ptr<NetLink> link(new NetLink);
    link->Host.reset(host);
    Prime(&host->peers[0]);
    ENetPeer* peer = enet_host_connect(host, &address, Channels, 0);
    if (peer == nullptr) {
        error = "cannot reach " + name;
        return nullptr;
    }
    link->Peer = peer;
    link->Gate->Remote = address;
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
    ENetHost* host = HostOf(Host.get());
    ENetEvent event{};
    Event result;
    if (Serve(&event, waitMs) <= 0) return result;
    // Before a peer is chosen, a listening link hears every caller.
    const bool heard = event.peer == Peer || (Listening && Peer == nullptr);
    result.From = static_cast<Caller>(event.peer - host->peers);
    switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            if (!heard) {
                // One match at a time: a later caller is turned away.
                enet_peer_disconnect_now(event.peer, 0);
                break;
            }
            if (!Listening) {
                Up = true;
                Tune(event.peer);
            }
            result.Type = Event::Kind::Connected;
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (heard) {
                result.Type = Event::Kind::Received;
                result.Bytes.assign(event.packet->data, event.packet->data + event.packet->dataLength);
            }
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            // A connect that timed out after the host answered it (busy, or
            // its answers lost): again, until the caller gives up.
            if (!Listening && !Up && Gate->Cookie != 0) {
                Reconnect();
                break;
            }
            if (event.peer == Peer) {
                Peer = nullptr;
                Up = false;
            }
            if (heard) result.Type = Event::Kind::Gone;
            break;
        case ENET_EVENT_TYPE_NONE: break;
    }
    return result;
}

std::string NetLink::PeerName() const { return Peer == nullptr ? "" : AddressName(PeerOf(Peer)->address); }

std::string NetLink::CallerName(Caller caller) const {
    ENetHost* host = HostOf(Host.get());
    return caller < host->peerCount ? AddressName(host->peers[caller].address) : "";
}

void NetLink::Send(const Message& message, bool reliable) {
    if (Up) SendOn(HostOf(Host.get()), PeerOf(Peer), message, reliable);
}

void NetLink::SendTo(Caller caller, const Message& message, bool reliable) {
    ENetHost* host = HostOf(Host.get());
    if (caller < host->peerCount && host->peers[caller].state == ENET_PEER_STATE_CONNECTED)
        SendOn(host, &host->peers[caller], message, reliable);
}

void NetLink::Choose(Caller caller) {
    ENetHost* host = HostOf(Host.get());
    for (std::size_t i = 0; i < host->peerCount; ++i)
        if (i != caller && host->peers[i].state != ENET_PEER_STATE_DISCONNECTED)
            enet_peer_disconnect_now(&host->peers[i], 0);
    Peer = &host->peers[caller];
    Up = PeerOf(Peer)->state == ENET_PEER_STATE_CONNECTED;
    Tune(PeerOf(Peer));
    enet_host_flush(host);
}

void NetLink::Refuse(Caller caller, const Message& message) {
    ENetHost* host = HostOf(Host.get());
    if (caller >= host->peerCount) return;
    SendTo(caller, message, true);
    enet_peer_disconnect_later(&host->peers[caller], 0);
}

void NetLink::LetGo(Caller caller) {
    ENetHost* host = HostOf(Host.get());
    if (caller >= host->peerCount || host->peers[caller].state == ENET_PEER_STATE_DISCONNECTED) return;
    enet_peer_disconnect_now(&host->peers[caller], 0);
    enet_host_flush(host);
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
        while (Serve(&event, 10) > 0) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == Peer) {
                Peer = nullptr;
                Up = false;
            }
            if (Peer == nullptr) break;
        }
    }
}

namespace {

class EnetWire final : public MatchWire {
public:
    explicit EnetWire(NetLink& link) : Link(link) {}
    explicit EnetWire(std::unique_ptr<NetLink> link) : Link(*link), Owned(std::move(link)) {}
    Event Service(std::uint32_t waitMs) override {
        NetLink::Event event = Link.Service(waitMs);
        // The peer is connected already: a connection is no news.
        while (event.Type == NetLink::Event::Kind::Connected) event = Link.Service(0);
        switch (event.Type) {
            case NetLink::Event::Kind::Received: return {Event::Kind::Received, std::move(event.Bytes)};
            case NetLink::Event::Kind::Gone: return {Event::Kind::Gone, {}};
            default: return {};
        }
    }
    void Send(const Message& message, bool reliable) override { Link.Send(message, reliable); }
    void Close(std::uint32_t lingerMs) override { Link.Close(lingerMs); }
    std::string PeerName() const override { return Link.PeerName(); }

private:
    NetLink& Link;
    std::unique_ptr<NetLink> Owned;
};

}  // namespace

std::unique_ptr<MatchWire> MatchWireOf(std::unique_ptr<NetLink> link) {
    return std::make_unique<EnetWire>(std::move(link));
}

std::unique_ptr<MatchWire> MatchWireOf(NetLink& link) { return std::make_unique<EnetWire>(link); }

}  // namespace qv::net
