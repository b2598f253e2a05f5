// The outdoor world walked gate by gate: from a region's first scene the hero walks out
// through every gate of every scene of the region, as a player would by the joystick,
// explores what lies behind and walks back through the gate that leads home. At every
// arrival the hero stands on the gate's arrival point, turned away from the nearest gate,
// which leads back where it came from.

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/io/resource_loader.h"
#include "engine/scene/scene_files.h"
#include "engine/ui/label.h"
#include "game/player/player.h"
#include "game/startup/menu_flow.h"
#include "game/world/cave_layout.h"
#include "game/world/forest_camp.h"
#include "game/world/scene_bodies.h"
#include "game/world/scene_layout.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

class RegionTravelTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
    }

    Player* player() const {
        auto* d = dynamic_cast<ForestCamp*>(tree.current_scene());
        return d ? dynamic_cast<Player*>(d->_player.get()) : nullptr;
    }
    std::string here() const { return tree.current_scene_path(); }

    struct Gate {
        std::string name, target;
        glm::vec3 at, arrival;
        // A gate that keeps the crossing point: its axis, the arrival on it, the clamp along it.
        std::string axis;
        float arrive_in = 0.0f, along_clamp = 0.0f;
    };
    std::vector<Gate> gates() const {
        std::vector<Gate> out;
        for (const ScenePortal* p : scene_layout::portals_of(*tree.current_scene()))
            // The outskirts' pit leads down into the dungeon, not to a neighbouring scene.
            if (p->name() != "DungeonEntryPortal")
                out.push_back({p->name(), p->target_scene, p->global_position(), p->arrival, p->mirror_axis, p->arrive_in,
                               p->along_clamp});
        return out;
    }

    /// Sets the hero down in the gate's lane and walks it out through the gate.
    void cross(const Gate& gate) {
        const std::string from = here();
        SCOPED_TRACE(from + " " + gate.name + " → " + gate.target);
        const glm::vec2 at(gate.at.x, gate.at.z);
        const glm::vec2 out = std::abs(at.x) >= std::abs(at.y) ? glm::vec2(at.x > 0 ? 1.0f : -1.0f, 0.0f)
                                                               : glm::vec2(0.0f, at.y > 0 ? 1.0f : -1.0f);
        Player* p = player();
        ASSERT_TRUE(p);
        const glm::vec2 start = at - out * 6.0f;
        p->set_global_position({start.x, 0.2f, start.y});
        const glm::vec2 beyond = at + out * 3.0f;
        for (int frame = 0; frame < 60 * 10 && here() == from; ++frame) {
            Player* walker = player();
            ASSERT_TRUE(walker);
            const glm::vec2 now(walker->global_position().x, walker->global_position().z);
            if (walker->_quest_dialog_open) walker->set_quest_dialog_open(false);  // the camp's naming offer
            walker->touch_move = glm::normalize(beyond - now);
            for (eng::Node* n : tree.get_nodes_in_group("npc")) scene_bodies::despawn(n);
            tree.step(1.0 / 60.0);
        }
        ASSERT_EQ(here(), gate.target) << "the gate did not take the hero there";
        Player* arrived = player();
        ASSERT_TRUE(arrived);
        if (gate.axis.empty()) {
            EXPECT_NEAR(glm::distance(arrived->global_position(), gate.arrival), 0.0f, 0.05f) << "at the arrival point";
        } else {
            const float c = gate.along_clamp;
            const glm::vec2 want = gate.axis == "z" ? glm::vec2(std::clamp(start.x, -c, c), gate.arrive_in)
                                                    : glm::vec2(gate.arrive_in, std::clamp(start.y, -c, c));
            EXPECT_NEAR(glm::distance(glm::vec2(arrived->global_position().x, arrived->global_position().z), want), 0.0f, 0.05f)
                << "at the crossing's arrival point";
        }
        std::pair<ScenePortal*, float> nearest{nullptr, 0.0f};
        scene_portal::_nearest_portal(tree.current_scene(), arrived->global_position(), nearest);
        ASSERT_TRUE(nearest.first);
        EXPECT_EQ(nearest.first->target_scene, from) << "beside the gate that leads back";
        const glm::vec3 away = arrived->global_position() - nearest.first->global_position();
        EXPECT_NEAR(std::remainder(arrived->facing_yaw() - std::atan2(-away.x, -away.z), 2 * 3.14159265358979), 0.0, 0.01)
            << "facing into the scene";
    }

    /// Walks out through every gate of the scene not yet walked, and back each time.
    void explore(const std::function<bool(const std::string&)>& in_region) {
        const std::string scene = here();
        visited.insert(scene);
        for (const Gate& g : gates()) {
            if (HasFatalFailure()) return;
            if (!walked.insert(scene + "/" + g.name).second) continue;
            cross(g);
            if (HasFatalFailure()) return;
            const std::string name = g.target.substr(g.target.find_last_of('/') + 1);
            // The deep forest's cells are one scene of their own kind, walked by its own test.
            if (in_region(name) && !visited.count(g.target) && name != "ForestDeep") explore(in_region);
            // Home through the gate nearest the hero that leads back.
            std::optional<Gate> back;
            for (const Gate& b : gates())
                if (b.target == scene && (!back || glm::distance(b.at, player()->global_position()) <
                                                       glm::distance(back->at, player()->global_position())))
                    back = b;
            ASSERT_TRUE(back) << "no way back from " << here() << " to " << scene;
            walked.insert(here() + "/" + back->name);
            cross(*back);
        }
    }

    void start_in(const std::string& scene) {
        menu_flow::prepare_new_game(&tree, "male_a");
        ASSERT_TRUE(tree.change_scene_to_file(scene));
        tree.step(0.0);
        ASSERT_TRUE(player());
    }

    /// Every gate of the region's scenes that leads to a scene file was walked through.
    void expect_every_gate_walked(const std::function<bool(const std::string&)>& in_region) {
        int gates_of_region = 0;
        for (const scene_layout::PortalLink& l : scene_layout::PORTAL_LINKS) {
            if (!in_region(std::string(l.scene)) || l.target.empty() || l.target == "scenes/ForestDeep") continue;
            ++gates_of_region;
            EXPECT_TRUE(walked.count("scenes/" + std::string(l.scene) + "/" + std::string(l.portal))) << l.scene << " " << l.portal;
        }
        EXPECT_GT(gates_of_region, 0);
    }

    std::set<std::string> visited, walked;
};

bool in(std::span<const std::string_view> scenes, const std::string& name) {
    return std::find(scenes.begin(), scenes.end(), name) != scenes.end();
}

TEST_F(RegionTravelTest, FromTheCampThroughTheGreenAndMapleRegionsEveryGateAndBack) {
    start_in("scenes/ForestCamp");
    const auto region = [](const std::string& s) {
        return !in(scene_layout::NORTH_WASTE_REGION_SCENES, s) && !in(scene_layout::FROST_REGION_SCENES, s) &&
               cave_layout::cave_index_of(s) == 0;
    };
    explore(region);
    expect_every_gate_walked(region);
    // The camp, the edge, the outskirts, the green city, its east suburb and plot, the thirteen of the maple region.
    EXPECT_EQ(visited.size(), 19u);
    EXPECT_TRUE(visited.count("scenes/RedMapleForestNorth"));
}

TEST_F(RegionTravelTest, FromTheSandPathThroughTheGobiToTheNorthWasteEveryGateAndBack) {
    start_in("scenes/SandPath");
    const auto region = [](const std::string& s) { return in(scene_layout::NORTH_WASTE_REGION_SCENES, s); };
    explore(region);
    expect_every_gate_walked(region);
    EXPECT_EQ(visited.size(), 16u);
    EXPECT_TRUE(visited.count("scenes/NorthWasteEmpty"));
}

TEST_F(RegionTravelTest, FromTheFrostPassThroughTheFrostLandsToTheIceCaveEveryGateAndBack) {
    start_in("scenes/FrostPass");
    const auto region = [](const std::string& s) { return in(scene_layout::FROST_REGION_SCENES, s); };
    explore(region);
    expect_every_gate_walked(region);
    EXPECT_EQ(visited.size(), 16u);
    EXPECT_TRUE(visited.count("scenes/IceCave"));
    EXPECT_TRUE(visited.count("scenes/FrostPeak"));
}

TEST_F(RegionTravelTest, FromTheForestEdgeThroughEveryCaveDoorToTheBossCaveAndBackOut) {
    start_in("scenes/ForestEdge");
    const auto caves = [](const std::string& s) { return cave_layout::cave_index_of(s) != 0; };
    explore(caves);
    for (const cave_layout::Door& d : cave_layout::DOORS)
        EXPECT_TRUE(walked.count(cave_layout::cave_path(d.cave) + "/" + cave_layout::portal_name(d.side)))
            << cave_layout::cave_id(d.cave) << " " << d.side;
    EXPECT_TRUE(walked.count("scenes/ForestEdge/PortalCave"));
    EXPECT_TRUE(visited.count("scenes/Cave13"));
    EXPECT_EQ(visited.size(), 21u);  // the forest edge and the twenty caves
    EXPECT_EQ(here(), "scenes/ForestEdge");
}

TEST_F(RegionTravelTest, ThroughTheEdgesEastGateTheSceneNameAndTheMapFollowTheHero) {
    // As in a window, where the target loads in the background while the edge runs on, or
    // changes at once when the loader holds it already.
    teleport_manager::set_headless_override(false);
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "the outskirts already loaded" : "the outskirts loading in the background");
        eng::resources().reset();
        if (held) ASSERT_TRUE(eng::resources().load("scenes/GreenOutskirts", eng::scene_files::PACKED_SCENE_HINT));
        start_in("scenes/ForestEdge");
        std::optional<Gate> east;
        for (const Gate& g : gates())
            if (g.target == "scenes/GreenOutskirts") east = g;
        ASSERT_TRUE(east);
        player()->set_global_position({east->at.x - 6.0f, 0.2f, east->at.z});
        // Through the gate and on into the outskirts for three seconds, as a player would.
        int after = 0;
        for (int frame = 0; frame < 60 * 20 && after < 60 * 3; ++frame) {
            if (Player* walker = player()) walker->touch_move = {1.0f, 0.0f};
            for (eng::Node* n : tree.get_nodes_in_group("npc")) scene_bodies::despawn(n);
            tree.step(1.0 / 60.0);
            if (here() != "scenes/ForestEdge") ++after;
        }
        ASSERT_EQ(here(), "scenes/GreenOutskirts");
        EXPECT_EQ(tree.current_scene()->name(), "GreenOutskirts");
        EXPECT_EQ(tree.current_scene()->scene_file_path, "scenes/GreenOutskirts") << "what a save names";
        auto* label = dynamic_cast<eng::ui::Label*>(tree.current_scene()->find_child(ForestCamp::SCENE_NAME_LABEL, true));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->get_text(), "绿缘城郊");
    }
}

}  // namespace
}  // namespace game::testing
