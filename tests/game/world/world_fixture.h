#pragma once
// A headless tree with the game's scene types, a data root of the test's own with small
// scene files, a frozen clock, and the portal and teleport state forgotten between tests.
// The player stand-in is a walking combat unit of the `player` group that answers the
// save's questions, so a portal crossing saves for real.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/io/resource_loader.h"
#include "engine/physics/collision_shape_3d.h"
#include "game/base/player_record_source.h"
#include "game/game_setup.h"
#include "game/world/scene_portal.h"
#include "game/world/teleport_manager.h"
#include "support/game_data_fixture.h"
#include "support/reset_run.h"
#include "support/test_unit.h"

namespace game::testing {

/// The player as the save sees it: a walking body in the `player` group with a record.
class RecordedPlayer : public testing_support::TestUnit, public PlayerRecordSource {
public:
    RecordedPlayer() : testing_support::TestUnit(testing_support::UnitKind::Player, "Player") {
        add_to_group("player");
        set_collision_layer(1);
        set_collision_mask(1);
        make_child<eng::CollisionShape3D>(eng::Shape::capsule(0.35f, 1.0f), "Col")->set_position({0.0f, 0.5f, 0.0f});
    }
    int64_t level = 7;
    eng::Dict collect_save_state(std::optional<glm::vec3> at) override {
        const glm::vec3 p = at.value_or(global_position());
        return eng::Dict{{"level", level}, {"position", eng::Array{double(p.x), double(p.y), double(p.z)}}};
    }
    std::string character_id() const override { return "male_a"; }
};

/// A portal scene file: a root named as the file, and portals (name, x, z, target, arrival x, z).
struct PortalSpec {
    std::string name;
    float x, z;
    std::string target;
    float ax, az;
    glm::vec3 box{1.8f, 3.0f, 12.0f};
};

inline std::string portal_scene(const std::string& root, const std::vector<PortalSpec>& portals, const std::string& script = {}) {
    std::string kids;
    for (const PortalSpec& p : portals) {
        char buf[640];
        std::snprintf(buf, sizeof buf,
                      R"({"name": "%s", "kind": "Area3D", "script": "scripts/scene_portal", "position": [%g, 1.5, %g],
                          "properties": {"layer": 0, "mask": 1},
                          "exports": {"target_scene": "%s", "arrival": [%g, 0.2, %g], "hint": "%s gate"},
                          "children": [{"name": "Shape", "kind": "CollisionShape3D",
                                        "properties": {"shape": {"type": "box", "size": [%g, %g, %g]}}}]})",
                      p.name.c_str(), double(p.x), double(p.z), p.target.c_str(), double(p.ax), double(p.az), p.name.c_str(),
                      double(p.box.x), double(p.box.y), double(p.box.z));
        kids += std::string(kids.empty() ? "" : ",") + buf;
    }
    return std::string(R"({"format": 1, "root": {"name": ")") + root + R"(", "kind": "Node3D")" +
           (script.empty() ? "" : R"(, "script": ")" + script + "\"") + R"(, "children": [
        {"name": "PlayerSpawn", "kind": "Marker3D", "position": [0, 0, 3]},
        {"name": "Ground", "kind": "StaticBody3D", "children": [{"name": "Col", "kind": "CollisionShape3D", "position": [0, -0.5, 0],
          "properties": {"shape": {"type": "box", "size": [200, 1, 200]}}}]},
        {"name": "Portals", "kind": "Node3D", "children": [)" + kids + "]}]}}";
}

class WorldTest : public GameDataTest {
protected:
    eng::SceneTree tree;

    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
        testing_support::reset_run(&tree);
        game_setup::install(tree);
        eng::resources().reset();
        teleport_manager::set_headless_override(true);
        eng::clock::set_fake_ticks_msec(100000);
        eng::random::seed(1701);
    }
    void TearDown() override {
        teleport_manager::set_headless_override(std::nullopt);
        testing_support::reset_run(&tree);
        eng::resources().reset();
        eng::clock::use_real_clock();
        GameDataTest::TearDown();
    }

    void write_scene(const std::string& path, const std::string& json) { write_data(path + ".json", json); }

    /// Opens a scene file as the current scene and lets its frame end.
    eng::Node* open(const std::string& path) {
        EXPECT_TRUE(tree.change_scene_to_file(path)) << path;
        tree.step(0.0);
        return tree.current_scene();
    }

    /// A player stand-in standing at `at` in the current scene.
    RecordedPlayer* add_player(const glm::vec3& at) {
        auto* p = tree.current_scene()->add_child(std::make_unique<RecordedPlayer>());
        p->set_global_position(at);
        return p;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.step(1.0 / 60.0);
    }
};

}  // namespace game::testing
