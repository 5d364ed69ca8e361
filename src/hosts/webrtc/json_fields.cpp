// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/webrtc/json_fields.h"

namespace qv::webrtc {
namespace {

std::string Written(JsonBuilder* builder) {
    JsonNode* root = json_builder_get_root(builder);
    std::string text = JsonText(root);
    json_node_unref(root);
    g_object_unref(builder);
    return text;
}

}  // namespace

Parsed ParseJson(std::string_view text) {
    Parsed parser(json_parser_new());
    if (!json_parser_load_from_data(parser.get(), text.data(), static_cast<gssize>(text.size()), nullptr))
        return Parsed(json_parser_new());
    return parser;
}

JsonObject* RootObject(const Parsed& parsed) {
    JsonNode* root = json_parser_get_root(parsed.get());
    return root != nullptr && JSON_NODE_HOLDS_OBJECT(root) ? json_node_get_object(root) : nullptr;
}

std::optional<std::string> StringField(JsonObject* object, const char* name) {
    if (object == nullptr || !json_object_has_member(object, name)) return std::nullopt;
    JsonNode* node = json_object_get_member(object, name);
    if (!JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING) return std::nullopt;
    return std::string(json_node_get_string(node));
}

std::string JsonText(JsonNode* node) {
    char* text = json_to_string(node, FALSE);
    std::string result = text;
    g_free(text);
    return result;
}

std::string OneField(const char* name, const std::string& value) {
    JsonBuilder* builder = json_builder_new();
    json_builder_begin_object(builder);
    json_builder_set_member_name(builder, name);
    json_builder_add_string_value(builder, value.c_str());
    json_builder_end_object(builder);
    return Written(builder);
}

std::string OneFlag(const char* name) {
    JsonBuilder* builder = json_builder_new();
    json_builder_begin_object(builder);
    json_builder_set_member_name(builder, name);
    json_builder_add_boolean_value(builder, TRUE);
    json_builder_end_object(builder);
    return Written(builder);
}

}  // namespace qv::webrtc
