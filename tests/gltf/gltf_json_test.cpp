/*
 * Holds the project's JSON reader to the verdicts and values of nlohmann's parser, over a table of
 * texts that are taken or refused. A second test covers the handing over of a parsed value to
 * tinygltf: while a ParsedJson is alive, a load of exactly those bytes uses its value. The test
 * alters that value first, so the node's name shows whether it or the text was read.
 */
#include "gltffile/gltf_json.h"

#include <gtest/gtest.h>

#include <string>

#include "gltffile/tiny_gltf_config.h"

namespace {

using json = nlohmann::json;

struct JsonCase {
    const char* name;
    // A std::string rather than a char pointer, because some cases hold a NUL and the reader is
    // given the full length.
    std::string text;
    bool object;  // what the library's own parser makes of it: a JSON object, or nothing
};

class JsonText : public testing::TestWithParam<JsonCase> {};

// The reader refuses early what it can tell from the bytes, and builds the rest itself from the
// library's events: either way its verdict and value are the library parser's own.
TEST_P(JsonText, IsTakenOrRefusedAsTheLibrarysParserTakesIt) {
    const JsonCase& c = GetParam();
    // With exceptions turned off, a text that fails to parse gives a discarded value instead of
    // throwing.
    const json expected = json::parse(c.text, nullptr, false);
    // Tests the table against the library first, so a wrong expectation stops here and is not
    // blamed on the reader. An array such as [{}] parses but is no object, and so counts as
    // refused.
    ASSERT_EQ(!expected.is_discarded() && expected.is_object(), c.object) << "the case is wrong";
    json value;
    EXPECT_EQ(ParseJsonObject(c.text.data(), c.text.size(), value), c.object);
    if (c.object) {
        EXPECT_EQ(value, expected);
        // Equality alone is too loose, since json takes -0.0 and 0.0, or 1 and 1.0, as equal; the
        // dumps are compared as well.
        EXPECT_EQ(DumpJson(value), DumpJson(expected));
    }
}

// Cases come in pairs about a limit. A NUL after the finished object ends the text whatever
// follows, but one in a string or before the closing brace refuses it. ED 9F BF is taken where ED
// A0 80, a surrogate, is not. Texts with a NUL give their length, as the constructor from a
// pointer alone would stop at it; the length must be kept right when such a text is edited.
const JsonCase kTexts[] = {
    {"empty_object", "{}", true},
    {"spaces_around", " \r\n\t{ \"a\" : 1 }\n", true},
    {"nested", R"({"a":[1,[2,[]],{"b":{}}],"c":{"d":[{"e":null}]}})", true},
    {"numbers", R"({"i":-9223372036854775808,"u":18446744073709551615,"f":-1.5e-7,"z":0,"n":-0.0})",
     true},
    {"literals_and_strings", R"({"t":true,"f":false,"n":null,"s":"a\"\\\/\b\f\n\r\tb\u00e9"})",
     true},
    {"long_strings_and_keys",
     R"({"a key longer than any short string":"a value longer than any short string"})", true},
    {"a_key_twice_keeps_the_last", R"({"a":[1,2,3],"b":0,"a":{"c":1}})", true},
    {"byte_order_mark", "\xEF\xBB\xBF{\"a\":1}", true},
    {"utf8_of_every_length",
     "{\"s\":\"\xC3\xA9 \xE2\x82\xAC \xED\x9F\xBF \xF0\x9F\x98\x80 "
     "\xF4\x8F\xBF\xBF\"}",
     true},
    {"a_nul_ends_the_text", std::string("{\"a\":1}\0 never read \x01\xFF", 22), true},
    {"a_nul_after_spaces", std::string("{\"a\":1}  \n\0}", 12), true},
    {"empty", "", false},
    {"only_spaces", " \n ", false},
    {"an_array", "[{}]", false},
    {"a_string", "\"{}\"", false},
    {"unclosed", "{\"asset\": ", false},
    {"one_brace", "{", false},
    {"no_closing_brace", "{\"a\":1", false},
    {"text_after", "{\"a\":1} x", false},
    {"two_objects", "{} {}", false},
    {"a_brace_too_many", "{\"a\":1}}", false},
    {"trailing_comma", "{\"a\":1,}", false},
    {"a_control_character", "{\"a\":\x01}", false},
    {"a_control_character_in_a_string", "{\"a\":\"\x1F\"}", false},
    {"a_tab_in_a_string", "{\"a\":\"\t\"}", false},
    {"a_nul_in_a_string", std::string("{\"a\":\"\0\"}", 9), false},
    {"a_nul_before_the_end", std::string("{\"a\":1\0}", 8), false},
    {"a_byte_beyond_ascii_outside_a_string", "{\"a\":1\xC3\xA9}", false},
    {"a_continuation_byte_alone", "{\"a\":\"\x80\"}", false},
    {"an_overlong_sequence", "{\"a\":\"\xC0\x80\"}", false},
    {"an_overlong_three_bytes", "{\"a\":\"\xE0\x9F\xBF\"}", false},
    {"a_surrogate", "{\"a\":\"\xED\xA0\x80\"}", false},
    {"beyond_unicode", "{\"a\":\"\xF4\x90\x80\x80\"}", false},
    {"a_lead_byte_of_none", "{\"a\":\"\xF5\x80\x80\x80\"}", false},
    {"a_sequence_cut_by_the_quote", "{\"a\":\"\xE2\x82\"}", false},
    {"a_sequence_cut_by_the_end", "{\"a\":\"\xF0\x9F\x98", false},
    {"a_broken_byte_order_mark", "\xEF\xBB{\"a\":1}", false},
    {"a_byte_order_mark_after_a_space", " \xEF\xBB\xBF{\"a\":1}", false},
    {"a_number_too_large", "{\"a\":1e400}", false},
    {"a_comment", "{\"a\":1 /* no */}", false},
    {"a_lone_surrogate_escape", "{\"a\":\"\\ud800\"}", false},
};

// The case names become test names, which GoogleTest wants unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Texts, JsonText, testing::ValuesIn(kTexts),
                         [](const testing::TestParamInfo<JsonCase>& i) { return i.param.name; });

// The glTF library takes the reader's parse of a document instead of parsing the same bytes
// again; any other text it parses itself.
TEST(ParsedJsonHandOver, TheLibraryTakesTheValueHandedOverForThoseBytesOnly) {
    const std::string text = R"({"asset":{"version":"2.0"},"nodes":[{"name":"in the text"}]})";
    // Equal characters in a buffer of their own, to show that the match goes by address and not by
    // content.
    const std::string other = text;
    json handed = json::parse(text);
    handed["nodes"][0]["name"] = "handed over";
    // Takes the string by reference so that the loader sees the caller's own buffer; a copy would
    // have another address and never match. A refused load returns its error as the name, which
    // then shows in the failed comparison.
    auto nodeName = [](const std::string& bytes) {
        tinygltf::TinyGLTF loader;
        tinygltf::Model model;
        std::string err, warn;
        if (!loader.LoadASCIIFromString(&model, &err, &warn, bytes.data(),
                                        static_cast<unsigned>(bytes.size()), ""))
            return "refused: " + err;
        return model.nodes.empty() ? std::string("no node") : model.nodes[0].name;
    };
    EXPECT_EQ(nodeName(text), "in the text");
    {
        const ParsedJson parsed(text.data(), text.size(), handed);
        EXPECT_EQ(nodeName(text), "handed over");
        EXPECT_EQ(nodeName(other), "in the text");  // the same characters elsewhere
        {
            // Same start but one byte shorter, so it does not fit a load of the whole text, and it
            // must not hide the outer value that does.
            const ParsedJson cut(text.data(), text.size() - 1, handed);
            EXPECT_EQ(nodeName(text), "handed over");  // the outer one still holds
        }
    }
    // The hand-over ended with the scope of parsed, so the same bytes are parsed afresh.
    EXPECT_EQ(nodeName(text), "in the text");
}

}  // namespace
