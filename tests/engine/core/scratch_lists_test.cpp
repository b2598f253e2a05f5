#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "engine/core/scratch_lists.h"
#include "engine/core/stable_sort.h"

namespace {

// A pass nested in another must get its own list, leave the outer one as it was, and the
// storage must be the same on the next frame (that is what keeps a steady frame free of
// allocations).
TEST(ScratchLists, NestedLeasesGetTheirOwnListAndTheStorageComesBackNextTime) {
    eng::ScratchLists<int> lists;
    const int* outer_storage = nullptr;
    const int* inner_storage = nullptr;
    for (int frame = 0; frame < 3; ++frame) {
        auto outer = lists.lease();
        EXPECT_TRUE(outer->empty()) << "a lease starts empty";
        for (int i = 0; i < 100; ++i) outer->push_back(i);
        {
            auto inner = lists.lease();
            EXPECT_NE(&*inner, &*outer);
            inner->assign(50, -1);
            {
                auto moved = std::move(inner);  // handing a lease back from a function
                EXPECT_EQ(moved->size(), 50u);
            }
            auto again = lists.lease();  // the moved lease ended once, not twice
            EXPECT_TRUE(again->empty());
            if (frame == 0) inner_storage = again->data();
            again->assign(50, -2);
            if (frame > 0) EXPECT_EQ(again->data(), inner_storage);
        }
        ASSERT_EQ(outer->size(), 100u);
        EXPECT_EQ(outer->back(), 99) << "the inner pass left the outer list alone";
        if (frame == 0) outer_storage = outer->data();
        else EXPECT_EQ(outer->data(), outer_storage);
    }
}

// Lists grown ahead keep their room for the first pass that leases them.
TEST(ScratchLists, ReservedListsAreTheOnesTheFirstPassesLease) {
    eng::ScratchLists<int> lists;
    lists.reserve(2, 40);
    auto outer = lists.lease();
    auto inner = lists.lease();
    EXPECT_GE(outer->capacity(), 40u);
    EXPECT_GE(inner->capacity(), 40u);
    const int* storage = outer->data();
    outer->assign(40, 7);
    EXPECT_EQ(outer->data(), storage) << "filled to the reserved size without moving";
}

// The buffer-free sort gives std::stable_sort's order, ties included, on either side of
// the length where it hands over.
TEST(StableSortSmall, OrdersLikeTheStandardStableSortKeepingTies) {
    std::mt19937 rng(7);
    for (int n : {0, 1, 2, 5, 63, 64, 65, 300}) {
        SCOPED_TRACE(n);
        std::vector<std::pair<int, int>> items;  // (key with many ties, original place)
        for (int i = 0; i < n; ++i) items.emplace_back(int(rng() % 4), i);
        auto expected = items;
        const auto greater = [](const auto& a, const auto& b) { return a.first > b.first; };
        std::stable_sort(expected.begin(), expected.end(), greater);
        eng::stable_sort_small(items.begin(), items.end(), greater);
        EXPECT_EQ(items, expected);
    }
}

}  // namespace
