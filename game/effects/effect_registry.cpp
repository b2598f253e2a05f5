/*
 * Maps script paths to effect classes and turns a skill cast into a live effect object.
 * Registration fills the engine's script registry and, beside it, a local list that tells the
 * game's effect objects from other scripts. A cast runs through cast_shot, which works out the
 * numbers, and launch, which spawns the object and shoots it. Registration has to come first,
 * because spawn yields null for an unknown path.
 */
#include "game/effects/effect_registry.h"

#include <algorithm>
#include <memory>

#include "engine/scene/node3d.h"
#include "engine/scene/script_registry.h"
#include "game/combat/skill_db.h"
#include "game/effects/arrow.h"
#include "game/effects/close_strikes.h"
#include "game/effects/earthquake.h"
#include "game/effects/falling_strikes.h"
#include "game/effects/laser.h"
#include "game/effects/lightning.h"
#include "game/effects/rift.h"
#include "game/effects/skill_effect_object.h"
#include "game/effects/slash_waves.h"
#include "game/effects/straight_projectiles.h"
#include "game/effects/strike_squares.h"

namespace game::effect_registry {

namespace {

// A function-local static, so the list exists by its first use, whatever the order of start-up.
std::vector<std::string>& registered() {
    static std::vector<std::string> paths;
    return paths;
}

// Registering again does not list the path twice, so register_effect_scripts may be called
// repeatedly.
template <class T>
void add() {
    eng::scripts::register_class<T>(T::SCRIPT_PATH);
    std::vector<std::string>& paths = registered();
    if (std::find(paths.begin(), paths.end(), T::SCRIPT_PATH) == paths.end()) paths.emplace_back(T::SCRIPT_PATH);
}

}  // namespace

void register_effect_scripts() {
    // Registered directly and not through add, so the arrow can be made by its path but is not
    // counted as an effect script.
    eng::scripts::register_class<Arrow>(Arrow::SCRIPT_PATH);
    add<Fireball>();
    add<IceCone>();
    add<Lightning>();
    add<Laser>();
    add<Backstab>();
    add<Sap>();
    add<SneakAttack>();
    add<ArcSlash>();
    add<ArcWave>();
    add<Meteor>();
    add<GreatswordDrop>();
    add<Earthquake>();
    add<Rift>();
    add<SpikeField>();
    add<ThunderField>();
}

std::vector<std::string> effect_script_paths() {
    std::vector<std::string> out;
    // A listed path is reported just while the engine's registry still knows it.
    for (const std::string& p : registered())
        if (eng::scripts::has(p)) out.push_back(p);
    return out;
}

bool is_effect_script(std::string_view path) {
    const std::vector<std::string>& paths = registered();
    return std::find(paths.begin(), paths.end(), path) != paths.end() && eng::scripts::has(std::string(path));
}

SkillEffectObject* spawn(std::string_view script, eng::Node* parent, const glm::vec3& position) {
    // Whatever the path names must be an effect object: any other class is made and dropped unseen.
    if (!parent || script.empty() || !eng::scripts::has(std::string(script))) return nullptr;
    std::unique_ptr<eng::Node> made = eng::scripts::make(std::string(script), eng::Dict());
    // The object is still owned by `made` here, so a class of the wrong kind is destroyed on the
    // early return.
    auto* effect = dynamic_cast<SkillEffectObject*>(made.get());
    eng::Node3D* node = effect ? effect->effect_node() : nullptr;
    if (!node) return nullptr;
    // Added to the tree before it is placed, because a global position depends on the parent. The
    // raw pointers stay valid after the move, since ownership passes to the parent.
    parent->add_child(std::move(made));
    node->set_global_position(position);
    return effect;
}

std::vector<std::string> scripts_named_by_skills() {
    std::vector<std::string> out;
    for (const std::string& id : skill_db::get_all_skill_ids()) {
        const std::string script = eng::text(skill_db::get_skill_entry(id), "projectile_script");
        if (!script.empty() && std::find(out.begin(), out.end(), script) == out.end()) out.push_back(script);
    }
    return out;
}

// With attack 50 and phys_percent 1.2, phys is 60; an entry without a range and a range stat of 2
// give a distance of 8. A missing percentage makes that kind of damage 0.
CastShot cast_shot(const eng::Dict& entry, double attack, double magic_attack, double range_stat, uint32_t hit_mask) {
    CastShot shot;
    shot.phys = attack * eng::num(entry, "phys_percent", 0.0);
    shot.magic = magic_attack * eng::num(entry, "magic_percent", 0.0);
    shot.dist = eng::num(entry, "range", 6.0) + range_stat;
    shot.bounce_count = eng::whole(entry, "bounce_count", 0);
    shot.bounce_decay = eng::num(entry, "bounce_decay", 1.0);
    shot.bounce_range = eng::num(entry, "bounce_range", 0.0);
    shot.hit_mask = hit_mask;
    return shot;
}

SkillEffectObject* launch(eng::Node3D* caster, std::string_view script, std::string_view skill_id, const glm::vec3& dir,
                          const CastShot& shot) {
    if (!caster || !caster->is_inside_tree()) return nullptr;
    const glm::vec3 forward = effect_shot::flat_dir(dir);
    // A sibling of the caster and not its child, so the effect does not follow the caster's later
    // movement. A caster at the origin facing +Z spawns it at (0, 1.2, 0.6).
    SkillEffectObject* effect =
        spawn(script, caster->parent(), caster->global_position() + forward * 0.6f + glm::vec3(0.0f, 1.2f, 0.0f));
    if (!effect) return nullptr;
    // Must precede shoot, since effects such as the earthquake read their skill entry inside that
    // call.
    effect->skill_id = std::string(skill_id);
    effect->shoot(forward, shot.phys, shot.magic, shot.dist, caster, shot.bounce_count, shot.bounce_decay, shot.bounce_range,
                  shot.hit_mask);
    return effect;
}

}  // namespace game::effect_registry
