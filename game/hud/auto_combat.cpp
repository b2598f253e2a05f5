/*
 * Plays the hero automatically: it drinks potions, picks a target, casts skills in a configured
 * rotation, keeps its distance and wanders when there is nothing to fight. step_consumables
 * handles potions alone, while step_action returns a movement intent and asks the player directly
 * for casts and swings. Each action step refreshes the target first, then patrols if there is
 * none, otherwise tries the rotation and falls back to basic attacks or positioning. The target,
 * rotation pointer, kite zone and patrol state persist between steps, so setup must supply the
 * player first, and it clears all of them.
 */
#include "game/hud/auto_combat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/character_body_3d.h"
#include "game/base/combat_unit.h"
#include "game/combat/control_effects.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_fx.h"
#include "game/npc/steering.h"
#include "game/npc/unit_push.h"
#include "game/player/player.h"

namespace game {

namespace {

constexpr double TWO_PI = 6.28318530717958647692;
/// Below this a ground distance or direction counts as none.
constexpr double TINY = 0.001;
/// A patrol destination closer than twice the arrival distance heads for home instead.
constexpr double PATROL_TOO_CLOSE = AutoCombat::PATROL_ARRIVE_DIST * 2.0;

// Drops height, so ranges and directions are measured on the ground; target_valid checks the
// height gap separately.
glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

double flat_dist(const glm::vec3& a, const glm::vec3& b) { return glm::length(flat(b - a)); }

/// The unit ground direction from a to b; zero when they stand on one spot.
glm::vec3 flat_dir(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 d = flat(b - a);
    const float len = glm::length(d);
    // A zero vector instead of a division by almost nothing; callers that need a real direction
    // must handle that case themselves.
    return len > TINY ? d / len : glm::vec3(0.0f);
}

/// The config's flag, true only when it holds exactly the boolean true.
bool switch_on(const eng::Dict& config, std::string_view key) {
    const eng::Var* v = config.find(eng::Var(key));
    return v && v->is_bool() && v->truthy();
}

/// A threshold share of the maximum (0.01 .. 1), the fallback percent when absent.
double threshold_share(const eng::Dict& config, std::string_view key, double fallback) {
    const eng::Var* v = config.find(eng::Var(key));
    const double percent = v && v->is_num() && std::isfinite(v->as_real()) ? v->as_real() : fallback;
    // A finite number outside 1 to 100 is clamped: 0 gives 0.01, 40 gives 0.4 and 250 gives 1.0. A
    // missing, non-numeric or infinite value takes the fallback.
    return std::clamp(percent, 1.0, 100.0) / 100.0;
}

/// The numbers of one skill entry the controller decides by; every absent number is 0.
struct Cast {
    std::string id;
    eng::Dict entry;
    double range = 0.0, mana_cost = 0.0, mana_cost_percent = 0.0, hp_cost_percent = 0.0;
    double aoe_radius = 0.0, field_size = 0.0, slash_width = 0.0, pull_radius = 0.0, tornado_radius = 0.0,
           orb_radius = 0.0;
    bool needs_target = false;

    // Members are initialised in declaration order, so id is ready before entry. The lookup must
    // read id, because skill_id has already been moved from.
    explicit Cast(std::string skill_id) : id(std::move(skill_id)), entry(skill_db::get_skill_entry(id)) {
        auto n = [&](const char* key) { return eng::num(entry, key); };
        range = n("range");
        mana_cost = n("mana_cost");
        mana_cost_percent = n("mana_cost_percent");
        hp_cost_percent = n("hp_cost_percent");
        aoe_radius = n("aoe_radius");
        field_size = n("field_size");
        slash_width = n("slash_width");
        pull_radius = n("pull_radius");
        tornado_radius = n("tornado_radius");
        orb_radius = n("orb_radius");
        // A skill needs a target when it launches a projectile or has a physical or magic damage
        // percentage. Others, such as one with none of these entries, are cast without a distance
        // check.
        needs_target = !eng::text(entry, "projectile_script").empty() || n("phys_percent") > 0.0 ||
                       n("magic_percent") > 0.0;
    }
    bool known() const { return !entry.empty(); }
    bool is_area() const {
        return aoe_radius > 0.0 || field_size > 0.0 || slash_width > 0.0 || pull_radius > 0.0 ||
               tornado_radius > 0.0 || orb_radius > 0.0;
    }
    // A skill without its own range borrows the basic attack range and ignores the bonus. A ranged
    // one never drops below 0.8, even with a negative bonus.
    double skill_range(double basic, double bonus) const {
        return range <= 0.0 ? basic : std::max(0.8, range + bonus);
    }
    // The greatest distance at which the area still touches the target. field_size is a full
    // width, so half of it counts: with range 5, bonus 1, field_size 6 and aoe_radius 2, cover is
    // 3 and the reach 9. With range 0 the area sits on the player and the reach is just 3. A slash
    // uses range plus bonus alone, without adding its width.
    double area_reach(double bonus) const {
        if (slash_width > 0.0) return std::max(0.8, range + bonus);
        const double cover = std::max({aoe_radius, field_size * 0.5, pull_radius, tornado_radius, orb_radius});
        return range <= 0.0 ? std::max(0.8, cover) : range + bonus + cover;
    }
    // Area skills may be cast at the edge of their reach; single-target ones wait until the hero
    // is inside the range scaled by ATTACK_STANDOFF.
    double cast_reach(double basic, double bonus) const {
        return is_area() ? area_reach(bonus) : skill_range(basic, bonus) * AutoCombat::ATTACK_STANDOFF;
    }
    /// Skills centred on the player never kite.
    double kite_range(double basic, double bonus) const { return range <= 0.0 ? 0.0 : skill_range(basic, bonus); }
    // A percentage cost takes precedence over a flat one and blocks only at zero mana. A flat cost
    // of 20 blocks at 19.5 and passes at 20. An unknown skill is not reported as blocked here;
    // castable rejects it through known().
    bool mana_blocked(double mana) const {
        if (!known()) return false;
        return mana_cost_percent > 0.0 ? mana <= 0.0 : mana < mana_cost;
    }
};

bool silenced(const Player& p) { return skill_effects::is_silenced(&p); }

double cooldown_left(const Player& p, const std::string& id) { return eng::num(p._skill_cooldowns, id); }

/// Affordable and allowed now, whatever its cooldown.
bool castable(const Player& p, const Cast& s) {
    // A skill paid for with health is refused at 1 hp or less.
    return s.known() && !s.mana_blocked(p._mana) && !(s.hp_cost_percent > 0.0 && p._hp <= 1.0) && !silenced(p);
}

/// Castable, active and off cooldown.
bool ready(const Player& p, const Cast& s) {
    return castable(p, s) && !passive_skills::is_passive(s.entry) && cooldown_left(p, s.id) <= 0.0;
}

}  // namespace

// ---- life ---------------------------------------------------------------------------------------

void AutoCombat::setup(Player* player) {
    // Everything remembered belongs to the previous player, including the patrol home, so it is
    // all cleared along with the change.
    player_ = player;
    drop_target();
    clear_rotation();
    _kite_zone = 0;
    _kite_target.reset();
    patrol_reset();
}

void AutoCombat::set_enabled(bool enabled) {
    // Both steps test the player's own auto_combat_enabled, not this copy; here the call mainly
    // resets state. The patrol home is forgotten, so the next patrol centres on wherever the hero
    // then stands.
    enabled_ = enabled;
    drop_target();
    clear_rotation();
    _patrol_home_set = false;
    _patrol_walking = false;
    _patrol_walk_time = 0.0;
    if (!enabled) _patrol_pause = 0.0;
}

void AutoCombat::on_config_changed() {
    const Player* p = player_body();
    // No new pause is drawn. The old one had run out when the walk began, so patrol_direction
    // draws a fresh one if patrol is switched on again.
    if (p && !switch_on(p->auto_combat_config, "auto_patrol")) end_patrol_walk(false);
}

void AutoCombat::manual_override() {
    // Drops the current destination and draws a pause, so patrol does not set off again at once.
    // The home point stays.
    if (_patrol_walking) end_patrol_walk(true);
}

void AutoCombat::patrol_reset() {
    _patrol_home_set = false;
    _patrol_walking = false;
    _patrol_walk_time = 0.0;
    _patrol_walk_limit = 0.0;
    _patrol_pause = 0.0;
}

void AutoCombat::clear_rotation() {
    _rotation_next.clear();
    _rotation_pending_next.clear();
}

Player* AutoCombat::player_body() const { return dynamic_cast<Player*>(player_.get()); }

void AutoCombat::drop_target() {
    _target.reset();
    // A zero timer makes the next step_action search at once instead of waiting out the scan
    // interval.
    _scan_timer = 0.0;
}

// ---- targets ------------------------------------------------------------------------------------

bool AutoCombat::target_valid(const eng::Node* unit) const {
    // A null unit fails the cast to a body, so callers may pass an empty target reference straight
    // in.
    const Player* p = player_body();
    const auto* body = dynamic_cast<const eng::CharacterBody3D*>(unit);
    const CombatUnit* fighter = combat_unit_of(unit);
    if (!p || !body || !fighter || unit == p) return false;
    if (!p->is_auto_target_allowed(unit) || !skill_fx::is_targetable(p, unit)) return false;
    if (fighter->is_dead() || fighter->hp() <= 0.0) return false;
    // Ranges ignore height, so without this check a unit on another floor directly above would
    // count as close.
    const double height = std::abs(double(body->global_position().y) - double(p->global_position().y));
    return fighter->_ignores_floor_gap() || height <= ENGAGE_Y_GAP;
}

eng::Node* AutoCombat::current_target() const {
    eng::Node* unit = _target.get();
    // An invalid target is hidden from the caller but not cleared; step_action does the clearing.
    return target_valid(unit) ? unit : nullptr;
}

void AutoCombat::search_target() {
    Player* p = player_body();
    if (!p || !p->is_inside_tree()) {
        _target.reset();
        return;
    }
    const glm::vec3 at = p->global_position();
    // A target that is still valid and in range is kept even if a closer one appears, which stops
    // the hero switching back and forth. Validity is tested first, since the distance dereferences
    // the node.
    if (eng::Node* kept = _target.get();
        target_valid(kept) && flat_dist(at, dynamic_cast<eng::Node3D*>(kept)->global_position()) <= DETECTION_RADIUS)
        return;

    eng::Node* best = nullptr;
    bool best_engaged = false;
    double best_dist = std::numeric_limits<double>::infinity();
    for (eng::Node* unit : p->tree()->get_nodes_in_group("npc")) {
        if (unit == p || !target_valid(unit)) continue;
        const double dist = flat_dist(at, static_cast<eng::Node3D*>(unit)->global_position());
        if (dist > DETECTION_RADIUS) continue;
        const bool engaged = combat_unit_of(unit)->get_target() == p;
        // Units already targeting the player come first, then the nearest. An engaged unit at 9
        // beats an idle one at 2, and an engaged one at 6 beats both.
        if (!best || (engaged && !best_engaged) || (engaged == best_engaged && dist < best_dist)) {
            best = unit;
            best_engaged = engaged;
            best_dist = dist;
        }
    }
    // Storing null when nothing qualified also clears an old target that failed the check above.
    _target = best;
}

// ---- rotation -----------------------------------------------------------------------------------

eng::Array AutoCombat::valid_order() const {
    eng::Array order;
    const Player* p = player_body();
    if (!p) return order;
    const eng::Array repo = p->skill_repo();
    // The configured order is kept, but skills the player does not have, unknown ones and passives
    // are dropped, so the rotation holds only skills that could be cast.
    for (const eng::Var& element : eng::array_of(p->auto_combat_config, "skill_order")) {
        const std::string id = element.as_text();
        if (id.empty() || !repo.has(id)) continue;
        const eng::Dict entry = skill_db::get_skill_entry(id);
        if (entry.empty() || passive_skills::is_passive(entry)) continue;
        order.push_back(id);
    }
    return order;
}

namespace {

/// The valid order with each skill's numbers, read once per step.
using Rotation = std::vector<Cast>;

/// Where the next ready search starts: the pointer's place, the head when it is not listed.
size_t start_index(const Rotation& rotation, const std::string& pointer) {
    if (pointer.empty()) return 0;
    for (size_t i = 0; i < rotation.size(); ++i)
        if (rotation[i].id == pointer) return i;
    return 0;
}

/// The first ready skill from `start` on, wrapping; null for none. `pending` becomes the
/// skill after the chosen one (empty for none).
const Cast* ready_search(const Player& p, const Rotation& rotation, size_t start, std::string& pending) {
    pending.clear();
    const size_t n = rotation.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t at = (start + i) % n;
        if (!ready(p, rotation[at])) continue;
        // With three skills and start 2, the search visits 2, 0, 1. If 2 is ready, the pending
        // skill is 0. A lone skill is its own successor.
        pending = rotation[(at + 1) % n].id;
        return &rotation[at];
    }
    return nullptr;
}

}  // namespace

// ---- movement -----------------------------------------------------------------------------------

bool AutoCombat::aim_ready(const glm::vec3& face) const {
    const Player* p = player_body();
    const eng::Node3D* model = p ? p->_model.get() : nullptr;
    // Without a model, or with its forward axis almost vertical, there is no heading to compare,
    // so aiming never blocks the attack.
    if (!model) return true;
    const glm::vec3 forward = flat(model->global_basis()[2]);
    const float len2 = glm::dot(forward, forward);
    if (len2 <= TINY) return true;
    // face must have unit length, since the dot product is compared as the cosine of the angle
    // between heading and target.
    return glm::dot(forward / std::sqrt(len2), face) >= AIM_DOT;
}

glm::vec3 AutoCombat::steer(const glm::vec3& desired) const {
    const Player* p = player_body();
    if (!p || glm::dot(desired, desired) <= 0.0f) return desired;
    return steering::avoid_wall(*p, desired);
}

glm::vec3 AutoCombat::kite_direction(double k, double d, const glm::vec3& face) {
    // A zone chosen for one target means nothing for the next, so a change of target starts again
    // from holding still.
    if (_kite_target.get() != _target.get()) {
        _kite_zone = 0;
        _kite_target = _target.get();
    }
    const double standoff = k * KITE_STANDOFF_MULT;
    // Zone 1 approaches, −1 backs off and 0 holds. Approach starts beyond k plus the hysteresis
    // and ends only at k minus it; retreat mirrors this around the standoff. The gap between the
    // thresholds stops the hero jittering at a boundary.
    switch (_kite_zone) {
        case 1:
            if (d <= k - KITE_HYSTERESIS) _kite_zone = 0;
            break;
        case -1:
            if (d >= standoff + KITE_HYSTERESIS) _kite_zone = 0;
            break;
        default:
            if (d > k + KITE_HYSTERESIS) _kite_zone = 1;
            else if (d < standoff - KITE_HYSTERESIS) _kite_zone = -1;
            break;
    }
    return _kite_zone > 0 ? face : _kite_zone < 0 ? -face : glm::vec3(0.0f);
}

// ---- patrol -------------------------------------------------------------------------------------

double AutoCombat::draw_pause() { return eng::random::randf_range(PATROL_IDLE_MIN, PATROL_IDLE_MAX); }

void AutoCombat::end_patrol_walk(bool new_pause) {
    _patrol_walking = false;
    _patrol_walk_time = 0.0;
    if (new_pause) _patrol_pause = draw_pause();
}

void AutoCombat::start_patrol_walk() {
    const Player* p = player_body();
    const glm::vec3 at = p->global_position();
    const double length = eng::random::randf_range(PATROL_MIN_STEP, PATROL_RADIUS);
    const double angle = eng::random::randf_range(0.0, TWO_PI);
    glm::vec3 dest = at + glm::vec3(float(std::cos(angle)), 0.0f, float(std::sin(angle))) * float(length);

    // A step that would leave the patrol circle is pulled back to its rim along the same bearing
    // from home.
    if (flat_dist(_patrol_home, dest) > PATROL_RADIUS) {
        const glm::vec3 bearing = flat_dir(_patrol_home, dest);
        dest = _patrol_home + bearing * float(PATROL_RADIUS);
    }
    if (flat_dist(at, dest) < PATROL_TOO_CLOSE) {
        glm::vec3 home_dir = flat_dir(at, _patrol_home);
        // At home there is no direction to home, and flat_dir may return zero, which would put the
        // destination underfoot. A fixed direction is used instead.
        if (flat_dist(at, _patrol_home) <= 0.01) home_dir = glm::vec3(0.0f, 0.0f, -1.0f);
        dest = at + home_dir * float(std::min(length, PATROL_RADIUS));
    }
    _patrol_dest = dest;
    _patrol_walking = true;
    _patrol_walk_time = 0.0;
    // The time limit ends a walk that cannot arrive, for example one held up by a wall. Length 6
    // at speed 3 gives 2 seconds before slack and padding; the 0.2 floor prevents division by
    // zero.
    _patrol_walk_limit = length / std::max(0.2, p->move_speed()) * PATROL_TIME_SLACK + PATROL_TIME_PAD;
}

glm::vec3 AutoCombat::patrol_direction(double delta) {
    // The player is not checked here or in start_patrol_walk; step_action has already done so.
    const Player* p = player_body();
    const glm::vec3 at = p->global_position();
    if (!_patrol_home_set) {
        _patrol_home = at;
        _patrol_home_set = true;
    }
    if (!_patrol_walking) {
        if (_patrol_pause <= 0.0) _patrol_pause = draw_pause();
        _patrol_pause -= delta;
        // The step that ends the pause only picks the destination; walking begins on the next one.
        if (_patrol_pause <= 0.0) start_patrol_walk();
        return glm::vec3(0.0f);
    }
    _patrol_walk_time += delta;
    if (flat_dist(at, _patrol_dest) <= PATROL_ARRIVE_DIST || _patrol_walk_time >= _patrol_walk_limit) {
        end_patrol_walk(true);
        return glm::vec3(0.0f);
    }
    return steer(flat_dir(at, _patrol_dest));
}

// ---- the two steps ------------------------------------------------------------------------------

void AutoCombat::try_potion(const char* type) {
    Player* p = player_body();
    if (p->item_cooldown_left(type) > 0.0) return;
    for (int64_t slot = 0; slot < p->inventory.size(); ++slot) {
        const eng::Var& cell = p->inventory[slot];
        if (!cell.is_dict()) continue;
        const eng::Dict item = cell.as_dict();
        // The first matching slot by index is used, and one potion at most per call.
        if (eng::text(item, "type") != type || eng::whole(item, "count", 1) <= 0) continue;
        p->use_potion(slot);
        return;
    }
}

void AutoCombat::step_consumables() {
    Player* p = player_body();
    if (!p || !p->auto_combat_enabled || !switch_on(p->auto_combat_config, "auto_potion")) return;
    const eng::Dict& config = p->auto_combat_config;
    const double max_hp = std::max(0.0001, p->_total_max_hp());
    const double max_mana = std::max(0.0001, p->_total_max_mana());
    const double hp = std::max(0.0, p->_hp);
    const double mana = std::max(0.0, p->_mana);
    // The first test matters at a threshold of 100: a full bar has ratio 1.0 and would otherwise
    // pass. Health and mana are judged separately, so one step may drink both.
    if (hp < max_hp && hp / max_hp <= threshold_share(config, "hp_threshold", 40.0)) try_potion("potion");
    if (mana < max_mana && mana / max_mana <= threshold_share(config, "mana_threshold", 30.0))
        try_potion("potion_blue");
}

std::optional<AutoCombatIntent> AutoCombat::step_action(double delta) {
    AutoCombatIntent intent;
    Player* p = player_body();
    if (!p || !p->auto_combat_enabled) return intent;
    const eng::Dict& config = p->auto_combat_config;
    const bool auto_attack = switch_on(config, "auto_attack");
    const bool auto_skill = switch_on(config, "auto_skill");

    // Targets: searched at most every SCAN_INTERVAL, re-validated every step.
    if (auto_attack || auto_skill) {
        _scan_timer -= delta;
        if (_scan_timer <= 0.0) {
            _scan_timer = SCAN_INTERVAL;
            search_target();
        }
        const auto* kept = dynamic_cast<const eng::Node3D*>(_target.get());
        // The validity test must come first, because it also rejects null before the distance
        // reads the position. It runs on every step, so a target that dies between scans is
        // dropped without delay.
        if (!target_valid(kept) || flat_dist(p->global_position(), kept->global_position()) > DETECTION_RADIUS)
            _target.reset();
    } else {
        _target.reset();
    }

    auto* target = dynamic_cast<eng::Node3D*>(_target.get());
    if (!target) {
        if (switch_on(config, "auto_patrol")) intent.move = intent.face = patrol_direction(delta);
        return intent;
    }

    // Runs on every step with a target, so after the fight patrol resumes with a full pause and a
    // new destination around the same home.
    end_patrol_walk(true);
    const glm::vec3 at = p->global_position();
    const double d = flat_dist(at, target->global_position());
    // Standing on the same spot gives no direction to face, so the step does nothing.
    if (d <= TINY) return intent;
    const glm::vec3 face = flat_dir(at, target->global_position());
    intent.face = face;
    intent.target = target;

    const double basic = std::max(0.8, p->auto_basic_attack_range());
    const double bonus = p->_total_stat("range");
    const double reach = unit_push::reach_gap(p, target);
    const double attack_dist = basic * ATTACK_STANDOFF;
    auto chase = [&] { intent.move = steer(face); };
    auto swing = [&] {
        // Until the model has turned far enough, no attack is requested; the intent's face still
        // carries the wanted direction.
        if (aim_ready(face)) p->request_attack();
    };

    Rotation rotation;
    if (auto_skill)
        for (const eng::Var& id : valid_order()) rotation.emplace_back(id.as_text());
    const size_t start = start_index(rotation, _rotation_next);
    // This points into rotation, as chosen does, so the vector must not grow after this line.
    const Cast* waited = rotation.empty() ? nullptr : &rotation[start];
    const Cast* chosen = nullptr;
    // If the skill at the pointer lacks mana, no other is tried and the rotation waits for it. If
    // it is merely cooling down, the search moves on: with A, B, C and A cooling, B is chosen and
    // C comes next.
    if (waited && !waited->mana_blocked(p->_mana)) chosen = ready_search(*p, rotation, start, _rotation_pending_next);

    if (chosen) {
        // While closing in, the pointer stays put, so the next step makes the choice afresh.
        if (chosen->needs_target && reach > chosen->cast_reach(basic, bonus)) {
            chase();
            return intent;
        }
        // The pointer advances only when the cast is accepted; a refused one is tried again.
        if (p->cast_skill(chosen->id)) _rotation_next = _rotation_pending_next;
        return intent;
    }

    if (waited) {
        const Cast& w = *waited;
        // Nothing can be cast now, so the time is spent on basic attacks when already close
        // enough, before any thought of kiting.
        if (reach <= attack_dist) {
            if (auto_attack) swing();
            return intent;
        }
        const double wait = cooldown_left(*p, w.id);
        // The area skill already reaches and will be ready soon, so the hero stands and waits
        // instead of walking in.
        if (w.is_area() && reach <= w.area_reach(bonus) && castable(*p, w) && wait <= KITE_MAX_WAIT) return intent;
        const double k = w.kite_range(basic, bonus);
        // Kiting is worth it only if the skill is affordable, due soon and its standoff lies
        // clearly outside basic attack range; otherwise backing off would gain too little
        // distance.
        const bool kite_worthy = k > 0.0 && !w.mana_blocked(p->_mana) && !silenced(*p) && wait <= KITE_MAX_WAIT &&
                                 k * KITE_STANDOFF_MULT > basic + KITE_STANDOFF_MARGIN;
        if (kite_worthy) {
            intent.move = steer(kite_direction(k, d, face));
            return intent;
        }
        // With basic attacks on, the hero closes to hitting distance. Without them it approaches
        // only until the awaited skill reaches, and not at all for a skill that needs no target.
        if (auto_attack || (w.needs_target && reach > w.cast_reach(basic, bonus))) chase();
        return intent;
    }

    // Reached when skills are off or no valid one is listed: plain chase and swing.
    if (auto_attack) {
        if (reach > attack_dist) chase();
        else swing();
    }
    return intent;
}

}  // namespace game
