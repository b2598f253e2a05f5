/*
 * Checks base64 encoding and strict decoding with fixed pairs, a round trip of all byte values and
 * a list of refused texts.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/net/base64.h"

TEST(Base64, KnownSpellingsAndEveryByteRoundTrip) {
    // RFC 4648's own examples, padding cases included.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {"夜巡", "5aSc5beh"}, {std::string("\0\xff", 2), "AP8="}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(eng::base64::encode(bytes), text);
        EXPECT_EQ(eng::base64::decode(text), bytes) << text;
    }
    std::string all;
    for (int i = 0; i < 256; ++i) all += char(i);
    EXPECT_EQ(eng::base64::decode(eng::base64::encode(all)), all);
}

TEST(Base64, RefusesTextThatIsNotBase64) {
    // In "Zh==" the h has value 33, binary 100001; its low four bits fall outside the single byte
    // and must be zero.
    for (const char* bad : {"Zg=", "Zg", "Z===", "=Zg=", "Zg==Zg==", "Zm9v\n", "Zm 9", "Zh==", "Zm9=", "Zm-v", "****"}) {
        EXPECT_FALSE(eng::base64::decode(bad)) << bad;
    }
}
