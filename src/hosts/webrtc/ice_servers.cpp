// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/webrtc/ice_servers.h"

#include <glib.h>

#include "hosts/webrtc/json_fields.h"

namespace qv::webrtc {
namespace {

std::string Escaped(const char* text) {
    char* escaped = g_uri_escape_string(text, nullptr, FALSE);
    std::string result = escaped;
    g_free(escaped);
    return result;
}

// A browser's "stun:HOST:PORT" with webrtcbin's "//"; "" for another scheme.
std::string WithSlashes(std::string_view url, std::string_view scheme, std::string_view userinfo) {
    if (!url.starts_with(scheme) || url.size() <= scheme.size() || url[scheme.size()] != ':') return "";
    std::string_view rest = url.substr(scheme.size() + 1);
    if (rest.starts_with("//")) rest.remove_prefix(2);
    if (rest.empty()) return "";
    return std::string(scheme) + "://" + std::string(userinfo) + std::string(rest);
}

void TakeServer(JsonObject* server, IceSetup& setup) {
    if (!json_object_has_member(server, "urls")) return;
    JsonNode* urls = json_object_get_member(server, "urls");
    std::vector<std::string> list;
    if (JSON_NODE_HOLDS_VALUE(urls) && json_node_get_value_type(urls) == G_TYPE_STRING) {
        list.emplace_back(json_node_get_string(urls));
    } else if (JSON_NODE_HOLDS_ARRAY(urls)) {
        JsonArray* array = json_node_get_array(urls);
        for (guint i = 0; i < json_array_get_length(array); ++i) {
            JsonNode* url = json_array_get_element(array, i);
            if (JSON_NODE_HOLDS_VALUE(url) && json_node_get_value_type(url) == G_TYPE_STRING)
                list.emplace_back(json_node_get_string(url));
        }
    }
    const auto user = StringField(server, "username");
    const auto password = StringField(server, "credential");
    const std::string userinfo = user && password ? Escaped(user->c_str()) + ":" + Escaped(password->c_str()) + "@"
                                                  : "";
    for (const std::string& url : list) {
        for (const char* scheme : {"stun", "stuns"}) {
            const std::string stun = WithSlashes(url, scheme, "");
            if (!stun.empty() && setup.Stun.empty()) setup.Stun = stun;
        }
        // A TURN server without a credential is of no use.
        if (userinfo.empty()) continue;
        for (const char* scheme : {"turn", "turns"}) {
            const std::string turn = WithSlashes(url, scheme, userinfo);
            if (!turn.empty()) setup.Turn.push_back(turn);
        }
    }
}

}  // namespace

IceSetup ReadIceServers(std::string_view json) {
    IceSetup setup;
    const Parsed parsed = ParseJson(json);
    JsonNode* root = json_parser_get_root(parsed.get());
    if (root == nullptr || !JSON_NODE_HOLDS_ARRAY(root)) return setup;
    JsonArray* servers = json_node_get_array(root);
    for (guint i = 0; i < json_array_get_length(servers); ++i) {
        JsonNode* server = json_array_get_element(servers, i);
        if (JSON_NODE_HOLDS_OBJECT(server)) TakeServer(json_node_get_object(server), setup);
    }
    return setup;
}

}  // namespace qv::webrtc
