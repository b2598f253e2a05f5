// The camp's, the cities' and the outskirts gate's residents: fixed characters placed once
// per scene start at their posts (unless slain), turned to their starting pose, with the
// touch trigger that opens their dialog or service; and the start of the tutorial on a
// new game in the camp.

#include "engine/core/scene_tree.h"
#include "game/base/game_state.h"
#include "game/pets/pet_keeper_interact.h"
#include "game/quests/quest_system.h"
#include "game/world/forest_camp.h"
#include "game/world/scene_bodies.h"

namespace game {

namespace {

constexpr double PI = 3.14159265358979323846;

// Passed to settle, which acts on MODEL_YAW_0 alone; with any other value it sets just the patrol
// radius and leaves the yaw as the spawn gave it.
enum class Turn { NONE, MODEL_YAW_0, BODY_YAW };

}  // namespace

// ---- placing residents ---------------------------------------------------------------------------

namespace {

// Steps 1 and 2 of placing a resident: none when slain or when the spawn gives nothing.
eng::Node3D* place_resident(ForestCamp& camp, std::string_view type, int level, const glm::vec3& pos) {
    // The slain test comes first, so a character marked slain never reaches the spawn call. A
    // caller that wants one back must clear the mark before coming here.
    if (game_state::is_slain(type)) return nullptr;
    // The same number goes in as the lowest and the highest level, which asks for one fixed level:
    // 50 and 50 for the ghost wizard, not a range to draw from.
    return camp._spawn_npc_at(type, level, level, pos);
}

// Steps 4 and 5: the starting pose and the patrol radius.
void settle(eng::Node3D* npc, Turn turn, double patrol_radius) {
    if (turn == Turn::MODEL_YAW_0) scene_bodies::set_model_yaw(npc, 0.0);
    scene_bodies::set_patrol_radius(npc, patrol_radius);
}

}  // namespace

// Each resident is placed, given its trigger and then settled, and one that yields no body is
// skipped without holding up the next. The animals come last and are spawned even when all three
// residents are slain.
void ForestCamp::_spawn_camp_npcs() {
    // Kept in a member because the tutorial later passes this node on as the speaker of its quest
    // topics. A slain hunter leaves the reference empty.
    _camp_hunter = place_resident(*this, HUNTER_TYPE, HUNTER_LEVEL, HUNTER_POS);
    // The cast serves as the null test too: an empty reference gives null, and no trigger is
    // attached. The hunter is not settled, so no pose or patrol radius is set for him here.
    if (auto* hunter = dynamic_cast<eng::Node3D*>(_camp_hunter.get())) _attach_quest_giver(hunter, HUNTER_TYPE);

    if (eng::Node3D* mentor = place_resident(*this, MENTOR_TYPE, MENTOR_LEVEL, MENTOR_POS)) {
        _attach_mentor_interact(mentor);
        settle(mentor, Turn::MODEL_YAW_0, MENTOR_PATROL_RADIUS);
    }
    if (eng::Node3D* knight = place_resident(*this, APPRENTICE_KNIGHT_TYPE, APPRENTICE_KNIGHT_LEVEL, APPRENTICE_KNIGHT_POS)) {
        _attach_quest_giver(knight, APPRENTICE_KNIGHT_TYPE);
        settle(knight, Turn::MODEL_YAW_0, APPRENTICE_KNIGHT_PATROL_RADIUS);
        // The level after entering: a knight raised in earlier play brings its saved level.
        quest_system::notify_npc_reach_level(APPRENTICE_KNIGHT_TYPE, scene_bodies::level_of(knight));
    }
    _spawn_camp_animals();
}

// Placement works as in the camp, but all four residents are asked for at level 1. Three keep the
// yaw they were spawned with, and only the city lord has his model yaw set to 0.
void ForestCamp::_spawn_city_npcs() {
    if (eng::Node3D* keeper = place_resident(*this, PET_KEEPER_TYPE, 1, PET_KEEPER_POS)) {
        _attach_keeper_interact(keeper);
        settle(keeper, Turn::NONE, PET_KEEPER_PATROL_RADIUS);
    }
    if (eng::Node3D* auctioneer = place_resident(*this, AUCTIONEER_TYPE, 1, AUCTIONEER_POS)) {
        _attach_auctioneer_interact(auctioneer);
        settle(auctioneer, Turn::NONE, AUCTIONEER_PATROL_RADIUS);
    }
    if (eng::Node3D* smith = place_resident(*this, BLACKSMITH_TYPE, 1, BLACKSMITH_POS)) {
        _attach_blacksmith_interact(smith);
        settle(smith, Turn::NONE, BLACKSMITH_PATROL_RADIUS);
    }
    if (eng::Node3D* lord = place_resident(*this, GREEN_CITY_LORD_TYPE, 1, GREEN_CITY_LORD_POS)) {
        _attach_city_lord_interact(lord);
        settle(lord, Turn::MODEL_YAW_0, GREEN_CITY_LORD_PATROL_RADIUS);
    }
}

// Guards go in before the animals. Each guard is tested for its own slain mark, so one can be
// missing while the other stands.
void ForestCamp::_spawn_outskirts_npcs() {
    _spawn_gate_guard(WEST_GATE_GUARD_AA, WEST_GATE_AA_POS);
    _spawn_gate_guard(WEST_GATE_GUARD_BB, WEST_GATE_BB_POS);
    _spawn_outskirts_animals();
}

// The guards face into the scene: the body turned, the model as it was built.
void ForestCamp::_spawn_gate_guard(std::string_view type_id, const glm::vec3& pos) {
    // Both guards share level, facing and patrol radius, and differ only in type and post. The
    // revival code calls this method too, so the slain mark must already be cleared there or
    // nothing is placed.
    eng::Node3D* guard = place_resident(*this, type_id, WEST_GATE_GUARD_LEVEL, pos);
    if (!guard) return;
    // This turns the body rather than the model, which is why settle is not used: its only yaw
    // change is to the model. No touch trigger is attached to a guard here.
    scene_bodies::set_body_yaw(guard, WEST_GATE_GUARD_FACING);
    scene_bodies::set_patrol_radius(guard, WEST_GATE_GUARD_PATROL_RADIUS);
}

void ForestCamp::_spawn_maple_city_npcs() {
    if (eng::Node3D* lord = place_resident(*this, MAPLE_CITY_LORD_TYPE, 1, MAPLE_CITY_LORD_POS)) {
        _attach_maple_city_lord_interact(lord);
        settle(lord, Turn::MODEL_YAW_0, MAPLE_CITY_LORD_PATROL_RADIUS);
    }
    // Unlike the lord, the wizard stands at level 50 and opens through the general quest giver
    // trigger. The level is written out again in the revival code, so a change must be made in
    // both places.
    if (eng::Node3D* wizard = place_resident(*this, GHOST_WIZARD_TYPE, 50, GHOST_WIZARD_POS)) {
        _attach_quest_giver(wizard, GHOST_WIZARD_TYPE);
        settle(wizard, Turn::MODEL_YAW_0, GHOST_WIZARD_PATROL_RADIUS);
    }
}

void ForestCamp::_spawn_north_waste_city_npcs() {
    if (eng::Node3D* lord = place_resident(*this, NORTH_WASTE_CITY_LORD_TYPE, 1, NORTH_WASTE_CITY_LORD_POS)) {
        _attach_north_waste_city_lord_interact(lord);
        settle(lord, Turn::MODEL_YAW_0, NORTH_WASTE_CITY_LORD_PATROL_RADIUS);
    }
}

void ForestCamp::_spawn_frost_city_npcs() {
    if (eng::Node3D* lord = place_resident(*this, FROST_CITY_LORD_TYPE, 1, FROST_CITY_LORD_POS)) {
        _attach_frost_city_lord_interact(lord);
        settle(lord, Turn::MODEL_YAW_0, FROST_CITY_LORD_PATROL_RADIUS);
    }
}

// ---- touch triggers ---------------------------------------------------------------------------------

namespace {

// Shared body of the _attach_ methods. A Trigger type must have npc, player and giver_id members,
// even if it is attached with an empty giver, because the assignment below is compiled for each
// type used.
template <class Trigger>
void attach(ForestCamp& camp, eng::Node3D* npc, std::string_view node_name, std::string_view giver_id) {
    eng::Node3D* player = camp._player.get();
    // The player must be known before residents are placed. Without one the resident still stands
    // at its post but gets no trigger, and nothing here tries again later.
    if (!npc || !player) return;
    auto trigger = std::make_unique<Trigger>();
    trigger->set_name(std::string(node_name));
    trigger->npc = npc;
    trigger->player = player;
    // An empty id leaves the trigger's own default giver_id untouched instead of overwriting it.
    if (!giver_id.empty()) trigger->giver_id = std::string(giver_id);
    // The trigger is filled in before it joins the tree, so code that runs on entry finds both
    // nodes set. Ownership moves to the resident, and the local pointer is empty afterwards.
    npc->add_child(std::move(trigger));
}

}  // namespace

void ForestCamp::_attach_quest_giver(eng::Node3D* npc, std::string_view giver_id) {
    attach<QuestGiver>(*this, npc, "QuestGiver", giver_id);
}
// The keeper's, the auctioneer's and the blacksmith's triggers carry no giver.
void ForestCamp::_attach_keeper_interact(eng::Node3D* npc) { attach<PetKeeperInteract>(*this, npc, "PetKeeperInteract", ""); }
void ForestCamp::_attach_auctioneer_interact(eng::Node3D* npc) {
    attach<AuctioneerInteract>(*this, npc, "AuctioneerInteract", "");
}
void ForestCamp::_attach_blacksmith_interact(eng::Node3D* npc) {
    attach<BlacksmithInteract>(*this, npc, "BlacksmithInteract", "");
}
// The city lords pass their own type as giver, as the mentor does. Each city has its own trigger
// type, so a new city needs both a trigger type and a method like this one.
void ForestCamp::_attach_city_lord_interact(eng::Node3D* npc) {
    attach<CityLordInteract>(*this, npc, "CityLordInteract", GREEN_CITY_LORD_TYPE);
}
void ForestCamp::_attach_maple_city_lord_interact(eng::Node3D* npc) {
    attach<MapleCityLordInteract>(*this, npc, "MapleCityLordInteract", MAPLE_CITY_LORD_TYPE);
}
void ForestCamp::_attach_north_waste_city_lord_interact(eng::Node3D* npc) {
    attach<NorthWasteCityLordInteract>(*this, npc, "NorthWasteCityLordInteract", NORTH_WASTE_CITY_LORD_TYPE);
}
void ForestCamp::_attach_frost_city_lord_interact(eng::Node3D* npc) {
    attach<FrostCityLordInteract>(*this, npc, "FrostCityLordInteract", FROST_CITY_LORD_TYPE);
}
void ForestCamp::_attach_mentor_interact(eng::Node3D* npc) { attach<MentorInteract>(*this, npc, "MentorInteract", MENTOR_TYPE); }

// The touch_ methods forward to scene_bodies and keep no state of their own; the player or
// resident comes in as a plain node.
bool ForestCamp::touch_panel_open(const eng::Node* player) const { return scene_bodies::panel_open(player); }
bool ForestCamp::touch_fighting(const eng::Node* player) const { return scene_bodies::fighting(player); }
bool ForestCamp::touch_idle(const eng::Node* npc) const { return scene_bodies::is_idle(npc); }
void ForestCamp::touch_hold_patrol(eng::Node* npc, bool hold) { scene_bodies::hold_patrol(npc, hold); }
// The result of show_screen is handed back unchanged, so the caller learns from it what came of
// the request.
Opened ForestCamp::touch_open(eng::Node* player, TouchScreen screen, eng::Node* npc, const std::string& giver_id) {
    return scene_bodies::show_screen(player, screen, npc, giver_id);
}

// ---- the tutorial ------------------------------------------------------------------------------------

void ForestCamp::_maybe_start_naming() {
    // Three conditions must hold: the node is named ForestCamp, the game is a new one, and a
    // player is present. The same class drives many other scenes, hence the name test.
    if (name() != "ForestCamp" || !_tutorial_new_game || !_player.get()) return;
    // The quest must exist and still be in state NONE. One already accepted or further along is
    // neither accepted again nor offered again.
    if (!quest_system::has_quest(NAMING_QUEST_ID) || quest_system::state_of(NAMING_QUEST_ID) != quest_system::State::NONE)
        return;
    // Accepted before the topic is queued, so the quest is already taken when the deferred call
    // shows the offer.
    quest_system::accept(NAMING_QUEST_ID);
    _pop_tutorial(NAMING_QUEST_ID, "offer");
}

// Shows a quest topic through a deferred call, not at once. Player, hunter and camp are held as
// node references and looked up again when the call runs, since any of them may be gone by then.
void ForestCamp::_pop_tutorial(std::string_view quest_id, std::string_view key) {
    eng::NodeRef<eng::Node3D> who = _player.get();
    eng::NodeRef<> hunter = _camp_hunter;
    eng::NodeRef<ForestCamp> self(this);
    // The id and the key are copied into strings because the views passed in may point at text
    // that no longer exists when the deferred call runs.
    tree()->call_deferred([who, hunter, self, quest = std::string(quest_id), topic = std::string(key)] {
        eng::Node3D* p = who.get();
        if (!p) return;
        // Only a missing player stops the call. The hunter may be null here, for instance when he
        // is slain, and the topic is still requested under his type name.
        scene_bodies::show_quest_topic(p, hunter.get(), std::string(HUNTER_TYPE), quest, topic);
        // Emitted after the topic is requested and only while the camp still exists; the player's
        // screen does not depend on the camp.
        if (ForestCamp* camp = self.get()) camp->quest_topic_asked.emit(quest, topic);
    });
}

// Has no scene name test, unlike the start of the naming quest: a new game and a player are
// enough.
void ForestCamp::_maybe_show_operation_guide() {
    if (!_tutorial_new_game || !_player.get()) return;
    eng::NodeRef<eng::Node3D> who = _player.get();
    eng::NodeRef<ForestCamp> self(this);
    tree()->call_deferred([who, self] {
        eng::Node3D* p = who.get();
        if (!p) return;
        // The guide appears only if the player's side offers it, but the signal below is emitted
        // either way. Listeners learn that the guide was asked for, not that it was shown.
        if (scene_bodies::offers_operation_guide(p)) scene_bodies::show_operation_guide(p);
        if (ForestCamp* camp = self.get()) camp->operation_guide_asked.emit();
    });
}

}  // namespace game
