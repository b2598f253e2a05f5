#pragma once
// What the town's citizens need of a character body's life: the citizen's record in the
// town (its level and experience follow the body), its death, which frees its bed and
// the companion slot, and the companion rules the follow flag of a citizen or of the
// apprentice knight talks to, and the companion brought along into outdoor scenes.
// The companion slot is the town record's `team_slot`: a
// citizen uid, "apprentice_knight", or empty.

#include <string>
#include <string_view>

#include "engine/core/var.h"
#include "game/town/build_state.h"

namespace eng {
class Node;
class SceneTree;
}  // namespace eng

namespace game::citizen_team {

/// The slot value of the apprentice knight.
constexpr std::string_view KNIGHT_SLOT = BuildState::KNIGHT_SLOT;
constexpr const char* CITIZEN_DIED_NOTICE = "城民 %s 阵亡，腾出了床位";
constexpr const char* DEFAULT_CITIZEN_NAME = "城民";

/// The town record's citizen of that uid: the record itself, so writes reach the town;
/// empty for an empty or unknown uid.
eng::Dict citizen_by_uid(const eng::SceneTree* tree, std::string_view uid);
/// The companion: the slot when it holds someone, else the knight when its stored state
/// says it is teamed, else "".
std::string effective_teamed_uid(const eng::SceneTree* tree);
/// A citizen's body died: its record leaves the town (its bed freed), the companion slot
/// lets it go, and the player (when it takes notices) hears "城民 %s 阵亡，腾出了床位".
/// @note Nothing for an empty uid; no notice when the town had no such citizen.
void on_citizen_died(const eng::SceneTree* tree, std::string_view uid, std::string_view name, eng::Node* player);
/// A citizen's follow flag changed: on takes the slot unless another companion holds it;
/// off gives it up.
void on_follow_changed(const eng::SceneTree* tree, std::string_view uid, bool on);
/// The apprentice knight's follow flag changed: on takes the slot, off gives it up.
void on_knight_follow_changed(const eng::SceneTree* tree, bool on);

/// The outdoor scene drivers call this once the player stands at its arrival point: spawns the
/// teamed citizen 1.6 m from the player and switches its following on.
/// @note Spawns nothing yet: citizens come with the town's people.
void spawn_if_teamed(eng::Node* scene_root, eng::Node* player);

}  // namespace game::citizen_team
