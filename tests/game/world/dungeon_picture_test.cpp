// The endless dungeon's two ends drawn on the offscreen driver at 1280 × 720: the outskirts'
// pit seen from the top of its ramp, and a floor whose ten monsters were slain, its well and
// exit opened. Pictures are written to the test's folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "engine/core/paths.h"
#include "engine/render/camera3d.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_renderer.h"
#include "game/base/data_loader.h"
#include "game/game_setup.h"
#include "game/npc/npc.h"
#include "game/startup/menu_flow.h"
#include "game/world/dungeon_floor.h"
#include "game/world/forest_camp.h"
#include "support/offscreen_picture.h"

namespace {

using game::DungeonFloor;
using game::ForestCamp;
using game::Player;

class DungeonPicture : public testing_support::NewGamePictureTest {
protected:
    ForestCamp* driver() const { return dynamic_cast<ForestCamp*>(tree.current_scene()); }
    Player* hero() const { return driver() ? dynamic_cast<Player*>(driver()->_player.get()) : nullptr; }
    eng::Node* named(std::string_view n) const { return tree.current_scene()->find_child(n, true); }

    /// Sets the hero down at `at` and lets the following camera settle behind it.
    void stand_at(const glm::vec3& at) {
        hero()->set_global_position(at);
        hero()->velocity = glm::vec3(0.0f);
        step(150);
    }
    glm::vec2 on_screen(const glm::vec3& world) const { return driver()->_camera.get()->unproject_position(world); }

    /// Mean brightness (0–255, the sum of the channels over three) of a square around `c`.
    static double brightness(const std::vector<uint8_t>& px, glm::vec2 c, int half) {
        double sum = 0.0;
        int n = 0;
        for (int y = std::max(0, int(c.y) - half); y < std::min(SIZE.y, int(c.y) + half); ++y)
            for (int x = std::max(0, int(c.x) - half); x < std::min(SIZE.x, int(c.x) + half); ++x) {
                const size_t i = (size_t(y) * SIZE.x + size_t(x)) * 4;
                sum += (px[i] + px[i + 1] + px[i + 2]) / 3.0;
                ++n;
            }
        return n ? sum / n : 0.0;
    }
    static bool inside(glm::vec2 p) { return p.x > 0 && p.y > 0 && p.x < SIZE.x && p.y < SIZE.y; }
};

TEST_F(DungeonPicture, TheOutskirtsPitSeenFromTheTopOfItsRampIsDarkerThanTheGroundAroundIt) {
    ASSERT_TRUE(tree.change_scene_to_file("scenes/GreenOutskirts"));
    step(3);
    ASSERT_TRUE(hero());
    hero()->close_operation_guide();  // the new game's guide would cover the view
    ASSERT_TRUE(named("DungeonEntryPortal") && named("DungeonStairsRamp"));
    // On the north rim where the ramp starts down; the camera behind looks over the hole.
    const glm::vec3 c = ForestCamp::DUNGEON_STAIRS_POS;
    stand_at(c + glm::vec3(0.0f, 0.1f, -ForestCamp::DUNGEON_PIT_HALF - 0.7f));
    const std::vector<uint8_t> px = shoot("outskirts_pit.png");

    // The bare pit floor south of the ramp, and plain ground east and west of the hole.
    const glm::vec2 pit = on_screen(c + glm::vec3(0.9f, ForestCamp::DUNGEON_PIT_FLOOR_Y, 1.1f));
    const glm::vec2 east = on_screen(c + glm::vec3(4.0f, 0.0f, 0.0f));
    const glm::vec2 west = on_screen(c + glm::vec3(-4.0f, 0.0f, 0.0f));
    ASSERT_TRUE(inside(pit) && inside(east) && inside(west));
    const double dark = brightness(px, pit, 12);
    EXPECT_LT(dark, 0.75 * brightness(px, east, 12)) << "the pit against the ground east of it";
    EXPECT_LT(dark, 0.75 * brightness(px, west, 12)) << "the pit against the ground west of it";
}

TEST_F(DungeonPicture, AFloorClearedOfItsTenMonstersShowsItsOpenWellAndExit) {
    ASSERT_TRUE(tree.change_scene_to_file(std::string(DungeonFloor::SCENE_PATH)));
    step(3);
    auto* floor = dynamic_cast<DungeonFloor*>(tree.current_scene());
    ASSERT_TRUE(floor && hero());
    ASSERT_EQ(floor->_monsters.size(), size_t(DungeonFloor::MONSTERS_PER_FLOOR));
    // South of the well and the exit, so the camera behind the hero takes in both.
    stand_at({4.0f, 0.1f, -9.0f});
    const std::vector<uint8_t> before = shoot("dungeon_floor_before.png");

    for (auto& m : floor->_monsters)
        if (auto* npc = dynamic_cast<game::Npc*>(m.get())) npc->take_damage(1e9, hero());
    step(60);
    ASSERT_TRUE(floor->_victory);
    auto* counter = dynamic_cast<eng::ui::Label*>(named("MonsterCount"));
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->get_text(), "本层已清空");
    ASSERT_TRUE(named("ExitPortal") && named("DescendPortal"));
    EXPECT_FALSE(named("WellCover"));
    // Staying on the floor: the prompt goes so the room shows.
    auto* stay = dynamic_cast<eng::ui::Button*>(named("NextFloorNo"));
    ASSERT_TRUE(stay);
    stay->pressed.emit();
    stand_at({4.0f, 0.1f, -9.0f});
    const std::vector<uint8_t> after = shoot("dungeon_floor_cleared.png");

    // The open well is as dark as its cover was in this light; the exit's stairs and light are
    // what the picture gains.
    const glm::vec2 exit = on_screen(DungeonFloor::EXIT_POS + glm::vec3(0.0f, 0.5f, 0.0f));
    ASSERT_TRUE(inside(exit));
    EXPECT_GT(ink(before, after, around(exit, {30.0f, 30.0f})), 300) << "the exit's stairs and light";
}

}  // namespace
