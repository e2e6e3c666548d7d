#include "gltffile/gltf_json.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

bool IsSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// True when the parser would refuse the text for its bytes alone. Of the control characters it
// takes only tab, line feed and carriage return, and beyond ASCII only well-formed UTF-8 (inside
// strings); it ends the text at a NUL outside a string (and refuses one inside), so the bytes
// after a NUL are its to judge. An object starts with '{', after an optional byte order mark and
// whitespace, and ends with '}' and whitespace.
bool RuledOut(const unsigned char* p, size_t size) {
    size_t end = 0;
    while (end < size) {
        const unsigned char c = p[end];
        if (c >= 0x20 && c < 0x80) {
            ++end;
            continue;
        }
        if (c == 0) break;
        if (c < 0x20) {
            if (!IsSpace(c)) return true;
            ++end;
            continue;
        }
        // The lead byte gives the sequence's length and the range of its second byte.
        unsigned char low = 0x80, high = 0xBF;
        size_t more = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return true;
        }
        if (size - end <= more || p[end + 1] < low || p[end + 1] > high) return true;
        for (size_t k = 2; k <= more; ++k)
            if (p[end + k] < 0x80 || p[end + k] > 0xBF) return true;
        end += more + 1;
    }
    size_t first = end >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;
    while (first < end && IsSpace(p[first])) ++first;
    size_t last = end;
    while (last > first && IsSpace(p[last - 1])) --last;
    return last - first < 2 || p[first] != '{' || p[last - 1] != '}';
}

using json = nlohmann::json;

// The parser's events for one text, kept until the whole text has parsed: a broken text then
// costs the parse alone, with no value built and torn down. Strings are moved out of the parser,
// and each container knows its size, so building the value copies no string and grows no array.
class Recording {
public:
    // Room for the events of a usual document of that size (a value or key every 8 bytes, a
    // string every 16), so that the lists seldom grow; no more than a few hundred KiB up front.
    explicit Recording(size_t size) {
        events.reserve(std::min<size_t>(size / 8, 1 << 14));
        strings.reserve(std::min<size_t>(size / 16, 1 << 13));
    }

    bool null() { return Value(Kind::Null); }
    bool boolean(bool v) { return Value(v ? Kind::True : Kind::False); }
    bool number_integer(json::number_integer_t v) {
        Value(Kind::Integer);
        events.back().integer = v;
        return true;
    }
    bool number_unsigned(json::number_unsigned_t v) {
        Value(Kind::Unsigned);
        events.back().whole = v;
        return true;
    }
    bool number_float(json::number_float_t v, const json::string_t&) {
        Value(Kind::Float);
        events.back().real = v;
        return true;
    }
    bool string(json::string_t& v) {
        Value(Kind::String);
        events.back().whole = strings.size();
        strings.push_back(std::move(v));
        return true;
    }
    bool binary(json::binary_t&) { return false; }  // JSON text has none
    bool start_object(size_t) { return Open(Kind::Object); }
    bool key(json::string_t& k) {
        ++events[open.back()].whole;
        events.push_back({Kind::Key, {strings.size()}});
        strings.push_back(std::move(k));
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(size_t) { return Open(Kind::Array); }
    bool end_array() { return Close(); }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

    bool IsObject() const { return !events.empty() && events[0].kind == Kind::Object; }
    // The value as the library's own parser builds it (a key given twice keeps its last value).
    void Build(json& root) {
        std::vector<std::pair<json*, uint64_t>> filling;  // containers, members still to come
        for (size_t i = 0; i < events.size(); ++i) {
            json* slot = &root;
            if (!filling.empty()) {
                json& parent = *filling.back().first;
                if (parent.is_object()) {
                    slot = &parent.get_ref<json::object_t&>()[std::move(strings[events[i].whole])];
                    ++i;
                } else {
                    slot = &parent.get_ref<json::array_t&>().emplace_back();
                }
                if (--filling.back().second == 0) filling.pop_back();
            }
            const Event& e = events[i];
            switch (e.kind) {
                case Kind::Null:
                    *slot = nullptr;
                    break;
                case Kind::True:
                case Kind::False:
                    *slot = e.kind == Kind::True;
                    break;
                case Kind::Integer:
                    *slot = e.integer;
                    break;
                case Kind::Unsigned:
                    *slot = e.whole;
                    break;
                case Kind::Float:
                    *slot = e.real;
                    break;
                case Kind::String:
                    *slot = std::move(strings[e.whole]);
                    break;
                case Kind::Object:
                    *slot = json::object();
                    if (e.whole) filling.emplace_back(slot, e.whole);
                    break;
                case Kind::Array:
                    *slot = json::array();
                    slot->get_ref<json::array_t&>().reserve(e.whole);
                    if (e.whole) filling.emplace_back(slot, e.whole);
                    break;
                case Kind::Key:
                    break;
            }
        }
    }

private:
    enum class Kind : unsigned char {
        Null,
        True,
        False,
        Integer,
        Unsigned,
        Float,
        String,
        Object,
        Array,
        Key
    };
    struct Event {
        Kind kind;
        union {
            uint64_t whole;  // an unsigned number, a string's index, or a container's size
            json::number_integer_t integer;
            json::number_float_t real;
        };
    };
    bool Value(Kind kind) {
        if (!open.empty() && events[open.back()].kind == Kind::Array) ++events[open.back()].whole;
        events.push_back({kind, {0}});
        return true;
    }
    bool Open(Kind kind) {
        Value(kind);
        open.push_back(events.size() - 1);
        return true;
    }
    bool Close() {
        open.pop_back();
        return true;
    }

    std::vector<Event> events;
    std::vector<std::string> strings;
    std::vector<size_t> open;  // events of the containers not yet closed
};

}  // namespace

bool ParseJsonObject(const char* text, size_t size, json& value) {
    value = json();
    if (RuledOut(reinterpret_cast<const unsigned char*>(text), size)) return false;
    Recording recording(size);
    if (!json::sax_parse(text, text + size, &recording) || !recording.IsObject()) return false;
    recording.Build(value);
    return true;
}

std::string DumpJson(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

thread_local const ParsedJson* handedOver = nullptr;

}  // namespace

ParsedJson::ParsedJson(const char* text, size_t size, const nlohmann::json& value)
    : text(text), size(size), value(&value), outer(handedOver) {
    handedOver = this;
}

ParsedJson::~ParsedJson() {
    handedOver = outer;
}

void LibraryJsonParse(nlohmann::json& value, const char* text, size_t size, bool throwExc) {
    for (const ParsedJson* h = handedOver; h; h = h->outer)
        if (h->text == text && h->size == size) {
            value = *h->value;
            return;
        }
    value = nlohmann::json::parse(text, text + size, nullptr, throwExc);
}
