#pragma once
// Room for lists the renderer fills afresh every frame.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace eng {

/// Room for `n` entries in a list filled afresh every frame, at least doubling what it had:
/// an `assign` past the room takes exactly what it needs, so a list whose size creeps up frame
/// by frame (one more label, one more effect in view) would otherwise ask the heap each time.
template <class T>
void make_room_for(std::vector<T>& list, std::size_t n) {
    if (list.capacity() < n) list.reserve(std::max(n, 2 * list.capacity()));
}

/// Room for `n` entries, a quarter again and a few dozen more, for a list sized by what a view
/// holds (its draws, its labels): the room it gets in a scene's first frames takes the draws a
/// fight adds later (effects, floating numbers, monsters joining) without asking the heap
/// again. A scene holds thousands of entries, and the lists are kept for its whole life, so the
/// room is held to what a fight adds rather than doubled.
template <class T>
void make_room_to_spare(std::vector<T>& list, std::size_t n) {
    if (list.capacity() < n) list.reserve(n + n / 4 + 64);
}

}  // namespace eng
