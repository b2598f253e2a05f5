#pragma once
// Who may hit whom and how a hit is delivered: the one hostility rule of the game
// (effect objects, melee strikes, aim lock, pets, auras, character target rules and the
// enemy queries all ask `is_enemy_of`), parties and engagement, which bodies an effect
// may hit, the shape query effects hit through, the hand-over of damage to a body, and
// where a forced move stops in front of a wall. No per-unit state.

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/physics/shape.h"
#include "engine/scene/transform3d.h"
#include "game/base/combat_unit.h"

namespace eng {
class Node;
class CollisionObject3D;
}  // namespace eng

namespace game::skill_fx {

/// Vertical extent of every hit shape an effect queries or carries.
constexpr float HIT_Y_SPAN = 8.0f;
/// Height above the effect's ground point at which a hit shape is centred (2 below to 6 above).
constexpr float HIT_Y_CENTER = 2.0f;
/// Height above the caster's feet at which projectiles fly.
constexpr float FLIGHT_Y = 1.2f;
/// How many owner links the faction-group rule follows.
constexpr int OWN_GROUP_MAX_DEPTH = 8;
/// Physics layer value of walls, ground and placed buildings: the only one that stops a forced move.
constexpr uint32_t OBSTACLE_LAYER = 1;
/// Height above both ends of a forced move at which the wall ray runs.
constexpr float DISPLACE_RAY_Y = 1.0f;
/// How far short of a wall a forced move stops.
constexpr float DISPLACE_MARGIN = 0.45f;
/// Most contacts one shape query reports.
constexpr int DEFAULT_MAX_HITS = 24;
/// Query masks: the player's skills hit layers 2 and 4, characters' skills 1, 2 and 4.
constexpr uint32_t PLAYER_SKILL_MASK = 6;
constexpr uint32_t NPC_SKILL_MASK = 7;

/// Whether `unit` treats `other` as hostile, by the first rule that applies: never itself;
/// an effect whose shooter is gone (no unit) is hostile to all; citizens and the player's
/// side are never enemies; the player's automatic combat may veto; different or empty
/// faction groups are enemies; in one group, party members never are, others only while
/// engaged.
bool is_enemy_of(const eng::Node* unit, const eng::Node* other);
/// Whether `b` is in the party of `a` (not symmetric: a clone's party holds its caster,
/// the caster's does not hold the clone).
bool is_party_member(const eng::Node* a, const eng::Node* b);
/// The unit, its owner, and the active pets of the party lead (the owner, else the unit),
/// each once.
std::vector<eng::Node*> party_members(const eng::Node* unit);
/// Whether some member of `unit`'s party holds threat on, or targets, `other`, or the other way round.
bool is_engaged(const eng::Node* unit, const eng::Node* other);
/// The faction group: the explicit one, the owner chain's (or "own_<id>" of the last
/// owner), "npc", "player", or "".
std::string _own_group(const eng::Node* node, int depth = 0);
/// In group "player", or owned by a node in it (one link).
bool _is_player_side(const eng::Node* u);
/// A body that takes damage.
bool is_unit_body(const eng::Node* node);
/// Whether an effect of `unit` may hit `other` now: an enemy, not stealthed, not dead
/// (a character corpse counts as dead), and a body that takes damage.
bool is_targetable(const eng::Node* unit, const eng::Node* other);
/// The unit's horizontal facing (its model's +Z, else its own), (0, 0, 1) when none.
glm::vec3 unit_forward(const eng::Node* node);
/// HIT_Y_CENTER − flight_y: where a projectile carries its hit shape.
float hit_y_offset(float flight_y = FLIGHT_Y);
/// The bodies (areas left out) overlapping the shape, each once, at most `max_hits`.
/// @note Empty when `from` is missing or outside a physics world.
std::vector<eng::Node*> query_units(const eng::Node* from, const eng::Shape& shape, const eng::Transform3D& xform,
                                    uint32_t mask, int max_hits = DEFAULT_MAX_HITS);
/// The same written into `out` (its contents replaced, its room reused), for a query made
/// again and again.
void query_units_into(std::vector<eng::Node*>& out, const eng::Node* from, const eng::Shape& shape,
                      const eng::Transform3D& xform, uint32_t mask, int max_hits = DEFAULT_MAX_HITS);
/// Hands a skill hit to the target (the skill id only to a body that takes it, one amount
/// to a body without a skill intake); returns the hit points it lost. The shooter's pets
/// are told in every case.
double hit_skill(eng::Node* target, double phys, double magic, eng::Node* shooter, bool is_crit,
                 std::string_view skill_id = {});
/// `hit_skill`, then, when it cost hit points, the shooter's poison and fire procs.
double deal_damage(eng::Node* target, double phys, double magic, eng::Node* shooter, bool is_crit,
                   std::string_view skill_id = {});
/// The shooter's pets turn on the target (only the player forwards it).
void notify_pet_assist(eng::Node* shooter, eng::Node* target);
/// The shooter's own critical roll with the base factor, or {base, false} without one.
CritRoll roll_crit(eng::Node* shooter, double base_mult, eng::Node* target);
/// Distance on the ground plane; a missing unit is infinitely far.
double flat_dist(const eng::Node* a, const eng::Node* b);
/// Where a forced move of the unit towards `to` may end: short of the first wall,
/// ground or building on the way; units are never obstacles.
glm::vec3 clamp_displacement(const eng::Node* unit, const glm::vec3& to,
                             const std::vector<const eng::CollisionObject3D*>& extra_exclude = {});

}  // namespace game::skill_fx
