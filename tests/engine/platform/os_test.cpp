#include <gtest/gtest.h>

#include "engine/platform/os.h"

// Only web addresses reach the browser: a link in downloaded legal text must never
// become a local file, another scheme or a launcher argument it could confuse.
TEST(OpenUrl, OnlyPlainWebAddressesReachTheBrowser) {
    std::vector<std::string> opened;
    eng::os::set_open_url_hook([&](const std::string& url) { opened.push_back(url); });
    struct Case {
        std::string url;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.test/privacy", true},
        {"http://example.test/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"适龄提示说明", false},
        {"", false},
        {"https://example.test/\n--new-window", false},
        {std::string("https://example.test/\0x", 22), false},
        {"https://example.test/\x7f", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        EXPECT_EQ(eng::os::open_url(c.url), c.opens);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
    }
    eng::os::set_open_url_hook(nullptr);
}
