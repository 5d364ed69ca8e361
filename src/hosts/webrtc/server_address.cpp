// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/webrtc/server_address.h"

#include <glib.h>

#include <algorithm>
#include <memory>

#include "hosts/key_script/shown_text.h"

namespace qv::webrtc {
namespace {

constexpr std::size_t CodeLength = 11;
constexpr std::size_t WatchCodeLength = 22;
constexpr const char* JoinFragment = "join=";
constexpr const char* ModuleName = "quindravolex.wasm";

struct UriDeleter {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
struct TextDeleter {
    void operator()(char* text) const { g_free(text); }
};
using Text = std::unique_ptr<char, TextDeleter>;

bool IsCodeOf(const std::string& code, std::size_t length) {
    return code.size() == length &&
           std::all_of(code.begin(), code.end(), [](char c) { return g_ascii_isalnum(c) || c == '_' || c == '-'; });
}

}  // namespace

bool IsRoomCode(const std::string& code) { return IsCodeOf(code, CodeLength); }
bool IsWatchCode(const std::string& code) { return IsCodeOf(code, WatchCodeLength); }

std::variant<ServerAddress, std::string> ParseServerAddress(const std::string& text, bool joining) {
    const std::string option = joining ? "--join-link" : "--online";
    const std::string wanted = joining ? " wants a page's link, http://SERVER/#join=CODE, not "
                                       : " wants the page's address, http://SERVER/, not ";
    GError* error = nullptr;
    std::unique_ptr<GUri, UriDeleter> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, &error));
    if (!uri) {
        g_clear_error(&error);
        return option + wanted + Quoted(text);
    }
    const std::string scheme = g_uri_get_scheme(uri.get());
    const char* host = g_uri_get_host(uri.get());
    // A name or an address, IPv6 without its brackets; no credentials.
    const auto hostChar = [](char c) { return g_ascii_isalnum(c) || c == '.' || c == '-' || c == ':'; };
    if ((scheme != "http" && scheme != "https") || host == nullptr || *host == '\0' ||
        !std::all_of(host, host + std::char_traits<char>::length(host), hostChar) ||
        g_uri_get_userinfo(uri.get()) != nullptr)
        return option + wanted + Quoted(text);
    ServerAddress server;
    // The host and port as written, an IPv6 address in its brackets.
    const Text origin(g_uri_join(G_URI_FLAGS_ENCODED, scheme.c_str(), nullptr, host, g_uri_get_port(uri.get()), "",
                                 nullptr, nullptr));
    server.Origin = origin.get();
    std::string path = g_uri_get_path(uri.get());
    if (path.empty()) path = "/";
    server.Page = server.Origin + path;
    server.Signal = (scheme == "https" ? "wss" : "ws") + server.Origin.substr(scheme.size()) + "/signal";
    // Beside the page, as the page's own relative fetch finds it.
    server.Module = server.Origin + path.substr(0, path.rfind('/') + 1) + ModuleName;
    // As the page's URLSearchParams has it: "relay", with a value or none.
    if (const char* query = g_uri_get_query(uri.get())) {
        const std::string params = std::string("&") + query + "&";
        server.RelayOnly = params.find("&relay&") != std::string::npos || params.find("&relay=") != std::string::npos;
    }
    const char* fragment = g_uri_get_fragment(uri.get());
    if (joining) {
        const std::string given = fragment != nullptr ? fragment : "";
        if (!given.starts_with(JoinFragment) || !IsRoomCode(given.substr(5)))
            return option + wanted + Quoted(text) + " (its #join=CODE is missing or not a match's code)";
        server.Code = given.substr(5);
    } else if (fragment != nullptr && std::string(fragment).starts_with(JoinFragment)) {
        return "--online makes a new match: a link with #join= is joined with --join-link";
    }
    return server;
}

std::string JoinLink(const ServerAddress& server, const std::string& code) {
    return server.Page + "#" + JoinFragment + code;
}

std::string WatchLink(const ServerAddress& server, const std::string& code) {
    return server.Page + "#watch-live=" + code;
}

}  // namespace qv::webrtc
