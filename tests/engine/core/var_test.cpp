/*
 * Checks the value type Var, its containers Array and Dict, and the JSON functions that turn text
 * into them and back. The Dict tests come first because the JSON tests lean on what they settle: a
 * copied handle shares its contents, keys stay in insertion order, and equality treats 1 and 1.0
 * as the same. The JSON tests then go through parsing, printing, refusal of bad text and salvage
 * of what a broken text still holds. Tests share no state, and those that use a table of cases put
 * the input text in the failure message.
 */
#include <gtest/gtest.h>

#include "engine/core/json.h"
#include "engine/core/var.h"

using namespace eng;

TEST(Var, ArraysAndDictsAreSharedHandles) {
    Dict a;
    a["hp"] = 10;
    Dict b = a;
    b["hp"] = 20;
    EXPECT_EQ(a.get("hp"), Var(20));
    Dict deep = a.duplicate(true);
    deep["hp"] = 5;
    EXPECT_EQ(a.get("hp"), Var(20));

    // Both duplicates start from a holder whose list is the same array as inner. The deep one owns
    // its list, so its push leaves inner at 2 elements; the shallow one shares the list, so its
    // push takes inner to 3.
    Array inner{1, 2};
    Dict holder{{"list", inner}};
    Dict copy = holder.duplicate(true);
    copy.get("list").as_array().push_back(3);
    EXPECT_EQ(inner.size(), 2);
    Dict shallow = holder.duplicate(false);
    shallow.get("list").as_array().push_back(3);
    EXPECT_EQ(inner.size(), 3);
}

TEST(Var, AnEmptyDictIsASharedHandleLikeAnyOther) {
    // Copies made before the first insert see it, however the copy was made.
    {
        Dict a;
        Dict b = a;
        // Both handles were empty when b was copied, so the table they share has to exist by the
        // time of the copy. If it were made only on the first insert, b would get one that a never
        // sees.
        b["x"] = 1;
        EXPECT_EQ(a.get("x"), Var(1));
    }
    {
        Dict a, b;
        b = a;
        a["x"] = 2;
        EXPECT_EQ(b.get("x"), Var(2));
        EXPECT_TRUE(a.same(b));
    }
    {
        Dict holder;
        holder["inner"] = Dict();
        holder.get("inner").as_dict()["x"] = 3;  // through a copy read out of a stored value
        EXPECT_EQ(dict_of(holder, "inner").get("x"), Var(3));
        Var v = Dict();
        Var w = v;
        w.as_dict()["y"] = 4;
        EXPECT_EQ(v.as_dict().get("y"), Var(4));
    }
    // Unshared empties stay apart; reading one changes nothing.
    Dict a, b;
    EXPECT_TRUE(a.same(a));
    EXPECT_FALSE(a.same(b));
    EXPECT_EQ(a, b);
    // Equal values need equal hashes even when their tables are distinct, or a hashed lookup could
    // miss a key that compares equal.
    EXPECT_EQ(Var(a).hash(), Var(b).hash());
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.begin(), a.end());
    EXPECT_EQ(a.keys().size(), 0);
    EXPECT_EQ(a.find("x"), nullptr);
    EXPECT_FALSE(a.erase("x"));
    EXPECT_EQ(a.get("x", 7), Var(7));
    a.clear();
    a.merge(b);
    EXPECT_TRUE(a.empty());
    Dict copy = a.duplicate(true);
    copy["z"] = 1;
    EXPECT_TRUE(a.empty()) << "a duplicate is a table of its own";
    EXPECT_FALSE(a.same(copy));

    Dict full{{"k", 1}};
    Dict moved = std::move(full);
    EXPECT_EQ(moved.get("k"), Var(1));
    full["k"] = 2;  // a moved-from Dict is an empty one, apart from the one it went to
    EXPECT_EQ(moved.get("k"), Var(1));
    EXPECT_EQ(full.size(), 1);
}

TEST(Var, DictKeepsInsertionOrderThroughEraseAndReinsert) {
    // Erasing forgets the place of a key: c, a, b becomes c, b, and the second insert of a goes to
    // the end, giving c, b, a. Assigning to a key that is still present would keep its place
    // instead.
    Dict d;
    d["c"] = 1;
    d["a"] = 2;
    d["b"] = 3;
    d.erase("a");
    d["a"] = 4;
    std::string order;
    for (const auto& [k, v] : d) order += k.as_text();
    EXPECT_EQ(order, "cba");
    EXPECT_EQ(d.get("b"), Var(3));
    EXPECT_EQ(d.get("a"), Var(4));
}

// Small dictionaries scan their entries, larger ones keep an index: the same answers at every size.
TEST(Var, DictsFindTheirKeysInOrderAtEverySize) {
    // The sizes sit on both sides of LINEAR_KEYS. The number key set after the loop makes the real
    // size n + 1, so the round with n equal to LINEAR_KEYS ends one entry past it.
    for (int n : {0, 1, int(Dict::LINEAR_KEYS), int(Dict::LINEAR_KEYS) + 1, 40}) {
        SCOPED_TRACE(n);
        Dict d;
        for (int i = 0; i < n; ++i) d.set("k" + std::to_string(i), i);
        d.set(7, "seven");  // a number key finds itself as 7 and as 7.0
        ASSERT_EQ(d.size(), n + 1);
        for (int i = 0; i < n; ++i) EXPECT_EQ(d.get("k" + std::to_string(i)), Var(i));
        EXPECT_EQ(d.get(7.0), Var("seven"));
        EXPECT_FALSE(d.has("k" + std::to_string(n)));

        const Dict copy = d.duplicate(true);
        if (n > 0) {
            EXPECT_TRUE(d.erase("k0"));
            d.set("k0", "again");  // goes to the end
            EXPECT_EQ(d.keys().back(), Var("k0"));
            EXPECT_EQ(d.get("k0"), Var("again"));
            EXPECT_EQ(d.size(), n + 1);
            EXPECT_EQ(copy.get("k0"), Var(0)) << "the copy has its own entries and index";
        }
        // Erasing k0 moves the entries behind it forward, so a lookup that remembered the old
        // positions would now give a neighbour's value. The loop starts at 1 because k0 holds
        // "again" by then.
        for (int i = 1; i < n; ++i) EXPECT_EQ(d.get("k" + std::to_string(i)), Var(i)) << "after the erase";
        EXPECT_EQ(copy.keys().front(), n > 0 ? Var("k0") : Var(7));
    }
}

TEST(Var, EntriesHandedOverAtOnceFoldARepeatedKeyIntoItsFirstPlace) {
    // With n = 3 the entries are k0, k1, k2, k1, k1, end: six go in and four remain, which is n +
    // 1. The last value given for k1 wins, but it stays between k0 and k2.
    for (int n : {3, 20}) {
        SCOPED_TRACE(n);
        std::vector<Dict::Entry> entries;
        for (int i = 0; i < n; ++i) entries.emplace_back("k" + std::to_string(i), i);
        entries.emplace_back("k1", "later");
        entries.emplace_back("k1", "last");
        entries.emplace_back("end", true);
        const Dict d = Dict::from_entries(std::move(entries));
        ASSERT_EQ(d.size(), n + 1);
        EXPECT_EQ(d.get("k1"), Var("last"));
        Array keys = d.keys();
        for (int i = 0; i < n; ++i) EXPECT_EQ(keys[i], Var("k" + std::to_string(i))) << "every other key kept, in order";
        EXPECT_EQ(keys.back(), Var("end"));
        EXPECT_EQ(d.get("end"), Var(true));
    }
}

TEST(Var, EqualityIsDeepAndNumeric) {
    EXPECT_EQ(Var(1), Var(1.0));
    EXPECT_NE(Var(1), Var("1"));
    // A bool never equals a number, although an int and a real with the same value do.
    EXPECT_NE(Var(true), Var(1));
    EXPECT_EQ(Var(Array{1, Dict{{"x", 2.0}}}), Var(Array{1.0, Dict{{"x", 2}}}));
    Dict d;
    d[1] = "one";
    EXPECT_EQ(d.get(1.0), Var("one"));  // numeric keys find each other
}

TEST(Var, ReadersApplyTheCallersDefault) {
    Dict d{{"cooldown", 2.5}, {"name", "火球"}, {"passive", 1}, {"heal", "yes"}, {"on", true}};
    // A value of the wrong kind falls back to the default just as a missing key does: the name is
    // text, so num answers 7.0. whole cuts 2.5 to 2, flag takes the number 1 as true, and
    // flag_true_only turns down the text "yes".
    EXPECT_DOUBLE_EQ(num(d, "cooldown", 0.0), 2.5);
    EXPECT_DOUBLE_EQ(num(d, "name", 7.0), 7.0);
    EXPECT_EQ(whole(d, "cooldown"), 2);
    EXPECT_EQ(text(d, "name", "x"), "火球");
    EXPECT_EQ(text(d, "missing", "id"), "id");
    EXPECT_TRUE(flag(d, "passive"));
    EXPECT_FALSE(flag_true_only(d, "heal"));
    EXPECT_TRUE(flag_true_only(d, "on"));
}

TEST(Json, ParseKeepsOrderAndReadsNumbersAsReals) {
    auto r = json::parse(R"({"z": 1, "a": [2, 3.5], "m": {"k": null}})");
    ASSERT_TRUE(r.ok);
    Dict d = r.value.as_dict();
    EXPECT_EQ(d.keys(), Var(Array{"z", "a", "m"}));
    EXPECT_TRUE(d.get("z").is_real());
    // The second argument keeps whole numbers as ints; without it, even 1 is read as a real.
    EXPECT_TRUE(json::parse("5", true).value.is_int());
}

TEST(Json, PrintFormsMatchTheSaveLayout) {
    Dict d;
    d["version"] = 1;
    d["app_version"] = "1.1.0";
    d["pos"] = Array{44.0, 0.1, -31.5};
    d["empty"] = Dict();
    // Reals keep their ".0" and ints have none, so the text still shows which was stored. The
    // compact form follows insertion order, while the indented one below is printed with its keys
    // sorted.
    EXPECT_EQ(json::print(d), R"({"version":1,"app_version":"1.1.0","pos":[44.0,0.1,-31.5],"empty":{}})");
    EXPECT_EQ(json::print(d, {"\t", true}),
              "{\n\t\"app_version\": \"1.1.0\",\n\t\"empty\": {},\n\t\"pos\": [\n\t\t44.0,\n\t\t0.1,\n\t\t-31.5\n\t],\n"
              "\t\"version\": 1\n}");
    auto back = json::parse(json::print(d, {"\t", true}));
    ASSERT_TRUE(back.ok);
    // Equality holds although the text came back with sorted keys and version as 1.0: the order of
    // a Dict's keys does not count, and numbers compare by value.
    EXPECT_EQ(back.value, Var(d));
}

TEST(Json, BadTextIsRefusedWithoutCrashing) {
    // The 200 levels must parse, while 100000 must be refused by a depth limit, since a reader
    // that recursed that far could exhaust the stack.
    const std::string deep_ok = std::string(200, '[') + std::string(200, ']');
    const std::string too_deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case { std::string text; bool ok; } cases[] = {
        {"", false}, {"{\"a\": 1", false}, {"nul", false}, {"null", true}, {"[1] x", false},
        {"\"\xff\xfe\"", false}, {deep_ok, true}, {too_deep, false}, {"{\"名\":\"值\"}", true},
    };
    for (const auto& c : cases) EXPECT_EQ(json::parse(c.text).ok, c.ok) << c.text.substr(0, 20);
    // parse_or_null answers null both for the valid text null and for refused text, so only the ok
    // of parse tells them apart.
    EXPECT_TRUE(json::parse_or_null("null").is_null());

    // A raw NUL is never JSON: not after the value (a save padded with NULs), not
    // before it, not inside a text.
    using namespace std::string_literals;
    // The s suffix keeps the bytes after a NUL. A plain literal would end at it, and the first
    // text would shrink to the valid {"a":1}.
    for (const std::string& nul : {"{\"a\":1}\0garbage"s, "{\"a\":1}\0\0\0\0"s, "\0{\"a\":1}"s, "{\"a\":\"x\0y\"}"s, "\0"s}) {
        const json::ParseResult r = json::parse(nul);
        EXPECT_FALSE(r.ok) << nul.size() << " bytes";
        EXPECT_TRUE(json::parse_or_null(nul).is_null());
        EXPECT_NE(r.error.find("NUL"), std::string::npos) << r.error;
    }
    EXPECT_TRUE(json::parse("{\"a\":\"x\\u0000y\"}").ok) << "an escaped NUL is a character like any other";
}

// How the game reads the corners of JSON, whichever tokenizer is underneath.
TEST(Json, NumbersMarksAndRepeatedKeysReadAsTheGameExpects) {
    struct Case {
        std::string text;
        bool keep_ints;
        const char* printed;  ///< null: refused
    };
    const std::string deepest = std::string(json::MAX_DEPTH, '[') + std::string(json::MAX_DEPTH, ']');
    const std::string too_deep = std::string(json::MAX_DEPTH + 1, '[') + std::string(json::MAX_DEPTH + 1, ']');
    // With keep_ints, 9223372036854775807 is the last value that stays an int; one more becomes a
    // real. -9223372036854775809 has no exact double and rounds to -9223372036854775808.0. 1e400
    // is beyond the range of a double and is refused, not read as infinity. Minus zero loses its
    // sign in both modes. A repeated key takes the last value at its first place, in the small
    // object and in the one with nine keys.
    const Case cases[] = {
        {"\xEF\xBB\xBF[1]", false, "[1.0]"},  // a byte-order mark before the text
        {"[1, 2.5, -0, 1e2]", true, "[1,2.5,0,100.0]"},
        {"[-0]", false, "[0.0]"},
        {"9223372036854775807", true, "9223372036854775807"},
        {"9223372036854775808", true, "9223372036854775808.0"},  // past int64: a real
        {"18446744073709551616", true, "18446744073709551616.0"},  // past 64 bits: still a real
        {"-9223372036854775809", false, "-9223372036854775808.0"},
        {"1e400", false, nullptr},
        {"[\"\\ud800\"]", false, nullptr},  // half a surrogate pair
        {"[\"\xED\xA0\x80\"]", false, nullptr},  // a surrogate in UTF-8
        {"[1,]", false, nullptr},
        {"{\"a\":1,\"b\":2,\"a\":3}", true, "{\"a\":3,\"b\":2}"},
        {"{\"k0\":0,\"k1\":1,\"k2\":2,\"k3\":3,\"k4\":4,\"k5\":5,\"k6\":6,\"k7\":7,\"k8\":8,\"k2\":9}", true,
         "{\"k0\":0,\"k1\":1,\"k2\":9,\"k3\":3,\"k4\":4,\"k5\":5,\"k6\":6,\"k7\":7,\"k8\":8}"},
    };
    for (const Case& c : cases) {
        const json::ParseResult r = json::parse(c.text, c.keep_ints);
        // A mismatch ends the test here, so the print below runs only on a value that was really
        // parsed.
        ASSERT_EQ(r.ok, c.printed != nullptr) << c.text << ": " << r.error;
        if (c.printed) EXPECT_EQ(json::print(r.value), c.printed) << c.text;
        else EXPECT_FALSE(r.error.empty()) << c.text;
    }
    EXPECT_TRUE(json::parse(deepest).ok);
    const json::ParseResult deep = json::parse(too_deep);
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(deep.error, "nesting deeper than the limit");
    // Texts past the fast reader's size go through the other reader with the same answers.
    std::string big = "{\"a\":1,\"pad\":\"" + std::string(9 << 20, 'x') + "\",\"a\":18446744073709551616}";
    const json::ParseResult r = json::parse(big, true);
    ASSERT_TRUE(r.ok) << r.error;
    // The padding alone is 9 << 20 = 9437184 bytes. The second a replaces the first one's value
    // but keeps its place ahead of pad, and 18446744073709551616 is a real even though ints are
    // kept.
    EXPECT_EQ(r.value.as_dict().keys(), Var(Array{"a", "pad"}));
    EXPECT_TRUE(r.value.as_dict().get("a").is_real());
    // Overwriting the closing brace leaves the object open, so the reader for large texts has to
    // refuse it too.
    big.back() = ',';
    EXPECT_FALSE(json::parse(big).ok);
}

TEST(Json, PrintReplacesBrokenUtf8AndEscapesControls) {
    EXPECT_EQ(json::print(Var(std::string("a\xff\n\"b"))), "\"a\xEF\xBF\xBD\\n\\\"b\"");
    // Byte runs shaped like UTF-8 that it forbids: printed as they are, the file would not read back.
    for (const char* bytes : {"\xC0\x80", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\xF4\x90\x80\x80", "\xE0\x80\xAF"}) {
        // The parser refuses such bytes when they are raw, so a successful read back shows that
        // print replaced them. Only the first replacement mark after 名 is checked; how many marks
        // a run turns into is left open.
        const std::string printed = json::print(Var(std::string("名") + bytes));
        const json::ParseResult back = json::parse(printed);
        ASSERT_TRUE(back.ok) << printed;
        EXPECT_TRUE(back.value.as_text().starts_with("名\xEF\xBF\xBD")) << printed;
    }
}

// What a broken text still holds: the members and elements complete before the break, in
// the containers above the depth asked for; a record cut in two is left out whole.
TEST(Json, SalvageKeepsTheWholeEntriesBeforeTheBreak) {
    using namespace std::string_literals;
    const std::string deep = "[{\"k\":1}," + std::string(300, '[');
    struct Case {
        std::string text;
        // At depth 1 only the outermost container may be kept incomplete: in
        // {"a":1,"b":{"c":2,"e": the cut b is dropped whole, though its c was complete. At depth 2
        // a cut slots array keeps its finished elements, and only the record broken inside it is
        // lost.
        int keep_depth;
        const char* kept;  // JSON, or "null" for nothing
    } cases[] = {
        {R"([{"k":1},{"k":2},{"k":)", 1, R"([{"k":1},{"k":2}])"},
        {R"([{"k":1},{"k":2,"op":"x"}, {"k")", 1, R"([{"k":1},{"k":2,"op":"x"}])"},
        {R"({"a":1,"b":{"c":2},"d":)", 1, R"({"a":1,"b":{"c":2}})"},
        {R"({"a":1,"b":{"c":2,"e":)", 1, R"({"a":1})"},
        {R"({"v":1,"slots":[{"t":"a"},null,{"t":"b","n")", 2, R"({"v":1,"slots":[{"t":"a"},null]})"},
        {R"({"v":1,"slots":[{"t":"a"}],"x":[1,2)", 2, R"({"v":1,"slots":[{"t":"a"}],"x":[1,2]})"},
        {R"([1,2,3] trailing)", 1, "[1,2,3]"},
        {"[{\"k\":1},\0{\"k\":2}]"s, 1, R"([{"k":1}])"},
        {"[{\"k\":1},{\"k\":\"\xff\"}]", 1, R"([{"k":1}])"},
        {deep, 1, R"([{"k":1}])"},
        {"garbage", 1, "null"},
        {"", 1, "null"},
        {R"({"a":1})", 1, R"({"a":1})"},
    };
    // The expected text goes through the ordinary parser, and numbers compare by value, so a row
    // does not depend on whether salvage gives ints or reals.
    for (const Case& c : cases)
        EXPECT_EQ(json::salvage(c.text, c.keep_depth), json::parse_or_null(c.kept)) << c.text.substr(0, 40);
}
