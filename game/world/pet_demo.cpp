/*
 * Runs a scripted scene with a hero, pets and calm monsters, and logs what the pets did. _ready
 * loads the hero first, because the foes are given him as their player and the pets are summoned
 * through him. Each physics step then plays the script, records what pets and foes are doing and
 * advances frames_, the clock for both the script and the reports. Reports are built from these
 * records, not from the live nodes, so a pet that has gone still counts.
 */
#include "game/world/pet_demo.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/base/character_catalog.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"
#include "game/pets/pet.h"
#include "game/player/player.h"

namespace game {

namespace {

// A component that is missing, not a number or not finite stays 0, and entries past the third are
// ignored: ["x", 2] gives (0, 2, 0).
glm::vec3 vector_of(const eng::Var& v) {
    const eng::Array a = v.as_array();
    glm::vec3 out(0.0f);
    for (int i = 0; i < 3 && i < int(a.size()); ++i)
        if (a[i].is_num() && std::isfinite(a[i].as_real())) out[i] = float(a[i].as_real());
    return out;
}

// The script, in physics frames: stand, walk east, dash 60 m off, stand.
constexpr int64_t WALK_FROM = 4 * 60;
// The walk runs from frame 240 to 720, which is 8 seconds at 60 steps a second.
constexpr int64_t WALK_TO = 12 * 60;
constexpr int64_t DASH_AT = 20 * 60;
constexpr float DASH_METRES = 60.0f;

}  // namespace

PetDemo::PetDemo(const eng::Dict& exports) : eng::Node3D("PetDemo") {
    for (const eng::Var& v : eng::array_of(exports, "monsters")) {
        if (!v.is_dict()) continue;
        const eng::Dict d = v.as_dict();
        // A missing level becomes 1 and lower ones are raised to 1; an entry without a type is
        // dropped.
        Foe foe{eng::text(d, "type"), std::max<int64_t>(1, eng::whole(d, "level", 1)), vector_of(d.get("position"))};
        if (!foe.type.empty()) monsters.push_back(foe);
    }
}

Player* PetDemo::hero() const { return dynamic_cast<Player*>(hero_.get()); }

void PetDemo::_ready() {
    eng::SceneTree* t = tree();
    std::unique_ptr<eng::Node> loaded = t ? t->load_scene(Player::SCENE_PATH) : nullptr;
    auto* body = dynamic_cast<Player*>(loaded.get());
    if (!body) {
        eng::log::error(eng::format("[PetDemo] 无法创建玩家: %s", Player::SCENE_PATH));
        return;
    }
    // Ownership passes from the Node pointer to a Player pointer, and only after the cast has
    // succeeded; on the failure path above, `loaded` still frees the node.
    loaded.release();
    const std::vector<std::string> heroes = character_catalog::ids();
    if (!heroes.empty()) body->set_character_id(heroes.front());
    Player* p = add_child(std::unique_ptr<Player>(body));
    hero_ = p;
    p->set_global_position({-20.0f, 0.0f, 0.0f});

    // hero_ must be set by now, as spawn_foe hands it to each foe.
    for (const Foe& foe : monsters) spawn_foe(foe);

    p->pet_slot_count = 3;
    for (int slot = 0; slot < 3; ++slot) {
        if (!p->add_pet_to_warehouse(PET_TYPES[slot], 3)) continue;
        // Takes the last warehouse entry to be the pet just added, so this relies on additions
        // going to the end.
        const int64_t index = p->_pet_warehouse.size() - 1;
        p->_summon_pet_at_slot(slot, index);
        if (auto* pet = dynamic_cast<Pet*>(p->_active_pets[size_t(slot)].get())) {
            Watched w;
            w.pet = pet;
            // The level right after the summons is the baseline; tally counts only what is gained
            // beyond it.
            w.first_level = w.level = pet->level;
            pets_.push_back(w);
        }
    }
}

void PetDemo::spawn_foe(const Foe& foe) {
    eng::SceneTree* t = tree();
    std::unique_ptr<eng::Node> made = t ? t->load_scene(npc::body_scene_for(foe.type)) : nullptr;
    auto* body = dynamic_cast<Npc*>(made.get());
    if (!body) {
        eng::log::error("[PetDemo] 无法生成单位: " + foe.type);
        return;
    }
    made.release();
    std::unique_ptr<Npc> npc(body);
    // Equal ends of the range pin the foe to the level asked for.
    npc->level_range[0] = npc->level_range[1] = foe.level;
    npc->apply_type_config(foe.type);
    // Set after apply_type_config, so the foe stays calm whatever the type's data says.
    npc->is_aggressive = false;
    Npc* placed = add_child(std::move(npc));
    placed->set_global_position(foe.position);
    placed->set_patrol_home(foe.position);
    placed->set_player(hero_.get());
    foes_.emplace_back(placed);
    // foes_ and foe_dead_ grow together; watch relies on the same index meaning the same foe.
    foe_dead_.push_back(false);
}

// Each step fires on one exact frame. The dash goes along z, across the walk along x.
void PetDemo::walk_script() {
    Player* p = hero();
    if (!p) return;
    if (frames_ == WALK_FROM) p->touch_move = glm::vec2(1.0f, 0.0f);
    if (frames_ == WALK_TO) p->touch_move = glm::vec2(0.0f);
    if (frames_ == DASH_AT) p->set_global_position(p->global_position() + glm::vec3(0.0f, 0.0f, DASH_METRES));
}

void PetDemo::_physics_process(double) {
    walk_script();
    watch();
    // Counted after the script and the watch, so the report at 1200 frames is printed one step
    // before the dash.
    ++frames_;
    if (frames_ % REPORT_FRAMES == 0) eng::log::print(report());
}

// State flags only ever turn on, while blinks, hits and level copy the pet's current figures. When
// the reference yields null the record keeps its last values.
void PetDemo::watch() {
    for (Watched& w : pets_) {
        Pet* pet = w.pet.get();
        if (!pet) continue;
        w.follow = w.follow || pet->_state == Pet::FOLLOW;
        w.guard = w.guard || pet->_state == Pet::GUARD;
        w.chase = w.chase || pet->_state == Npc::S::CHASE;
        w.kite = w.kite || pet->_state == Npc::S::KITE;
        w.attack = w.attack || pet->_state == Npc::S::ATTACK;
        w.died = w.died || pet->is_dead();
        w.blinks = pet->blinks;
        w.hits = pet->hits;
        w.level = pet->level;
    }
    for (size_t i = 0; i < foes_.size(); ++i) {
        const Npc* foe = foes_[i].get();
        // foe_dead_ makes each death count once, though the body may be seen dead for many steps.
        if (!foe_dead_[i] && foe && foe->is_dead()) {
            foe_dead_[i] = true;
            ++kills_;
        }
    }
}

// Adding a flag adds 0 or 1, so those sums count pets. Pets that started at level 3 and now stand
// at 4, 3 and 3 give levels = 1.
PetDemo::Tally PetDemo::tally() const {
    Tally t;
    t.pets = int(pets_.size());
    for (const Watched& w : pets_) {
        t.follow += w.follow;
        t.guard += w.guard;
        t.chase += w.chase;
        t.kite += w.kite;
        t.attack += w.attack;
        t.blinks += w.blinks;
        t.hits += w.hits;
        t.deaths += w.died;
        t.levels += w.level - w.first_level;
    }
    t.kills = kills_;
    return t;
}

std::string PetDemo::report() const {
    const Tally t = tally();
    // Whole seconds, rounded down: at 60 steps a second, 650 frames print as t=10s.
    return eng::format("[PetDemo] t=%ds pets=%d follow=%d guard=%d chase=%d kite=%d attack=%d blinks=%d hits=%d "
                       "kills=%d deaths=%d levels=%d",
                       int(frames_ / eng::SceneTree::PHYSICS_TICKS_PER_SECOND), t.pets, t.follow, t.guard, t.chase,
                       t.kite, t.attack, t.blinks, t.hits, t.kills, t.deaths, t.levels);
}

// Prints the closing line before the base class does its own leaving work.
void PetDemo::_exit_tree() {
    eng::log::print(report());
    eng::Node3D::_exit_tree();
}

}  // namespace game
