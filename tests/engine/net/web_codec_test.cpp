// Digests against published test vectors, the secure source's shape and spread, and
// percent-encoding of the values that would otherwise change what a URL names.

#include "engine/net/web_codec.h"

#include <gtest/gtest.h>

#include <set>

namespace {

namespace web = eng::web;

TEST(WebCodec, DigestsMatchTheStandardVectors) {
    EXPECT_EQ(web::sha1_hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(web::sha1_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Bytes, not characters: a Chinese text is digested as its UTF-8.
    EXPECT_EQ(web::sha1_hex("中"), web::sha1_hex("\xE4\xB8\xAD"));
    EXPECT_EQ(web::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(WebCodec, SecureRandomTextIsHexOfTheAskedLengthAndNeverRepeats) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string h = web::secure_random_hex(16);
        ASSERT_EQ(h.size(), 32u);
        EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos) << h;
        seen.insert(h);
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_TRUE(web::secure_random_bytes(0).empty());
}

TEST(WebCodec, PercentEncodingKeepsAValueInsideItsSegment) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"m-1_a.b~", "m-1_a.b~"},
        {"../admin", "..%2Fadmin"},
        {"a b&c=d?e#f", "a%20b%26c%3Dd%3Fe%23f"},
        {"邮件", "%E9%82%AE%E4%BB%B6"},
        {std::string("x\0y", 3), "x%00y"},
        {"", ""},
    };
    for (const auto& [raw, encoded] : cases) {
        EXPECT_EQ(web::percent_encode(raw), encoded);
        std::string back;
        ASSERT_TRUE(web::percent_decode(encoded, back)) << encoded;
        EXPECT_EQ(back, raw);
    }
    std::string out;
    for (const char* broken : {"%", "%4", "%zz", "a%G1"}) EXPECT_FALSE(web::percent_decode(broken, out)) << broken;
}

}  // namespace
