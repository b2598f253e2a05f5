#pragma once
// A benchmark's set-up made once for all of Google Benchmark's runs of it. The library calls
// a benchmark's function several times while it chooses how many iterations to time (one,
// then about ten times as many, and so on), and a set-up made inside the function is made
// again at every call: a crowd of 400 placed and let close in took longer than its timing.
// The set-up is kept until one with other arguments is asked for, and the last one is left
// to the end of the process: destroyed among the statics at exit, after some of the game's
// own, a scene tree crashed leaving its scene.

#include <tuple>

namespace bench_support {

/// The `T` made from `args`, made again only when the last one asked for had other arguments.
template <class T, class... Args>
T& kept_setup(Args... args) {
    static T* kept = nullptr;
    static std::tuple<Args...> kept_for;
    if (!kept || kept_for != std::tuple<Args...>(args...)) {
        delete kept;
        kept = nullptr;
        kept = new T(args...);
        kept_for = std::tuple<Args...>(args...);
    }
    return *kept;
}

}  // namespace bench_support
