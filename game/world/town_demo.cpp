#include "game/world/town_demo.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/ui/button.h"
#include "game/citizens/citizen_system.h"
#include "game/citizens/citizen_team.h"
#include "game/citizens/refugee_system.h"
#include "game/quests/quest_system.h"
#include "game/siege/siege_state.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"
#include "game/npc/npc.h"
#include "game/player/player.h"
#include "game/town_bodies/building_body.h"

namespace game {

namespace {

// Built one a second; the wall at index 1 is destroyed and the house at index 5 carries the lamp.
constexpr TownDemo::Step PLAN[] = {
    {"lord_manor", {0.0f, 0.0f, -12.0f}, 0.0},  {"wall_stone", {8.4f, 0.0f, 6.0f}, 0.0},
    {"wall_stone", {12.6f, 0.0f, 6.0f}, 0.0},   {"gate_stone", {0.0f, 0.0f, 6.0f}, 0.0},
    {"wall_stone", {4.2f, 0.0f, 6.0f}, 0.0},    {"house_small", {10.0f, 0.0f, -4.0f}, 0.0},
    {"lamp_post", {10.0f, 0.0f, -4.0f}, 0.0},   {"house_small", {-12.0f, 0.0f, -4.0f}, 0.0},
    {"lamp_post", {16.0f, 0.6f, 10.0f}, 0.0},   {"house_medium", {-20.0f, 0.0f, 12.0f}, 0.0},
};
constexpr size_t PLAN_SIZE = sizeof(PLAN) / sizeof(PLAN[0]);
constexpr size_t DESTROY_AFTER = PLAN_SIZE, TAKE_BACK_AFTER = PLAN_SIZE + 1, RECRUIT_AFTER = PLAN_SIZE + 2;
/// The refugees of this city slot index are taken in once the town stands.
constexpr std::string_view REFUGEE_CITY = "GreenCity";
constexpr int64_t RECRUITS = 2;
/// Then each of the town's screens in turn, one a second: how it opens, and the button a
/// player presses on the screen before it (empty: opened through the player).
struct ScreenStep {
    const char* name;
    const char* press;
};
constexpr ScreenStep SCREENS[] = {
    {"CitizenUI", ""},   {"CitizenMoveUI", "换房"},       {"CitizenGiftUI", "赠予装备"},
    {"TownUI", ""},      {"TownStoreUI", "城邦仓库"},     {"ApprenticeKnightUI", ""},
    {"ApprenticeGiftUI", "赠予"},
};
constexpr size_t SCREENS_FROM = RECRUIT_AFTER + 1;

}  // namespace

TownDemo::TownDemo(const eng::Dict& exports) : ForestCamp(exports) { set_name("TownDemo"); }

BuildPlacer* TownDemo::_placer() const { return dynamic_cast<BuildPlacer*>(find_child(BuildPlacer::NODE_NAME)); }

void TownDemo::_ready() {
    // A slab to build on and a ramp beside it, before the camp places the player.
    auto* slab = make_child<eng::StaticBody3D>("Slab");
    slab->set_position({16.0f, 0.1f, 10.0f});
    slab->make_child<eng::CollisionShape3D>(eng::Shape::box({6.0f, 1.0f, 6.0f}));
    auto* slope = make_child<eng::StaticBody3D>("Slope");
    slope->set_position({16.0f, -0.2f, 16.0f});
    slope->set_rotation({0.12f, 0.0f, 0.0f});
    slope->make_child<eng::CollisionShape3D>(eng::Shape::box({6.0f, 1.0f, 6.0f}));
    ForestCamp::_ready();
    BuildState& town = build_state_ref::get_state(tree());
    town.reset();
    for (const Step& s : PLAN) town.add_to_bag(s.type, 1);
    if (BuildPlacer* placer = _placer()) placer->build_rect = {-30.0f, -30.0f, 60.0f, 60.0f};
}

int64_t TownDemo::placed_count() const {
    BuildPlacer* placer = _placer();
    return placer ? build_state_ref::get_state(tree()).placed_in_scene(placer->scene_path).size() : 0;
}

void TownDemo::_step_plan() {
    BuildPlacer* placer = _placer();
    if (!placer) return;
    BuildState& town = build_state_ref::get_state(tree());
    if (_next < PLAN_SIZE) {
        const Step& s = PLAN[_next];
        placer->start_placing(s.type);
        placer->_last_pos = s.at;
        if (s.type == std::string_view("lamp_post") && !_house.empty())
            if (BuildingBody* house = placer->body_of(_house)) placer->_last_pos.y = house->global_position().y + 1.4f;
        const int64_t before = placed_count();
        placer->_do_place();
        placer->stop();
        const eng::Array placed = town.placed_in_scene(placer->scene_path);
        const std::string uid = placed_count() > before ? eng::text(placed[placed.size() - 1].as_dict(), "uid") : std::string();
        if (_next == 1) _wall_to_destroy = uid;
        if (_next == 5) _house = uid;
    } else if (_next == DESTROY_AFTER) {
        if (BuildingBody* wall = placer->body_of(_wall_to_destroy)) {
            wall->defense = 0.0;
            wall->take_damage(1e9);
            ++_destroyed;
        }
    } else if (_next == TAKE_BACK_AFTER && !_house.empty()) {
        placer->_recycle_one(_house);
    } else if (_next == RECRUIT_AFTER) {
        _recruit_refugees();
    } else if (_next >= SCREENS_FROM && _next < SCREENS_FROM + std::size(SCREENS)) {
        _show_screen(SCREENS[_next - SCREENS_FROM].name, SCREENS[_next - SCREENS_FROM].press);
    } else if (_next == SCREENS_FROM + std::size(SCREENS)) {
        // The knight who came for his screens leaves: the town ends as the tour found it.
        if (eng::Node* knight = _visiting_knight.get()) knight->queue_free();
    }
    ++_next;
}

void TownDemo::_recruit_refugees() {
    eng::SceneTree* t = tree();
    // From here on the town is looked at: the new game's guide is put away.
    if (auto* player = dynamic_cast<Player*>(_player.get())) player->close_operation_guide();
    refugee_system::ensure_pool(t, REFUGEE_CITY, 1);
    // The chains are written finished into the quest record, as a save would bring them.
    eng::Dict states = quest_system::to_save();
    for (int64_t i = 0; i < RECRUITS; ++i)
        states.set(refugee_system::slot_key(REFUGEE_CITY, i),
                   eng::Dict{{"state", int(quest_system::State::READY)}, {"stage", refugee_system::REFUGEE_QUEST_STAGES}});
    quest_system::from_save(states);
    refugee_system::register_saved_quests(t);
    // Claimed and recruited without the player, whose saves would reach the user's file;
    // the bodies are placed at their doors as a recruitment in the city places them.
    for (int64_t i = 0; i < RECRUITS; ++i) {
        const std::string key = refugee_system::slot_key(REFUGEE_CITY, i);
        refugee_system::auto_claim(t, key, nullptr);
        const eng::Dict done = refugee_system::recruit(t, key, nullptr);
        if (eng::flag(done, "ok")) citizen_system::create_from_refugee(eng::dict_of(done, "citizen"), _player.get());
    }
    // The first citizen follows the player.
    const eng::Array citizens = build_state_ref::get_state(t).citizens;
    if (!citizens.empty()) citizen_team::team(t, eng::text(citizens[0].as_dict(), "uid"), _player.get());
}

namespace {
/// The visible button showing the text under the node, or null.
eng::ui::Button* button_with(eng::Node* under, std::string_view text) {
    if (!under) return nullptr;
    if (auto* b = dynamic_cast<eng::ui::Button*>(under); b && b->get_text() == text && b->is_visible_in_tree()) return b;
    for (eng::Node* child : under->children())
        if (eng::ui::Button* found = button_with(child, text)) return found;
    return nullptr;
}
}  // namespace

void TownDemo::_show_screen(const char* name, const char* press) {
    auto* player = dynamic_cast<Player*>(_player.get());
    if (!player) return;
    player->close_operation_guide();
    BuildState& town = build_state_ref::get_state(tree());
    const std::string first = town.citizens.empty() ? std::string() : eng::text(town.citizens[0].as_dict(), "uid");
    const std::string_view screen(name);
    if (*press) {
        // A player's press of the button on the screen that is open.
        if (eng::ui::Button* b = button_with(player, press)) b->pressed.emit();
    } else if (screen == "CitizenUI") {
        player->show_citizen_panel(nullptr, first);
    } else if (screen == "TownUI") {
        player->show_town_panel();
    } else if (screen == "ApprenticeKnightUI") {
        eng::Node* knight = nullptr;
        for (eng::Node* n : tree()->get_nodes_in_group("npc"))
            if (auto* npc = dynamic_cast<Npc*>(n); npc && npc->_self_type_id == APPRENTICE_KNIGHT_TYPE) knight = npc;
        // The demo's town has no camp residents: the knight comes to show his panel and his
        // gift screen, which takes his body.
        if (!knight) {
            knight = _spawn_npc_at(APPRENTICE_KNIGHT_TYPE, APPRENTICE_KNIGHT_LEVEL, APPRENTICE_KNIGHT_LEVEL,
                                   player->global_position() + glm::vec3(2.0f, 0.0f, 0.0f));
            _visiting_knight = knight;
        }
        player->show_apprentice_knight(knight);
    }
    std::printf("[TownDemo] showing %s at frame %d\n", name, _frame);
    std::fflush(stdout);
}

void TownDemo::_print_line() {
    BuildPlacer* placer = _placer();
    BuildState& town = build_state_ref::get_state(tree());
    int64_t bag = 0;
    std::vector<std::string_view> seen;
    for (const Step& s : PLAN) {
        if (std::find(seen.begin(), seen.end(), s.type) != seen.end()) continue;
        seen.emplace_back(s.type);
        bag += town.bag_count(s.type);
    }
    int gates_closed = 0;
    if (placer)
        for (eng::Node* c : children())
            if (dynamic_cast<BuildingBody*>(c) && c->get_meta(BuildPlacer::GATE_CLOSED_TAG, false).truthy()) ++gates_closed;
    const std::string follow = citizen_team::effective_teamed_uid(tree());
    std::printf("[TownDemo] t=%ds placed=%lld bag=%lld city=%s gates_closed=%d settled=%lld destroyed=%lld "
                "pop=%lld/%lld store=%lld/%lld follow=%s\n",
                _frame / 60, (long long)placed_count(), (long long)bag, town.city_scene.empty() ? "-" : town.city_scene.c_str(),
                gates_closed, (long long)(placer ? placer->settled_count() : 0), (long long)_destroyed,
                (long long)town.pop_used(), (long long)town.pop_capacity(), (long long)town.store_count(),
                (long long)town.store_capacity(), follow.empty() ? "-" : follow.c_str());
    std::fflush(stdout);
}

void TownDemo::_physics_process(double delta) {
    ForestCamp::_physics_process(delta);
    ++_frame;
    if (_frame % 60 != 0) return;
    _step_plan();
    _print_line();
}

}  // namespace game
