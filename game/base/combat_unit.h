#pragma once
// The combat unit: what every body that can be hurt in a fight answers to the combat
// rules, the effect objects and each other. The player body, characters (monsters,
// bosses, citizens, clones), pets, building bodies and the practice target implement
// it; rule modules reach it from a plain node by dynamic_cast and never ask a body's
// kind. Every field and operation has the fallback a caller takes when a body does not
// have it, so a body overrides only what it really holds.
//
// Damage: `take_damage` and `take_skill_damage` return the hit points actually lost.
// Player, character and pet bodies run the one shared intake of game/combat
// (damage_intake) and shape it through the intake hooks at the end of this class;
// buildings and the practice target keep their own short forms.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace eng {
class Node;
class Node3D;
}  // namespace eng

namespace game {

/// A critical roll: the damage after the roll, and whether it was critical.
struct CritRoll {
    double dmg = 0.0;
    bool crit = false;
};

/// What a hit that cost hit points hands to the body for its damage number and display.
struct HitReport {
    eng::Node* attacker = nullptr;  ///< null for thorns, reflections and other hits without one
    double remainder = 0.0;         ///< what got past both shields
    double loss = 0.0;              ///< hit points actually lost (the remainder clamped at 0 hit points)
    bool is_crit = false;
    std::string element;            ///< the first element of the hitting skill, "" without one
};

class CombatUnit {
public:
    /// The player's three battle-pet slots.
    using PetSlots = std::array<eng::Node*, 3>;

    virtual ~CombatUnit();

    /// The character state that marks a dead character or pet.
    static constexpr int STATE_DEAD = 5;

    /// The body as a scene node (every unit is one).
    eng::Node* unit_node();
    const eng::Node* unit_node() const;
    /// The body as a placed 3D node, or null for a unit that has no place.
    eng::Node3D* unit_body();
    const eng::Node3D* unit_body() const;

    // ---- death --------------------------------------------------------------------
    /// The one death test for every kind: the player and buildings once their death has
    /// run, characters and pets in the DEAD state. The practice target never dies (it is
    /// freed at 0 hit points).
    virtual bool is_dead() const { return false; }

    // ---- fields the rules read or write ---------------------------------------------
    /// Current hit points. Rules write them directly for heals, transfers, revives and
    /// drains, then refresh the display; writing 0 does not kill.
    virtual double hp() const { return 0.0; }
    virtual void set_hp(double value) {}
    virtual double mana() const { return 0.0; }
    virtual void set_mana(double value) {}
    /// Seconds of stun left; stunned while above 0.
    virtual double stun_timer() const { return 0.0; }
    virtual void set_stun_timer(double seconds) {}
    /// The remaining life of the ordinary shield; an ally shield writes it after `_apply_shield`.
    virtual void set_shield_timer(double seconds) {}
    /// The unit's skills (the live list: the rules see changes made to it in place).
    /// @note For characters and pets also the list whose passives take effect.
    virtual eng::Array skill_repo() const { return eng::Array(); }
    /// The player's passive loadout: null until it exists, then an array of skill ids
    /// (empty slots ""); while it is an array it alone decides which passives count.
    virtual eng::Var passive_equipped() const { return eng::Var(); }
    /// The model whose +Z axis is the unit's facing; null faces by the body's own axis.
    virtual eng::Node3D* facing_model() const { return nullptr; }
    /// Model yaw = facing yaw + this offset.
    virtual double model_y_offset() const { return 0.0; }
    /// Base move speed before the speed stat, poison and slows.
    virtual double move_speed() const { return 0.0; }
    /// Base melee reach of a character; the player reaches by its `melee_range` stat alone.
    virtual double attack_range() const { return 0.0; }
    /// The radius of the body's collision surface, from which reach is measured (before the
    /// node's own scale); 0 measures the body from its centre.
    virtual double reach_radius() const { return 0.0; }
    /// The body's radius for pushing it apart from the player (before the node's own scale):
    /// the reach radius unless the body keeps another one for crowding.
    virtual double push_radius() const { return reach_radius(); }
    virtual std::string race() const { return "human"; }
    virtual bool is_citizen() const { return false; }
    virtual bool is_guard() const { return false; }
    /// The owning unit: the player for a pet, the caster for a clone; null when none or gone.
    virtual eng::Node* owner_unit() const { return nullptr; }
    /// An explicit faction group; "" lets the owner chain and the groups decide.
    virtual std::string faction_group() const { return {}; }
    /// The player's battle-pet slots (empty ones null); other units have none.
    virtual PetSlots active_pets() const { return {}; }
    /// Shows or hides the yin-yang icon of a running unload.
    virtual void set_unload_icon_visible(bool visible) {}
    /// Shows or hides the icon of a running mana shield.
    virtual void set_mana_shield_icon_visible(bool visible) {}

    // ---- damage -------------------------------------------------------------------
    /// A hit of one amount; returns the hit points lost (0 when refused, absorbed or dead).
    /// @note Callers gate poison, burn, lifesteal and pet assist on a positive result.
    virtual double take_damage(double amount, eng::Node* attacker = nullptr, bool is_crit = false,
                               std::string_view skill_id = {}) = 0;
    /// A skill hit: the physical part against defence, the magic part against magic
    /// resistance. A body without a skill intake of its own takes phys + magic as one amount.
    virtual double take_skill_damage(double phys, double magic, eng::Node* attacker = nullptr,
                                     bool is_crit = false, std::string_view skill_id = {}) {
        return take_damage(phys + magic, attacker, is_crit, skill_id);
    }
    /// Whether the damage operations take the skill id. The practice target does not:
    /// hits reach it without one, so no element of the skill applies to it.
    virtual bool declares_skill_id() const { return true; }
    /// The stun timer becomes the larger of itself and the seconds; ignored when dead.
    virtual void apply_stun(double seconds) {}
    /// Hit points lost straight away to poison or burn: past invincibility, shields and
    /// defence; may kill. A body without them takes nothing (its status still runs out).
    virtual void _poison_drain(double amount) {}
    virtual void _burn_drain(double amount) {}
    /// The death routine. A body without one (a building) is destroyed through a huge hit.
    virtual void _die() { take_damage(999999.0); }

    // ---- floating numbers -------------------------------------------------------------
    virtual void _spawn_burn_text(double amount) {}
    virtual void _spawn_poison_text(double amount) {}
    virtual void _spawn_heal_text(double amount) {}
    /// The merged mana-regeneration number.
    virtual void _spawn_mana_text(double amount) {}
    virtual void _spawn_mana_absorb_text(double amount) {}

    // ---- stats --------------------------------------------------------------------
    /// The stat total: (sum of the sources) × the timed and passive factor + the timed
    /// addition (skill_effects::stat_mult / stat_add). Any key; 0 for one nobody grants.
    virtual double _total_stat(std::string_view key) const { return 0.0; }
    /// Current maxima, with set and passive multipliers; 0 makes effects measured
    /// against the maximum do nothing.
    virtual double _total_max_hp() const { return 0.0; }
    virtual double _total_max_mana() const { return 0.0; }
    /// Defence including the set's defence bonus.
    virtual double _total_defense() const { return 0.0; }
    virtual double _total_magic_resist() const { return _total_stat("magic_resist"); }
    /// Hit points regenerated per second, at least 0.
    virtual double _total_hp_regen() const { return _total_stat("hp_regen"); }
    /// The unit's own critical roll against a target (combat_rules::resolve_crit with its
    /// chance and bonus). Effect objects pass a base of 1.0 and use `dmg` as a factor.
    virtual CritRoll roll_crit_damage(double base, eng::Node* target) { return {base, false}; }
    /// Read on the target of a critical roll; at least 0.
    virtual double get_crit_resist() const { return 0.0; }
    virtual double get_crit_reduce() const { return 0.0; }
    /// Thorns resistance in [0, 0.95], for the screens.
    virtual double get_thorns_resist() const { return 0.0; }

    // ---- shield, display, cooldowns, stealth --------------------------------------------
    /// The ordinary shield becomes the larger of itself and the amount, the amount its
    /// maximum, and it shows; 0 or less is ignored. The caller writes the timer after.
    virtual void _apply_shield(double amount) {}
    /// Refreshes the HUD and labels after a direct write of hit points or mana.
    virtual void _update_hud() { _update_hp_label(); }
    virtual void _update_hp_label() {}
    virtual void _update_stun_label() {}
    /// Erases every running cooldown but the given skill's.
    virtual void clear_skill_cooldowns(std::string_view keep) {}
    /// A stealthed unit is no target.
    virtual bool is_stealthed() const { return false; }
    /// The unit's facing in radians; the fallback is the model's yaw minus its offset.
    virtual double facing_yaw() const;

    // ---- threat (characters and pets) -------------------------------------------------
    virtual void add_threat(eng::Node* unit, double amount) {}
    /// Threat without the minimum score, then engagement or investigation.
    virtual void register_aggro_from_source(eng::Node* source, double amount) {}
    /// Halves the unit's score; false when it has none.
    virtual bool halve_threat(eng::Node* unit) { return false; }
    /// The unit's score, 0 without an entry.
    virtual double get_threat_score(const eng::Node* unit) const { return 0.0; }
    /// Rows of the threat table, highest score first.
    virtual eng::Array get_threat_list() const { return eng::Array(); }
    /// The current target, or null.
    virtual eng::Node* get_target() const { return nullptr; }
    /// Flying bodies answer true: the height-gap rule of targeting does not apply to them.
    virtual bool _ignores_floor_gap() const { return false; }

    // ---- the player's, the pets' and the clones' ---------------------------------------
    /// False makes the target no enemy of this unit (the player's automatic combat).
    virtual bool is_auto_target_allowed(const eng::Node* target) const { return true; }
    /// The player's pets join the attack on the target.
    virtual void notify_pets_attack_target(eng::Node* target) {}
    /// Takes an item into the backpack; false (full, or no backpack) leaves it on the ground.
    virtual bool pickup(std::string_view type, int64_t count, const eng::Dict& stats) { return false; }
    /// The pet's owning player, or null (the unit is then its own beneficiary).
    virtual eng::Node* get_pet_owner() const { return nullptr; }
    /// Called by the player on each active pet after every hit it takes.
    virtual void on_owner_damaged(eng::Node* attacker, double amount) {}
    /// A share of a kill's experience; a unit without levels takes nothing.
    virtual void gain_exp(int64_t amount) {}
    /// The player hears of a kill it took part in, for its kill quests.
    virtual void notify_quest_kill(const std::string& type_id) {}
    /// Turns a fresh character body into a clone of the caster; false when it cannot.
    virtual bool configure_as_clone(eng::Node* caster, double scale, double duration) { return false; }
    /// The model a clone of the unit is drawn with; "" takes the catalogue's default.
    virtual std::string body_model_path() const { return {}; }
    /// The model scale a clone of the unit takes.
    virtual double body_model_scale() const { return 1.0; }
    /// The unit's level, which a clone copies; 1 for a unit without levels.
    virtual int64_t unit_level() const { return 1; }

    // ---- damage intake hooks ------------------------------------------------------------
    // The shared intake (damage_intake::take_damage / take_skill_damage) calls these in
    // its order; each has the neutral answer of a body that does nothing at that step.

    /// A hit arrived with a present attacker (characters remember their last attacker).
    virtual void _note_attacker(eng::Node* attacker) {}
    /// Whether a magic-immune passive may drop the magic part of a skill hit (characters
    /// and pets; the player's intake never asks).
    virtual bool _tests_magic_immunity() const { return false; }
    /// A hit ends the unit's stealth (the player also says so).
    virtual void _end_stealth_by_hit() {}
    /// The hit counted for the amount that got past the mana shield, before the ordinary
    /// shield: also when that shield then takes all of it. Characters register threat
    /// against the attacker, the player tells its pets.
    virtual void _on_hit_counted(eng::Node* attacker, double amount) {}
    /// The ordinary shield takes what it can of the amount; returns what it took. An
    /// emptied shield is cleared, its timer too.
    virtual double _absorb_by_shield(double amount) { return 0.0; }
    /// "护盾 -N" over the unit, for at least 0.5 taken by the shield.
    virtual void _spawn_shield_absorb_text(double absorbed) {}
    /// A hit cost hit points: the damage number (characters show the loss, the player
    /// the remainder) and the display refresh.
    virtual void _on_hp_lost(const HitReport& hit) {}
    /// Whether a unit at 0 hit points is spared its death for now (a twin whose partner lives).
    virtual bool _spared_at_zero_hp() { return false; }
    /// Whether poison or burn that empties the hit points tries the revive passive first
    /// (characters and pets do, the player does not).
    virtual bool _drain_tries_revive() const { return false; }
    /// The unit lived through a hit: the knock-back, and a character's hit line.
    virtual void _on_hit_survived(eng::Node* attacker) {}
};

/// The unit role of a node, or null for a missing node or one that is no combat unit.
/// @note Main thread only; the answer for a node is remembered until its role is destroyed.
CombatUnit* combat_unit_of(eng::Node* node);
const CombatUnit* combat_unit_of(const eng::Node* node);

}  // namespace game
