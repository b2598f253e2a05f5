// The world map drawn over real scenes on the offscreen driver: the green city's card alone
// and its region's cards, and a cave's network, each inking where the map says its pieces are.

#include <gtest/gtest.h>

#include <iostream>

#include "engine/core/paths.h"
#include "engine/render/camera3d.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_renderer.h"
#include "game/base/data_loader.h"
#include "game/hud/world_map_ui.h"
#include "game/world/forest_camp.h"
#include "support/offscreen_picture.h"

namespace {

using game::Player;
using game::WorldMapUI;

class WorldMapPicture : public testing_support::OffscreenPictureTest {
protected:
    /// The scene started by its driver, its hero with the map open.
    WorldMapUI* open_in(const char* scene) {
        EXPECT_TRUE(tree.change_scene_to_file(scene));
        step(3);
        auto* driver = dynamic_cast<game::ForestCamp*>(tree.current_scene());
        auto* p = driver ? dynamic_cast<Player*>(driver->_player.get()) : nullptr;
        if (!p) return nullptr;
        // A new game greets the hero with the operation guide; put it away first.
        p->close_operation_guide();
        step(30);
        p->set_world_map_open(true);
        step(2);
        return dynamic_cast<WorldMapUI*>(p->_screen(&game::Player::_world_map_ui));
    }
    static void tick(WorldMapUI* map, const char* box) {
        if (auto* b = dynamic_cast<eng::ui::CheckBox*>(map->find_child(box))) b->set_pressed(true);
    }
    /// Pixels of a rectangle whose colour differs clearly from the rectangle's first pixel.
    static int varied(const std::vector<uint8_t>& px, eng::ui::Rect2 r) {
        int n = 0;
        const int x0 = std::max(0, int(r.position.x)), y0 = std::max(0, int(r.position.y));
        const size_t first = (size_t(y0) * SIZE.x + size_t(x0)) * 4;
        for (int y = y0; y < std::min(SIZE.y, int(r.end().y)); ++y)
            for (int x = x0; x < std::min(SIZE.x, int(r.end().x)); ++x) {
                const size_t i = (size_t(y) * SIZE.x + size_t(x)) * 4;
                n += std::abs(px[i] - px[first]) + std::abs(px[i + 1] - px[first + 1]) + std::abs(px[i + 2] - px[first + 2]) > 60;
            }
        return n;
    }
};

TEST_F(WorldMapPicture, TheGreenCityCardItsRegionAndACavesNetworkAreDrawn) {
    WorldMapUI* map = open_in("scenes/GreenCity");
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->_single_mode);
    tick(map, "ShowNpcs");
    tick(map, "ShowMonsters");
    const std::vector<uint8_t> single = shoot("world_map_single.png");
    const glm::vec2 area = map->map_area()->get_global_position();
    ASSERT_EQ(map->cards().size(), 1u);
    const eng::ui::Rect2 card(area + map->cards()[0].rect.position, map->cards()[0].rect.size);
    EXPECT_GT(varied(single, eng::ui::Rect2(card.position, {card.size.x, 30})), 200) << "the card's name";
    const glm::vec2 marker = area + map->marker_box().position + map->marker_rel() * map->marker_box().size;
    EXPECT_GT(varied(single, eng::ui::Rect2(marker - glm::vec2(8), {16, 16})), 30) << "the player's marker";
    for (const auto& d : map->doors_of("GreenCity"))
        EXPECT_GT(varied(single, eng::ui::Rect2(card.position + d.point - glm::vec2(6, 8), {12, 16})), 40) << d.label;

    map->_on_toggle_single();
    const std::vector<uint8_t> region = shoot("world_map_region.png");
    ASSERT_EQ(map->cards().size(), 7u);
    for (const auto& c : map->cards())
        EXPECT_GT(varied(region, eng::ui::Rect2(area + c.rect.position, {c.rect.size.x, 24})), 50) << c.scene;

    map = open_in("scenes/Cave07");
    ASSERT_NE(map, nullptr);
    tick(map, "ShowMonsters");
    const std::vector<uint8_t> mine = shoot("world_map_mine.png");
    ASSERT_EQ(map->mine_nodes().size(), 20u);
    for (const auto& n : map->mine_nodes())
        EXPECT_GT(varied(mine, eng::ui::Rect2(map->map_area()->get_global_position() + n.box.position, n.box.size)), 60) << n.id;
}

}  // namespace
