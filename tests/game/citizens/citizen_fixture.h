#pragma once
// What the town's people tests share: a stand-in for the player as the citizens see it
// (a body in the world with a backpack, notices, saves and the card it is asked to show),
// the refugee pool's chains written finished the way a save brings them, and a running
// tree with flat ground for bodies.

#include <string>
#include <vector>

#include "engine/scene/node3d.h"
#include "game/base/notice_target.h"
#include "game/citizens/citizen_roles.h"
#include "game/citizens/refugee_system.h"
#include "game/quests/quest_system.h"
#include "game/town/build_state.h"

class CitizenPlayerFake : public eng::Node3D, public game::CitizenPlayer, public game::NoticeTarget {
public:
    explicit CitizenPlayerFake(int64_t slots = 24) : eng::Node3D("Player"), slots(slots) {}

    int64_t slots;
    int64_t level = 1;
    double yaw = 0.0;
    bool screen_open = false;
    eng::Array backpack;
    int saves = 0, refreshes = 0;
    std::vector<std::string> notices;
    std::vector<std::string> opened;  ///< the uids whose card was asked for

    int64_t unit_level() const override { return level; }
    double facing_yaw() const override { return yaw; }
    bool save_now() override { return ++saves > 0; }
    bool grant_quest_reward(const std::string& quest_id) override { return game::quest_system::claim(quest_id); }
    bool panel_open() const override { return screen_open; }
    bool show_citizen_panel(eng::Node*, const std::string& uid) override {
        opened.push_back(uid);
        return true;
    }
    eng::Array backpack_items() const override { return backpack; }
    int64_t backpack_capacity() const override { return slots; }
    void _on_inventory_changed() override { ++refreshes; }
    void show_notice(const std::string& msg, std::string_view = "info") override { notices.push_back(msg); }
};

/// The slot's chain READY with every stage done, as a save would bring it back.
inline void finish_chain(const eng::SceneTree* tree, const std::string& key, game::quest_system::State state = game::quest_system::State::READY) {
    eng::Dict states = game::quest_system::to_save();
    states.set(key, eng::Dict{{"state", int(state)}, {"stage", game::refugee_system::REFUGEE_QUEST_STAGES}});
    game::quest_system::from_save(states);
    game::refugee_system::register_saved_quests(tree);
}

/// A house of the type placed in the scene at the point; its uid.
inline std::string place_house(game::BuildState& town, const std::string& scene, glm::vec3 at, double yaw = 0.0,
                               const char* type = "house_small") {
    return eng::text(town.add_placed(type, scene, at, yaw), "uid");
}
