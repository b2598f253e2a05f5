// This program links no HTTP or TLS library itself (tests/CMakeLists.txt), so what its
// maps show is what the engine brings.
#include <gtest/gtest.h>

#include "support/raw_server.h"

#include <fstream>
#include <sstream>
#include <string>

#include "engine/net/http_client.h"
#include "engine/net/net_library.h"
#include "engine/net/web_codec.h"

using namespace eng;

namespace {

// Returns the process's memory map as text at the moment of the call, with the path of each
// file-backed mapping in it. The string is a snapshot, so a library loaded later shows up only in
// a fresh call.
std::string mapped_files() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream all;
    all << maps.rdbuf();
    return all.str();
}

}  // namespace

#if defined(__linux__) && !defined(__ANDROID__)

// The first check holds only while nothing earlier in the process has used the network module, so
// a test that does must not run ahead of this one.
TEST(NetLoading, NoHttpOrTlsLibraryIsMappedUntilTheFirstExchangeWhichThenWorks) {
    const std::string before = mapped_files();
    for (const char* lib : {"libcpp-httplib", "libssl", "libcrypto", "libnight_patrol_net"})
        EXPECT_EQ(before.find(lib), std::string::npos) << lib << " mapped before any exchange";

    testing_support::RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nready");
    HttpRequest request;
    request.url = server.url();
    request.timeout_seconds = 5;
    const HttpReply reply = http_exchange(request);
    ASSERT_TRUE(reply.ok()) << reply.error_text;
    EXPECT_EQ(reply.body, "ready");

    const std::string after = mapped_files();
    EXPECT_NE(after.find("libnight_patrol_net"), std::string::npos);
    EXPECT_NE(after.find("libcpp-httplib"), std::string::npos);
    // The codecs go through the same module.
    EXPECT_EQ(web::sha1_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(NetLoading, AModuleThatCannotServeIsRefusedWithTheReason) {
    struct Case {
        const char* path;
        const char* reason;  // a piece of the error
    };
    // The two paths fail at different stages. The first names no file, and the error has to repeat
    // the path. The second is a real library that the loader can open, so its refusal has to come
    // from a look at what was loaded.
    for (const Case& c : {Case{"/nonexistent/libnight_patrol_net.so", "/nonexistent/libnight_patrol_net.so"},
                          Case{"libc.so.6", "not the game's network module"}}) {
        std::string error;
        EXPECT_EQ(net::open_library(c.path, error), nullptr) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    }
}

#endif
