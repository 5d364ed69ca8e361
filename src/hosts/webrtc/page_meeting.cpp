// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/webrtc/page_meeting.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "hosts/key_script/shown_text.h"
#include "hosts/webrtc/glib_thread.h"
#include "hosts/webrtc/json_fields.h"
#include "hosts/webrtc/page_build.h"
#include "hosts/webrtc/rtc_peer.h"

namespace qv::webrtc {
namespace {

using Clock = std::chrono::steady_clock;
using Phase = MeetingState::Phase;

// As the page: a queue on "advances" longer than this holds the next
// message back (online.js says why).
constexpr std::uint64_t QueueLimit = 1200;
// Messages that came and were not taken yet; a side that takes none keeps
// no more than this many.
constexpr std::size_t InboxLimit = 4096;
// The server's words, and a peer's, are shown cut to this.
constexpr std::size_t ShownLimit = 200;
// As the host page streams its match: a piece this often, of at most this
// many characters of script (within the server's message size).
constexpr guint StreamEveryMs = 250;
constexpr std::size_t PieceLimit = 6000;
// Script held back for a server that takes none (a match is a few hundred
// bytes a second): past this the stream stops.
constexpr std::size_t StreamHeldLimit = 1 << 20;

}  // namespace

struct PageMeeting::Loop {
    GlibThread Thread;
};

struct PageMeeting::Inner : std::enable_shared_from_this<PageMeeting::Inner> {
    ServerAddress Server;
    const GlibThread* Thread = nullptr;

    // The caller's thread and the meeting's share these, under Lock.
    mutable std::mutex Lock;
    mutable std::condition_variable Changed;
    MeetingState Shown;
    bool Offering = false;
    std::deque<std::vector<std::uint8_t>> Inbox;
    bool Gone = false;
    // The host's stream: the script up to the newest horizon not sent yet
    // (horizons left out), that horizon, the lines after it, and the watch
    // link.
    std::string StreamReady;
    std::string HorizonHeld;
    std::string StreamHeld;
    bool Streaming = true;
    HostStream::Watch Watched;

    // The meeting's thread alone: the server, the other side, the steps.
    SoupSession* Session = nullptr;
    GCancellable* Cancel = nullptr;
    SoupWebsocketConnection* Socket = nullptr;
    std::vector<gulong> SocketHandlers;
    GSource* StreamTimer = nullptr;
    std::unique_ptr<RtcPeer> Peer;  // its Send is the caller's once connected
    // The same, for its own events, which answer pings on GStreamer's
    // threads: set once made, and still there while it is let go (no event
    // of it comes once its destructor has begun).
    std::atomic<RtcPeer*> Answering = nullptr;
    std::string StunOnly = "[]";  // the room's servers, before the other player came
    std::optional<std::string> Build;
    std::optional<std::string> OtherBuild;
    bool RelayOffered = false;
    bool ChannelOpen = false;
    bool HelloSent = false;
    bool Paired = false;
    bool Connected = false;
    bool Ended = false;

    void Say(Phase phase, std::string words) {
        const std::lock_guard lock(Lock);
        if (Shown.Now == Phase::Failed) return;
        Shown.Now = phase;
        Shown.Words = std::move(words);
        Changed.notify_all();
    }
    void Fail(const std::string& line) {
        if (Connected) {
            LeftUs();
            return;
        }
        Say(Phase::Failed, line);
        Finish();
    }
    // The other side left, or the connection broke off.
    void LeftUs() {
        const std::lock_guard lock(Lock);
        Gone = true;
        Changed.notify_all();
    }

    // Runs `work` on the meeting's thread with the meeting still there.
    void Later(std::function<void(Inner&)> work) {
        Thread->Post([self = shared_from_this(), work = std::move(work)] {
            if (!self->Ended) work(*self);
        });
    }

    void Begin();
    void TookModule(SoupMessage* message, GAsyncResult* result);
    void TookSocket(GAsyncResult* result);
    void Heard(const std::string& text);
    void SocketClosed();
    void SendToServer(const std::string& text);
    void Signal(JsonNode* data);
    void MakePeer(const std::string& iceJson, bool offering);
    void HeardPeer(Channel channel, const std::string& text);
    void Hello();
    void WatchCode(JsonObject* message);
    void StartStream();
    void SendStream();
    // The server takes the stream no more, said with Lock held; the match goes on.
    void StopStream(const std::string& why);
    // Ends everything GLib holds, on the meeting's thread.
    void Finish();
};

namespace {

using Shared = std::shared_ptr<PageMeeting::Inner>;

Shared* Hold(PageMeeting::Inner& in) { return new Shared(in.shared_from_this()); }
PageMeeting::Inner& Held(gpointer data) { return **static_cast<Shared*>(data); }
void LetGo(gpointer data, GClosure*) { delete static_cast<Shared*>(data); }

std::string ErrorText(GError* error) {
    std::string text = error != nullptr ? error->message : "it failed";
    g_clear_error(&error);
    return ShownText(text, ShownLimit);
}

// {"type": TYPE} and more fields, written.
std::string ServerMessage(const char* type, const char* name = nullptr, JsonNode* value = nullptr) {
    JsonBuilder* builder = json_builder_new();
    json_builder_begin_object(builder);
    json_builder_set_member_name(builder, "type");
    json_builder_add_string_value(builder, type);
    if (name != nullptr) {
        json_builder_set_member_name(builder, name);
        json_builder_add_value(builder, value);
    }
    json_builder_end_object(builder);
    JsonNode* root = json_builder_get_root(builder);
    std::string text = JsonText(root);
    json_node_unref(root);
    g_object_unref(builder);
    return text;
}

JsonNode* StringNode(const std::string& text) {
    JsonNode* node = json_node_new(JSON_NODE_VALUE);
    json_node_set_string(node, text.c_str());
    return node;
}

}  // namespace

void PageMeeting::Inner::Begin() {
    Session = soup_session_new();
    Cancel = g_cancellable_new();
    // The page's build first: the page names it as soon as the connection is
    // there, and so must this side.
    SoupMessage* module = soup_message_new("GET", Server.Module.c_str());
    SoupMessage* signal = soup_message_new("GET", Server.Signal.c_str());
    if (module == nullptr || signal == nullptr) {
        if (module != nullptr) g_object_unref(module);
        if (signal != nullptr) g_object_unref(signal);
        Fail("the match server's address " + Quoted(Server.Page) + " cannot be called");
        return;
    }
    soup_session_send_and_read_async(
        Session, module, G_PRIORITY_DEFAULT, Cancel,
        [](GObject*, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<Shared> held(static_cast<Shared*>(data));
            Inner& in = **held;
            if (!in.Ended) in.TookModule(soup_session_get_async_result_message(in.Session, result), result);
        },
        Hold(*this));
    g_object_unref(module);
    soup_session_websocket_connect_async(
        Session, signal, Server.Origin.c_str(), nullptr, G_PRIORITY_DEFAULT, Cancel,
        [](GObject*, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<Shared> held(static_cast<Shared*>(data));
            if (!(*held)->Ended) (*held)->TookSocket(result);
        },
        Hold(*this));
    g_object_unref(signal);
}

void PageMeeting::Inner::TookModule(SoupMessage* message, GAsyncResult* result) {
    GError* error = nullptr;
    GBytes* bytes = soup_session_send_and_read_finish(Session, result, &error);
    const guint status = message != nullptr ? soup_message_get_status(message) : 0;
    if (bytes == nullptr) {
        Fail("cannot reach the match server at " + Quoted(Server.Origin) + ": " + ErrorText(error));
        return;
    }
    if (status != SOUP_STATUS_OK) {
        g_bytes_unref(bytes);
        Fail("the match server at " + Quoted(Server.Origin) + " serves no game page (HTTP status " +
             std::to_string(status) + " for its module)");
        return;
    }
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
    Build = PageBuildName(std::span<const std::uint8_t>(data, size));
    g_bytes_unref(bytes);
    Hello();
}

void PageMeeting::Inner::TookSocket(GAsyncResult* result) {
    GError* error = nullptr;
    Socket = soup_session_websocket_connect_finish(Session, result, &error);
    if (Socket == nullptr) {
        Fail("cannot reach the match server at " + Quoted(Server.Origin) + ": " + ErrorText(error));
        return;
    }
    auto onMessage = +[](SoupWebsocketConnection*, gint type, GBytes* message, gpointer data) {
        Inner& in = Held(data);
        if (in.Ended || type != SOUP_WEBSOCKET_DATA_TEXT) return;
        gsize size = 0;
        const auto* text = static_cast<const char*>(g_bytes_get_data(message, &size));
        in.Heard(std::string(text, size));
    };
    auto onClosed = +[](SoupWebsocketConnection*, gpointer data) {
        Inner& in = Held(data);
        if (!in.Ended) in.SocketClosed();
    };
    SocketHandlers.push_back(
        g_signal_connect_data(Socket, "message", G_CALLBACK(onMessage), Hold(*this), LetGo, GConnectFlags{}));
    SocketHandlers.push_back(
        g_signal_connect_data(Socket, "closed", G_CALLBACK(onClosed), Hold(*this), LetGo, GConnectFlags{}));
    const bool joining = !Server.Code.empty();
    Say(Phase::Reaching, joining ? "Connecting to the other player…" : "Making a room…");
    SendToServer(joining ? ServerMessage("join", "room", StringNode(Server.Code)) : ServerMessage("create"));
}

void PageMeeting::Inner::SendToServer(const std::string& text) {
    if (Socket != nullptr && soup_websocket_connection_get_state(Socket) == SOUP_WEBSOCKET_STATE_OPEN)
        soup_websocket_connection_send_text(Socket, text.c_str());
}

void PageMeeting::Inner::Signal(JsonNode* data) { SendToServer(ServerMessage("signal", "data", data)); }

void PageMeeting::Inner::Heard(const std::string& text) {
    const Parsed parsed = ParseJson(text);
    JsonObject* message = RootObject(parsed);
    const std::string type = StringField(message, "type").value_or("");
    // The servers as the page's browser would be given them.
    const auto ice = [&]() -> std::string {
        if (!json_object_has_member(message, "ice")) return "";
        JsonNode* node = json_object_get_member(message, "ice");
        return JSON_NODE_HOLDS_ARRAY(node) ? JsonText(node) : "";
    };
    if (type == "room") {
        const std::string room = StringField(message, "room").value_or("");
        if (!IsRoomCode(room)) {
            Fail("the match server sent a room without a code");
            return;
        }
        if (const std::string servers = ice(); !servers.empty()) StunOnly = servers;
        {
            const std::lock_guard lock(Lock);
            Shown.Link = JoinLink(Server, room);
        }
        Say(Phase::Waiting, "Waiting for the other player: send them the link.");
    } else if (type == "joined") {
        Say(Phase::Connecting, "Connecting to the other player…");
        MakePeer(ice(), false);
    } else if (type == "peer") {
        Say(Phase::Connecting, "The other player is here: connecting…");
        // This side's own TURN credential comes with the other player.
        const std::string servers = ice();
        MakePeer(servers.empty() ? StunOnly : servers, true);
    } else if (type == "signal" && Peer) {
        JsonObject* data = json_object_has_member(message, "data")
                               ? json_node_get_object(json_object_get_member(message, "data"))
                               : nullptr;
        if (data == nullptr) return;
        if (json_object_has_member(data, "description")) {
            JsonNode* node = json_object_get_member(data, "description");
            JsonObject* description = JSON_NODE_HOLDS_OBJECT(node) ? json_node_get_object(node) : nullptr;
            const auto kind = StringField(description, "type");
            const auto sdp = StringField(description, "sdp");
            if (kind && sdp && (*kind == "offer" || *kind == "answer")) Peer->TakeDescription(*kind, *sdp);
        } else if (json_object_has_member(data, "candidate")) {
            JsonNode* node = json_object_get_member(data, "candidate");
            JsonObject* candidate = JSON_NODE_HOLDS_OBJECT(node) ? json_node_get_object(node) : nullptr;
            const auto line = candidate != nullptr && json_object_has_member(candidate, "sdpMLineIndex")
                                  ? json_object_get_member(candidate, "sdpMLineIndex")
                                  : nullptr;
            const auto text = StringField(candidate, "candidate");
            const gint64 index = line != nullptr && JSON_NODE_HOLDS_VALUE(line) &&
                                         json_node_get_value_type(line) == G_TYPE_INT64
                                     ? json_node_get_int(line)
                                     : 0;
            if (text && index >= 0 && index < 64) Peer->TakeCandidate(static_cast<unsigned>(index), *text);
        }
    } else if (type == "paired") {
        Paired = true;
        WatchCode(message);
        if (Offering) StartStream();
    } else if (type == "watch") {
        WatchCode(message);
    } else if (type == "watching") {
        JsonNode* count = json_object_has_member(message, "count") ? json_object_get_member(message, "count") : nullptr;
        if (count != nullptr && JSON_NODE_HOLDS_VALUE(count) && json_node_get_value_type(count) == G_TYPE_INT64) {
            const std::lock_guard lock(Lock);
            Watched.Count = std::max<gint64>(0, json_node_get_int(count));
        }
    } else if (type == "unwatched") {
        const std::lock_guard lock(Lock);
        StopStream(ShownText(StringField(message, "reason").value_or("no reason"), ShownLimit));
    } else if (type == "left") {
        Fail("the other player left before the match began");
    } else if (type == "refused") {
        Fail("the match server refused: " +
             ShownText(StringField(message, "reason").value_or("no reason"), ShownLimit));
    }
}

void PageMeeting::Inner::SocketClosed() {
    // Once the two are connected, the server lets go of both, but for the
    // host's stream.
    if (Paired || Connected) {
        const std::lock_guard lock(Lock);
        StopStream("the match server cannot be reached any more");
        return;
    }
    bool waiting = false;
    {
        const std::lock_guard lock(Lock);
        waiting = Shown.Now == Phase::Waiting;
    }
    Fail(waiting ? "the match server cannot be reached any more, so the link sent is of no use now"
                 : "the match server cannot be reached");
}

void PageMeeting::Inner::MakePeer(const std::string& iceJson, bool offering) {
    if (Peer) return;
    Offering = offering;
    PeerEvents events;
    events.Description = [this](const std::string& type, const std::string& sdp) {
        Later([type, sdp](Inner& in) {
            JsonBuilder* builder = json_builder_new();
            json_builder_begin_object(builder);
            json_builder_set_member_name(builder, "description");
            json_builder_begin_object(builder);
            json_builder_set_member_name(builder, "type");
            json_builder_add_string_value(builder, type.c_str());
            json_builder_set_member_name(builder, "sdp");
            json_builder_add_string_value(builder, sdp.c_str());
            json_builder_end_object(builder);
            json_builder_end_object(builder);
            in.Signal(json_builder_get_root(builder));
            g_object_unref(builder);
        });
    };
    events.Candidate = [this](unsigned line, const std::string& mid, const std::string& candidate) {
        Later([line, mid, candidate](Inner& in) {
            JsonBuilder* builder = json_builder_new();
            json_builder_begin_object(builder);
            json_builder_set_member_name(builder, "candidate");
            json_builder_begin_object(builder);
            json_builder_set_member_name(builder, "candidate");
            json_builder_add_string_value(builder, candidate.c_str());
            json_builder_set_member_name(builder, "sdpMid");
            if (mid.empty())
                json_builder_add_null_value(builder);
            else
                json_builder_add_string_value(builder, mid.c_str());
            json_builder_set_member_name(builder, "sdpMLineIndex");
            json_builder_add_int_value(builder, line);
            json_builder_end_object(builder);
            json_builder_end_object(builder);
            in.Signal(json_builder_get_root(builder));
            g_object_unref(builder);
        });
    };
    events.Open = [this] {
        Later([](Inner& in) {
            in.ChannelOpen = true;
            in.Hello();
        });
    };
    events.Bytes = [this](Channel, std::vector<std::uint8_t> bytes) {
        const std::lock_guard lock(Lock);
        Inbox.push_back(std::move(bytes));
        if (Inbox.size() > InboxLimit) Inbox.pop_front();
        Changed.notify_all();
    };
    events.Text = [this](Channel channel, std::string text) { HeardPeer(channel, text); };
    events.Closed = [this] { Later([](Inner& in) { in.Fail("the connection to the other player broke off"); }); };
    events.Failed = [this](const std::string& why) {
        Later([why](Inner& in) {
            // Once connected, only the match's silence ends it: a path that
            // failed may come back, as between two pages.
            if (in.Connected) return;
            in.Fail(!why.empty()      ? why
                    : in.RelayOffered ? "no path found to the other player"
                                      : "no path found to the other player; this server offers no TURN relay");
        });
    };
    const IceSetup ice = ReadIceServers(iceJson);
    RelayOffered = !ice.Turn.empty();
    auto made = RtcPeer::Make(ice, Server.RelayOnly, offering, std::move(events));
    if (auto* problem = std::get_if<std::string>(&made)) {
        Fail(*problem);
        return;
    }
    Peer = std::move(std::get<std::unique_ptr<RtcPeer>>(made));
    Answering = Peer.get();
}

void PageMeeting::Inner::HeardPeer(Channel channel, const std::string& text) {
    const Parsed parsed = ParseJson(text);
    JsonObject* message = RootObject(parsed);
    if (message == nullptr) return;
    RtcPeer* peer = Answering.load();
    if (peer == nullptr) return;
    if (channel == Channel::Advances && json_object_has_member(message, "ping")) {
        // The other page's own pings, between its matches: its clock's
        // reading goes back as it came.
        if (peer->Buffered(Channel::Advances) <= QueueLimit) {
            JsonBuilder* builder = json_builder_new();
            json_builder_begin_object(builder);
            json_builder_set_member_name(builder, "pong");
            json_builder_add_value(builder, json_node_copy(json_object_get_member(message, "ping")));
            json_builder_end_object(builder);
            JsonNode* root = json_builder_get_root(builder);
            peer->SendText(Channel::Advances, JsonText(root));
            json_node_unref(root);
            g_object_unref(builder);
        }
    } else if (channel == Channel::Handshake) {
        if (const auto build = StringField(message, "hello")) {
            Later([build](Inner& in) {
                in.OtherBuild = *build;
                in.Hello();
            });
        } else if (json_object_has_member(message, "bye")) {
            Later([](Inner& in) { in.Fail("the other player left before the match began"); });
        }
    }
}

// Each side names its build once the channel is open and it knows it; the
// two are connected once each heard the other's, and it is its own.
void PageMeeting::Inner::Hello() {
    if (!ChannelOpen || !Build || Connected) return;
    if (!HelloSent) HelloSent = Peer->SendText(Channel::Handshake, OneField("hello", *Build));
    if (!OtherBuild) return;
    if (*OtherBuild != *Build) {
        Fail(
            "the other player's page runs another version of the game than its server serves now: they reload "
            "it, and the match is made again");
        return;
    }
    Connected = true;
    SendToServer(ServerMessage("connected"));
    // Said once the path is known: directly, or through the relay.
    Peer->FindPath([this](bool relayed) {
        Later([relayed](Inner& in) {
            {
                const std::lock_guard lock(in.Lock);
                in.Shown.Relayed = relayed;
            }
            in.Say(Phase::Connected, relayed ? "Connected to the other player through a relay: starting the match…"
                                             : "Connected to the other player directly: starting the match…");
        });
    });
}

// The match's watch code, from the server: the link for its watchers.
void PageMeeting::Inner::WatchCode(JsonObject* message) {
    const std::string code = StringField(message, "watch").value_or("");
    if (!IsWatchCode(code)) return;
    const std::lock_guard lock(Lock);
    Watched.Link = WatchLink(Server, code);
    Watched.Count = 0;
}

void PageMeeting::Inner::StartStream() {
    if (StreamTimer != nullptr) return;
    StreamTimer = g_timeout_source_new(StreamEveryMs);
    g_source_set_callback(
        StreamTimer,
        [](gpointer data) -> gboolean {
            Held(data).SendStream();
            return G_SOURCE_CONTINUE;
        },
        Hold(*this), [](gpointer data) { LetGo(data, nullptr); });
    g_source_attach(StreamTimer, Thread->Context());
}

// What was put since the last piece, in pieces of whole lines.
void PageMeeting::Inner::SendStream() {
    if (!Paired || !Offering || Ended) return;
    std::string held;
    {
        const std::lock_guard lock(Lock);
        held.swap(StreamReady);
        held += HorizonHeld;
        HorizonHeld.clear();
    }
    for (std::size_t at = 0; at < held.size();) {
        std::size_t size = std::min(PieceLimit, held.size() - at);
        if (at + size < held.size()) size = held.rfind('\n', at + size - 1) + 1 - at;
        JsonNode* script = StringNode(held.substr(at, size));
        SendToServer(ServerMessage("stream", "script", script));
        at += size;
    }
}

void PageMeeting::Inner::StopStream(const std::string& why) {
    if (!Streaming) return;
    Streaming = false;
    StreamReady.clear();
    HorizonHeld.clear();
    StreamHeld.clear();
    Watched.Stopped = why;
}

void PageMeeting::Inner::Finish() {
    if (Ended) return;
    // What the host put last (the end line) goes before the socket closes.
    SendStream();
    Ended = true;
    if (StreamTimer != nullptr) {
        g_source_destroy(StreamTimer);
        g_source_unref(StreamTimer);
        StreamTimer = nullptr;
    }
    Peer.reset();
    Answering = nullptr;
    if (Cancel != nullptr) {
        g_cancellable_cancel(Cancel);
        g_object_unref(Cancel);
        Cancel = nullptr;
    }
    if (Socket != nullptr) {
        for (const gulong handler : SocketHandlers) g_signal_handler_disconnect(Socket, handler);
        if (soup_websocket_connection_get_state(Socket) == SOUP_WEBSOCKET_STATE_OPEN)
            soup_websocket_connection_close(Socket, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
        g_object_unref(Socket);
        Socket = nullptr;
    }
    if (Session != nullptr) {
        g_object_unref(Session);
        Session = nullptr;
    }
    LeftUs();
}

PageMeeting::PageMeeting(const ServerAddress& server)
    : Thread(std::make_unique<Loop>()), In(std::make_shared<Inner>()) {
    In->Server = server;
    In->Thread = &Thread->Thread;
    In->Later([](Inner& in) { in.Begin(); });
}

PageMeeting::~PageMeeting() {
    In->Thread->Run([in = In] { in->Finish(); });
    Thread.reset();
}

MeetingState PageMeeting::State() const {
    const std::lock_guard lock(In->Lock);
    return In->Shown;
}

MeetingState PageMeeting::WaitForChange(const MeetingState& seen, std::uint32_t waitMs) const {
    std::unique_lock lock(In->Lock);
    In->Changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return In->Shown != seen; });
    return In->Shown;
}

bool PageMeeting::MadeTheRoom() const {
    const std::lock_guard lock(In->Lock);
    return In->Offering;
}

std::optional<PageMeeting::Arrival> PageMeeting::Next(std::uint32_t waitMs) {
    std::unique_lock lock(In->Lock);
    In->Changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return !In->Inbox.empty() || In->Gone; });
    if (!In->Inbox.empty()) {
        Arrival arrival{false, std::move(In->Inbox.front())};
        In->Inbox.pop_front();
        return arrival;
    }
    if (In->Gone) return Arrival{true, {}};
    return std::nullopt;
}

void PageMeeting::Send(std::span<const std::uint8_t> bytes, bool reliable) {
    {
        const std::lock_guard lock(In->Lock);
        if (In->Gone || !In->Peer) return;
    }
    const Channel channel = reliable ? Channel::Handshake : Channel::Advances;
    if (!reliable && In->Peer->Buffered(channel) > QueueLimit) return;
    In->Peer->Send(channel, bytes);
}

void PageMeeting::Close(std::uint32_t lingerMs, bool farewell) {
    {
        const std::lock_guard lock(In->Lock);
        if (In->Gone || !In->Peer) return;
    }
    // The farewell goes after every reliable message, on the same channel;
    // the other side lets go once it has it.
    if (farewell) In->Peer->SendText(Channel::Handshake, OneFlag("bye"));
    std::unique_lock lock(In->Lock);
    In->Changed.wait_for(lock, std::chrono::milliseconds(lingerMs), [&] { return In->Gone; });
}

void HostStream::Put(std::string_view line) {
    const std::lock_guard lock(In->Lock);
    if (!In->Offering || !In->Streaming) return;
    // A horizon comes after every event before it, the end after all.
    const bool horizon = line.ends_with(" horizon\n");
    if (horizon || line.ends_with(" end\n")) {
        In->StreamReady += In->StreamHeld;
        In->StreamHeld.clear();
        In->HorizonHeld.clear();
        (horizon ? In->HorizonHeld : In->StreamReady) += line;
    } else {
        In->StreamHeld += line;
    }
    if (In->StreamReady.size() + In->StreamHeld.size() > StreamHeldLimit)
        In->StopStream("the match server took none of the stream");
}

HostStream::Watch HostStream::State() const {
    const std::lock_guard lock(In->Lock);
    return In->Watched;
}

}  // namespace qv::webrtc
