#pragma once
// Random numbers: the game-wide generator (eng::random) and local generators
// (eng::Rng) for repeatable layouts that must not disturb the game-wide sequence.
//
// The sequence is our own: xoshiro256** seeded through splitmix64. A seed
// repeats our runs exactly; it does not repeat any other engine's numbers.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace eng {

/// A local generator with its own seed.
class Rng {
public:
    /// Seeded from the system's entropy, or, once the game-wide generator has been seeded,
    /// from a sequence of that seed: a seeded run makes its generators in the same order
    /// and so repeats their numbers too.
    Rng();
    explicit Rng(uint64_t seed);

    void seed(uint64_t seed);
    /// Reseeds from the system's entropy.
    void randomize();

    /// Uniform in [0, 1).
    double randf();
    /// Uniform between a and b (either order).
    double randf_range(double a, double b);
    uint32_t randi();
    /// Uniform whole number in [a, b], both ends included; a > b are swapped.
    int64_t randi_range(int64_t a, int64_t b);
    /// Normally distributed.
    double randn(double mean = 0.0, double dev = 1.0);
    /// Uniform index in [0, n); -1 when n <= 0.
    int64_t pick_index(int64_t n);
    /// Fisher-Yates shuffle.
    template <class T>
    void shuffle(std::vector<T>& v) {
        for (size_t i = v.size(); i > 1; --i) {
            const auto j = static_cast<size_t>(randi_range(0, int64_t(i - 1)));
            std::iter_swap(v.begin() + (i - 1), v.begin() + j);
        }
    }

    /// The raw 64-bit output.
    uint64_t next();

private:
    std::array<uint64_t, 4> s_{};
};

}  // namespace eng

/// The game-wide generator: seeded from entropy at start (or by `--seed N`), main thread only.
namespace eng::random {

void seed(uint64_t seed);
void randomize();
double randf();
double randf_range(double a, double b);
uint32_t randi();
int64_t randi_range(int64_t a, int64_t b);
double randn(double mean = 0.0, double dev = 1.0);
int64_t pick_index(int64_t n);

template <class T>
void shuffle(std::vector<T>& v) {
    for (size_t i = v.size(); i > 1; --i) {
        const auto j = static_cast<size_t>(randi_range(0, int64_t(i - 1)));
        std::iter_swap(v.begin() + (i - 1), v.begin() + j);
    }
}

}  // namespace eng::random
