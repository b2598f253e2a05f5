#pragma once
// Where every siege ends, fought live or simulated: the siege result is applied to the
// town (the fallen leave for good, survivors keep their wounds and earn experience and
// levels, every house once lived in and now empty is lost, a lost siege destroys the
// city's lord manor) and turned into the report the HUD row shows. Also the shared rule
// for a city's display name.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/var.h"

namespace eng {
class Node;
class SceneTree;
}  // namespace eng

namespace game::siege_result {

constexpr double SIM_DT = 0.5;
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> PROFESSION_LABELS = {{
    {"guard", "守卫"},
    {"blacksmith", "铁匠"},
    {"alchemist", "药剂师"},
    {"breeder", "饲养员"},
    {"grocer", "货郎"},
}};
constexpr const char* HALL_RAZED_TOAST = "城主府被攻城方摧毁——城邦已沦陷！";

/// Applies the result to the tree's town record and returns the siege report: { at, date,
/// scene, city, mode, defenders, guards, civilians, attackers, killed, victory, reason,
/// phase_reached, line_broken, guard_hold_seconds, turns, dead_citizens, survivors,
/// leveled, exp_lines, houses_lost, pop_capacity_lost, hall_razed, text }.
/// @note The fallen citizens' bodies, lost houses' bodies and the razed hall's body leave
///       the current scene. With a player (a NoticeTarget and TownPlayer), it is told the
///       report's title, the lord-manor quest follows a razed hall, and the game is saved.
/// @note A fallen uid no longer in the town keeps its roster label; nothing is removed twice.
eng::Dict apply(eng::SceneTree* tree, const eng::Dict& result, const eng::Array& roster, const eng::Array& wave,
                std::string_view target_scene, std::string_view mode, eng::Node* player);
/// `apply` in two steps, so the scheduler can record the siege as ended between them: the
/// town's changes and the report, with nothing saved…
eng::Dict settle(eng::SceneTree* tree, const eng::Dict& result, const eng::Array& roster, const eng::Array& wave,
                 std::string_view target_scene, std::string_view mode);
/// …then the player's part: a razed hall's return point, quest, toast and HUD, the
/// report's title as a notice, and the save. Nothing without a player.
void deliver(eng::SceneTree* tree, const eng::Dict& report, eng::Node* player);
/// The report's lines: title, forces, the guards' line, the fallen, survivors, experience,
/// levels, lost houses, the hall and the outcome (the optional ones only when they apply).
std::string report_text(const eng::Dict& report);
/// The scene's title in data/scene_titles.json, else its file name without extension.
std::string _city_name(std::string_view scene_path);
/// "<profession label>·<name>", or the name alone without a profession.
std::string citizen_label(const eng::Dict& citizen);

}  // namespace game::siege_result
