// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/webrtc/rtc_peer.h"

#define GST_USE_UNSTABLE_API  // webrtcbin's library is still called unstable
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <array>
#include <mutex>

namespace qv::webrtc {

// Wraps one WebRTC connection to the other player, made by GStreamer's webrtcbin, and turns its
// signals, promise replies and bus messages into calls on PeerEvents. Make builds and starts the
// pipeline and creates both data channels; the offering side then asks for an offer, while the
// other side makes its answer once TakeDescription gets one. Either description passes through
// SetLocal, which sets it on webrtcbin before telling it. The peer, its signal handlers, the bus
// watch and pending promises share the Parts, so a late callback still finds them. The destructor
// sets Ending under Lock before it takes anything down, which silences such callbacks.
struct RtcPeer::Parts : std::enable_shared_from_this<RtcPeer::Parts> {
    PeerEvents Events;
    bool Offering = false;
    GstElement* Pipeline = nullptr;
    GstElement* Bin = nullptr;  // the webrtcbin in it
    // The index is the value of Channel: 0 is "handshake", 1 is "advances". ChannelOf, Send,
    // SendText and Buffered cast between the two, so the order in Make has to match the enum. Each
    // entry holds a reference that the destructor drops.
    std::array<GstWebRTCDataChannel*, 2> Channels{};
    // Taken by every callback while it calls an event: once Ending is set
    // under it, no event comes any more.
    std::recursive_mutex Lock;
    bool Ending = false;
    // Set by OnCandidate and read by OnGathering, both under Lock, to tell a gathering that ended
    // with nothing from one that found something.
    bool GatheredAny = false;
    // The mid of each media line of this side's description.
    std::vector<std::string> Mids;
    // What the handlers are connected to, to let go of them at the end.
    std::vector<std::pair<gpointer, gulong>> Handlers;

    template <typename Call>
    void Tell(Call&& call) {
        // The lock stays held for the whole event, so an event that blocks also holds up the other
        // callbacks and the destructor. It is recursive because an event may call back into the
        // peer on the same thread, for example TakeDescription, which may itself Tell a failure.
        const std::lock_guard lock(Lock);
        if (!Ending) call(Events);
    }
};

namespace {

using Shared = std::shared_ptr<RtcPeer::Parts>;

// The data is a shared_ptr on the heap, one for each handler or watch, hence the two dereferences.
RtcPeer::Parts& PartsOf(gpointer data) { return **static_cast<Shared*>(data); }
// The same deletion is needed twice because a closure's notifier takes two arguments and a bus
// watch's takes one.
void FreeShared(gpointer data, GClosure*) { delete static_cast<Shared*>(data); }
void FreeSharedNotify(gpointer data) { delete static_cast<Shared*>(data); }

// Each handler holds the parts as long as GLib holds its closure, which is
// past its last call.
template <typename Handler>
void Connect(gpointer instance, const char* signal, Handler handler, const Shared& parts) {
    const gulong id =
        g_signal_connect_data(instance, signal, G_CALLBACK(handler), new Shared(parts), FreeShared, GConnectFlags{});
    // The instance is kept without a reference of its own, so the destructor has to disconnect the
    // handlers before it lets go of the channels and the pipeline.
    parts->Handlers.emplace_back(instance, id);
}

void Unheard(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// The GStreamer process-wide set-up, once; the reason when it fails.
const std::optional<std::string>& Initialised() {
    // A function's static is set up once even when threads race for it, and its result stays:
    // after a failure, each later call gives the same reason without trying again. No value means
    // GStreamer is ready.
    static const std::optional<std::string> problem = []() -> std::optional<std::string> {
        // libnice asks the local network's router for a port (UPnP) and
        // says so on the terminal where there is none, as on most: a
        // connection that needs no such port loses nothing.
        for (const char* domain : {"gupnp-context", "gupnp-context-manager"})
            g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE), Unheard,
                              nullptr);
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            std::string why = error != nullptr ? error->message : "it would not start";
            g_clear_error(&error);
            return "GStreamer: " + why;
        }
        // Looking for the plugins here gives a reason the player can act on. Without sctpenc, for
        // instance, the text starts "GStreamer has no sctpenc".
        for (const char* element : {"webrtcbin", "nicesrc", "sctpenc", "dtlsenc"}) {
            GstElementFactory* factory = gst_element_factory_find(element);
            if (factory == nullptr)
                return std::string("GStreamer has no ") + element +
                       " (install gstreamer1.0-plugins-bad and gstreamer1.0-nice)";
            gst_object_unref(factory);
        }
        return std::nullopt;
    }();
    return problem;
}

// No value for a channel in neither slot; the handlers then drop what came from it.
std::optional<Channel> ChannelOf(const RtcPeer::Parts& parts, GstWebRTCDataChannel* channel) {
    for (std::size_t i = 0; i < parts.Channels.size(); ++i)
        if (parts.Channels[i] == channel) return static_cast<Channel>(i);
    return std::nullopt;
}

void OnCandidate(GstElement*, guint line, gchar* candidate, gpointer data) {
    RtcPeer::Parts& parts = PartsOf(data);
    const std::string text = candidate != nullptr ? candidate : "";
    const std::lock_guard lock(parts.Lock);
    parts.GatheredAny = true;
    // With the mid of its line, so that a browser places it.
    const std::string mid = line < parts.Mids.size() ? parts.Mids[line] : "";
    if (!parts.Ending) parts.Events.Candidate(line, mid, text);
}

void OnIceState(GstElement* bin, GParamSpec*, gpointer data) {
    GstWebRTCICEConnectionState state{};
    g_object_get(bin, "ice-connection-state", &state, nullptr);
    // Only the final failure counts. A "disconnected" state is passed over, since ICE can recover
    // from it.
    if (state == GST_WEBRTC_ICE_CONNECTION_STATE_FAILED)
        PartsOf(data).Tell([](PeerEvents& events) { events.Failed(""); });
}

void OnGathering(GstElement* bin, GParamSpec*, gpointer data) {
    RtcPeer::Parts& parts = PartsOf(data);
    GstWebRTCICEGatheringState state{};
    g_object_get(bin, "ice-gathering-state", &state, nullptr);
    // Without a single candidate of its own this side reaches nobody; ICE
    // would only wait.
    const std::lock_guard lock(parts.Lock);
    // A relay-only peer whose TURN server gives it no relay address can end here, as it may use no
    // other kind of candidate.
    if (state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE && !parts.GatheredAny && !parts.Ending)
        parts.Events.Failed("");
}

void OnOpen(GstWebRTCDataChannel* channel, gpointer data) {
    RtcPeer::Parts& parts = PartsOf(data);
    // The opening of "handshake" alone stands for the connection; "advances" opens by itself and
    // is not reported, so Open says nothing about it.
    if (ChannelOf(parts, channel) == Channel::Handshake) parts.Tell([](PeerEvents& events) { events.Open(); });
}

void OnClose(GstWebRTCDataChannel* channel, gpointer data) {
    RtcPeer::Parts& parts = PartsOf(data);
    if (ChannelOf(parts, channel) == Channel::Handshake) parts.Tell([](PeerEvents& events) { events.Closed(); });
}

void OnData(GstWebRTCDataChannel* channel, GBytes* bytes, gpointer data) {
    RtcPeer::Parts& parts = PartsOf(data);
    const auto which = ChannelOf(parts, channel);
    if (!which || bytes == nullptr) return;
    gsize size = 0;
    const auto* start = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
    // The bytes belong to the signal's GBytes, so the event gets a copy that it can keep after the
    // handler returns.
    std::vector<std::uint8_t> copy(start, start + size);
    parts.Tell([&](PeerEvents& events) { events.Bytes(*which, std::move(copy)); });
}

void OnString(GstWebRTCDataChannel* channel, gchar* text, gpointer data) {
    RtcPeer::Parts& parts = PartsOf(data);
    const auto which = ChannelOf(parts, channel);
    if (!which || text == nullptr) return;
    std::string copy = text;
    parts.Tell([&](PeerEvents& events) { events.Text(*which, std::move(copy)); });
}

// Emits webrtcbin's `signal` with `argument` and `promise`, which webrtcbin
// holds until it replies.
void Ask(GstElement* bin, const char* signal, gpointer argument, GstPromise* promise) {
    // The caller's own reference to the promise is given up here, so it must not touch the promise
    // after this call.
    g_signal_emit_by_name(bin, signal, argument, promise);
    gst_promise_unref(promise);
}

// A promise whose reply goes to `then` with the parts, unless they are ending.
using Reply = void (*)(RtcPeer::Parts&, const GstStructure*);
// Lives as long as the promise, whose destroy notifier deletes it. Until then it keeps the parts
// alive, even if the peer is gone before the reply comes.
struct Pending {
    Shared Parts;
    Reply Then;
};
GstPromise* PromiseFor(const Shared& parts, Reply then) {
    return gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
            auto* pending = static_cast<Pending*>(data);
            // The change function also runs when a promise is interrupted or expires, and there is
            // no reply to read then. The wait does not block, because the promise has already left
            // its pending state.
            if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) return;
            const GstStructure* reply = gst_promise_get_reply(promise);
            // The reply's function runs with the lock held and Ending checked, which is why
            // SetLocal calls the events directly rather than through Tell.
            const std::lock_guard lock(pending->Parts->Lock);
            if (!pending->Parts->Ending) pending->Then(*pending->Parts, reply);
        },
        new Pending{parts, then}, [](gpointer data) { delete static_cast<Pending*>(data); });
}

// The offer or answer made: set as this side's, and told to the other.
void SetLocal(RtcPeer::Parts& parts, const GstStructure* reply) {
    // This word is both the field of webrtcbin's reply and the type told to the other side.
    const char* field = parts.Offering ? "offer" : "answer";
    GstWebRTCSessionDescription* description = nullptr;
    if (reply == nullptr ||
        !gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr) ||
        description == nullptr) {
        parts.Events.Failed(std::string("webrtcbin made no ") + field);
        return;
    }
    // Filled before the description is set, because setting it starts the gathering and
    // OnCandidate looks its mids up here. As the lock is held throughout, a candidate found on
    // another thread waits until the description has been told, so the other side hears of the
    // description first.
    parts.Mids.clear();
    for (guint i = 0; i < gst_sdp_message_medias_len(description->sdp); ++i) {
        const gchar* mid = gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(description->sdp, i), "mid");
        parts.Mids.emplace_back(mid != nullptr ? mid : "");
    }
    g_signal_emit_by_name(parts.Bin, "set-local-description", description, nullptr);
    // GStreamer allocates this text and the caller frees it; the description is this function's
    // own copy too, freed below.
    gchar* sdp = gst_sdp_message_as_text(description->sdp);
    const std::string text = sdp;
    g_free(sdp);
    gst_webrtc_session_description_free(description);
    parts.Events.Description(field, text);
}

gboolean OnBus(GstBus*, GstMessage* message, gpointer data) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const std::string why = error != nullptr ? error->message : "an error";
        g_clear_error(&error);
        PartsOf(data).Tell([&](PeerEvents& events) { events.Failed("GStreamer: " + why); });
    }
    // Keeps the watch in place after an error; the destructor removes it.
    return G_SOURCE_CONTINUE;
}

// The channels are negotiated: nothing announces them to the other side, which has to create its
// own with the same ids and options. That is why no handler waits for incoming channels.
GstWebRTCDataChannel* MakeChannel(GstElement* bin, const char* label, int id, bool ordered) {
    GstStructure* options = gst_structure_new("application/data-channel", "negotiated", G_TYPE_BOOLEAN, TRUE, "id",
                                              G_TYPE_INT, id, "ordered", G_TYPE_BOOLEAN, ordered ? TRUE : FALSE,
                                              nullptr);
    // With no retransmission a lost message stays lost, and with no order a late one does not hold
    // back those after it.
    if (!ordered) gst_structure_set(options, "max-retransmits", G_TYPE_INT, 0, nullptr);
    GstWebRTCDataChannel* channel = nullptr;
    // The signal hands over a reference to the new channel, or leaves null when it made none.
    g_signal_emit_by_name(bin, "create-data-channel", label, options, &channel);
    gst_structure_free(options);
    return channel;
}

}  // namespace

std::optional<std::string> WebRtcMissing() { return Initialised(); }

// Gives the peer, or the reason there is none. Events can come from other threads before this
// returns, so what they use has to be ready before the call.
std::variant<std::unique_ptr<RtcPeer>, std::string> RtcPeer::Make(const IceSetup& ice, bool relayOnly, bool offering,
                                                                  PeerEvents events) {
    if (const auto& problem = Initialised()) return *problem;
    auto parts = std::make_shared<Parts>();
    parts->Events = std::move(events);
    parts->Offering = offering;
    parts->Pipeline = gst_pipeline_new("match");
    parts->Bin = gst_element_factory_make("webrtcbin", "peer");
    if (parts->Pipeline == nullptr || parts->Bin == nullptr) return std::string("GStreamer made no webrtcbin");
    gst_bin_add(GST_BIN(parts->Pipeline), parts->Bin);
    // One transport for everything, as a browser bundles; UDP only, which
    // keeps the candidates few (the relay is reached over UDP too).
    g_object_set(parts->Bin, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    // Reading the property gives a reference of its own, dropped once the option is set.
    GObject* agent = nullptr;
    g_object_get(parts->Bin, "ice-agent", &agent, nullptr);
    if (agent != nullptr) {
        g_object_set(agent, "ice-tcp", FALSE, nullptr);
        g_object_unref(agent);
    }
    if (relayOnly) g_object_set(parts->Bin, "ice-transport-policy", GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY, nullptr);
    if (!ice.Stun.empty()) g_object_set(parts->Bin, "stun-server", ice.Stun.c_str(), nullptr);
    for (const std::string& turn : ice.Turn) {
        gboolean added = FALSE;
        g_signal_emit_by_name(parts->Bin, "add-turn-server", turn.c_str(), &added);
    }
    // The handlers are connected before the pipeline starts, so no candidate or change of state
    // slips by.
    Connect(parts->Bin, "on-ice-candidate", OnCandidate, parts);
    Connect(parts->Bin, "notify::ice-connection-state", OnIceState, parts);
    Connect(parts->Bin, "notify::ice-gathering-state", OnGathering, parts);
    GstBus* bus = gst_element_get_bus(parts->Pipeline);
    // The watch belongs to the thread-default main context of the thread that calls Make; errors
    // are only reported while that context is being run.
    gst_bus_add_watch_full(bus, G_PRIORITY_DEFAULT, OnBus, new Shared(parts), FreeSharedNotify);
    gst_object_unref(bus);
    if (gst_element_set_state(parts->Pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // Never handed out: the peer is made for its destructor, which stops the pipeline,
        // disconnects the handlers and removes the watch. The missing channels are null and
        // skipped there.
        auto peer = std::unique_ptr<RtcPeer>(new RtcPeer(std::move(parts)));
        return std::string("GStreamer would not start webrtcbin");
    }
    // webrtcbin creates channels only once it has left the NULL state, so this follows the start.
    // It also has to come before the offer is asked for, or the offer would have no media line for
    // data.
    parts->Channels[0] = MakeChannel(parts->Bin, "handshake", 0, true);
    parts->Channels[1] = MakeChannel(parts->Bin, "advances", 1, false);
    for (GstWebRTCDataChannel* channel : parts->Channels) {
        if (channel == nullptr) {
            auto peer = std::unique_ptr<RtcPeer>(new RtcPeer(std::move(parts)));
            return std::string("webrtcbin made no data channel");
        }
        // Both channels are already in their slots, so ChannelOf recognises them from the first
        // signal on.
        Connect(channel, "on-open", OnOpen, parts);
        Connect(channel, "on-close", OnClose, parts);
        Connect(channel, "on-message-data", OnData, parts);
        Connect(channel, "on-message-string", OnString, parts);
    }
    // The answering side asks for nothing yet; TakeDescription carries on from the other side's
    // offer.
    if (offering) Ask(parts->Bin, "create-offer", nullptr, PromiseFor(parts, SetLocal));
    return std::unique_ptr<RtcPeer>(new RtcPeer(std::move(parts)));
}

RtcPeer::RtcPeer(std::shared_ptr<Parts> parts) : Inner(std::move(parts)) {}

RtcPeer::~RtcPeer() {
    {
        // Waits for an event in progress on another thread to finish. The lock is released again
        // before the pipeline stops, because stopping may wait for a thread that itself wants the
        // lock.
        const std::lock_guard lock(Inner->Lock);
        Inner->Ending = true;
    }
    // GStreamer requires an element to be in the NULL state before its last reference goes.
    gst_element_set_state(Inner->Pipeline, GST_STATE_NULL);
    // The handlers hold the parts: without them, the parts go with the peer.
    for (const auto& [instance, id] : Inner->Handlers) g_signal_handler_disconnect(instance, id);
    Inner->Handlers.clear();
    for (GstWebRTCDataChannel*& channel : Inner->Channels) {
        if (channel != nullptr) g_object_unref(channel);
        channel = nullptr;
    }
    // Frees the watch's share of the parts, and has to come while the pipeline still holds its
    // bus.
    gst_bus_remove_watch(GST_ELEMENT_BUS(Inner->Pipeline));
    gst_object_unref(Inner->Pipeline);
}

// Any type other than "offer" is taken as an answer.
void RtcPeer::TakeDescription(const std::string& type, const std::string& sdp) {
    GstSDPMessage* message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.c_str(), &message) != GST_SDP_OK) {
        Inner->Tell([](PeerEvents& events) { events.Failed("the other side's session description is unreadable"); });
        return;
    }
    const bool offer = type == "offer";
    // The description takes over the parsed message, so freeing it at the end frees both.
    GstWebRTCSessionDescription* description =
        gst_webrtc_session_description_new(offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, message);
    if (offer) {
        // Once the offer is taken, the answer.
        Ask(Inner->Bin, "set-remote-description", description, PromiseFor(Inner, [](Parts& parts, const GstStructure*) {
                Ask(parts.Bin, "create-answer", nullptr, PromiseFor(parts.shared_from_this(), SetLocal));
            }));
    } else {
        g_signal_emit_by_name(Inner->Bin, "set-remote-description", description, nullptr);
    }
    gst_webrtc_session_description_free(description);
}

namespace {

// The candidate type ("host", "srflx", "prflx", "relay") of the candidate
// `id` names in `stats`.
std::string CandidateType(const GstStructure* stats, const gchar* id) {
    // The id is itself the name of a field in the stats. An id that is null or names no structure
    // gives an empty type, which never counts as a relay.
    if (id == nullptr || !gst_structure_has_field_typed(stats, id, GST_TYPE_STRUCTURE)) return "";
    const GstStructure* candidate = gst_value_get_structure(gst_structure_get_value(stats, id));
    const gchar* type = gst_structure_get_string(candidate, "candidate-type");
    return type != nullptr ? type : "";
}

}  // namespace

// Returns at once. The answer comes later through `found`, under the lock and probably on another
// thread, and not at all once the peer is ending or if the promise gets no reply.
void RtcPeer::FindPath(std::function<void(bool relayed)> found) {
    struct Asked {
        Shared Parts;
        std::function<void(bool)> Found;
    };
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
            auto* asked = static_cast<Asked*>(data);
            if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) return;
            const GstStructure* stats = gst_promise_get_reply(promise);
            // One relayed end is enough: a local "host" candidate paired with a remote "relay" one
            // gives true, while "host" with "srflx" stays false.
            bool relayed = false;
            // webrtcbin reports the pair it chose: its two candidates' types.
            for (int i = 0; stats != nullptr && i < gst_structure_n_fields(stats); ++i) {
                const GValue* value = gst_structure_get_value(stats, gst_structure_nth_field_name(stats, i));
                if (!GST_VALUE_HOLDS_STRUCTURE(value)) continue;
                const GstStructure* entry = gst_value_get_structure(value);
                GstWebRTCStatsType type{};
                if (!gst_structure_get(entry, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr) ||
                    type != GST_WEBRTC_STATS_CANDIDATE_PAIR)
                    continue;
                for (const char* side : {"local-candidate-id", "remote-candidate-id"})
                    if (CandidateType(stats, gst_structure_get_string(entry, side)) == "relay") relayed = true;
            }
            const std::lock_guard lock(asked->Parts->Lock);
            if (!asked->Parts->Ending) asked->Found(relayed);
        },
        new Asked{Inner, std::move(found)}, [](gpointer data) { delete static_cast<Asked*>(data); });
    Ask(Inner->Bin, "get-stats", nullptr, promise);
}

void RtcPeer::TakeCandidate(unsigned line, const std::string& candidate) {
    // An empty candidate is WebRTC's mark for the end of the candidates and names no address to
    // try.
    if (candidate.empty()) return;
    g_signal_emit_by_name(Inner->Bin, "add-ice-candidate", line, candidate.c_str());
}

bool RtcPeer::Send(Channel channel, std::span<const std::uint8_t> bytes) {
    // GLib copies the bytes, so the caller may reuse its buffer as soon as this returns.
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    const gboolean sent =
        gst_webrtc_data_channel_send_data_full(Inner->Channels[static_cast<std::size_t>(channel)], data, nullptr);
    g_bytes_unref(data);
    return sent != FALSE;
}

bool RtcPeer::SendText(Channel channel, const std::string& text) {
    // The text goes as a C string, so it would end at the first zero byte; binary data belongs in
    // Send.
    return gst_webrtc_data_channel_send_string_full(Inner->Channels[static_cast<std::size_t>(channel)], text.c_str(),
                                                    nullptr) != FALSE;
}

std::uint64_t RtcPeer::Buffered(Channel channel) const {
    // Has to be 64 bits wide, since g_object_get writes the property through a bare pointer
    // without checking the size.
    guint64 buffered = 0;
    g_object_get(Inner->Channels[static_cast<std::size_t>(channel)], "buffered-amount", &buffered, nullptr);
    return buffered;
}

}  // namespace qv::webrtc
