#pragma once
// The frame step burn and poison share: the hit points a status takes straight away
// (past defence, shields and invincibility), the threat it credits to whoever applied
// it, and its floating number, gathered and shown once per second of draining.

namespace eng {
class Node;
}

namespace game::status_drain {

/// Hit points drained since the last number, and the seconds of draining they cover.
struct Number {
    double sum = 0.0;
    double timer = 0.0;
};

enum class Kind { Burn, Poison };

/// Seconds of draining per floating number.
constexpr double NUMBER_INTERVAL = 1.0;

/// Drains the amount from the unit: first the source's threat (so a drain that kills
/// credits it), then the loss, then the number of the second when one is due.
/// @note Nothing for 0 or less or a unit that is no combat unit; a missing source
///       credits no threat. The unit may be dead (and its status cleared) afterwards.
void drain(eng::Node* unit, double amount, eng::Node* source, double delta, Kind kind, Number& number);

}  // namespace game::status_drain
