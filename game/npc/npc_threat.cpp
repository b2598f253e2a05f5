// Whom a character may fight and whom it fights: the valid-target and engagement rules,
// the threat table (capacity, minimum score, replacement, decay, pruning), the feeding
// operations of hits, taunts, drains and thorns, and the target choice with the reaction
// delay before a character turns on the player.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/scene_tree.h"
#include "engine/core/scratch_lists.h"
#include "game/combat/skill_fx.h"
#include "game/base/unit_grid.h"
#include "game/npc/npc.h"
#include "game/combat/stealth_util.h"

namespace game {

namespace {

constexpr double SCORE_TOLERANCE = 1e-9;
constexpr const char* PLAYER_GROUP = "player";

bool on_player_side(const eng::Node* unit) { return skill_fx::_own_group(unit) == PLAYER_GROUP; }

// The player a character looks at first: its own player, else the first body of the group.
eng::Node* player_of(const Npc& npc) {
    if (eng::Node* p = npc._player.get()) return p;
    const eng::SceneTree* t = npc.tree();
    return t ? t->get_first_node_in_group(PLAYER_GROUP) : nullptr;
}

// A siege wave's phase, 2 when the marker has none.
bool in_siege_phase_one(const eng::Node* unit) {
    return unit->has_meta("siege_wave") && unit->get_meta("siege_phase", eng::Var(2)).as_int() == 1;
}

bool is_plain_citizen(const CombatUnit* u) { return u && u->is_citizen() && !u->is_guard(); }

glm::vec3 flat_position(const eng::Node* unit) {
    const auto* n = dynamic_cast<const eng::Node3D*>(unit);
    const glm::vec3 p = n ? n->global_position() : glm::vec3(0.0f);
    return {p.x, 0.0f, p.z};
}

}  // namespace

// ---- the rules --------------------------------------------------------------------------------

bool Npc::_target_valid(const eng::Node* unit) const {
    if (!unit || unit->is_queued_for_deletion() || !dynamic_cast<const eng::CharacterBody3D*>(unit)) return false;
    const CombatUnit* u = combat_unit_of(unit);
    if (!u || u->is_dead() || stealth_util::is_stealthed(unit)) return false;
    if (!on_player_side(unit)) return true;
    // Against the player's side: not from the player's side, and never for a citizen, the
    // apprentice knight or a companion of the player.
    if (on_player_side(this)) return false;
    if (_self_type_id == "apprentice_knight" || _is_citizen || follow_enabled) return false;
    return true;
}

bool Npc::_can_engage(const eng::Node* unit) const {
    if (!_target_valid(unit) || _floor_blocked(unit)) return false;
    const CombatUnit* u = combat_unit_of(unit);
    // In the first phase of a siege, monsters and plain citizens leave each other alone.
    if (in_siege_phase_one(this) && is_plain_citizen(u)) return false;
    if (is_plain_citizen(this) && in_siege_phase_one(unit)) return false;
    if (_is_clone) return skill_fx::is_enemy_of(this, unit);
    if (is_aggressive) return _race_of(unit) != _race;
    return true;
}

std::string Npc::_race_of(const eng::Node* unit) const {
    const CombatUnit* u = combat_unit_of(unit);
    return u ? u->race() : "human";
}

double Npc::_flat_dist(const eng::Node* unit) const {
    if (!dynamic_cast<const eng::Node3D*>(unit)) return std::numeric_limits<double>::infinity();
    return glm::length(flat_position(unit) - flat_position(this));
}

bool Npc::_floor_blocked(const eng::Node* unit) const {
    const auto* n = dynamic_cast<const eng::Node3D*>(unit);
    if (!n) return false;
    if (_ignores_floor_gap()) return false;
    if (const CombatUnit* u = combat_unit_of(unit); u && u->_ignores_floor_gap()) return false;
    return std::abs(n->global_position().y - global_position().y) > ENGAGE_Y_GAP;
}

// ---- the table -----------------------------------------------------------------------------------

void Npc::_add_threat(eng::Node* unit, double amount, bool apply_min) {
    if (threat_max_entries <= 0 || !(amount > 0.0) || !unit || unit->is_queued_for_deletion()) return;
    // Hits below the minimum never count, not even for a unit already in the table.
    if (apply_min && amount < threat_min_score) return;
    if (unit == this || !_can_engage(unit)) return;

    for (ThreatEntry& e : _threat) {
        if (e.node.get() == unit) {
            e.score += amount;
            return;
        }
    }
    if (int64_t(_threat.size()) >= threat_max_entries) {
        _prune_threat();
        if (int64_t(_threat.size()) >= threat_max_entries) {
            // The weakest row gives way to a stronger newcomer; on equal scores the oldest.
            auto weakest = std::min_element(_threat.begin(), _threat.end(),
                                            [](const ThreatEntry& a, const ThreatEntry& b) { return a.score < b.score; });
            if (weakest == _threat.end() || weakest->score >= amount) return;
            _threat.erase(weakest);
        }
    }
    _threat.push_back({eng::NodeRef<>(unit), amount});
}

void Npc::_prune_threat() {
    std::erase_if(_threat, [this](const ThreatEntry& e) { return !_target_valid(e.node.get()) || e.score < threat_min_score; });
}

void Npc::_decay_threat(double delta) {
    if (_threat.empty()) return;
    const double factor = std::pow(std::clamp(1.0 - threat_decay_rate, 0.0, 1.0), delta);
    for (ThreatEntry& e : _threat) e.score *= factor;
    _prune_threat();
}

bool Npc::halve_threat(eng::Node* unit) {
    if (!unit) return false;
    for (ThreatEntry& e : _threat) {
        if (e.node.get() == unit) {
            e.score *= 0.5;
            return true;
        }
    }
    return false;
}

double Npc::get_threat_score(const eng::Node* unit) const {
    if (!unit) return 0.0;
    for (const ThreatEntry& e : _threat)
        if (e.node.get() == unit) return e.score;
    return 0.0;
}

eng::Array Npc::get_threat_list() const {
    std::vector<const ThreatEntry*> rows;
    for (const ThreatEntry& e : _threat)
        if (_target_valid(e.node.get())) rows.push_back(&e);
    std::stable_sort(rows.begin(), rows.end(), [](const ThreatEntry* a, const ThreatEntry* b) { return a->score > b->score; });
    eng::Array out;
    for (const ThreatEntry* e : rows)
        out.push_back(eng::Dict{{"node", int64_t(e->node.id())}, {"score", e->score}, {"dist", _flat_dist(e->node.get())}});
    return out;
}

eng::Node* Npc::get_threat_target() const {
    eng::Node* best = nullptr;
    double best_score = 0.0, best_dist = 0.0;
    for (const ThreatEntry& e : _threat) {
        eng::Node* unit = e.node.get();
        if (!_can_engage(unit)) continue;
        const double dist = _flat_dist(unit);
        const bool tie = best && std::abs(e.score - best_score) <= SCORE_TOLERANCE * std::max(1.0, best_score);
        if (!best || (tie ? dist < best_dist : e.score > best_score)) {
            best = unit;
            best_score = e.score;
            best_dist = dist;
        }
    }
    return best;
}

// ---- feeding ---------------------------------------------------------------------------------------

void Npc::_register_hit_by(eng::Node* attacker, double amount) {
    if (!attacker || attacker == this || !dynamic_cast<eng::CharacterBody3D*>(attacker) || !combat_unit_of(attacker)) return;
    _add_threat(attacker, amount, true);
    if (!_target_valid(attacker)) return;
    if (_flat_dist(attacker) <= detection_radius) {
        _acquire_target();
        if (_state == S::INVESTIGATE) _state = S::IDLE;
    } else if (_state == S::IDLE || _state == S::INVESTIGATE) {
        _start_investigate(flat_position(attacker) - flat_position(this));
    }
}

void Npc::register_aggro_from_source(eng::Node* source, double amount) {
    if (!source || source->is_queued_for_deletion() || source == this || !(amount > 0.0)) return;
    // Drains and statuses count without the minimum score, so half a point still registers.
    _add_threat(source, amount, false);
    if (source == _player.get()) _enter_reaction(source);
    if (!dynamic_cast<eng::CharacterBody3D*>(source) || !_target_valid(source)) return;
    if (_flat_dist(source) <= detection_radius) {
        _acquire_target();
        if (_state == S::INVESTIGATE) _state = S::IDLE;
    } else if (_state == S::IDLE || _state == S::INVESTIGATE) {
        _start_investigate(flat_position(source) - flat_position(this));
    }
}

void Npc::_start_investigate(const glm::vec3& direction) {
    glm::vec3 d(direction.x, 0.0f, direction.z);
    const float len = glm::length(d);
    if (len < 1e-6f) return;
    _state = S::INVESTIGATE;
    _investigate_target = global_position() + d / len * float(detection_radius);
}

// ---- choosing ---------------------------------------------------------------------------------------

void Npc::_acquire_target() {
    if (is_dead()) return;

    eng::Node* candidate = get_threat_target();
    if (candidate && _flat_dist(candidate) > detection_radius) candidate = nullptr;
    // A hidden character stalks its target to the back spot at any distance.
    if (!candidate && is_stealthed() && _target.get()) return;
    if (!candidate && is_aggressive) {
        // The nearest engageable unit strictly inside the radius: the player first, then the
        // characters in group order; only a strictly nearer one replaces the best so far.
        // Distances first: the engagement rules are asked only of a unit that would win.
        const glm::vec3 here = flat_position(this);
        double best_sq = detection_radius * detection_radius;
        auto consider = [&](eng::Node* unit) {
            auto* placed = dynamic_cast<eng::Node3D*>(unit);
            if (!placed || unit == this) return;
            const glm::vec3 p = placed->global_position();
            const double dx = double(p.x) - here.x, dz = double(p.z) - here.z;
            const double d_sq = dx * dx + dz * dz;
            if (d_sq < best_sq && _can_engage(unit)) best_sq = d_sq, candidate = unit;
        };
        consider(player_of(*this));
        if (eng::SceneTree* t = tree()) {
            // Only the characters filed near enough can win, met in the group's order. Kept
            // across calls; a lease of its own should a rule ever choose a target too.
            static eng::ScratchLists<eng::Node*> lists;
            auto members = lists.lease();
            UnitGrid::of(*t).gather_npcs(global_position(), detection_radius, *members);
            for (eng::Node* unit : *members) consider(unit);
        }
    }

    if (_reacting) {
        _pending_target = candidate;
        return;
    }
    if (candidate == _target.get()) return;
    if (candidate && candidate == player_of(*this)) {
        _enter_reaction(candidate);
        return;
    }
    _target = candidate;
}

void Npc::_enter_reaction(eng::Node* unit) {
    if (_reacting) return;
    _reacting = true;
    _reaction_timer = reaction_time;
    _pending_target = unit;
}

}  // namespace game
