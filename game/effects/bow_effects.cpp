/*
 * Answers the basic arrow's questions about piercing from the shooter's skill list. Both pierce
 * functions gather the arrow-only entries through the same helper, so nothing is cached between
 * calls. One looks for a flag among them, the other turns their largest percentage into a second
 * hit on the target.
 */
#include "game/effects/bow_effects.h"

#include <algorithm>
#include <vector>

#include "game/base/combat_unit.h"
#include "game/combat/skill_db.h"

namespace game::bow_effects {

namespace {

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
    // An entry without the key counts as `start`, so it cannot change the result.
    for (const eng::Dict& e : entries) best = std::max(best, eng::num(e, key, start));
    return best;
}

}  // namespace

void on_arrow_fired(eng::Node*) {}

void on_arrow_hit(eng::Node*, eng::Node*) {}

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
    // Leaving here keeps a zero bonus from still dealing the target's defence as damage; the
    // negated tests also stop NaN. With attack 40, share 0.5 and defence 10, the bonus is 20 and
    // take_damage gets 30.
    if (!(share > 0.0) || !(damage > 0.0)) return;
    victim->take_damage(damage + victim->_total_defense(), shooter);
}

void clear_cooldowns() {}

}  // namespace game::bow_effects
