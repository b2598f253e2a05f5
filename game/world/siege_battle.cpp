/*
 * Runs a siege on two timers fed by _process: one lets a batch fall every 5 s, the other judges
 * the battle every 0.5 s. Nothing moves until start has set the scene path, phase and queue. An
 * entry passes from _pending to _spawned under its wave index, which later links a dead body to
 * its experience value. During play _phase goes from 1 to 2 and not back. Both endings use
 * _finished as a latch, so whichever comes first shuts out the other.
 */
#include "game/world/siege_battle.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "game/base/drop_placement.h"
#include "game/base/notice_target.h"
#include "game/citizens/citizen_system.h"
#include "game/npc/npc.h"
#include "game/siege/siege_roster.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"

namespace game {

static_assert(std::string_view(SiegeBattle::SCRIPT_PATH) == SiegeSystem::LIVE_BATTLE_SCRIPT);

namespace {

// A body queued for deletion still answers calls until it is really freed, so it is ruled out here
// too.
bool alive(const Npc* n) { return n && !n->is_queued_for_deletion() && !n->is_dead(); }

/// The `pos` of a placed entry, when it is three numbers.
bool position_of(const eng::Dict& entry, glm::vec3& out) {
    const eng::Array p = eng::array_of(entry, "pos");
    if (p.size() != 3) return false;
    // One NaN would spread through the sum in _city_centre to the drop positions, so such an entry
    // is refused whole and `out` stays as it was.
    for (int i = 0; i < 3; ++i)
        if (!p[i].is_num() || !std::isfinite(p[i].as_real())) return false;
    out = {float(p[0].as_real()), float(p[1].as_real()), float(p[2].as_real())};
    return true;
}

}  // namespace

std::vector<std::pair<int, int>> SiegeBattle::edge_cell_coords(int div) {
    std::vector<std::pair<int, int>> out;
    // For div 4 this gives 12 cells: (0,0) to (0,3), (1,0), (1,3), (2,0), (2,3), then (3,0) to
    // (3,3). A div of 0 gives an empty list.
    for (int c = 0; c < div; ++c)
        for (int r = 0; r < div; ++r)
            if (c == 0 || r == 0 || c == div - 1 || r == div - 1) out.emplace_back(c, r);
    return out;
}

int64_t SiegeBattle::drop_batch_for(int64_t total) {
    // (180 - 30) / 5 gives 30 slots, and the division below rounds up: 100 monsters make batches
    // of 4, gone after 25 drops, while 30 or fewer fall one at a time.
    const int64_t slots = std::max<int64_t>(1, int64_t(std::floor((BATTLE_TIMEOUT - DROP_SAFETY) / DROP_INTERVAL)));
    return std::max<int64_t>(1, (total + slots - 1) / slots);
}

bool SiegeBattle::start(const eng::Array& roster, const eng::Array& wave, std::string_view scene_path, double) {
    eng::SceneTree* t = is_inside_tree() ? tree() : eng::SceneTree::current();
    if (!t || !t->current_scene() || t->current_scene_path() != scene_path) return false;
    _roster = roster.duplicate(true);
    _wave = wave.duplicate(true);
    _scene_path = std::string(scene_path);
    // One guard on the roster is enough to open in phase 1; without any, everyone fights at once.
    // _dispatch_citizens reads _phase and so has to come after this.
    _phase = 2;
    for (const eng::Var& r : _roster)
        if (r.is_dict() && eng::flag(r.as_dict(), "is_guard")) _phase = 1;
    _dispatch_citizens();

    if (!_wave.empty()) {
        _drop_scene = t->current_scene();
        _spawn_centre = _city_centre();
        for (int64_t i = 0; i < _wave.size(); ++i) _pending.push_back(eng::Dict{{"index", i}, {"entry", _wave[i]}});
        _batch = drop_batch_for(_wave.size());
        _drop_batch();
    }
    for (Npc* m : spawned_monsters()) m->set_meta("siege_phase", _phase);
    _started = true;
    return true;
}

void SiegeBattle::_process(double delta) {
    if (!_started || _finished) return;
    _elapsed += delta;
    _drop_acc += delta;
    if (_drop_acc >= DROP_INTERVAL) {
        // Restarting from zero loses the overshoot, so the gaps are 5 s or slightly more; the 30 s
        // reserve in drop_batch_for absorbs that drift. Drops come before the tick so that the
        // tick counts the new bodies.
        _drop_acc = 0.0;
        if (!_pending.empty()) _drop_batch();
    }
    _tick_acc += delta;
    if (_tick_acc < TICK) return;
    _tick_acc = 0.0;
    _tick();
}

void SiegeBattle::_tick() {
    if (_phase == 1 && !_any_guard_alive()) {
        _phase = 2;
        _phase1_end = _elapsed;
        for (Npc* m : spawned_monsters()) m->set_meta("siege_phase", 2);
        _dispatch_citizens();
        eng::Node* player = tree()->get_first_node_in_group("player");
        if (auto* notice = dynamic_cast<NoticeTarget*>(player)) notice->show_notice(PHASE_TWO_NOTICE);
    }

    const glm::vec3 rally = _city_centre();
    int64_t living = 0;
    for (Npc* m : spawned_monsters())
        if (alive(m)) {
            m->rally_if_no_target(rally);
            ++living;
        }
    SiegeSystem::set_live_monsters(living + _pending.size(), _wave.size());

    // The order settles ties: a wave wiped out in the same tick as the hall falls is a victory,
    // and a hall found fallen at 180 s is a defeat, not a timeout. An empty wave wins at the first
    // tick.
    if (_pending.empty() && living == 0) return _finish(true, "monsters_wiped");
    if (!_manor_alive()) return _finish(false, "hall_razed");
    if (_elapsed >= BATTLE_TIMEOUT) {
        // The survivors withdraw: gone from the scene, not counted as killed.
        for (Npc* m : spawned_monsters())
            if (alive(m)) m->queue_free();
        // Has to follow in the same call, while the queued bodies still resolve: _finish takes an
        // empty reference for a kill.
        _finish(true, "timeout");
    }
}

void SiegeBattle::_drop_batch() {
    // Without the drop scene nothing spawns and the entries keep counting until the timeout.
    if (!_drop_scene) return;
    for (int64_t n = 0; n < _batch && !_pending.empty(); ++n) {
        const eng::Dict item = _pending.pop_front().as_dict();
        _spawn(eng::whole(item, "index"), eng::dict_of(item, "entry"));
    }
}

void SiegeBattle::_spawn(int64_t index, const eng::Dict& entry) {
    const std::string type = eng::text(entry, "type", siege_roster::DEFAULT_MONSTER);
    const int64_t level = std::max<int64_t>(1, eng::whole(entry, "level", 1));
    eng::Node* scene = _drop_scene.get();
    std::unique_ptr<eng::Node> made = tree()->load_scene(siege_roster::scene_path_for_type(type));
    auto* body = dynamic_cast<Npc*>(made.get());
    if (!scene || !body) return;  // an unloadable monster is skipped
    // Ownership moves to an Npc pointer for the same object. Before this line `made` still owns it
    // and frees it on the early return.
    made.release();
    std::unique_ptr<Npc> npc(body);
    npc->level_range[0] = npc->level_range[1] = level;
    npc->apply_type_config(type);
    Npc* placed = scene->add_child(std::move(npc));
    placed->set_global_position(_spawn_position(index));
    placed->set_meta("siege_wave", true);
    placed->set_meta("siege_phase", _phase);
    placed->set_meta("siege_idx", index);
    if (eng::Node* player = tree()->get_first_node_in_group("player")) placed->set_player(player);
    placed->set_patrol_home(_spawn_centre);
    // Stores the wave index, not the position in this list, because a skipped monster would make
    // the two drift apart.
    _spawned.emplace_back(index, eng::NodeRef<Npc>(placed));
}

glm::vec3 SiegeBattle::_spawn_position(int64_t index) {
    const glm::vec3 centre = _city_centre();
    double far = 0.0;
    for (const eng::Var& v : build_state_ref::get_state(tree()).placed_in_scene(_scene_path)) {
        glm::vec3 p;
        if (position_of(v.as_dict(), p)) far = std::max(far, double(glm::length(glm::vec3(p.x - centre.x, 0, p.z - centre.z))));
    }
    // With the farthest building 30 m out, half is 40 and a cell 20 m wide, so column 0 covers x
    // from -38.5 to -21.5 once padded. Towns reaching less than 18 m get the minimum of 28, hence
    // cells of 14 m.
    const double half = std::max(GRID_MIN_HALF, far + GRID_MARGIN);
    const double cell = 2.0 * half / GRID_DIV;
    static const std::vector<std::pair<int, int>> cells = edge_cell_coords(GRID_DIV);
    // Index 13 comes round to cell 1 again; the random offset below spreads monsters that share a
    // cell.
    const auto [c, r] = cells[size_t(index % int64_t(cells.size()))];
    const double x = eng::random::randf_range(-half + c * cell + GRID_CELL_PAD, -half + (c + 1) * cell - GRID_CELL_PAD);
    const double z = eng::random::randf_range(-half + r * cell + GRID_CELL_PAD, -half + (r + 1) * cell - GRID_CELL_PAD);
    glm::vec3 p(_spawn_centre.x + float(x), _spawn_centre.y, _spawn_centre.z + float(z));
    float ground = _spawn_centre.y;
    if (const eng::PhysicsWorld* space = eng::PhysicsWorld::of(_drop_scene.get())) {
        const float g = drop_placement::_ground_y(*space, p.x, p.z, _spawn_centre.y + 6.0f);
        // Without a finite ground height, or without a physics world, the height of the centre
        // stands in.
        if (std::isfinite(g)) ground = g;
    }
    p.y = ground + float(SPAWN_ALTITUDE);
    return p;
}

glm::vec3 SiegeBattle::_city_centre() const {
    // Only the battle scene's buildings: an earlier city's may linger in other scenes.
    glm::vec3 sum(0.0f);
    int n = 0;
    for (const eng::Var& v : build_state_ref::get_state(tree()).placed_in_scene(_scene_path)) {
        glm::vec3 p;
        if (!position_of(v.as_dict(), p)) continue;
        sum += p;
        ++n;
    }
    return n ? sum / float(n) : glm::vec3(0.0f);
}

std::vector<Npc*> SiegeBattle::_citizens() const {
    std::vector<Npc*> out;
    for (eng::Node* node : tree()->get_nodes_in_group("npc"))
        if (auto* npc = dynamic_cast<Npc*>(node); npc && npc->is_citizen() && alive(npc)) out.push_back(npc);
    return out;
}

bool SiegeBattle::_any_guard_alive() const {
    for (Npc* c : _citizens())
        if (c->is_guard()) return true;
    return false;
}

void SiegeBattle::_dispatch_citizens() {
    for (Npc* c : _citizens()) {
        const bool fights = c->is_guard() || _phase == 2;
        c->is_aggressive = fights;
        c->patrol_radius = fights ? GUARD_PATROL : 0.0;
    }
}

void SiegeBattle::_send_citizens_home() {
    const BuildState& town = build_state_ref::get_state(tree());
    for (Npc* c : _citizens()) {
        c->is_aggressive = false;
        c->patrol_radius = 0.0;
        const eng::Dict record = town.citizen_by_uid(c->citizen_uid);
        // With no record there is no home to look up: the citizen is calmed but stays put.
        if (record.empty()) continue;
        const glm::vec3 home = citizen_system::citizen_stand_pos(tree(), record);
        c->set_global_position(home);
        c->set_patrol_home(home);
    }
}

bool SiegeBattle::_manor_alive() const {
    const BuildState* town = build_state_ref::find(tree());
    if (!town) return true;
    if (eng::Node* scene = tree()->current_scene()) {
        // A hall body in the scene decides before the stored entry does. The first one found
        // settles it, and one that is not a CombatUnit has no hit points to lose, so it counts as
        // standing.
        for (eng::Node* child : scene->children()) {
            if (!dynamic_cast<eng::Node3D*>(child) || !child->has_meta("build_uid")) continue;
            const eng::Dict entry = town->get_placed(child->get_meta("build_uid").as_text());
            if (!build_db::is_city_hall(eng::text(entry, "type"))) continue;
            const auto* unit = dynamic_cast<const CombatUnit*>(child);
            return !unit || unit->hp() > 0.0;
        }
    }
    // An entry without hp reads as 1 and so as standing. A town with no hall at all returns false,
    // which _tick turns into a defeat unless the wave is already gone.
    for (const eng::Var& v : town->placed_in_scene(_scene_path))
        if (build_db::is_city_hall(eng::text(v.as_dict(), "type"))) return eng::num(v.as_dict(), "hp", 1.0) > 0.0;
    return false;
}

std::vector<Npc*> SiegeBattle::spawned_monsters() const {
    std::vector<Npc*> out;
    for (const auto& [index, ref] : _spawned)
        if (Npc* m = ref.get(); m && !m->is_queued_for_deletion()) out.push_back(m);
    return out;
}

void SiegeBattle::_remove_monsters() {
    for (Npc* m : spawned_monsters()) m->queue_free();
    _spawned.clear();
}

void SiegeBattle::end_without_report() {
    if (_finished) return;
    _finished = true;
    _pending.clear();
    SiegeSystem::set_live_monsters(-1, -1);
    _send_citizens_home();
    _remove_monsters();
    queue_free();
}

void SiegeBattle::_finish(bool victory, const char* reason) {
    if (_finished) return;
    _finished = true;
    SiegeSystem::set_live_monsters(-1, -1);
    _pending.clear();
    _send_citizens_home();

    eng::Array dead_monsters;
    // Monsters that never dropped are not in this list and so are not reported dead.
    // _remove_monsters clears it and therefore has to wait until the result is built.
    for (const auto& [index, ref] : _spawned) {
        const Npc* m = ref.get();
        if (!m || m->is_dead()) dead_monsters.push_back(index);
    }
    const BuildState& town = build_state_ref::get_state(tree());
    eng::Array dead_citizens, eligible;
    eng::Dict citizens_hp;
    for (const eng::Var& v : _roster) {
        if (!v.is_dict()) continue;
        const eng::Dict r = v.as_dict();
        const std::string uid = eng::text(r, "uid");
        if (uid.empty()) continue;
        // The town register decides who died. A citizen with a record but no living body gets no
        // hp entry, yet can still earn experience.
        if (town.citizen_by_uid(uid).empty()) {
            dead_citizens.push_back(uid);
            continue;
        }
        for (Npc* c : _citizens())
            if (c->citizen_uid == uid) citizens_hp.set(uid, c->hp());
        if (_phase == 2 || eng::flag(r, "is_guard")) eligible.push_back(uid);
    }
    eng::Dict exp_gain;
    if (!dead_monsters.empty()) {
        const eng::Array units = siege_roster::monster_units(_wave);
        for (const eng::Var& i : dead_monsters) {
            const int64_t index = i.as_int();
            if (index < 0 || index >= units.size()) continue;
            // Nothing is split: kills worth 100 and 50 give each eligible citizen 30 + 15 = 45. If
            // the battle ends in phase 1, only guards are eligible.
            const double e = std::max(0.0, eng::num(units[index].as_dict(), "kill_exp_value")) * ASSIST_EXP_RATE;
            for (const eng::Var& uid : eligible) exp_gain.set(uid, eng::num(exp_gain, uid, 0.0) + e);
        }
    }
    // Seconds become ticks of 0.5 s: a switch noticed at 42.3 s gives 84 phase1_turns. Without a
    // switch during play the value stays 0.
    const eng::Dict result{
        {"dead_citizens", dead_citizens},
        {"dead_monsters", dead_monsters},
        {"citizens_hp", citizens_hp},
        {"exp_gain", exp_gain},
        {"phase_reached", _phase},
        {"phase1_turns", int64_t(std::floor(_phase1_end / TICK))},
        {"turns", int64_t(std::floor(_elapsed / TICK))},
        {"reason", reason},
        {"victory", victory},
        {"log", eng::Array()},
    };
    _remove_monsters();
    SiegeSystem::finish_live_battle(result, _roster, _wave);
    queue_free();
}

}  // namespace game
