/*
 * Sets down the configured units and observes their fight without steering it. The constructor
 * turns the exports into units; _ready seeds, starts listening for new nodes, then spawns. Each
 * physics frame watch compares every unit with its last seen state and sorts the queued arrivals
 * into counters, which tally and report read.
 */
#include "game/world/arena.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/items/pickup.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"

namespace game {

namespace {

// Components that are missing, not numbers or not finite stay 0, and extras are ignored: [1, "x",
// 3, 9] gives (1, 0, 3).
glm::vec3 vector_of(const eng::Var& v) {
    const eng::Array a = v.as_array();
    glm::vec3 out(0.0f);
    for (int i = 0; i < 3 && i < int(a.size()); ++i)
        if (a[i].is_num() && std::isfinite(a[i].as_real())) out[i] = float(a[i].as_real());
    return out;
}

}  // namespace

Arena::Arena(const eng::Dict& exports) : eng::Node3D("Arena"), seed(eng::whole(exports, "seed", -1)) {
    for (const eng::Var& v : eng::array_of(exports, "units")) {
        if (!v.is_dict()) continue;
        const eng::Dict d = v.as_dict();
        ArenaUnit placed_unit;
        placed_unit.type = eng::text(d, "type");
        // A missing, zero or negative level becomes 1.
        placed_unit.level = std::max<int64_t>(1, eng::whole(d, "level", 1));
        placed_unit.position = vector_of(d.get("position"));
        placed_unit.race = d.get("race").is_text() ? d.get("race").as_text() : std::string();
        for (const eng::Var& id : eng::array_of(d, "skills"))
            if (id.is_text() && !id.text_ref().empty()) placed_unit.skills.push_back(id);
        placed_unit.citizen = eng::dict_of(d, "citizen");
        // An entry without a type is dropped, as there would be no body to load for it.
        if (!placed_unit.type.empty()) units.push_back(placed_unit);
    }
}

void Arena::_ready() {
    if (seed >= 0) eng::random::seed(uint64_t(seed));
    if (eng::SceneTree* t = tree()) {
        eng::NodeRef<Arena> self(this);
        // Connected before the spawn loop, so nodes that enter during it are queued too. The
        // handler just stores a reference; watch decides later what the node is.
        t->node_added.connect(
            [self](eng::Node* node) {
                if (Arena* arena = self.get()) arena->arrivals_.emplace_back(node);
            },
            this);
    }
    for (const ArenaUnit& placed_unit : units) spawn(placed_unit);
}

void Arena::spawn(const ArenaUnit& placed_unit) {
    // The order every spawner keeps: the body of the type's kind, its level, its type,
    // its own setup, then into the scene, placed, with its home.
    eng::SceneTree* t = tree();
    std::string error;
    std::unique_ptr<eng::Node> made = t ? t->load_scene(npc::body_scene_for(placed_unit.type), &error) : nullptr;
    auto* body = dynamic_cast<Npc*>(made.get());
    // On failure made still owns whatever was loaded and frees it on return; the other units are
    // spawned regardless.
    if (!body) {
        eng::log::error("[Arena] 无法生成单位: " + placed_unit.type + (error.empty() ? "" : " (" + error + ")"));
        return;
    }
    // Ownership moves from the Node pointer to an Npc pointer for the same object, so it must be
    // released before it is wrapped again.
    made.release();
    std::unique_ptr<Npc> npc(body);
    npc->level_range[0] = npc->level_range[1] = placed_unit.level;
    npc->apply_type_config(placed_unit.type);
    // Random skills are emptied as well, so the listed skills are not joined by rolled ones.
    if (!placed_unit.skills.empty()) {
        npc->birth_skills = placed_unit.skills;
        npc->random_skills = eng::Array();
        npc->random_skill_max = 0;
    }
    if (!placed_unit.citizen.empty()) npc->configure_as_citizen(placed_unit.citizen);
    // Set after the type and citizen setup, so neither can overwrite it.
    if (!placed_unit.race.empty()) npc->_race = placed_unit.race;
    Npc* placed = add_child(std::move(npc));
    placed->set_global_position(placed_unit.position);
    placed->set_patrol_home(placed_unit.position);
    // Hit points are read after the setup and entry into the scene, giving watch its starting
    // value.
    watched_.push_back({eng::NodeRef<Npc>(placed), placed->hp()});
}

void Arena::_physics_process(double) {
    watch();
    ++frames_;
    if (frames_ % REPORT_FRAMES == 0) eng::log::print(report());
}

void Arena::watch() {
    for (Watched& w : watched_) {
        Npc* npc = w.unit.get();
        if (!npc) continue;
        // Compares frames, not blows: 100, 80, 90, 70 counts 2 hits, and two blows within one
        // frame count as one.
        if (npc->hp() < w.last_hp) ++hits_;
        w.last_hp = npc->hp();
        w.chased = w.chased || npc->_state == Npc::S::CHASE;
        w.attacked = w.attacked || npc->_state == Npc::S::ATTACK;
        w.kited = w.kited || npc->_state == Npc::S::KITE;
        w.stealthed = w.stealthed || npc->is_stealthed();
        // The died flag makes a unit count as one death however long its body remains.
        if (npc->is_dead() && !w.died) {
            w.died = true;
            ++deaths_;
        }
    }
    // Pickups and effect objects are told apart once they have started.
    for (const eng::NodeRef<>& ref : arrivals_) {
        eng::Node* node = ref.get();
        if (!node) continue;
        // The chain puts an arrival under one counter at most; a clone in the effect group counts
        // as a clone.
        if (dynamic_cast<Pickup*>(node)) ++drops_;
        else if (auto* npc = dynamic_cast<Npc*>(node); npc && npc->_is_clone) ++clones_;
        else if (node->is_in_group(EFFECT_GROUP)) ++effects_;
    }
    arrivals_.clear();
}

Arena::Tally Arena::tally() const {
    Tally t;
    t.units = int(watched_.size());
    for (const Watched& w : watched_) {
        const Npc* npc = w.unit.get();
        // A freed unit is not alive, but its flags below still count.
        t.alive += npc && !npc->is_dead();
        t.chased += w.chased;
        t.attacked += w.attacked;
        t.kited += w.kited;
        t.stealthed += w.stealthed;
    }
    t.hits = hits_;
    t.deaths = deaths_;
    t.drops = drops_;
    t.effects = effects_;
    t.clones = clones_;
    return t;
}

std::string Arena::report() const {
    const Tally t = tally();
    return eng::format("[Arena] t=%ds units=%d alive=%d chased=%d attacked=%d kited=%d stealthed=%d hits=%d deaths=%d "
                       "drops=%d effects=%d clones=%d",
                       int(frames_ / eng::SceneTree::PHYSICS_TICKS_PER_SECOND), t.units, t.alive, t.chased, t.attacked,
                       t.kited, t.stealthed, t.hits, t.deaths, t.drops, t.effects, t.clones);
}

// Includes units that are dead but not yet freed, unlike the alive count in tally.
std::vector<Npc*> Arena::living_units() const {
    std::vector<Npc*> out;
    for (const Watched& w : watched_)
        if (Npc* npc = w.unit.get()) out.push_back(npc);
    return out;
}

void Arena::_exit_tree() {
    eng::log::print(report());
    eng::Node3D::_exit_tree();
}

}  // namespace game
