#include "gltffile/gltf_json.h"

bool ParseJson(const std::string& text, nlohmann::json& value) {
    value = nlohmann::json::parse(text, nullptr, false);
    return !value.is_discarded();
}

std::string DumpJson(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
