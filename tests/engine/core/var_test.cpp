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

    Array inner{1, 2};
    Dict holder{{"list", inner}};
    Dict copy = holder.duplicate(true);
    copy.get("list").as_array().push_back(3);
    EXPECT_EQ(inner.size(), 2);
    Dict shallow = holder.duplicate(false);
    shallow.get("list").as_array().push_back(3);
    EXPECT_EQ(inner.size(), 3);
}

TEST(Var, DictKeepsInsertionOrderThroughEraseAndReinsert) {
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

TEST(Var, EqualityIsDeepAndNumeric) {
    EXPECT_EQ(Var(1), Var(1.0));
    EXPECT_NE(Var(1), Var("1"));
    EXPECT_NE(Var(true), Var(1));
    EXPECT_EQ(Var(Array{1, Dict{{"x", 2.0}}}), Var(Array{1.0, Dict{{"x", 2}}}));
    Dict d;
    d[1] = "one";
    EXPECT_EQ(d.get(1.0), Var("one"));  // numeric keys find each other
}

TEST(Var, ReadersApplyTheCallersDefault) {
    Dict d{{"cooldown", 2.5}, {"name", "火球"}, {"passive", 1}, {"heal", "yes"}, {"on", true}};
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
    EXPECT_TRUE(json::parse("5", true).value.is_int());
}

TEST(Json, PrintFormsMatchTheSaveLayout) {
    Dict d;
    d["version"] = 1;
    d["app_version"] = "1.1.0";
    d["pos"] = Array{44.0, 0.1, -31.5};
    d["empty"] = Dict();
    EXPECT_EQ(json::print(d), R"({"version":1,"app_version":"1.1.0","pos":[44.0,0.1,-31.5],"empty":{}})");
    EXPECT_EQ(json::print(d, {"\t", true}),
              "{\n\t\"app_version\": \"1.1.0\",\n\t\"empty\": {},\n\t\"pos\": [\n\t\t44.0,\n\t\t0.1,\n\t\t-31.5\n\t],\n"
              "\t\"version\": 1\n}");
    auto back = json::parse(json::print(d, {"\t", true}));
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.value, Var(d));
}

TEST(Json, BadTextIsRefusedWithoutCrashing) {
    const std::string deep_ok = std::string(200, '[') + std::string(200, ']');
    const std::string too_deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case { std::string text; bool ok; } cases[] = {
        {"", false}, {"{\"a\": 1", false}, {"nul", false}, {"null", true}, {"[1] x", false},
        {"\"\xff\xfe\"", false}, {deep_ok, true}, {too_deep, false}, {"{\"名\":\"值\"}", true},
    };
    for (const auto& c : cases) EXPECT_EQ(json::parse(c.text).ok, c.ok) << c.text.substr(0, 20);
    EXPECT_TRUE(json::parse_or_null("null").is_null());

    // A raw NUL is never JSON: not after the value (a save padded with NULs), not
    // before it, not inside a text.
    using namespace std::string_literals;
    for (const std::string& nul : {"{\"a\":1}\0garbage"s, "{\"a\":1}\0\0\0\0"s, "\0{\"a\":1}"s, "{\"a\":\"x\0y\"}"s, "\0"s}) {
        const json::ParseResult r = json::parse(nul);
        EXPECT_FALSE(r.ok) << nul.size() << " bytes";
        EXPECT_TRUE(json::parse_or_null(nul).is_null());
        EXPECT_NE(r.error.find("NUL"), std::string::npos) << r.error;
    }
    EXPECT_TRUE(json::parse("{\"a\":\"x\\u0000y\"}").ok) << "an escaped NUL is a character like any other";
}

TEST(Json, PrintReplacesBrokenUtf8AndEscapesControls) {
    EXPECT_EQ(json::print(Var(std::string("a\xff\n\"b"))), "\"a\xEF\xBF\xBD\\n\\\"b\"");
    // Byte runs shaped like UTF-8 that it forbids: printed as they are, the file would not read back.
    for (const char* bytes : {"\xC0\x80", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\xF4\x90\x80\x80", "\xE0\x80\xAF"}) {
        const std::string printed = json::print(Var(std::string("名") + bytes));
        const json::ParseResult back = json::parse(printed);
        ASSERT_TRUE(back.ok) << printed;
        EXPECT_TRUE(back.value.as_text().starts_with("名\xEF\xBF\xBD")) << printed;
    }
}
