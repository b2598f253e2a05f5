#include "game/combat/burn.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "game/base/unit_table.h"
#include "game/combat/element_system.h"
#include "game/combat/passive_triggers.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/skill_visuals.h"
#include "game/combat/status_drain.h"

namespace game::burn {

namespace {

struct BurnRecord {
    int64_t stacks = 0;
    double time = 0.0;
    double dps = DEFAULT_DPS;
    int64_t max = DEFAULT_MAX_STACKS;
    eng::NodeRef<> source;
};

UnitTable<BurnRecord> g_burns;
UnitTable<status_drain::Number> g_numbers;

constexpr glm::vec4 SPHERE_COLOUR{1.0f, 0.45f, 0.1f, 0.26f};
constexpr glm::vec3 SPHERE_GLOW{1.0f, 0.35f, 0.05f};
constexpr float SPHERE_GLOW_ENERGY = 1.1f;

bool is_fire_skill(std::string_view skill_id) {
    const std::vector<std::string> elements = element_system::skill_elements(passive_skills::skill_entry_of(skill_id));
    return std::find(elements.begin(), elements.end(), "fire") != elements.end();
}

void forget(eng::Node* unit) {
    g_burns.erase(unit->id());
    g_numbers.erase(unit->id());
}

}  // namespace

void apply(eng::Node* target, double dps, double duration, int64_t max_stacks, eng::Node* source) {
    if (!target || skill_effects::is_dead(target)) return;
    BurnRecord& rec = g_burns[target->id()];
    const int64_t cap = std::max<int64_t>(1, max_stacks);
    rec.stacks = std::min(rec.stacks + 1, cap);
    rec.time = std::isnan(duration) ? MIN_DURATION : std::max(MIN_DURATION, duration);
    rec.dps = std::isnan(dps) ? 0.0 : std::max(0.0, dps);
    rec.max = cap;
    rec.source = source;
    skill_effects::_status_sphere(target, BURN_VISUAL_NAME, SPHERE_COLOUR, SPHERE_GLOW, SPHERE_GLOW_ENERGY);
}

void on_fire_damage(eng::Node* attacker, eng::Node* target, std::string_view skill_id) {
    if (!target || !attacker || target == attacker || skill_id.empty()) return;
    if (!is_fire_skill(skill_id)) return;
    const passive_skills::BurnConfig config = passive_skills::burn_config(attacker);
    if (!(config.chance > 0.0)) return;
    if (!(eng::random::randf() < config.chance)) return;
    apply(target, config.dps, config.duration, config.max_stacks, attacker);
}

void tick(eng::Node* unit, double delta) {
    BurnRecord* rec = unit ? g_burns.find(unit->id()) : nullptr;
    if (!rec) return;
    if (rec->stacks <= 0) {
        forget(unit);
        return;
    }

    const double amount = rec->dps * double(rec->stacks) * delta;
    status_drain::drain(unit, amount, rec->source.get(), delta, status_drain::Kind::Burn, g_numbers[unit->id()]);

    // The drain may have killed the unit, and its death cleared the burn.
    rec = g_burns.find(unit->id());
    if (!rec) return;
    rec->time -= delta;
    if (rec->time <= 0.0) clear(unit);
}

void clear(eng::Node* unit) {
    if (!unit) return;
    forget(unit);
    skill_effects::_free_mark(unit, BURN_VISUAL_NAME);
}

void clear_all() {
    g_burns.clear();
    g_numbers.clear();
}

int64_t stacks_of(const eng::Node* unit) {
    const BurnRecord* rec = unit ? g_burns.find(unit->id()) : nullptr;
    return rec ? rec->stacks : 0;
}

bool is_burning(const eng::Node* unit) { return stacks_of(unit) > 0; }

double dps_of(const eng::Node* unit) {
    const BurnRecord* rec = unit ? g_burns.find(unit->id()) : nullptr;
    return rec ? rec->dps : 0.0;
}

double time_left(const eng::Node* unit) {
    const BurnRecord* rec = unit ? g_burns.find(unit->id()) : nullptr;
    return rec ? rec->time : 0.0;
}

}  // namespace game::burn
