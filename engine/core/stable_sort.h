#pragma once
// A stable sort that borrows no memory. std::stable_sort asks the heap for a buffer on
// every call; the short lists of a pass that must not allocate (a threat table, a split of
// experience) are sorted by insertion instead, the same order on every tie, and only long
// ones go to std::stable_sort.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace eng {

/// Up to this many elements, sorting is by insertion (no buffer).
inline constexpr std::ptrdiff_t STABLE_SORT_IN_PLACE_UP_TO = 64;

template <class It, class Less>
void stable_sort_small(It first, It last, Less less) {
    if (last - first > STABLE_SORT_IN_PLACE_UP_TO) {
        std::stable_sort(first, last, less);
        return;
    }
    for (It i = first; i != last; ++i) {
        auto moving = std::move(*i);
        It j = i;
        // Moves past only the strictly greater, so equal elements keep their order.
        for (; j != first && less(moving, *std::prev(j)); --j) *j = std::move(*std::prev(j));
        *j = std::move(moving);
    }
}

}  // namespace eng
