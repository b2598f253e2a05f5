#pragma once
// What the code-built rooms that are won by killing every monster share: the counter
// across the top of the screen, the half-second victory timer and the count of the living.

#include <functional>
#include <vector>

#include "engine/core/node.h"
#include "engine/scene/node3d.h"

namespace eng::ui {
class Label;
}

namespace game::room_counter {

constexpr double VICTORY_CHECK_PERIOD = 0.5;
/// The counter's box: centred, just below the status bars and the automatic-combat buttons
/// beside them (which reach 108 px down), so that neither hides the other on any screen width.
constexpr float COUNTER_TOP = 116.0f;
constexpr float COUNTER_H = 30.0f;
constexpr float COUNTER_W = 360.0f;

/// The counter `MonsterCount` in the root's `SceneNameLayer` (null when that layer is missing):
/// in its box at the top centre, size 22, warm yellow, with a shadow.
eng::ui::Label* build(eng::Node* root);
/// A repeating timer under the root that runs `check` every half second from now.
void start_victory_timer(eng::Node* root, std::function<void()> check);
/// Writes the count of the living into the counter (`counting`, a format taking the count),
/// or `cleared` once none is left; nothing without a counter.
void show(eng::ui::Label* counter, int living, const char* counting, const char* cleared);
/// Members that still exist and are not dead.
int alive(const std::vector<eng::NodeRef<eng::Node3D>>& monsters);

}  // namespace game::room_counter
