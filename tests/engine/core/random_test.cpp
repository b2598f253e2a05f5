/*
 * Checks the random generator in its two forms: local Rng objects and the one game-wide generator
 * behind the free functions. Seeded runs must repeat exactly, and drawing from a seeded local
 * generator must not shift the game-wide sequence. The game-wide state outlives each test, so a
 * test that relies on it calls seed or randomize first. Statistical checks use fixed seeds, which
 * keeps their outcome the same from run to run.
 */
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace rnd = eng::random;
using eng::Rng;

namespace {

// Takes the generator by reference and moves it on, so a second call continues where the first
// stopped.
std::vector<uint64_t> draws(Rng& rng, int n) {
    std::vector<uint64_t> out;
    for (int i = 0; i < n; ++i) out.push_back(rng.next());
    return out;
}

}  // namespace

TEST(Random, SequenceIsPinnedToItsSeed) {
    // Repeatable layouts depend on these numbers: a change here moves every
    // seeded layout in the game.
    Rng rng(12345);
    EXPECT_EQ(rng.next(), 13720838825685603483u);
    EXPECT_EQ(rng.next(), 2398916695208396998u);
    EXPECT_EQ(rng.next(), 17770384849984869256u);

    Rng a(7), b(7), c(8);
    EXPECT_EQ(draws(a, 50), draws(b, 50));
    EXPECT_NE(draws(a, 50), draws(c, 50));

    Rng zero(0);  // a zero seed must not give the generator's dead all-zero state
    // Fails only if both draws are zero, since a single zero is a legal output.
    EXPECT_NE(zero.next() | zero.next(), 0u);
}

TEST(Random, LocalGeneratorLeavesTheGameWideSequenceAlone) {
    rnd::seed(99);
    std::vector<int64_t> plain;
    for (int i = 0; i < 20; ++i) plain.push_back(rnd::randi_range(0, 1000));

    rnd::seed(99);
    std::vector<int64_t> interleaved;
    // Each pass draws twice from a local generator before one game-wide draw; any shared state
    // would shift the second list against the first.
    for (int i = 0; i < 20; ++i) {
        Rng layout{uint64_t(i)};
        layout.randf();
        layout.randi_range(0, 5);
        interleaved.push_back(rnd::randi_range(0, 1000));
    }
    EXPECT_EQ(plain, interleaved);

    rnd::randomize();
    const int64_t after = rnd::randi_range(0, INT64_MAX);
    rnd::randomize();
    EXPECT_NE(after, rnd::randi_range(0, INT64_MAX));  // 1 in 2^63 to fail
}

TEST(Random, GeneratorsMadeWithoutASeedRepeatInASeededRun) {
    // What a seeded run does: seed, then make the scene's generators one after another.
    auto run = [](uint64_t seed) {
        rnd::seed(seed);
        std::vector<uint64_t> out;
        for (int i = 0; i < 3; ++i) {
            // Declared inside the loop so that each pass makes a new generator instead of drawing
            // on from the last one.
            Rng sparks;
            out.push_back(sparks.next());
        }
        // Ends with a game-wide draw, so the comparison also covers the state that making the
        // generators leaves behind.
        out.push_back(uint64_t(rnd::randi()));
        return out;
    };
    const std::vector<uint64_t> first = run(7);
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
    EXPECT_NE(first[0], first[1]) << "two generators of one run differ";
    EXPECT_NE(first[0], Rng(7).next()) << "a local generator does not copy the game-wide seed";

    rnd::randomize();
    Rng a, b;
    rnd::randomize();
    Rng c;
    EXPECT_NE(a.next(), c.next()) << "unseeded, every run differs";  // 1 in 2^64 to fail
    EXPECT_NE(a.next(), b.next());
}

TEST(Random, RangesHoldTheirBounds) {
    Rng rng(1);
    // Record whether 1 and 3 ever come up; bounds checks alone would also pass if an end were
    // never drawn.
    bool low = false, high = false;
    for (int i = 0; i < 2000; ++i) {
        const int64_t v = rng.randi_range(3, 1);  // swapped ends
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 3);
        low = low || v == 1;
        high = high || v == 3;

        const double f = rng.randf();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
        const double r = rng.randf_range(-2.5, 4.0);
        ASSERT_GE(r, -2.5);
        ASSERT_LE(r, 4.0);

        const int64_t idx = rng.pick_index(7);
        ASSERT_GE(idx, 0);
        ASSERT_LT(idx, 7);
    }
    EXPECT_TRUE(low && high) << "both ends are included";

    EXPECT_EQ(rng.randi_range(5, 5), 5);
    EXPECT_EQ(rng.randi_range(-4, -4), -4);
    // With nothing to pick from the result is -1, so a caller must check it before using it as an
    // index.
    EXPECT_EQ(rng.pick_index(0), -1);
    EXPECT_EQ(rng.pick_index(-3), -1);
    EXPECT_EQ(rng.pick_index(1), 0);
    EXPECT_DOUBLE_EQ(rng.randf_range(2.0, 2.0), 2.0);

    // The whole int64 range is a valid range, not an overflow.
    for (int i = 0; i < 10; ++i) rng.randi_range(INT64_MIN, INT64_MAX);
    const int64_t edge = rng.randi_range(INT64_MAX - 1, INT64_MAX);
    // No upper check is needed, as int64_t holds nothing above INT64_MAX.
    EXPECT_GE(edge, INT64_MAX - 1);
}

TEST(Random, DistributionsLookRight) {
    Rng rng(2024);
    int buckets[10] = {};
    for (int i = 0; i < 20000; ++i) ++buckets[rng.randi_range(0, 9)];
    // 20000 draws over ten values give about 2000 each, with a standard deviation near 42, so the
    // limits leave room for more than four deviations.
    for (int b : buckets) {
        EXPECT_GT(b, 1800);
        EXPECT_LT(b, 2200);
    }

    constexpr int n = 20000;
    double sum = 0, sum_sq = 0;
    for (int i = 0; i < n; ++i) {
        const double v = rng.randn(10.0, 2.0);
        ASSERT_TRUE(std::isfinite(v));
        sum += v;
        sum_sq += v * v;
    }
    const double mean = sum / n;
    // Variance is the mean of the squares minus the square of the mean: here about 104 - 100 = 4,
    // giving a deviation of 2.
    const double dev = std::sqrt(sum_sq / n - mean * mean);
    EXPECT_NEAR(mean, 10.0, 0.05);
    EXPECT_NEAR(dev, 2.0, 0.05);

    uint32_t high_bits = 0;
    // OR-ing 64 draws gathers each bit that was ever set; a generator limited to 31 bits would
    // leave the top one clear.
    for (int i = 0; i < 64; ++i) high_bits |= rng.randi();
    EXPECT_EQ(high_bits & 0x80000000u, 0x80000000u) << "randi covers the full 32 bits";
}

TEST(Random, ShuffleIsARepeatablePermutation) {
    std::vector<int> base(20);
    std::iota(base.begin(), base.end(), 0);

    std::vector<int> a = base, b = base;
    Rng ra(5), rb(5);
    ra.shuffle(a);
    rb.shuffle(b);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, base);
    std::vector<int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    // Equality after sorting shows that no element was lost or doubled.
    EXPECT_EQ(sorted, base);

    rnd::seed(5);
    std::vector<int> c = base;
    rnd::shuffle(c);
    EXPECT_EQ(c, a) << "the game-wide generator runs the same algorithm";

    // std::vector<bool> hands out proxy objects instead of bool references, so shuffle has to swap
    // elements without binding a bool&.
    std::vector<bool> flags = {true, false, false, false};
    ra.shuffle(flags);
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 1);
    std::vector<int> empty;
    // Has no expectation of its own: the shuffle just has to return when there is no last element
    // to start from.
    ra.shuffle(empty);
}
