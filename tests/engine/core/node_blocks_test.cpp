// A table whose entries come from kept blocks behaves as a plain one: every entry keeps
// its address and value while others come and go, and room given back is used again
// before a new block is made.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node_blocks.h"

namespace {

template <class V>
using Table = std::unordered_map<uint64_t, V, std::hash<uint64_t>, std::equal_to<uint64_t>,
                                 eng::BlockAllocator<std::pair<const uint64_t, V>>>;

template <class V>
Table<V> table(eng::NodeBlocks& blocks, size_t buckets) {
    return Table<V>(buckets, std::hash<uint64_t>(), std::equal_to<uint64_t>(),
                    eng::BlockAllocator<std::pair<const uint64_t, V>>(&blocks));
}

TEST(NodeBlocks, EntriesKeepTheirPlaceAndGivenBackRoomIsUsedAgain) {
    eng::NodeBlocks blocks;
    // Two tables of different entry sizes share the blocks' owner; one grows past its buckets.
    Table<std::string> names = table<std::string>(blocks, 8);
    Table<float> widths = table<float>(blocks, 4096);
    constexpr uint64_t N = 1000;
    std::vector<const std::string*> where;
    for (uint64_t k = 0; k < N; ++k) {
        where.push_back(&(names[k] = "entry " + std::to_string(k) + " with a name too long to stay inline"));
        widths[k * 7919] = float(k) * 0.5f;
    }
    for (uint64_t k = 0; k < N; ++k) {
        ASSERT_EQ(&names.at(k), where[k]) << k;
        ASSERT_EQ(names.at(k), "entry " + std::to_string(k) + " with a name too long to stay inline");
        ASSERT_EQ(widths.at(k * 7919), float(k) * 0.5f);
    }
    const size_t made = blocks.blocks();
    EXPECT_LE(made, 2 * (N / eng::NodeBlocks::PER_BLOCK + 1)) << "one block per many entries";

    // Half of them go and others come: the freed room serves, no block is added.
    for (uint64_t k = 0; k < N; k += 2) names.erase(k), widths.erase(k * 7919);
    for (uint64_t k = 0; k < N; k += 2) names[N + k] = "again", widths[N + k] = 1.0f;
    EXPECT_EQ(blocks.blocks(), made);
    for (uint64_t k = 1; k < N; k += 2) EXPECT_EQ(&names.at(k), where[k]);
    EXPECT_EQ(names.size(), N);
    names.clear();
    widths.clear();
    for (uint64_t k = 0; k < N; ++k) widths[k] = 2.0f;
    EXPECT_EQ(blocks.blocks(), made);
}

// An owner that sizes its first block takes that many entries of each size from it; only
// the entry after them asks for another block, of the usual size.
TEST(NodeBlocks, AFirstBlockMadeAheadHoldsItsEntriesOfEachSize) {
    constexpr size_t AHEAD = 300;
    eng::NodeBlocks blocks(AHEAD);
    Table<float> widths = table<float>(blocks, 4096);
    Table<std::string> names = table<std::string>(blocks, 4096);
    for (uint64_t k = 0; k < AHEAD; ++k) widths[k] = 1.0f;
    EXPECT_EQ(blocks.blocks(), 1u);
    for (uint64_t k = 0; k < AHEAD; ++k) names[k] = "a";
    EXPECT_EQ(blocks.blocks(), 2u) << "each entry size has a first block of its own";
    widths[AHEAD] = 1.0f;
    EXPECT_EQ(blocks.blocks(), 3u);
    for (uint64_t k = AHEAD + 1; k < AHEAD + eng::NodeBlocks::PER_BLOCK; ++k) widths[k] = 1.0f;
    EXPECT_EQ(blocks.blocks(), 3u) << "later blocks hold PER_BLOCK entries";
}

}  // namespace
