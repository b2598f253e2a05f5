// A character's skills: which one it could cast now (attack skills before buffs, in
// repository order), whether anything is worth waiting for, how far its skills reach,
// whether to keep its distance while the next attack skill recharges, whether it must
// face its target first, and the cast itself (payment, the body's own buff kinds, the
// dispatcher, or an effect object from the script registry). The four choices are worked
// out together once per physics frame while their inputs stay the same.

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/core/text_reading.h"
#include "game/combat/control_effects.h"
#include "game/combat/healing.h"
#include "game/combat/passive_skills.h"
#include "game/combat/passive_triggers.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_dispatcher.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/transfer_skills.h"
#include "game/effects/effect_registry.h"
#include "game/items/item_db.h"
#include "game/npc/clone_spawner.h"
#include "game/npc/npc.h"
#include "game/npc/unit_push.h"

namespace game {

namespace {

// The wait when there is no attack skill at all; it is longer than any real cooldown.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double PI = 3.14159265358979323846;

// Entry keys that hold a reach. `skill_effect_radius` takes the largest of them, and a key the
// entry lacks counts as 0.
constexpr std::array<std::string_view, 13> RADIUS_KEYS = {
    "aoe_radius",        "orb_radius",   "field_distance",       "cast_range",  "taunt_radius",
    "heal_radius",       "shield_radius", "forbid_heal_radius",  "cleanse_radius", "mana_gift_radius",
    "transfusion_radius", "self_destruct_radius", "cone_distance",
};
/// Target modes that act around the caster: castable at any distance.
constexpr std::array<std::string_view, 4> SELF_MODES = {"self_allies", "self_ally_lowest", "self_enemies", "self_units"};

bool is_passive(const eng::Dict& entry) { return passive_skills::is_passive(entry); }

// A skill with no entry here has no cooldown running and reads as 0.
double cooldown_of(const eng::Dict& cooldowns, const eng::Var& id) { return eng::num(cooldowns, id, 0.0); }

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

}  // namespace

// ---- skill classes and reaches --------------------------------------------------------------------

bool Npc::is_buff_skill(const eng::Dict& entry) { return !is_passive(entry) && !eng::text_in_place(entry, "buff").empty(); }

// The farthest any part of the skill reaches, without the body's own range stat. The sign of
// "range" is ignored: a range of -3 with an "aoe_radius" of 5 gives 5, and without the radius 3.
double Npc::skill_effect_radius(const eng::Dict& entry) {
    static const std::vector<eng::Var> keys(RADIUS_KEYS.begin(), RADIUS_KEYS.end());  // made once, not per look-up
    double r = std::abs(eng::num(entry, "range", 0.0));
    for (const eng::Var& key : keys) r = std::max(r, eng::num(entry, key, 0.0));
    return r;
}

double Npc::_skill_effective_range(const eng::Dict& entry) const {
    // The floor of 0.5 leaves some reach even when a negative range stat outweighs the skill's
    // own.
    return std::max(0.5, skill_effect_radius(entry) + _total_stat("range"));
}

// Whether casting now would gain nothing: the effect is still running, or nobody is there to
// receive it. A target mode decides first, before the kind of buff is looked at.
bool Npc::_buff_skill_satisfied(const eng::Dict& entry) const {
    if (!eng::text_in_place(entry, "target_mode").empty()) return !skill_effects::has_skill_target(this, entry);
    const eng::TextReading buff = eng::text_in_place(entry, "buff");
    if (buff == "shield") return _shield > 0.0;
    if (buff == "stealth") return _stealth_timer > 0.0;
    if (buff == "berserk" || buff == "invincible") return skill_effects::get_timer(this, buff.view()) > 0.0;
    if (buff == "stat_mod") return skill_effects::stat_mod_left(this) > 0.0;
    // For taunt and weaken, satisfied means that no enemy is near enough to be affected.
    if (buff == "taunt") return !skill_effects::any_enemy_in_radius(this, eng::num(entry, "taunt_radius", 4.0));
    if (buff == "weaken") return !skill_effects::any_enemy_in_radius(this, skill_effects::melee_reach_of(this));
    if (eng::num(entry, "heal_percent", 0.0) > 0.0 || eng::num(entry, "heal_max_percent", 0.0) > 0.0)
        return !skill_effects::heal_needed(this, skill_effects::heal_radius(entry));
    // A kind not named above is never satisfied, so it may be cast whenever it is ready.
    return false;
}

// ---- the choice, once per frame -------------------------------------------------------------------

namespace {

// The ids point into the body's skill repository, which the choice does not change.
struct SkillChoice {
    // `_refresh_skill_cache` copies both ids into strings of the body, so they outlast a change of
    // the repository.
    std::string_view ready;
    bool affordable = false;
    double range = 0.0;
    std::string_view next_attack;
};

// The four answers in one pass over the repository.
SkillChoice compute_choice(const Npc& npc, bool can_cast) {
    SkillChoice out;
    const bool silenced = skill_effects::is_silenced(&npc);
    // Ready to go this moment: the cooldown is over, the mana is there and no other rule forbids
    // the cast.
    const auto can_go = [&](const eng::Var& id, const eng::Dict& entry) {
        return cooldown_of(npc._skill_cooldowns, id) <= 0.0 && npc._mana >= eng::num(entry, "mana_cost", 0.0) &&
               skill_effects::can_cast_now(&npc, id.text_ref());
    };

    // Only the first candidate of each class is kept, which is what gives repository order its
    // weight.
    std::string_view first_attack, first_buff, first_clone;
    double best_wait = INF;
    for (const eng::Var& id : npc._skill_repo) {
        if (!id.is_text() || id.text_ref().empty()) continue;
        const eng::Dict entry = skill_db::get_skill_entry(id.text_ref());
        if (entry.empty() || is_passive(entry)) continue;
        const bool buff = Npc::is_buff_skill(entry);

        // Self buffs without a target mode do not draw the body toward anyone.
        if (!buff || !eng::text_in_place(entry, "target_mode").empty())
            out.range = std::max(out.range, Npc::skill_effect_radius(entry));

        // A heal is no buff but waits like one: with nobody hurt in reach, casting it only
        // spends mana.
        const bool heal = eng::num(entry, "heal_percent", 0.0) > 0.0 || eng::num(entry, "heal_max_percent", 0.0) > 0.0;
        // An attack that does not heal is never satisfied, so this test cannot hold it back.
        const bool satisfied = (buff || heal) && npc._buff_skill_satisfied(entry);
        // Cooldown is deliberately absent here: a skill still recharging is worth waiting for as
        // long as its mana is there.
        if (!satisfied && skill_effects::can_cast_now(&npc, id.text_ref()) &&
            eng::num(entry, "mana_cost", 0.0) <= npc._mana)
            out.affordable = true;

        // Finds the payable attack skill with the shortest cooldown left. The strict comparison
        // keeps the earlier one on a tie: waits of 4, 1.5 and 1.5 give the second skill.
        if (!buff && !satisfied && eng::num(entry, "mana_cost", 0.0) <= npc._mana) {
            const double wait = cooldown_of(npc._skill_cooldowns, id);
            if (wait < best_wait) {
                best_wait = wait;
                out.next_attack = id.text_ref();
            }
        }

        // Past this point come only the candidates for casting now. Range and next attack are
        // gathered above, so a silenced body still has both.
        if (!can_cast || silenced) continue;
        // On a clone, the clone skill is put ahead of attacks and other buffs, wherever it stands
        // in the repository.
        if (npc._is_clone && first_clone.empty() && eng::text_in_place(entry, "buff") == "clone" && can_go(id, entry))
            first_clone = id.text_ref();
        if (!buff && !satisfied && first_attack.empty() && can_go(id, entry)) first_attack = id.text_ref();
        if (buff && first_buff.empty() && !satisfied && can_go(id, entry)) first_buff = id.text_ref();
    }
    // A body that cannot cast has nothing to wait for, whatever the loop found.
    if (silenced || !can_cast) out.affordable = false;
    out.ready = !first_clone.empty() ? first_clone : !first_attack.empty() ? first_attack : first_buff;
    return out;
}

// Hashes the contents, so the cache notices an id or a cooldown changed in place without keeping a
// copy of the lists.
size_t hash_of(const eng::Array& a) { return eng::Var(a).hash(); }
size_t hash_of(const eng::Dict& d) { return eng::Var(d).hash(); }

}  // namespace

// The answers hold for one physics frame and only while these inputs are equal. A cast changes
// mana or cooldowns and so forces a new choice within the same frame. Who stands nearby is not
// compared, so that part stays as first seen in the frame.
bool Npc::_skill_cache_hit() const {
    // Outside the tree the frame is always -2, and the other inputs alone decide.
    const int64_t frame = tree() ? tree()->physics_frames() : -2;
    return frame == _skc_frame && hash_of(_skill_repo) == _skc_repo_hash && hash_of(_skill_cooldowns) == _skc_cd_hash &&
           _mana == _skc_mana && _shield == _skc_shield && _stealth_timer == _skc_stealth &&
           skill_effects::is_silenced(this) == _skc_silenced && (_model.get() != nullptr) == _skc_has_model;
}

void Npc::_refresh_skill_cache() {
    // A body without a model cannot cast, so nothing is ready or worth waiting for.
    const bool has_model = _model.get() != nullptr;
    const SkillChoice c = compute_choice(*this, has_model);
    // The values stored from here on are the ones `_skill_cache_hit` compares. An input added to
    // the choice has to be added in both places, or old answers would be served.
    _skc_frame = tree() ? tree()->physics_frames() : -2;
    _skc_repo_hash = hash_of(_skill_repo);
    _skc_cd_hash = hash_of(_skill_cooldowns);
    _skc_mana = _mana;
    _skc_shield = _shield;
    _skc_stealth = _stealth_timer;
    _skc_silenced = skill_effects::is_silenced(this);
    _skc_has_model = has_model;
    _skc_ready = c.ready;
    _skc_affordable = c.affordable;
    _skc_range = c.range;
    _skc_atk = c.next_attack;
}

// Empty when nothing can be cast now. The reference is to the cache's own string, which the next
// refresh overwrites; copy it to keep it longer.
const std::string& Npc::_pick_ready_skill() {
    if (!_skill_cache_hit()) _refresh_skill_cache();
    return _skc_ready;
}

bool Npc::_has_affordable_skill() {
    if (!_skill_cache_hit()) _refresh_skill_cache();
    return _skc_affordable;
}

// Zero when no skill gives a reason to approach anyone.
double Npc::_skill_engage_range() {
    if (!_skill_cache_hit()) _refresh_skill_cache();
    return _skc_range;
}

// The attack skill that will be ready soonest, which may still be recharging, unlike the one from
// `_pick_ready_skill`.
const std::string& Npc::_next_attack_skill_id() {
    if (!_skill_cache_hit()) _refresh_skill_cache();
    return _skc_atk;
}

// ---- kiting --------------------------------------------------------------------------------------------

double Npc::_attack_skill_wait() {
    const std::string& id = _next_attack_skill_id();
    // With no attack skill the wait is infinite, which makes `_kite_worthy` refuse.
    return id.empty() ? INF : eng::num_named(_skill_cooldowns, id, 0.0);
}

double Npc::_kite_skill_range() {
    // Copied, as the reference would point into the cache.
    const std::string id = _next_attack_skill_id();
    if (id.empty()) return 0.0;
    const eng::Dict entry = skill_db::get_skill_entry(id);
    // Zero tells `_kite_worthy` there is no distance to keep; a skill that only acts around the
    // caster ends here.
    if (eng::num(entry, "range", 0.0) <= 0.0) return 0.0;
    return _skill_effective_range(entry);
}

// Keeping away pays only if the next attack skill is ready soon and the standoff distance, a share
// of its reach, lies beyond melee reach by more than the margin. Otherwise the body would back off
// to a place no better than where it fights.
bool Npc::_kite_worthy() {
    if (_attack_skill_wait() > KITE_MAX_WAIT) return false;
    const double r = _kite_skill_range();
    return r > 0.0 && r * KITE_STANDOFF_MULT > _melee_reach() + KITE_STANDOFF_MARGIN;
}

// ---- range and aim ---------------------------------------------------------------------------------------

bool Npc::_skill_castable_at_current_range(const eng::Dict& entry, double distance) {
    if (entry.empty() || is_passive(entry)) return false;
    // A negative distance means none was given, and then only skills that need no distance can
    // pass.
    const bool given = distance >= 0.0;
    // The given number mainly says that distance matters: with a live target it is replaced by the
    // gap measured now, and it stands only when there is none.
    if (given)
        if (eng::Node* t = _target.get(); t && !t->is_queued_for_deletion()) distance = unit_push::reach_gap(this, t);
    const double range_stat = _total_stat("range");

    const eng::TextReading mode = eng::text_in_place(entry, "target_mode");
    if (!mode.empty()) {
        if (std::find(SELF_MODES.begin(), SELF_MODES.end(), mode.view()) != SELF_MODES.end()) return true;
        if (!given) return false;
        // A skill aimed at one enemy is judged by its cast reach, the other modes by the widest
        // radius in the entry.
        if (mode == "enemy") return distance <= std::max(0.5, skill_effects::cast_reach(this, entry) + range_stat);
        return distance <= _skill_effective_range(entry);
    }
    const double cast_range = eng::num(entry, "cast_range", 0.0);
    // A cast range outranks the wider radii: 6 with a range stat of 1 allows 7, even if the
    // skill's area is 10 wide.
    if (cast_range > 0.0) return given && distance <= std::max(0.5, cast_range + range_stat);
    // A buff with neither target mode nor cast range acts on the caster, so distance does not
    // matter.
    if (is_buff_skill(entry)) return true;
    return given && distance <= _skill_effective_range(entry);
}

// Only a skill that sends out an effect object over a positive range flies along the facing and so
// needs the body turned first.
bool Npc::needs_aim_gate(const eng::Dict& entry) {
    return !entry.empty() && !is_passive(entry) && !eng::text_in_place(entry, "projectile_script").empty() &&
           eng::num(entry, "range", 0.0) > 0.0;
}

// Works out the half angle the effect covers as seen from the caster and returns its cosine, ready
// to compare with a dot product. A wider effect gives a smaller cosine and so a looser aim. The
// widest of all the shapes in the entry counts.
double Npc::aim_cos_threshold(const eng::Dict& entry) {
    const double range = eng::num(entry, "range", 0.0);
    struct Width {
        std::string_view key, along;
    };
    // Each width is paired with the key of the distance at which it applies; an empty one means
    // the skill's range.
    static constexpr Width WIDTHS[] = {{"slash_width", ""},
                                       {"laser_width", ""},
                                       {"cone_end_width", "cone_length"},
                                       {"wall_length", "wall_distance"},
                                       {"field_size", "field_distance"}};
    double half = 0.0;
    for (const Width& w : WIDTHS) {
        const double width = eng::num(entry, eng::Var(w.key), 0.0);
        if (width <= 0.0) continue;
        const double along = w.along.empty() ? range : std::max(range, eng::num(entry, eng::Var(w.along), 0.0));
        // A width of 4 at a distance of 4 gives atan(2 / 4), about 26.6 degrees to each side.
        if (along > 0.0) half = std::max(half, std::atan((width / 2.0) / along));
    }
    const double aoe = eng::num(entry, "aoe_radius", 0.0);
    // A radius is already half a width, so it is not halved: 3 at a range of 3 gives 45 degrees.
    if (aoe > 0.0 && range > 0.0) half = std::max(half, std::atan(aoe / range));
    const double front = eng::num(entry, "front_angle", 0.0);
    // The front angle is a full angle in degrees: 90 becomes 45 to each side, then radians.
    if (front > 0.0) half = std::max(half, front / 2.0 * PI / 180.0);
    // An entry without any width arrives here with 0 and gets the minimum tolerance.
    const double degrees = std::clamp(half * 180.0 / PI, AIM_MIN_TOLERANCE_DEG, AIM_MAX_TOLERANCE_DEG);
    return std::cos(degrees * PI / 180.0);
}

// The direction of the model's z axis along the ground, not the body's. Without a model, or with
// the axis almost upright, it falls back to world +Z, so the result always has length 1.
glm::vec3 Npc::_facing_dir() const {
    const eng::Node3D* model = _model.get();
    if (!model) return {0.0f, 0.0f, 1.0f};
    const glm::vec3 axis = flat(model->global_basis()[2]);
    if (glm::dot(axis, axis) < 0.0001f) return {0.0f, 0.0f, 1.0f};
    return glm::normalize(axis);
}

bool Npc::_target_in_aim_cone(const eng::Dict& entry) const {
    const auto* t = dynamic_cast<const eng::Node3D*>(_target.get());
    // Nothing to aim at or nothing to turn counts as aimed, so a cast is not held up waiting for a
    // turn.
    if (!t || !_model.get()) return true;
    const glm::vec3 to = flat(t->global_position() - global_position());
    // A target on the same spot has no direction to normalize.
    if (glm::dot(to, to) < 0.0001f) return true;
    return glm::dot(_facing_dir(), glm::normalize(to)) >= aim_cos_threshold(entry);
}

// ---- casting -------------------------------------------------------------------------------------------------

std::string Npc::_skill_source_hand(std::string_view skill_id) const {
    // The right hand is asked first and is also the answer when neither item carries the skill.
    if (item_db::equip_has_skill(eng::text_in_place(_equip_right_stats, "type").view(), skill_id)) return "right";
    if (item_db::equip_has_skill(eng::text_in_place(_equip_left_stats, "type").view(), skill_id)) return "left";
    return "right";
}

void Npc::_cast_skill(std::string_view skill_id, bool free_cast) {
    // Passives and the combo roll follow only a paid cast that was carried out.
    if (!_cast_skill_impl(skill_id, free_cast) || free_cast) return;
    passive_skills::on_skill_cast(this);
    if (!passive_skills::roll_combo(this)) return;
    eng::SceneTree* t = tree();
    if (!t) return;
    // The repeat is free, so it neither refunds nor rolls again: a combo never chains.
    eng::NodeRef<Npc> self(this);
    // The timer fires after this call has returned, when the characters behind `skill_id` may be
    // gone, so it holds its own copy.
    const std::string id(skill_id);
    t->create_timer(SKILL_COMBO_DELAY, true)->timeout.connect(
        [self, id] {
            // The body may have been freed or killed during the delay; either one drops the
            // repeat.
            if (Npc* npc = self.get(); npc && !npc->is_dead()) npc->_cast_skill(id, true);
        },
        this);
}

// Carries out the cast without checking cooldown, mana or range, which is up to the caller. False
// comes only from an unknown skill or a missing model, and then nothing has been paid.
bool Npc::_cast_skill_impl(std::string_view skill_id, bool free_cast) {
    const eng::Dict entry = skill_db::get_skill_entry(skill_id);
    eng::Node3D* model = _model.get();
    if (entry.empty() || !model) return false;
    if (!free_cast) {
        _mana = std::max(0.0, _mana - eng::num(entry, "mana_cost", 0.0));
        // A skill cast before keeps its entry: set in place, without a copy of the key.
        const double cooldown = eng::num(entry, "cooldown", 0.0);
        if (eng::Var* kept = _skill_cooldowns.find_text(skill_id)) *kept = cooldown;
        else _skill_cooldowns.set(std::string(skill_id), cooldown);
    }

    // Swings the hand whose item carries the skill.
    const auto attack_action = [&] {
        _begin_attack_action();
        _play(_skill_source_hand(skill_id) == "left" ? "attack-melee-left" : "attack-melee-right");
    };
    const eng::TextReading buff = eng::text_in_place(entry, "buff");
    if (buff == "shield") {
        // The percentage is a fraction of maximum hit points: 0.25 of 200 makes a shield of 50.
        // The duration is written after `_apply_shield`, so the entry's value is the one that
        // stands.
        _apply_shield(_total_max_hp() * eng::num(entry, "shield_percent", 0.0));
        _shield_timer = std::max(0.0, eng::num(entry, "shield_duration", 0.0));
        attack_action();
        return true;
    }
    if (buff == "stealth") {
        _apply_stealth(eng::num(entry, "stealth_duration", 0.0));
        // Returns without the attack action, so going into stealth shows no swing.
        return true;
    }
    if (buff == "clone") {
        clone_spawner::spawn_clone(this, entry);
        attack_action();
        return true;
    }
    // True means the skill was carried out there in full. This and the branches above return
    // before `_break_stealth`, so none of them ends stealth at that step.
    if (skill_effects::apply(this, skill_id)) {
        attack_action();
        return true;
    }

    // Attack skills and the buff kinds nobody carries out: the effect object flies along the facing.
    _break_stealth();
    // `projectile_script` is a key of the effect registry: one that names no effect object spawns nothing.
    const eng::TextReading script = eng::text_in_place(entry, "projectile_script");
    // The shot takes the facing, not the target's position, which is why aim is tested beforehand.
    // Attack, magic attack and range are read at this moment.
    effect_registry::launch(this, script.view(), skill_id, _facing_dir(),
                            effect_registry::cast_shot(entry, _final_attack(), _total_stat("magic_attack"),
                                                       _total_stat("range"), SKILL_HIT_MASK));
    attack_action();
    return true;
}

}  // namespace game
