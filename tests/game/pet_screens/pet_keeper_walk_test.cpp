// The green city with its real bodies: the hero walks up to the pet keeper's front, the
// keeper's screen opens once for that approach while the keeper is held in place, and again
// only after the hero stepped away and came back; no error is logged on the way.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "game/npc/npc.h"
#include "game/pet_screens/pet_keeper_ui.h"
#include "game/player/player.h"
#include "game/startup/menu_flow.h"
#include "game/world/forest_camp.h"
#include "game/world/world_fixture.h"

namespace game::testing {
namespace {

class KeeperWalk : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        menu_flow::prepare_new_game(&tree, "male_a");
    }
    Npc* keeper() const {
        for (eng::Node* n : tree.get_nodes_in_group("npc"))
            if (auto* npc = dynamic_cast<Npc*>(n); npc && npc->self_type_id() == "pet_keeper") return npc;
        return nullptr;
    }
    /// Walks the hero in a straight line to `to` at 3.6 m/s, one physics frame at a time.
    void walk(Player& hero, glm::vec3 to) {
        for (int i = 0; i < 600; ++i) {
            const glm::vec3 at = hero.global_position();
            glm::vec3 gap = to - at;
            gap.y = 0;
            if (glm::length(gap) < 0.05f) break;
            hero.set_global_position(at + gap * std::min(1.0f, 0.06f / glm::length(gap)));
            tree.step(1.0 / 60.0);
        }
    }
};

TEST_F(KeeperWalk, WalkingToTheKeepersFrontOpensItsScreenOncePerApproach) {
    eng::log::Capture log;
    ASSERT_TRUE(tree.change_scene_to_file("scenes/GreenCity"));
    tree.step(0.0);
    auto* city = dynamic_cast<ForestCamp*>(tree.current_scene());
    ASSERT_TRUE(city);
    auto* hero = dynamic_cast<Player*>(city->_player.get());
    ASSERT_TRUE(hero);
    tree.step(1.0 / 60.0);  // the new game's operation guide opens on the first frame
    hero->close_operation_guide();
    Npc* npc = keeper();
    ASSERT_TRUE(npc);
    auto* screen = dynamic_cast<PetKeeperUI*>(hero->_screen(&game::Player::_pet_keeper_ui));
    ASSERT_TRUE(screen);
    int openings = 0;
    screen->visibility_changed.connect([&] { openings += screen->is_visible(); });

    const glm::vec3 post = npc->global_position();
    const double yaw = npc->facing_yaw();
    const glm::vec3 front(float(-std::sin(yaw)), 0, float(-std::cos(yaw)));
    hero->set_global_position(post + front * 6.0f);
    tree.step(1.0 / 60.0);
    walk(*hero, post + front * 1.2f);
    for (int i = 0; i < 120; ++i) tree.step(1.0 / 60.0);
    EXPECT_EQ(openings, 1);
    EXPECT_TRUE(screen->is_visible());
    EXPECT_EQ(screen->page(), "home");
    EXPECT_LT(glm::distance(npc->global_position(), post), 0.3f) << "the keeper waits while the screen is open";

    // Closed while still standing there: no second opening until the hero leaves and comes back.
    hero->set_pet_keeper_open(false);
    for (int i = 0; i < 60; ++i) tree.step(1.0 / 60.0);
    EXPECT_EQ(openings, 1);
    // The keeper goes back to his rounds once the screen closes: come back to where he
    // stands now, in front of where he faces now.
    auto front_of_keeper = [&] {
        const double y = npc->facing_yaw();
        return glm::vec3(float(-std::sin(y)), 0, float(-std::cos(y)));
    };
    walk(*hero, npc->global_position() + front_of_keeper() * 4.0f);
    walk(*hero, npc->global_position() + front_of_keeper() * 1.2f);
    // He answers only while he stands: keep in front of him until he does.
    for (int i = 0; i < 600 && openings < 2; ++i) {
        hero->set_global_position(npc->global_position() + front_of_keeper() * 1.2f);
        tree.step(1.0 / 60.0);
    }
    EXPECT_EQ(openings, 2);
    EXPECT_EQ(log.count(eng::log::Level::Error), 0);
}

}  // namespace
}  // namespace game::testing
