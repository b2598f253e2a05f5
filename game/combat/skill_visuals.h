#pragma once
// How skills and statuses show themselves: rings that spread on the ground, glowing
// spheres and columns on units, fans in front of a caster, thin lines between two units,
// lightning, marks over a head, the invincible shell, rising texts and the two status
// icons. Everything is built in code from primitive meshes and colours; nothing here
// changes game state.
//
// Two kinds of visual:
//  - scene-anchored: added to the current scene (the tree's root without one) at a world
//    position taken from the unit when made; it does not follow the unit, animates, and
//    frees itself when its animation ends;
//  - body mark: a child of the unit with a fixed name, at most one per name, that stays
//    until the status that made it ends (or the unit goes).
// A missing unit, one that is no 3D node, or one outside a tree shows nothing.

#include <memory>
#include <string_view>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/var.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"
#include "game/combat/fx_placing.h"

namespace eng {
class Node;
class Node3D;
class MeshInstance3D;
class StandardMaterial;
}  // namespace eng

namespace game::skill_effects {

// ---- colours (red, green, blue, alpha) --------------------------------------------------
constexpr glm::vec4 _SLOW_COLOR{0.45f, 0.6f, 0.85f, 0.75f};
constexpr glm::vec4 _LOST_COLOR{0.85f, 0.45f, 0.95f, 0.8f};
constexpr glm::vec4 _DRAIN_HP_COLOR{0.35f, 1.0f, 0.45f, 0.9f};
constexpr glm::vec4 _DRAIN_MANA_COLOR{0.32f, 0.62f, 1.0f, 0.9f};
constexpr glm::vec4 _THUNDER_COLOR{0.62f, 0.86f, 1.0f, 0.95f};
constexpr glm::vec4 _FORBID_HEAL_COLOR{0.62f, 0.28f, 0.12f, 0.75f};
constexpr glm::vec4 _SILENCE_COLOR{0.5f, 0.35f, 0.85f, 0.75f};
constexpr glm::vec4 REFRESH_COLOR{0.3f, 0.9f, 1.0f, 0.85f};
constexpr glm::vec4 _CLEANSE_COLOR{0.85f, 0.95f, 1.0f, 0.6f};
constexpr glm::vec4 _REVIVE_COLOR{1.0f, 0.92f, 0.7f, 0.7f};
constexpr glm::vec4 _MANA_COLOR{0.35f, 0.6f, 1.0f, 0.9f};
constexpr glm::vec4 _EXECUTE_COLOR{1.0f, 0.25f, 0.2f, 0.85f};
constexpr glm::vec4 _BLAST_COLOR{1.0f, 0.45f, 0.1f, 0.75f};
constexpr glm::vec4 _BLOCK_COLOR{0.75f, 0.7f, 0.5f, 0.95f};
constexpr glm::vec4 TRANSFER_FX_HP_COLOR{1.0f, 0.22f, 0.26f, 0.9f};
constexpr glm::vec4 TRANSFER_FX_MANA_COLOR{0.32f, 0.62f, 1.0f, 0.9f};

// ---- sizes and names --------------------------------------------------------------------
/// Height above the feet at which a line between two units is drawn.
constexpr float TRANSFER_FX_LIFT = 0.9f;
constexpr float DRAIN_FX_LIFT = 0.9f;
constexpr float DRAIN_FX_RADIUS = 0.045f;
constexpr float TRANSFER_FX_RADIUS = 0.05f;
/// Two end points closer than this draw no line.
constexpr float LINE_MIN_LENGTH = 0.05f;

constexpr std::string_view INV_VISUAL_NAME = "InvincibleVisual";
constexpr std::string_view WEAKEN_MARK_NAME = "WeakenMark";
constexpr std::string_view LOST_MARK_NAME = "LostMark";
constexpr std::string_view SLOW_MARK_NAME = "SlowMark";

// ---- groups: every visual of one effect can be found and counted ---------------------------
constexpr std::string_view HOLY_FX_GROUP = "holy_light_fx";
constexpr std::string_view TAUNT_FX_GROUP = "taunt_fx";
constexpr std::string_view WEAKEN_FX_GROUP = "weaken_fx";
constexpr std::string_view ALLY_SHIELD_FX_GROUP = "ally_shield_fx";
constexpr std::string_view EMERGENCY_FX_GROUP = "emergency_fx";
constexpr std::string_view SILENCE_FX_GROUP = "silence_fx";
constexpr std::string_view FORBID_HEAL_FX_GROUP = "forbid_heal_fx";
constexpr std::string_view SLOW_FX_GROUP = "slow_fx";
constexpr std::string_view CLEANSE_FX_GROUP = "cleanse_fx";
constexpr std::string_view REVIVE_FX_GROUP = "revive_fx";
constexpr std::string_view MANA_BURN_FX_GROUP = "mana_burn_fx";
constexpr std::string_view EXECUTE_FX_GROUP = "execute_fx";
constexpr std::string_view BLAST_FX_GROUP = "self_destruct_fx";
constexpr std::string_view TRANSFER_FX_GROUP = "transfer_fx";
constexpr std::string_view DRAIN_FX_GROUP = "drain_fx";
constexpr std::string_view THUNDER_FX_GROUP = "thunder_call_fx";
constexpr std::string_view LOST_FX_GROUP = "lost_fx";
constexpr std::string_view CONE_FAN_FX_GROUP = "cone_fan_fx";

// ---- texts --------------------------------------------------------------------------------
/// A rising text over the unit: camera-facing, drawn over everything, black outline; it
/// rises 1.2 while fading over 0.8 s and then goes.
void float_text(eng::Node* unit, std::string_view text, glm::vec4 colour);
/// "+N MP" (the amount to the nearest whole number) in the mana colour.
void _mana_float(eng::Node* unit, double amount);
/// "-N HP" for hit points a transfusion spent.
void _hp_cost_float(eng::Node* unit, double amount);
/// "禁疗" over a unit whose heal was refused, at most once a second per unit.
void blocked_heal_text(eng::Node* unit);

// ---- scene-anchored visuals -----------------------------------------------------------------
/// A flat disc that spreads from 0.5 to radius + 0.5 in 0.55 s while fading over 0.6 s.
void _pulse(eng::Node* unit, double radius, glm::vec4 colour);
/// The golden ground pulse of a heal (also the golden bow's holy light).
void _heal_ground_pulse(eng::Node* caster, double radius);
/// The light column on a healed unit.
void _heal_beam(eng::Node* ally);
void _taunt_pulse(eng::Node* caster, double radius);
/// Makes a taunt disc to be kept (hidden, out of the scene) when the caster's tree keeps none.
void _keep_taunt_pulse(eng::Node* caster);
/// A flat fan in front of the caster of the entry's `cone_distance` and `cone_angle`.
void _cone_fan(eng::Node* caster, const eng::Dict& entry, glm::vec4 colour);
/// A glowing sphere on the unit that fades over 0.45 s.
void _body_flash(eng::Node* unit, std::string_view group, glm::vec4 colour, double radius);
void _shield_flash(eng::Node* ally);
/// A small flash 1.0 above a world position; only while the anchor's tree has a current scene.
void _blink_flash(const eng::Node* anchor, glm::vec3 position);
/// An upright column of light on the unit (cleanse, revive).
void _beam(eng::Node* unit, std::string_view group, glm::vec4 colour);
/// The pillar of light of an emergency heal.
void _emergency_flash(eng::Node* unit);
/// The revive column on a unit (the player's revive in place uses it too).
void revive_flash(eng::Node* unit);
/// A blast pulse of the radius and a column that swells to it.
void _blast_ring(eng::Node* caster, double radius);
/// A line from one unit to another (red for life, blue for mana), drawn between the two
/// positions lifted by TRANSFER_FX_LIFT.
/// @note Nothing when either unit is missing or the ends are closer than LINE_MIN_LENGTH.
void _transfer_beam(eng::Node* from, eng::Node* to, bool is_hp = false);
/// A fresh jagged lightning bolt on the unit, with its flash and pulse.
void _thunder_bolt(eng::Node* unit);

// ---- body marks and shells -------------------------------------------------------------------
/// A small glowing sphere at the height above the unit, named and grouped (not doubled).
void _head_mark(eng::Node* unit, std::string_view name, std::string_view group, glm::vec4 colour, float height);
void _slow_mark(eng::Node* unit);
void _clear_slow_mark(eng::Node* unit);
void _weaken_mark(eng::Node* unit);
void _clear_weaken_mark(eng::Node* unit);
/// The turning spiral of a lost unit.
void _lost_mark(eng::Node* unit);
void _clear_lost_mark(eng::Node* unit);
/// Builds the golden shell of an invincible unit when it has none; it fades in.
void _refresh_invincible_visual(eng::Node* unit);
/// Fades the shell out and frees it, when the unit has one.
void _remove_invincible_visual(eng::Node* unit);
/// Shows / hides the unit's unload icon.
void _refresh_unload_visual(eng::Node* unit);
void _clear_unload_visual(eng::Node* unit);
/// A status sphere on the unit (burn, poison): a child of that name 0.9 above its origin,
/// with a material of its own whose alpha rises from 0 to `alpha` in 0.25 s. Nothing
/// when the unit already shows it; a sphere hidden when its status ended is shown again.
void _status_sphere(eng::Node* unit, std::string_view name, glm::vec4 colour, glm::vec3 glow, float energy);
/// Gives the unit that sphere parked (hidden) when it has none, so its first showing makes nothing.
void _keep_status_sphere(eng::Node* unit, std::string_view name, glm::vec4 colour, glm::vec3 glow, float energy);
/// The unit's status sphere of that name while it shows, else null.
eng::MeshInstance3D* shown_status_sphere(const eng::Node* unit, std::string_view name);
/// Makes the pooled meshes that status spheres and spreading discs draw with, so the first
/// ones of a fight ask the heap for no geometry.
void make_status_meshes();
/// Takes a named mark off the unit now: it stops counting as the mark at once (a new one
/// may be made in the same frame) and is freed at the end of the frame. A status sphere
/// is hidden instead and kept for the unit's next status of that kind.
void _free_mark(eng::Node* unit, std::string_view name);

// ---- status icons (built once, shared) ---------------------------------------------------------
/// The yin-yang of the unload status, 64 × 64.
eng::TexturePtr taiji_icon_texture();
/// The shield outline of the mana shield, 80 × 52.
eng::TexturePtr mana_shield_icon_texture();

// ---- geometry and placing ------------------------------------------------------------------------
/// A rotation whose Y axis lies along the direction (straight up when it is degenerate).
glm::mat3 _along_basis(glm::vec3 direction);
/// A flat fan in the ground plane around +Z: radius r, angle in degrees.
eng::MeshPtr _build_cone_mesh(float radius, float angle_degrees);
/// A fresh lightning bolt from 0.2 to 9.0 high with one branch.
eng::MeshPtr _build_bolt_mesh();
/// The shared spiral coil of the lost mark.
eng::MeshPtr _build_spiral_mesh();
/// Even-odd test of a point against a polygon.
bool _pip(glm::vec2 point, const std::vector<glm::vec2>& polygon);

}  // namespace game::skill_effects
