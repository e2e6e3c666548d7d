#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

// JSON text to a value and back, in a unit of its own: the parser and writer are the library's,
// built once and kept apart from the reader's checks (the fuzzer steers by those alone).

// The value of JSON text that is one object, or false. Text that its bytes alone rule out (a
// control character, a broken UTF-8 sequence, no brace at either end) is refused before any value
// is built, since most broken files break so and building values is most of a parse's cost.
bool ParseJsonObject(const char* text, size_t size, nlohmann::json& value);
std::string DumpJson(const nlohmann::json& value);

// While one lives, the glTF library's parse of exactly these bytes on this thread is a copy of
// `value`, which the reader parsed from them already: a copy costs a third of a parse.
class ParsedJson {
public:
    ParsedJson(const char* text, size_t size, const nlohmann::json& value);
    ~ParsedJson();
    ParsedJson(const ParsedJson&) = delete;
    ParsedJson& operator=(const ParsedJson&) = delete;

private:
    const char* text;
    size_t size;
    const nlohmann::json* value;
    const ParsedJson* outer;
    friend void LibraryJsonParse(nlohmann::json&, const char*, size_t, bool);
};

// The glTF library's parse of a document's JSON: the value handed over for these bytes, else the
// text parsed as the library parses it.
void LibraryJsonParse(nlohmann::json& value, const char* text, size_t size, bool throwExc);

namespace tinygltf {
// Declared before the library, this is the parse its loader calls: unqualified lookup from inside
// the library's namespace finds it ahead of the library's own, which is only in the file's
// unnamed namespace.
inline void JsonParse(nlohmann::json& value, const char* text, size_t size, bool throwExc = false) {
    LibraryJsonParse(value, text, size, throwExc);
}
}  // namespace tinygltf
