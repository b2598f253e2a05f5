#pragma once
// What the fuzz targets share: a check that reports what broke and stops the run
// (libFuzzer then keeps the input), and a quiet log for the run.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

/// Stops the run with `what` when `ok` is false: a broken promise, not just a crash.
inline void check(bool ok, std::string_view what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %.*s\n", int(what.size()), what.data());
    std::abort();
}

}  // namespace fuzz
