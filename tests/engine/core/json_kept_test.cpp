// The kept JSON reader against `json::parse`: the same texts taken and refused, the same
// values seen through its views, and its buffers reused across texts of every size.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/json.h"
#include "engine/core/json_kept.h"

using namespace eng;
using Kind = json::View::Kind;

namespace {

// Whether the view shows the value `json::parse` made: the same kind, truth and contents.
::testing::AssertionResult same(const json::View& view, const Var& value, const std::string& where = "$") {
    // Each failure names the place as a path built up by the recursion: the text of the second
    // item in the first case below is "$.items[1].text".
    auto fail = [&](const char* what) { return ::testing::AssertionFailure() << what << " at " << where; };
    // Checked at each level before the kind, so an empty text, array or object must be as falsy in
    // the view as in the Var.
    if (view.truthy() != value.truthy()) return fail("truth differs");
    switch (value.type()) {
        case Var::Type::Null: return view.is(Kind::Null) ? ::testing::AssertionSuccess() : fail("not null");
        case Var::Type::Bool:
            return view.is(Kind::Bool) && view.boolean() == value.truthy() ? ::testing::AssertionSuccess() : fail("bool");
        case Var::Type::Int:
        case Var::Type::Real:
            // Var keeps whole numbers and reals apart while the view has one Number kind, so both
            // are compared as reals.
            return view.is(Kind::Number) && view.number() == value.as_real() ? ::testing::AssertionSuccess() : fail("number");
        case Var::Type::Text:
            return view.is(Kind::Text) && view.text() == value.as_text() ? ::testing::AssertionSuccess() : fail("text");
        case Var::Type::Array: {
            if (!view.is(Kind::Array)) return fail("not an array");
            const Array a = value.as_array();
            int64_t i = 0;
            for (const json::View e : view.elements()) {
                // Stops before a[i] could run past the end when the view has more elements; the
                // count after the loop catches a view with fewer.
                if (i >= a.size()) return fail("more elements");
                if (auto r = same(e, a[i], where + "[" + std::to_string(i) + "]"); !r) return r;
                ++i;
            }
            return i == a.size() ? ::testing::AssertionSuccess() : fail("fewer elements");
        }
        case Var::Type::Dict: {
            if (!view.is(Kind::Object)) return fail("not an object");
            // Members are looked up by key, so their order does not matter. The Dict has one entry
            // per key: with "ok" given as false and then true, the view's lookup must also find
            // true.
            for (const auto& [key, member] : value.as_dict())
                if (auto r = same(view.member(key.as_text()), member, where + "." + key.as_text()); !r) return r;
            // A lookup that fell back on some other member would pass the loop above, so a key
            // absent from the texts must come back Missing.
            return view.member("no such member").is(Kind::Missing) ? ::testing::AssertionSuccess() : fail("phantom member");
        }
    }
    return fail("unknown type");
}

}  // namespace

TEST(KeptJsonReader, TakesAndReadsWhatParseDoes) {
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"a reply", R"({"ok": true, "items": [{"id": "a1", "text": "来自服务端", "color": "red"}, {"text": "无编号"}]})"},
        {"escapes", R"({"t": "line\nbreak \"q\" \u4e2d\ud83d\ude00 \\ /"})"},
        {"numbers", R"([0, -1, 1.5, 1e3, 9007199254740993, 18446744073709551615, -9223372036854775808, 2.5e-308])"},
        {"a repeated member: the last one holds", R"({"ok": false, "items": [1], "ok": true, "items": [2, 3]})"},
        {"empty and falsy things", R"({"a": {}, "b": [], "c": "", "d": 0, "e": null, "f": false})"},
        {"a byte-order mark", "\xEF\xBB\xBF{\"ok\": 1}"},
        {"a bare value", "\"just text\""},
        {"nesting to the limit", std::string(json::MAX_DEPTH, '[') + std::string(json::MAX_DEPTH, ']')},
        {"nesting past the limit", std::string(json::MAX_DEPTH + 1, '[') + std::string(json::MAX_DEPTH + 1, ']')},
        {"cut short", R"({"ok": tru)"},
        {"trailing text", R"({"ok": true} x)"},
        {"a trailing comma", R"([1, 2,])"},
        {"bad UTF-8", "{\"t\": \"\xC3\x28\"}"},
        {"a lone surrogate", R"({"t": "\ud800"})"},
        {"a NUL byte", std::string("{\"t\": 1}\0", 9)},
        {"a raw control character", "{\"t\": \"a\tb\"}"},
        {"nothing", ""},
        {"a leading zero", "[01]"},
        {"a whole number past 64 bits", R"({"id": 123456789012345678901234567890})"},
    };
    // One reader serves all the cases, so a text read after a refused one also shows that nothing
    // of the earlier text stays visible.
    json::KeptReader reader;
    for (const Case& c : cases) {
        const json::ParseResult parsed = json::parse(c.text);
        const json::KeptReader::Outcome got = reader.read(c.text);
        // NeedsParse is no verdict on the text: the reader leaves it to json::parse, so there is
        // nothing to compare beyond an empty root.
        if (got == json::KeptReader::Outcome::NeedsParse) {
            EXPECT_TRUE(reader.root().is(Kind::Missing)) << c.what;
            continue;  // `json::parse` decides these; the case for a long number must land here
        }
        // Past this point the reader has decided for itself, and taking or refusing must agree
        // with parse. ASSERT ends the test here because the root is compared next on the strength
        // of that agreement.
        ASSERT_EQ(got == json::KeptReader::Outcome::Read, parsed.ok) << c.what << ": " << parsed.error;
        if (parsed.ok) EXPECT_TRUE(same(reader.root(), parsed.value)) << c.what;
        else EXPECT_TRUE(reader.root().is(Kind::Missing)) << c.what;
    }
    // The loop accepts NeedsParse for any case but demands it of none; this pins it for the long
    // number. The second read checks that the answer does not change when the same text comes
    // again.
    EXPECT_EQ(reader.read(R"({"id": 123456789012345678901234567890})"), json::KeptReader::Outcome::NeedsParse);
    EXPECT_EQ(reader.read(R"({"id": 123456789012345678901234567890})"), json::KeptReader::Outcome::NeedsParse);
}

TEST(KeptJsonReader, ReadsTextsOfEverySizeOneAfterAnother) {
    // Short, long (past the size whose buffers are kept), short again, then one past the fast
    // reader: each read shows its own text only.
    auto list_of = [](size_t n) {
        // Makes an array of quoted counters: 3 gives ["0","1","2"], and 60000 gives 468891 bytes.
        // Each element tells its own index, so a leftover or shifted one shows up as a difference.
        std::string text = "[";
        for (size_t i = 0; i < n; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
        return text + "]";
    };
    json::KeptReader reader;
    // The order matters: 2 straight after 60000 would expose elements left from the long text, and
    // 5000 makes the reader grow again.
    for (size_t n : {size_t(3), size_t(60000), size_t(2), size_t(5000)}) {
        const std::string text = list_of(n);
        ASSERT_EQ(reader.read(text), json::KeptReader::Outcome::Read) << n;
        EXPECT_TRUE(same(reader.root(), json::parse(text).value)) << n;
    }
    // One byte over the limit. Blanks alone are not valid JSON, yet the answer is NeedsParse and
    // not a refusal: the length settles it.
    EXPECT_EQ(reader.read(std::string(json::FAST_READER_UP_TO + 1, ' ')), json::KeptReader::Outcome::NeedsParse);
    // The same reader must still work after turning a text away for its size.
    ASSERT_EQ(reader.read("{\"after\": [true]}"), json::KeptReader::Outcome::Read);
    EXPECT_TRUE(reader.root().member("after").truthy());
}
