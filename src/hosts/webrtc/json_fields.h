// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The JSON the page's server and the other page send, read through
// json-glib with every field's type checked before it is used, and the
// JSON this side sends, written by it.

#include <json-glib/json-glib.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qv::webrtc {

struct ObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
};
using Parsed = std::unique_ptr<JsonParser, ObjectDeleter>;

// The parser holding `text`'s value; its root is null when `text` is no JSON.
Parsed ParseJson(std::string_view text);
// The root of `parsed` when it is an object, else null.
JsonObject* RootObject(const Parsed& parsed);
// The member `name` of `object` when it is a string.
std::optional<std::string> StringField(JsonObject* object, const char* name);
// `node` written out compactly.
std::string JsonText(JsonNode* node);
// {"NAME": VALUE} written out, VALUE a string or true.
std::string OneField(const char* name, const std::string& value);
std::string OneFlag(const char* name);

}  // namespace qv::webrtc
