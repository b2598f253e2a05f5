/*
 * Models five kinds of fighting body in one class, with the kind deciding how a hit is taken and
 * which hooks react. Players, characters and pets hand their hits to the shared damage intake,
 * passing themselves as the unit; buildings and practice targets work out plain damage here.
 * Derived values such as maximum hit points, defense and crit all go through _total_stat. Display
 * hooks draw nothing and only record their arguments or count calls, so a test reads the outcome
 * from public fields. The constructor joins no groups, so join_kind_groups has to be called
 * separately.
 */
#pragma once
// A small combat unit that stands in for the player, character, pet, building and
// practice-target bodies until those exist: plain stats, groups, an owner, pet slots, a
// threat table and a target, with the shared damage intake wired in as the real bodies
// wire it. Tests and benchmarks use it.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/physics/character_body_3d.h"
#include "game/base/combat_unit.h"
#include "game/combat/combat_rules.h"
#include "game/combat/damage_intake.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_effects.h"

namespace testing_support {

// Character and Pet share the NPC rules of is_npc_kind; a pet differs in answering get_pet_owner
// and in reporting its losses to its owner.
enum class UnitKind { Player, Character, Pet, Building, PracticeTarget };

/// One fighting body of a test. Its stat total is the real bodies' formula: (its `stats`
/// + passive stats + auras) × the timed and passive factor + the timed addition.
class TestUnit : public eng::CharacterBody3D, public game::CombatUnit {
public:
    explicit TestUnit(UnitKind kind, std::string name = "Unit") : eng::CharacterBody3D(std::move(name)), kind(kind) {}

    // Read afresh on each call, but groups and collision layers are set once by join_kind_groups
    // and do not follow a later change.
    UnitKind kind;
    double hp_now = 100.0;
    double max_hp = 100.0;  ///< before the `hp` stat and the passive factor
    double mana_now = 0.0;
    double max_mana = 0.0;
    double hp_regen_field = 0.0;  ///< a character's own regeneration, added to the stat
    double base_move_speed = 2.0;
    double reach = 0.0;  ///< attack_range
    eng::Dict stats;     ///< what base, growth and gear would sum to
    eng::Array repo;     ///< skill_repo
    eng::Var loadout;    ///< passive_equipped: null, or an array
    bool dead = false;   ///< `_dead` of the player and buildings, the DEAD state of characters and pets
    std::string faction;
    std::string unit_race = "human";
    bool citizen = false;
    bool stealthed = false;
    bool auto_combat = false;  ///< the player's automatic combat vetoes humans
    bool twin_alive = false;   ///< spared at 0 hit points while set
    double shield = 0.0;
    double shield_max = 0.0;
    double shield_timer = 0.0;
    std::unordered_map<std::string, double> cooldowns;  ///< skill id -> seconds left
    double stun = 0.0;
    eng::NodeRef<> owner;
    std::array<eng::NodeRef<>, 3> pets;
    std::unordered_map<eng::NodeId, double> threat;
    eng::NodeRef<> target;

    // What the unit was told or showed.
    eng::NodeRef<> last_attacker;
    // Filled through _on_hp_lost alone, so direct damage to buildings and practice targets adds
    // nothing here.
    std::vector<game::HitReport> hits;
    std::vector<double> heal_numbers;
    std::vector<double> mana_numbers;
    std::vector<double> shield_texts;
    std::vector<double> mana_absorb_numbers;
    std::vector<double> burn_numbers;
    std::vector<double> poison_numbers;
    std::vector<eng::NodeId> assisted;            ///< targets handed to notify_pets_attack_target
    std::vector<std::string> skill_ids_received;  ///< by the damage operations
    std::vector<double> pack_reports;             ///< losses a pet of this owner reported
    int deaths = 0;
    int display_refreshes = 0;
    int stun_label_refreshes = 0;
    bool unload_icon = false;

    // ---- the role ----
    bool is_dead() const override { return dead; }
    double hp() const override { return hp_now; }
    // Stores the value as given: no bound is applied and no death follows from this call alone.
    void set_hp(double v) override { hp_now = v; }
    double mana() const override { return mana_now; }
    void set_mana(double v) override { mana_now = v; }
    double stun_timer() const override { return stun; }
    void set_stun_timer(double s) override { stun = s; }
    void set_shield_timer(double s) override { shield_timer = s; }
    eng::Array skill_repo() const override { return repo; }
    eng::Var passive_equipped() const override { return loadout; }
    double move_speed() const override { return base_move_speed; }
    double attack_range() const override { return reach; }
    std::string race() const override { return unit_race; }
    bool is_citizen() const override { return citizen; }
    eng::Node* owner_unit() const override { return owner.get(); }
    std::string faction_group() const override { return faction; }
    PetSlots active_pets() const override { return {pets[0].get(), pets[1].get(), pets[2].get()}; }
    bool is_stealthed() const override { return stealthed; }
    void set_unload_icon_visible(bool visible) override { unload_icon = visible; }
    bool declares_skill_id() const override { return kind != UnitKind::PracticeTarget; }

    // The timed addition comes after the factor and is not scaled by it. With 10 in stats, 2 from
    // passives, 3 from auras, a factor of 1.5 and an addition of 4, the total is 15 × 1.5 + 4 =
    // 26.5. A key missing from stats counts as 0.
    double _total_stat(std::string_view key) const override {
        const eng::Var k(key);
        const double sum = eng::num(stats, k, 0.0) + eng::num(game::passive_skills::self_stats_cached(this), k, 0.0) +
                           game::passive_skills::aura_stat(this, k, 0.0);
        return sum * game::skill_effects::stat_mult(this, key) + game::skill_effects::stat_add(this, key);
    }
    // The passive factor covers the base and the hp stat together: a base of 100, a stat of 20 and
    // a factor of 1.5 give 180. The stat has already been through its own factor in _total_stat.
    double _total_max_hp() const override {
        return (max_hp + _total_stat("hp")) * game::passive_skills::self_mult_of(this, "max_hp");
    }
    double _total_max_mana() const override {
        return (max_mana + _total_stat("mana")) * game::passive_skills::self_mult_of(this, "max_mana");
    }
    double _total_defense() const override { return _total_stat("defense"); }
    // The floor applies to the sum, so the unit's own regeneration can offset a negative stat: -1
    // and 3 give 2, while -5 and 3 give 0.
    double _total_hp_regen() const override { return std::max(0.0, _total_stat("hp_regen") + hp_regen_field); }
    // A negative crit stat counts as no chance, whereas the crit damage stat is added to the base
    // bonus without a floor and can lower it.
    game::CritRoll roll_crit_damage(double base, eng::Node* t) override {
        return game::combat_rules::resolve_crit(base, std::max(0.0, _total_stat("crit")),
                                                game::combat_rules::BASE_CRIT_DAMAGE + _total_stat("crit_damage"), t);
    }
    double get_crit_resist() const override { return std::max(0.0, _total_stat("crit_resist")); }
    double get_crit_reduce() const override { return std::max(0.0, _total_stat("crit_reduce")); }
    double get_thorns_resist() const override {
        return std::clamp(_total_stat("thorns_resist"), 0.0, game::combat_rules::THORNS_RESIST_MAX);
    }
    void _spawn_heal_text(double amount) override { heal_numbers.push_back(amount); }
    void _spawn_mana_absorb_text(double amount) override { mana_absorb_numbers.push_back(amount); }
    void _spawn_burn_text(double amount) override { burn_numbers.push_back(amount); }
    void _spawn_poison_text(double amount) override { poison_numbers.push_back(amount); }
    void _update_stun_label() override { ++stun_label_refreshes; }
    void _apply_shield(double amount) override {
        // Written as a negated comparison so that NaN is turned away along with zero and negative
        // amounts.
        if (!(amount > 0.0)) return;
        // Shields do not stack: 30 applied over 50 leaves 50, not 80. The duration is set
        // separately through set_shield_timer.
        shield = std::max(shield, amount);
        shield_max = amount;
    }
    // Drops every cooldown except the one named; a name that matches no entry empties the map.
    void clear_skill_cooldowns(std::string_view keep) override {
        std::erase_if(cooldowns, [keep](const auto& kv) { return kv.first != keep; });
    }
    void _spawn_mana_text(double amount) override { mana_numbers.push_back(amount); }
    void _update_hp_label() override { ++display_refreshes; }
    // Counts each call, even on a unit already dead, so a test can detect a death that is handled
    // twice.
    void _die() override {
        dead = true;
        ++deaths;
    }
    void apply_stun(double seconds) override {
        // The longer stun wins instead of adding up: 0.5 s applied with 2 s left keeps 2 s.
        // set_stun_timer bypasses both this rule and the dead check.
        if (!dead) stun = std::max(stun, seconds);
    }
    void _poison_drain(double amount) override { game::damage_intake::drain(*this, amount, game::damage_intake::Drain::Poison); }
    void _burn_drain(double amount) override { game::damage_intake::drain(*this, amount, game::damage_intake::Drain::Burn); }

    // Threat accumulates under the node's id, so the table holds no pointers to units. A null unit
    // or an amount that is not positive leaves it untouched.
    void add_threat(eng::Node* unit, double amount) override {
        if (unit && amount > 0.0) threat[unit->id()] += amount;
    }
    void register_aggro_from_source(eng::Node* source, double amount) override { add_threat(source, amount); }
    double get_threat_score(const eng::Node* unit) const override {
        // A null unit and an unknown one both end up at end() and score 0; find is used so that
        // asking adds no entry.
        auto it = unit ? threat.find(unit->id()) : threat.end();
        return it == threat.end() ? 0.0 : it->second;
    }
    eng::Node* get_target() const override { return target.get(); }
    // Restricts only a player in automatic combat, who may target combat units of any race but
    // human; a node that is no combat unit is refused.
    bool is_auto_target_allowed(const eng::Node* t) const override {
        if (kind != UnitKind::Player || !auto_combat) return true;
        const game::CombatUnit* u = game::combat_unit_of(t);
        if (!u) return false;
        std::string r = u->race();
        // Makes the race check ignore case, so "Human" is vetoed too. The unsigned char parameter
        // matters because tolower is undefined for negative values.
        std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return r != "human";
    }
    void notify_pets_attack_target(eng::Node* t) override {
        if (kind == UnitKind::Player) assisted.push_back(t->id());
    }
    // Stricter than owner_unit, which returns the owner whatever the kind.
    eng::Node* get_pet_owner() const override { return kind == UnitKind::Pet ? owner.get() : nullptr; }
    void on_owner_damaged(eng::Node* attacker, double amount) override {
        // A pet must not build threat against itself or its own owner, which could otherwise
        // happen when the owner is the source of the damage.
        if (dead || !attacker || attacker == this || attacker == owner.get()) return;
        // Harm to the owner weighs double: a loss of 10 adds 20 threat.
        add_threat(attacker, amount * 2.0);
    }

    // ---- damage ----
    double take_damage(double amount, eng::Node* attacker = nullptr, bool is_crit = false,
                       std::string_view skill_id = {}) override {
        // Recorded before any check, so a hit on a dead building still leaves an entry.
        skill_ids_received.emplace_back(skill_id);
        switch (kind) {
            case UnitKind::Building: {
                if (dead) return 0.0;
                // The loss is capped at what is left: 50 after mitigation against 30 hit points
                // returns 30. At zero the flag is set directly instead of through _die, so deaths
                // does not rise.
                const double loss = std::min(hp_now, game::combat_rules::mitigate_damage(std::max(0.0, amount), _total_defense()));
                hp_now -= loss;
                if (hp_now <= 0.0) dead = true;
                return loss;
            }
            case UnitKind::PracticeTarget: return lose_raw(std::max(0.0, amount));
            default: return report_to_owner(attacker, game::damage_intake::take_damage(*this, amount, attacker, is_crit, skill_id));
        }
    }
    double take_skill_damage(double phys, double magic, eng::Node* attacker = nullptr, bool is_crit = false,
                             std::string_view skill_id = {}) override {
        switch (kind) {
            // The base class version handles the whole call, so this branch records no skill id
            // itself.
            case UnitKind::Building: return CombatUnit::take_skill_damage(phys, magic, attacker, is_crit, skill_id);
            case UnitKind::PracticeTarget:
                skill_ids_received.emplace_back(skill_id);
                // A skill hit costs a practice target at least 1 point, even when both parts are
                // 0; take_damage has no such minimum.
                return lose_raw(std::max(1.0, phys + magic));
            default:
                skill_ids_received.emplace_back(skill_id);
                return report_to_owner(attacker,
                                       game::damage_intake::take_skill_damage(*this, phys, magic, attacker, is_crit, skill_id));
        }
    }

    // ---- intake hooks ----
    void _note_attacker(eng::Node* attacker) override {
        if (is_npc_kind()) last_attacker = attacker;
    }
    bool _tests_magic_immunity() const override { return is_npc_kind(); }
    void _end_stealth_by_hit() override { stealthed = false; }
    void _on_hit_counted(eng::Node* attacker, double amount) override {
        // An NPC holds the hit against the attacker itself. A player keeps no threat and passes
        // the hit to its pets, which apply their own rules in on_owner_damaged. Buildings and
        // practice targets do nothing.
        if (is_npc_kind()) {
            add_threat(attacker, amount);
        } else if (kind == UnitKind::Player) {
            for (eng::Node* pet : active_pets())
                if (auto* p = game::combat_unit_of(pet)) p->on_owner_damaged(attacker, amount);
        }
    }
    double _absorb_by_shield(double amount) override {
        // Returns only the part the shield took: 50 against a shield of 30 returns 30, leaving 20
        // for the caller to deal with. A negative amount takes nothing.
        const double taken = std::min(shield, std::max(0.0, amount));
        shield -= taken;
        // An emptied shield also loses its remaining time, so the timer never outlasts it here.
        if (shield <= 0.0) shield = 0.0, shield_timer = 0.0;
        return taken;
    }
    void _spawn_shield_absorb_text(double absorbed) override { shield_texts.push_back(absorbed); }
    void _on_hp_lost(const game::HitReport& hit) override { hits.push_back(hit); }
    // The flag is not used up by sparing the unit; it holds until the test clears it.
    bool _spared_at_zero_hp() override { return twin_alive; }
    bool _drain_tries_revive() const override { return is_npc_kind(); }

    // ---- helpers ----
    bool is_npc_kind() const { return kind == UnitKind::Character || kind == UnitKind::Pet; }
    /// Turns the unit to face the flat direction (x, z).
    void face(float x, float z) { set_rotation({0.0f, std::atan2(x, z), 0.0f}); }

private:
    // Ignores defense and returns what was really lost: 25 against 10 hit points gives 10. At zero
    // the unit queues itself for freeing while dead stays false, so is_dead does not reveal it.
    double lose_raw(double amount) {
        const double before = hp_now;
        hp_now = std::max(0.0, hp_now - amount);
        if (hp_now <= 0.0) queue_free();
        return before - hp_now;
    }
    // Returns the loss unchanged so that it can wrap the intake's result. Only a pet's positive
    // loss with a known attacker is noted, and only if its owner is a TestUnit; poison and burn
    // drains do not pass through here.
    double report_to_owner(eng::Node* attacker, double loss) {
        if (kind == UnitKind::Pet && loss > 0.0 && attacker)
            if (auto* o = dynamic_cast<TestUnit*>(owner.get())) o->pack_reports.push_back(loss);
        return loss;
    }
};

/// Puts the unit in its kind's groups and on its kind's collision layers (facing +z).
inline void join_kind_groups(TestUnit& u) {
    // Layers and masks are bit sets. Whatever a case does not set keeps the body's existing value:
    // both for a player, the mask for a building. Buildings are also left out of the "target"
    // group.
    switch (u.kind) {
        case UnitKind::Player:
            u.add_to_group("player");
            u.add_to_group("target");
            break;
        case UnitKind::Character:
        case UnitKind::Pet:
            u.add_to_group("npc");
            u.add_to_group("target");
            u.set_collision_layer(4);
            u.set_collision_mask(1);
            break;
        case UnitKind::Building:
            u.add_to_group("build");
            u.set_collision_layer(1);
            break;
        case UnitKind::PracticeTarget:
            u.add_to_group("target");
            u.set_collision_layer(2);
            u.set_collision_mask(0);
            break;
    }
}

}  // namespace testing_support
