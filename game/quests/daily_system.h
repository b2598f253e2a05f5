#pragma once
// What resets with the calendar day: the daily dungeon's entries and refresh, its
// cleared flag, and the monsters picked for the daily hunt and the blacksmith's
// commission. Kept under the save's `daily` key.

#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace game::daily_system {

/// The daily dungeon quest, accepted again on every new day.
constexpr std::string_view DAILY_QUEST_ID = "daily_jungle_practice";

/// The save dictionary; all eight keys are always written.
eng::Dict to_save();
/// `reset`, then the eight keys of a saved dictionary (missing keys keep their reset
/// value). Anything but a dictionary leaves the reset state. No day check.
void from_save(const eng::Var& saved);
/// Every field empty, the recorded date included; touches no quest.
void reset();
/// On a local date other than the recorded one: records today, clears the day's
/// counters and targets and accepts the daily dungeon quest again.
void auto_reset_on_new_day();

/// The local date as the record writes it: "2000-01-01".
std::string today_text();

}  // namespace game::daily_system
