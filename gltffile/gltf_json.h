#pragma once

#include <nlohmann/json.hpp>
#include <string>

// JSON text to a value and back, in a unit of its own: the parser and writer are the library's,
// built once and kept apart from the reader's checks (the fuzzer steers by those alone).
bool ParseJson(const std::string& text, nlohmann::json& value);
std::string DumpJson(const nlohmann::json& value);
