#include <gtest/gtest.h>

#include "engine/core/scratch_lists.h"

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

}  // namespace
