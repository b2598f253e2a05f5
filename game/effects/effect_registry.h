#pragma once
// The effect registry: every effect object's class under its script path
// ("scripts/meteor"). A skill entry's `projectile_script` is a key into it, never a path
// of code to load: a cast makes its object here, and a key that names no effect object
// makes nothing.

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/var.h"

namespace eng {
class Node;
class Node3D;
}

namespace game {

class SkillEffectObject;

namespace effect_registry {

/// Registers every effect object built so far, and the basic arrow's script.
void register_effect_scripts();
/// The script paths of the registered effect objects, in the order they were registered.
std::vector<std::string> effect_script_paths();
/// Whether the path is one of the game's effect objects registered here (what the
/// showcase and its report count).
bool is_effect_script(std::string_view path);
/// A new effect object of the script, added under `parent` and placed at `position`
/// (a global point), ready for its `skill_id` and `shoot`. Any registered class that is an
/// effect object will do (tests put their own under a path).
/// @note Null, with nothing added, for a path that names no effect object (unknown, or a
///       class of another kind such as the dummy's) or a missing parent.
SkillEffectObject* spawn(std::string_view script, eng::Node* parent, const glm::vec3& position);
/// Every `projectile_script` the skill table names, each once, in file order.
std::vector<std::string> scripts_named_by_skills();

/// What a cast hands its effect object.
struct CastShot {
    double phys = 0.0;
    double magic = 0.0;
    double dist = 6.0;
    int64_t bounce_count = 0;
    double bounce_decay = 1.0;
    double bounce_range = 0.0;
    uint32_t hit_mask = 6;
};
/// The shot a cast of the entry makes: `phys` = attack × `phys_percent`, `magic` =
/// magic attack × `magic_percent`, `dist` = the entry's `range` (6 when absent) + the
/// caster's `range` stat, the bounces from the entry.
CastShot cast_shot(const eng::Dict& entry, double attack, double magic_attack, double range_stat, uint32_t hit_mask);
/// The object of a cast: made by the script under the caster's parent, 0.6 m ahead along
/// `dir` and 1.2 m up, given the skill id and shot once. Null (nothing made) for a
/// script that names no effect object or a caster outside the tree.
SkillEffectObject* launch(eng::Node3D* caster, std::string_view script, std::string_view skill_id, const glm::vec3& dir,
                          const CastShot& shot);

}  // namespace effect_registry
}  // namespace game
