#include "game/effects/bow_effects.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/render/mesh_instance.h"
#include "engine/scene/node3d.h"
#include "game/base/combat_unit.h"
#include "game/base/mesh_pool.h"
#include "game/combat/burn.h"
#include "game/combat/control_effects.h"
#include "game/combat/healing.h"
#include "game/combat/poison.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_fx.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/skill_visuals.h"
#include "game/effects/effect_registry.h"
#include "game/effects/effect_visuals.h"
#include "game/effects/lasting_effects.h"
#include "game/effects/skill_effect_object.h"

namespace game::bow_effects {

namespace {

constexpr uint32_t AREA_MASK = skill_fx::PLAYER_SKILL_MASK;

/// unit id → cooldown key → running-clock second at which it is ready again.
std::unordered_map<eng::NodeId, std::unordered_map<std::string, double>>& cooldowns() {
    static std::unordered_map<eng::NodeId, std::unordered_map<std::string, double>> table;
    return table;
}

double now_seconds() { return double(eng::clock::ticks_msec()) / 1000.0; }

/// The shooter's arrow-only skill entries, in its skill list's order.
std::vector<eng::Dict> arrow_only_entries(const eng::Node* shooter) {
    std::vector<eng::Dict> out;
    const CombatUnit* unit = combat_unit_of(shooter);
    if (!unit) return out;
    for (const eng::Var& id : unit->skill_repo()) {
        if (!id.is_text()) continue;
        const eng::Dict entry = skill_db::get_skill_entry(id.text_ref());
        if (!entry.empty() && eng::flag_true_only(entry, "arrow_only")) out.push_back(entry);
    }
    return out;
}

/// The largest value of the key over the entries, never below `start`.
double largest(const std::vector<eng::Dict>& entries, const char* key, double start = 0.0) {
    double best = start;
    for (const eng::Dict& e : entries) best = std::max(best, eng::num(e, key, start));
    return best;
}

/// The sum of a chance over the entries, within 0..1.
double summed_chance(const std::vector<eng::Dict>& entries, const char* key) {
    double sum = 0.0;
    for (const eng::Dict& e : entries) sum += eng::num(e, key, 0.0);
    return std::clamp(sum, 0.0, 1.0);
}

bool rolls(double chance) { return chance > 0.0 && eng::random::randf() < chance; }

/// Whether the key is ready for the unit; when it is, its next ready time is recorded.
bool cooldown_ready(const eng::Node* unit, const std::string& key, double length) {
    if (!(length > 0.0)) return true;
    auto& table = cooldowns();
    const double now = now_seconds();
    auto& keys = table[unit->id()];
    if (const auto it = keys.find(key); it != keys.end() && now < it->second) return false;
    keys[key] = now + length;
    if (int(table.size()) > COOLDOWN_PRUNE_AT) {
        for (auto it = table.begin(); it != table.end();) {
            const bool spent = std::all_of(it->second.begin(), it->second.end(),
                                           [now](const auto& kv) { return kv.second <= now; });
            it = spent ? table.erase(it) : std::next(it);
        }
    }
    return true;
}

double attack_of(const eng::Node* shooter) {
    const CombatUnit* unit = combat_unit_of(shooter);
    return unit ? unit->_total_stat("attack") : 0.0;
}

/// The targetable units within a flat radius of the point: a cylinder of 8 m centred 2 m up.
std::vector<eng::Node*> area_units(const eng::Node* from, const eng::Node* anchor, const glm::vec3& point, double radius) {
    std::vector<eng::Node*> out;
    const eng::Transform3D place(point + glm::vec3(0.0f, skill_fx::HIT_Y_CENTER, 0.0f));
    const eng::Shape shape = eng::Shape::cylinder(float(std::max(0.1, radius)), skill_fx::HIT_Y_SPAN);
    for (eng::Node* body : skill_fx::query_units(anchor, shape, place, AREA_MASK))
        if (skill_fx::is_targetable(from, body)) out.push_back(body);
    return out;
}

// ---- the flash ----------------------------------------------------------------------------------

constexpr glm::vec4 FLASH_COLOR{1.0f, 0.97f, 0.75f, 0.75f};
constexpr glm::vec3 FLASH_GLOW{1.0f, 0.95f, 0.7f};
constexpr double FLASH_GROW = 0.32, FLASH_FADE = 0.36;

class BowFlash : public eng::Node3D {
public:
    BowFlash(double radius) : eng::Node3D("BowFlash"), radius_(radius) {
        add_to_group(std::string(FLASH_GROUP));
        material_ = effect_visuals::glow_material(FLASH_COLOR, FLASH_GLOW, 2.4f);
        effect_visuals::add_mesh(this, "Flash", mesh_pool::cylinder(1.0, 1.0, 3.0), material_);
        set_scale({0.4f, 1.0f, 0.4f});
    }

protected:
    void _process(double delta) override {
        age_ += delta;
        const float wide = float(0.4 + (std::max(1.0, radius_) - 0.4) * std::clamp(age_ / FLASH_GROW, 0.0, 1.0));
        set_scale({wide, 1.0f, wide});
        material_->albedo_color.a = float(FLASH_COLOR.a * std::clamp(1.0 - age_ / FLASH_FADE, 0.0, 1.0));
        if (age_ >= FLASH_FADE) {
            set_process(false);
            queue_free();
        }
    }

private:
    double radius_, age_ = 0.0;
    std::shared_ptr<eng::StandardMaterial> material_;
};

void show_flash(const eng::Node3D* victim, double radius) {
    eng::SceneTree* tree = victim->tree();
    eng::Node* scene = tree ? tree->current_scene() : nullptr;
    if (!scene) return;
    auto* flash = scene->add_child(std::make_unique<BowFlash>(radius));
    flash->set_global_position(victim->global_position() + glm::vec3(0.0f, 1.2f, 0.0f));
}

// ---- the objects spawned on the victim ---------------------------------------------------------

/// A rain or a black hole of the set's skill on the victim, shot from the archer along
/// the flat line to it.
void spawn_on_victim(eng::Node* shooter, const eng::Node3D* victim, std::string_view script, std::string_view skill_id,
                     double phys) {
    const auto* archer = dynamic_cast<const eng::Node3D*>(shooter);
    if (!archer || !archer->is_inside_tree()) return;
    SkillEffectObject* effect = effect_registry::spawn(script, shooter->parent(), victim->global_position());
    if (!effect) return;
    effect->skill_id = std::string(skill_id);
    glm::vec3 flat = victim->global_position() - archer->global_position();
    flat.y = 0.0f;
    const float dist = std::sqrt(flat.x * flat.x + flat.z * flat.z);
    const glm::vec3 dir = dist < 0.001f ? glm::vec3(0.0f, 0.0f, -1.0f) : flat / dist;
    effect->shoot(dir, phys, 0.0, dist < 0.001f ? 0.0 : dist, shooter, 0, 1.0, 0.0);
}

}  // namespace

void on_arrow_fired(eng::Node* shooter) {
    auto* archer = dynamic_cast<eng::Node3D*>(shooter);
    if (!archer || !archer->is_inside_tree()) return;
    const std::vector<eng::Dict> entries = arrow_only_entries(shooter);
    if (entries.empty()) return;
    const double radius = largest(entries, "holy_radius");
    if (!(radius > 0.0)) return;
    if (!cooldown_ready(shooter, "bow_gold_holy", largest(entries, "cooldown"))) return;
    const double share = largest(entries, "holy_heal_attack_percent");
    const double push = largest(entries, "holy_knockback");
    const double attack = attack_of(shooter);

    skill_effects::_heal_ground_pulse(shooter, radius);
    if (share > 0.0 && attack > 0.0)
        for (eng::Node* ally : skill_effects::allies_in_radius(shooter, radius))
            skill_effects::heal_unit(ally, attack * share, false, shooter);
    if (push > 0.0) {
        const glm::vec3 centre = archer->global_position();
        for (eng::Node* foe : skill_effects::enemies_in_radius(shooter, radius)) {
            const auto* body = dynamic_cast<const eng::Node3D*>(foe);
            if (!body) continue;
            const glm::vec3 at = body->global_position();
            glm::vec3 to = centre + lasting_effects::flat_away(centre, at) * float(radius + 0.5);
            to.y = at.y;
            lasting_effects::force_move(foe, to);
        }
    }
}

void on_arrow_hit(eng::Node* shooter, eng::Node* target) {
    if (!shooter || !shooter->is_inside_tree() || !target || !target->is_inside_tree()) return;
    auto* victim = dynamic_cast<eng::Node3D*>(target);
    if (!victim) return;
    const std::vector<eng::Dict> entries = arrow_only_entries(shooter);
    if (entries.empty()) return;
    const double length = largest(entries, "cooldown");
    const double attack = attack_of(shooter);
    const glm::vec3 at = victim->global_position();

    // Red burst.
    if (const double radius = largest(entries, "burst_radius"); radius > 0.0) {
        const double damage = attack * largest(entries, "burst_phys_percent");
        const double burn_chance = largest(entries, "burst_burn_chance");
        for (eng::Node* unit : area_units(shooter, victim, at, radius)) {
            if (damage > 0.0) effect_shot::strike(unit, damage, 0.0, shooter, 1.0, "bow_red_burst", Delivery::Deal);
            if (burn_chance > 0.0 && rolls(burn_chance))
                burn::apply(unit, burn::DEFAULT_DPS, burn::DEFAULT_DURATION, burn::DEFAULT_MAX_STACKS, shooter);
        }
    }
    // Orange rain: the cooldown starts before the roll.
    if (const double chance = summed_chance(entries, "rain_chance"); chance > 0.0)
        if (cooldown_ready(shooter, "bow_orange_rain", length) && rolls(chance))
            spawn_on_victim(shooter, victim, "scripts/rocket_rain", "bow_orange_rain",
                            attack * largest(entries, "rain_phys_percent"));
    // Yellow flash.
    if (const double size = largest(entries, "flash_size"); size > 0.0 && cooldown_ready(shooter, "bow_yellow_flash", length)) {
        const double radius = size * 0.5;
        const double chance = largest(entries, "flash_lost_chance");
        const double duration = largest(entries, "lost_duration", 5.0);
        show_flash(victim, radius);
        for (eng::Node* unit : area_units(shooter, victim, at, radius))
            if (rolls(chance)) skill_effects::apply_lost(unit, duration);
    }
    // Green poison.
    if (const auto stacks = int64_t(largest(entries, "poison_stacks")); stacks > 0 &&
                                                                        cooldown_ready(shooter, "bow_green_poison", length))
        for (int64_t i = 0; i < stacks; ++i) poison::apply(target, shooter);
    // Blue freeze: never shorter than a second.
    if (rolls(summed_chance(entries, "freeze_chance")))
        if (CombatUnit* unit = combat_unit_of(target)) unit->apply_stun(largest(entries, "freeze_duration", 1.0));
    // Pink cupid.
    if (rolls(summed_chance(entries, "cupid_chance")))
        if (CombatUnit* unit = combat_unit_of(target)) unit->halve_threat(shooter);
    // Purple weaken: the cooldown starts before the roll.
    if (const double chance = summed_chance(entries, "weaken_chance"); chance > 0.0)
        if (cooldown_ready(shooter, "bow_purple_weaken", length) && rolls(chance)) {
            const double duration = largest(entries, "weaken_duration", 10.0);
            double factor = largest(entries, "weaken_mult", 0.5);
            if (factor >= 1.0) factor = 0.5;
            skill_effects::apply_stat_mod(target, eng::Dict(), eng::Dict(), duration, factor);
            skill_effects::_weaken_mark(target);
        }
    // Black hole: the cooldown starts before the roll.
    if (const double chance = summed_chance(entries, "blackhole_chance"); chance > 0.0)
        if (cooldown_ready(shooter, "bow_black_hole", length) && rolls(chance))
            spawn_on_victim(shooter, victim, "scripts/black_hole", "bow_black_hole",
                            attack * largest(entries, "blackhole_phys_percent"));
}

bool has_pierce(const eng::Node* shooter) {
    const std::vector<eng::Dict> entries = arrow_only_entries(shooter);
    return std::any_of(entries.begin(), entries.end(), [](const eng::Dict& e) { return eng::flag_true_only(e, "pierce"); });
}

void pierce_extra_damage(eng::Node* shooter, eng::Node* target) {
    CombatUnit* from = combat_unit_of(shooter);
    CombatUnit* victim = combat_unit_of(target);
    if (!from || !victim) return;
    const double share = largest(arrow_only_entries(shooter), "pierce_attack_percent");
    const double damage = from->_total_stat("attack") * share;
    if (!(share > 0.0) || !(damage > 0.0)) return;
    victim->take_damage(damage + victim->_total_defense(), shooter);
}

void clear_cooldowns() { cooldowns().clear(); }

int cooldown_units() { return int(cooldowns().size()); }

}  // namespace game::bow_effects
