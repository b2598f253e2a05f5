#pragma once
// The functions that need cpp-httplib or OpenSSL, reached through one table.
//
// On the Linux desktop they live in a module of their own (libnight_patrol_net.so, beside
// the game) that is opened on the first exchange, digest or secure random draw: linked
// into the game, the two libraries would be mapped and relocated, and OpenSSL would read
// its configuration, before main() on every start. Where the build links them (Android)
// the table holds the linked functions.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/net/http_client.h"

namespace eng {

// The exchange's side of a cancel: how to stop the connection while it runs.
struct CancelHook {
    /// False when the cancel came first.
    static bool arm(HttpCancel& c, std::function<void()> stop) {
        std::lock_guard lock(c.mutex_);
        if (c.cancelled()) return false;
        c.stop_ = std::move(stop);
        return true;
    }
    static void disarm(HttpCancel& c) {
        std::lock_guard lock(c.mutex_);
        c.stop_ = nullptr;
    }
};

namespace net {

enum class Digest { Sha1, Sha256 };

/// Raised whenever the table's shape changes, so a stale module beside the game is refused
/// instead of called with the wrong arguments.
constexpr uint32_t LIBRARY_VERSION = 1;

struct Library {
    uint32_t version;
    /// One exchange on the calling thread; may throw (the caller turns that into a reply).
    HttpReply (*exchange)(const HttpRequest& request, HttpCancel* cancel);
    /// `out` takes up to 64 bytes; false when the digest could not be made.
    bool (*digest)(Digest which, std::string_view bytes, unsigned char* out, unsigned int& length);
    /// False when the system's secure source failed.
    bool (*random_bytes)(unsigned char* out, int count);
};

/// The table, opening the module on the first call (later calls give the same table or
/// the same failure, which is logged once). nullptr with the reason in `error` when the
/// module or one of the libraries it needs cannot be opened.
const Library* library(std::string& error);

/// Opens the module at `path` and takes its table, without keeping it for `library`.
/// nullptr with the loader's reason in `error`.
const Library* open_library(const std::string& path, std::string& error);

}  // namespace net

}  // namespace eng
