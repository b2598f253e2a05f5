#include "game/combat/control_effects.h"

#include "game/base/combat_unit.h"
#include "game/base/unit_table.h"
#include "game/combat/burn.h"
#include "game/combat/poison.h"
#include "game/combat/skill_effects.h"
#include "game/combat/slows.h"

namespace game::skill_effects {

namespace {

struct UnloadShares {
    double phys = 0.0;
    double magic = 0.0;
};

UnitTable<UnloadShares> g_unload;

bool timer_runs(const eng::Node* unit, std::string_view key) { return get_timer(unit, key) > 0.0; }

}  // namespace

bool has_mana_shield(const eng::Node* unit) { return timer_runs(unit, MANA_SHIELD_KEY); }
double mana_shield_left(const eng::Node* unit) { return get_timer(unit, MANA_SHIELD_KEY); }
bool is_unloading(const eng::Node* unit) { return timer_runs(unit, UNLOAD_KEY); }
bool is_silenced(const eng::Node* unit) { return timer_runs(unit, SILENCE_KEY); }
bool is_forbid_heal(const eng::Node* unit) { return timer_runs(unit, FORBID_HEAL_KEY); }
bool is_confused(const eng::Node* unit) { return timer_runs(unit, LOST_KEY); }

double unload_phys_reduce(const eng::Node* unit) {
    const UnloadShares* s = unit ? g_unload.find(unit->id()) : nullptr;
    return s ? s->phys : 0.0;
}

double unload_magic_reduce(const eng::Node* unit) {
    const UnloadShares* s = unit ? g_unload.find(unit->id()) : nullptr;
    return s ? s->magic : 0.0;
}

bool has_debuff(const eng::Node* unit) {
    const CombatUnit* u = combat_unit_of(unit);
    if (!u) return false;
    return is_silenced(unit) || is_forbid_heal(unit) || is_confused(unit) || slow_left(unit) > 0.0 ||
           u->stun_timer() > 0.0 || poison::is_poisoned(unit) || burn::is_burning(unit) || _is_negative_mod(unit);
}

double absorb_by_mana(eng::Node*, double amount) { return amount; }

void clear_mana_shield(eng::Node* unit) { clear_timer(unit, MANA_SHIELD_KEY); }

void clear_unload(eng::Node* unit) {
    if (!unit) return;
    clear_timer(unit, UNLOAD_KEY);
    _drop_unload_shares(unit);
}

glm::vec3 confused_dir(const eng::Node* unit, const glm::vec3& direction) {
    return is_confused(unit) ? glm::vec3(-direction.x, direction.y, -direction.z) : direction;
}

void _drop_unload_shares(eng::Node* unit) {
    if (!unit) return;
    g_unload.erase(unit->id());
    if (CombatUnit* u = combat_unit_of(unit)) u->set_unload_icon_visible(false);
}

void _reset_control_effects() { g_unload.clear(); }

}  // namespace game::skill_effects
