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
constexpr const char* KNIGHT_LABEL = "见习骑士";
constexpr const char* GONE_LABEL = "已离开的队友";
constexpr const char* REASON_GONE = "这位城民已经离开了";
constexpr const char* REASON_BUSY = "请先解散前一队（当前队友：%s）";
constexpr const char* REASON_NO_TEAM = "当前没有队伍";
constexpr const char* TEAMED_NOTICE = "已与%s组队：非战斗状态下会跟随你（切场景也跟随）";
constexpr const char* DISBANDED_NOTICE = "已解散与%s的队伍";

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

/// The knight's stored `teamed` flag (the same function as the knight module's).
bool knight_teamed();
/// The companion's display name: "" for none, "见习骑士" for the knight, the citizen's name
/// ("城民" without one), "已离开的队友" for a citizen who is gone.
std::string teammate_label(const eng::SceneTree* tree, std::string_view uid);
/// Whether the uid may become the companion: { ok, reason, current }. Changes nothing.
eng::Dict can_team(const eng::SceneTree* tree, std::string_view uid);
/// Takes the slot for the uid and switches its live body's following on; the player (a
/// NoticeTarget, when given) hears so. { ok, reason, uid }.
eng::Dict team(const eng::SceneTree* tree, std::string_view uid, eng::Node* player);
/// Ends the present companion's following and empties the slot. { ok, reason, uid }.
eng::Dict disband(const eng::SceneTree* tree, eng::Node* player);
/// A citizen left the town: the slot is emptied when it holds the uid.
void on_citizen_removed(const eng::SceneTree* tree, std::string_view uid);
/// The first living body of the group "npc" that is the citizen; null for none.
eng::Node* live_citizen(const eng::SceneTree* tree, std::string_view uid);
/// The companion's body named by the uid (the knight or a citizen); null for none.
eng::Node* live_node(const eng::SceneTree* tree, std::string_view uid);

/// The outdoor scene drivers call this once the player stands at its arrival point: spawns the
/// teamed citizen 1.6 m from the player and switches its following on.
/// @note A slot naming a citizen who is gone is emptied; the knight is its own module's.
void spawn_if_teamed(eng::Node* scene_root, eng::Node* player);

}  // namespace game::citizen_team
