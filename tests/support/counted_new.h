#pragma once
// Counts the allocations of each thread for a test program that checks a pass makes none.
// Include it in exactly one file of the program: it replaces the global `operator new` and
// the plain `delete` forms (the library's array forms come through these), so what they take
// from malloc goes back to free under a sanitizer too.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace testing_support {
/// `operator new` calls made on this thread so far.
inline thread_local int64_t t_news = 0;
}  // namespace testing_support

void* operator new(std::size_t n) {
    ++testing_support::t_news;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++testing_support::t_news;
    return std::malloc(n ? n : 1);
}
// GCC takes free() here for a mismatch with `new`, not seeing that this `new` is malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
