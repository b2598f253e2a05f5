#include "engine/core/random.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>

namespace eng {

namespace {

__extension__ typedef unsigned __int128 u128;

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t entropy_seed() {
    std::random_device rd;
    const uint64_t hi = rd(), lo = rd();
    const auto now = uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    return (hi << 32 ^ lo) ^ now;
}

// Where generators made without a seed take theirs: entropy until the game-wide generator
// is seeded, then a sequence of that seed, so a seeded run makes the same local
// generators in the same order. Atomic, as resource loads may build nodes on workers.
std::atomic<uint64_t>& local_seed_stream() {
    static std::atomic<uint64_t> stream{entropy_seed()};
    return stream;
}

uint64_t next_local_seed() {
    uint64_t x = local_seed_stream().fetch_add(0x9E3779B97F4A7C15ull);
    return splitmix64(x);
}

}  // namespace

Rng::Rng() { seed(next_local_seed()); }

Rng::Rng(uint64_t seed_value) { seed(seed_value); }

void Rng::seed(uint64_t seed_value) {
    // splitmix64 spreads any seed, 0 included, over a state that is never all zero.
    uint64_t x = seed_value;
    for (auto& word : s_) word = splitmix64(x);
}

void Rng::randomize() { seed(entropy_seed()); }

uint64_t Rng::next() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

double Rng::randf() { return double(next() >> 11) * 0x1.0p-53; }

double Rng::randf_range(double a, double b) { return a + (b - a) * randf(); }

uint32_t Rng::randi() { return uint32_t(next() >> 32); }

int64_t Rng::randi_range(int64_t a, int64_t b) {
    if (a > b) std::swap(a, b);
    const uint64_t span = uint64_t(b) - uint64_t(a);
    if (span == UINT64_MAX) return int64_t(next());

    // Lemire's multiply-and-reject: uniform without the bias of a plain modulo.
    const uint64_t n = span + 1;
    u128 m = u128(next()) * n;
    uint64_t low = uint64_t(m);
    if (low < n) {
        const uint64_t threshold = (0 - n) % n;
        while (low < threshold) {
            m = u128(next()) * n;
            low = uint64_t(m);
        }
    }
    return int64_t(uint64_t(a) + uint64_t(m >> 64));
}

double Rng::randn(double mean, double dev) {
    // Box-Muller; 1 - randf() lies in (0, 1], so the logarithm stays finite.
    const double u1 = 1.0 - randf();
    const double u2 = randf();
    return mean + dev * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

int64_t Rng::pick_index(int64_t n) { return n <= 0 ? -1 : randi_range(0, n - 1); }

namespace random {

namespace {

Rng g_rng;

}  // namespace

void seed(uint64_t seed_value) {
    g_rng.seed(seed_value);
    // Apart from the game-wide sequence, so local generators do not repeat its numbers.
    local_seed_stream().store(seed_value ^ 0xD1B54A32D192ED03ull);
}

void randomize() {
    g_rng.randomize();
    local_seed_stream().store(entropy_seed());
}
double randf() { return g_rng.randf(); }
double randf_range(double a, double b) { return g_rng.randf_range(a, b); }
uint32_t randi() { return g_rng.randi(); }
int64_t randi_range(int64_t a, int64_t b) { return g_rng.randi_range(a, b); }
double randn(double mean, double dev) { return g_rng.randn(mean, dev); }
int64_t pick_index(int64_t n) { return g_rng.pick_index(n); }

}  // namespace random

}  // namespace eng
