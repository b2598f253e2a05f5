#pragma once
// The pacing of the floating numbers over units: small heals and mana gains of one unit
// add up and show as one whole number at most once a second, and a gate lets a text
// (such as "禁疗") show at most once per interval per unit. Records are keyed by node id.

#include <string_view>

namespace eng {
class Node;
}

namespace game::floating_text {

/// The least time between two merged numbers of one unit and kind, in seconds.
constexpr double REGEN_MERGE_SEC = 1.0;
/// When more than this many units have records after a gathering, every record idle for
/// more than STALE_SEC is dropped (the unit then starts afresh).
constexpr int MAX_TRACKED_UNITS = 64;
constexpr double STALE_SEC = 10.0;

/// Adds an amount to the unit's gathered total of a kind ("hp", or "mp" for mana).
/// Ignored for a missing unit or an amount of 0 or less.
void regen(eng::Node* unit, std::string_view kind, double amount);
/// Shows the unit's gathered total of the kind when REGEN_MERGE_SEC has passed since the
/// last emission (the first time: since the first gathering): the whole part through the
/// unit's mana text ("mp") or heal text (any other kind); the fraction stays.
/// @note Due but below 1, it shows nothing and the second starts again.
void pump(eng::Node* unit, std::string_view kind);
/// True at most once per interval for one unit and key (and stamps the gate then);
/// false in between and for a missing unit.
bool allow(eng::Node* unit, std::string_view key, double interval = 1.0);
/// Makes free records for this many units (at most the tracked bound and its margin) ahead
/// of time, so the first texts over a fight's units make nothing. Changes nothing shown.
void make_room(size_t units);
/// Forgets every record (tests, a return to the main menu).
void reset();

}  // namespace game::floating_text
