// The first road, walked: a new game opens the camp, and the hero walks out through each
// gate, camp → forest edge → green outskirts → green city and back, by the joystick as a
// player would. At every arrival the hero stands at the gate's arrival point, faces into the
// scene and has the level, hit points, backpack and quick bindings it left with.

#include <cmath>

#include "engine/core/json.h"
#include "game/base/game_state.h"
#include "game/base/save_system.h"
#include "game/player/player.h"
#include "game/startup/menu_flow.h"
#include "game/world/forest_camp.h"
#include "game/world/scene_bodies.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

class TravelTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
    }

    ForestCamp* driver() const { return dynamic_cast<ForestCamp*>(tree.current_scene()); }
    Player* player() const { return driver() ? dynamic_cast<Player*>(driver()->_player.get()) : nullptr; }

    /// Walks the hero by the joystick through the points; stops at the scene change a gate makes.
    /// Whether the scene changed to `arrives_in`.
    bool walk(std::initializer_list<glm::vec2> points, const std::string& arrives_in) {
        const eng::Node* start = tree.current_scene();
        for (const glm::vec2& to : points) {
            for (int frame = 0; frame < 60 * 40; ++frame) {
                Player* p = player();
                if (!p || tree.current_scene() != start) return tree.current_scene_path() == arrives_in;
                const glm::vec2 at(p->global_position().x, p->global_position().z);
                if (glm::distance(at, to) < 0.6f) break;
                if (p->_quest_dialog_open) p->set_quest_dialog_open(false);  // the camp's naming offer
                p->touch_move = glm::normalize(to - at);  // camera yaw 0: screen right is east, down is south
                last_ = carried();
                clear_the_way();
                tree.step(1.0 / 60.0);
            }
        }
        for (int frame = 0; frame < 120 && tree.current_scene() == start; ++frame) tree.step(1.0 / 60.0);
        return tree.current_scene() != start && tree.current_scene_path() == arrives_in;
    }

    /// What must survive a crossing, from the body's own record.
    struct Carried {
        int64_t level;
        double hp;
        int items;
        std::string bindings;
    };
    /// The road is walked, not fought: the scene's characters are sent away as they come.
    void clear_the_way() {
        for (eng::Node* n : tree.get_nodes_in_group("npc")) scene_bodies::despawn(n);
    }

    /// What the hero carried in the last frame before the crossing.
    Carried last_{};

    Carried carried() {
        eng::Dict r = player()->collect_save_state();
        int items = 0;
        for (const eng::Var& slot : eng::array_of(r, "inventory")) items += slot.is_dict();
        return {eng::whole(r, "level"), eng::num(r, "hp"), items, eng::json::print(r.get("quick_bindings"))};
    }

    /// The hero at the arrival point, turned away from the gate it came through, with what it carried.
    void expect_arrival(const glm::vec3& arrival, const std::string& left) {
        const Carried& before = last_;
        Player* p = player();
        ASSERT_TRUE(p);
        EXPECT_NEAR(glm::distance(p->global_position(), arrival), 0.0f, 0.05f) << tree.current_scene_path();
        std::pair<ScenePortal*, float> best{nullptr, 0.0f};
        scene_portal::_nearest_portal(tree.current_scene(), p->global_position(), best);
        ASSERT_TRUE(best.first);
        const glm::vec3 away = p->global_position() - best.first->global_position();
        EXPECT_NEAR(std::remainder(p->facing_yaw() - std::atan2(-away.x, -away.z), 2 * 3.14159265358979), 0.0, 0.01)
            << "facing into " << tree.current_scene_path();
        EXPECT_EQ(best.first->target_scene, left) << "the nearest gate leads back";
        const Carried now = carried();
        EXPECT_EQ(now.level, before.level);
        // The crossing's frame may regenerate its sixtieth of a second before the save.
        EXPECT_NEAR(now.hp, before.hp, p->_total_hp_regen() / 60.0 + 1e-3);
        EXPECT_LT(now.hp, p->_total_max_hp()) << "not healed by the crossing";
        EXPECT_EQ(now.items, before.items);
        EXPECT_EQ(now.bindings, before.bindings);
        EXPECT_FALSE(driver()->_tutorial_new_game);
    }

    std::string saved_scene() {
        eng::Dict r = eng::json::parse(eng::files::read_file(eng::paths::user_dir() + "/save.json").value_or("{}")).value.as_dict();
        return eng::text(r, "scene");
    }
};

TEST_F(TravelTest, FromTheCampToTheGreenCityAndBackThroughEveryGate) {
    menu_flow::prepare_new_game(&tree, "male_a");
    ASSERT_TRUE(tree.change_scene_to_file("scenes/ForestCamp"));
    tree.step(0.0);
    ASSERT_TRUE(player()) << "the hero stands in the camp";
    EXPECT_TRUE(driver()->_tutorial_new_game);
    EXPECT_NEAR(glm::distance(player()->global_position(), glm::vec3(0, 0, 5)), 0.0f, 1e-4f) << "at the spawn marker";

    // A hero with something to lose.
    player()->gain_exp(400);
    const int64_t slot = player()->_inventory_add("potion", eng::Dict(), 3);
    player()->quick_bindings[1] = eng::Dict{{"kind", "item"}, {"slot", slot}, {"type", "potion"}};
    ASSERT_GT(carried().level, 1);

    struct Leg {
        std::initializer_list<glm::vec2> route;
        const char* to;
        glm::vec3 arrival;
        const char* from;
    };
    const Leg legs[] = {
        {{{10, 3.5f}, {14, 0}, {72, 0}}, "scenes/ForestEdge", {-35, 0.2f, -27}, "scenes/ForestCamp"},
        {{{-10, -27}, {-10, 0}, {50, 0}}, "scenes/GreenOutskirts", {-56, 0.2f, 0}, "scenes/ForestEdge"},
        {{{66, 0}}, "scenes/GreenCity", {-62, 0.2f, 0}, "scenes/GreenOutskirts"},
        {{{-72, 0}}, "scenes/GreenOutskirts", {56, 0.2f, 0}, "scenes/GreenCity"},
        {{{-66, 0}}, "scenes/ForestEdge", {43, 0.2f, 0}, "scenes/GreenOutskirts"},
        {{{-10, 0}, {-10, -27}, {-48, -27}}, "scenes/ForestCamp", {63.5f, 0.2f, 0}, "scenes/ForestEdge"},
    };
    for (const Leg& leg : legs) {
        SCOPED_TRACE(std::string(leg.from) + " → " + leg.to);
        const bool last = &leg == &legs[std::size(legs) - 1];
        // The last crossing cannot write its save; the hero's state carries all the same.
        if (last) save_system::set_alternative_save_path("/proc/no_such_folder/save.json");
        player()->_hp = 50.125;  // hurt, so a refill on the way would show
        ASSERT_TRUE(walk(leg.route, leg.to)) << "stopped in " << tree.current_scene_path() << " at "
                                               << (player() ? player()->global_position().x : 0) << ", "
                                               << (player() ? player()->global_position().z : 0);
        expect_arrival(leg.arrival, leg.from);
        if (!last) EXPECT_EQ(saved_scene(), leg.from) << "the save names the scene left";
        tree.step(1.0 / 60.0);
    }
    save_system::set_alternative_save_path("");
}

}  // namespace
}  // namespace game::testing
