#pragma once
// The offline siege: the citizens' unit records against the wave's in fixed turns. The
// guards hold the line first, the civilians take up arms once the last guard has fallen,
// and with no citizen left the monsters turn on the lord manor. A pure computation: no
// randomness (critical hits enter as their expected value), equal inputs give an equal
// result, and the records handed in are never changed. The live battle reports in the
// same siege-result form.

#include <cstdint>
#include <string_view>

#include "engine/core/var.h"

namespace game::siege_sim {

constexpr double SIM_DT = 0.5;
/// 180 s of battle, the length of a live one.
constexpr int64_t SIM_MAX_TURNS = 360;
/// Each assisting citizen's share of a kill's experience.
constexpr double ASSIST_EXP_RATE = 0.3;
constexpr double DEFAULT_ATTACK_INTERVAL = 1.0;
/// The uid the lord manor fights under.
constexpr std::string_view HALL_UID = "__lord_manor__";

/// Seconds between two strikes before attack speed: the characters' default cooldown.
double base_attack_interval();

/// Fights the siege to its end: { dead_citizens, dead_monsters, phase_reached,
/// phase1_turns, exp_gain, turns, log, victory, reason, citizens_alive, monsters_alive,
/// citizens_hp, monsters_hp, hall_hp }.
/// @note Settings (each optional): dt, max_turns (at least 1), assist_exp_rate,
///       attack_interval, hall_hp and hall_defense (the catalogue's lord manor). A hall of
///       0 hit points is no hall: the fight is lost after the first turn unless every
///       monster fell in it.
/// @note Entries that are not records are skipped but keep their positions.
eng::Dict simulate(const eng::Array& citizens, const eng::Array& monsters, const eng::Dict& settings = eng::Dict());

}  // namespace game::siege_sim
