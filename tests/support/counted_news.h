#pragma once
// Counts the allocations made on each thread, for tests that check a path asks the heap for
// nothing: `t_news` before and after. It replaces the program's `operator new`, so include it
// in one file of a test program only (a second one fails to link). Every form that the plain
// `delete` frees is ours (the library's array forms come through these), so that what they
// took from malloc goes back to free under a sanitizer too.

#include <cstdint>
#include <cstdlib>
#include <new>

namespace test_support {
inline thread_local int64_t t_news = 0;
}  // namespace test_support

void* operator new(std::size_t n) {
    ++test_support::t_news;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++test_support::t_news;
    return std::malloc(n ? n : 1);
}
// GCC takes free() here for a mismatch with `new`, not seeing that this `new` is malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
