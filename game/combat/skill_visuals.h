#pragma once
// The marks, bubbles and texts that show a unit's skill states. The timers end them by
// name; how they look arrives with the status visuals.

#include <string_view>

#include "engine/render/texture.h"

namespace eng {
class Node;
}

namespace game::skill_effects {

constexpr std::string_view INV_VISUAL_NAME = "InvincibleVisual";
constexpr std::string_view WEAKEN_MARK_NAME = "WeakenMark";
constexpr std::string_view LOST_MARK_NAME = "LostMark";
constexpr std::string_view SLOW_MARK_NAME = "SlowMark";

/// Takes the invincibility bubble off the unit, when it has one.
void _remove_invincible_visual(eng::Node* unit);
/// Takes the weakening mark off the unit (freed at the end of the frame), when it has one.
void _clear_weaken_mark(eng::Node* unit);
/// Takes the lost mark off the unit, when it has one.
void _clear_lost_mark(eng::Node* unit);
/// The pillar of light of an emergency heal.
void emergency_pillar(eng::Node* unit);
/// "禁疗" over a unit whose heal was refused, at most once a second per unit.
void blocked_heal_text(eng::Node* unit);

/// The yin-yang of the unload status and the shield outline of the mana shield, shown over
/// units' heads; null until the status visuals draw them.
eng::TexturePtr taiji_icon_texture();
eng::TexturePtr mana_shield_icon_texture();

}  // namespace game::skill_effects
