// The turning hero of the inventory screen: its own world, its model and the worn items.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/camera3d.h"
#include "engine/render/skeleton3d.h"
#include "engine/render/sub_viewport.h"
#include "game/base/character_catalog.h"
#include "game/item_screens/character_preview.h"
#include "game/item_screens/inventory_fixture.h"
#include "game/items/equipment_mounts.h"
#include "game/items/forge_system.h"

using game::CharacterPreview;
using game::Player;
using testing_support::InventoryScreenTest;

namespace {

// Helpers to look at the models hung on the preview's hero, by the name of the place they are
// worn.
class Preview : public InventoryScreenTest {
protected:
    CharacterPreview* preview() const { return inv()->preview(); }
    // Returns -1 when the hero has no such attachment point, which keeps that apart from 0, a
    // point with nothing on it.
    int hung(const char* place) const {
        eng::BoneAttachment3D* point = preview()->attachment(place);
        if (!point) return -1;
        int n = 0;
        // A node queued for deletion remains a child until it is freed, so a replaced item would
        // otherwise be counted beside its successor.
        for (eng::Node* child : point->children()) n += !child->is_queued_for_deletion();
        return n;
    }
    // The attachment point must exist here. The first child not queued for deletion is returned,
    // or null for an empty place.
    eng::Node* item_at(const char* place) const {
        for (eng::Node* child : preview()->attachment(place)->children())
            if (!child->is_queued_for_deletion()) return child;
        return nullptr;
    }
};

TEST_F(Preview, AFixedViewOfItsOwnDrawnAtTheControlsSize) {
    open();
    ui->step();
    ASSERT_NE(preview()->view(), nullptr);
    // The drawn picture keeps its fixed 384 by 384 size, while the control around it may take any
    // size from 220 by 240 upwards.
    EXPECT_EQ(preview()->view()->size, glm::ivec2(384, 384));
    EXPECT_GE(preview()->get_size().x, 220.0f);
    EXPECT_GE(preview()->get_size().y, 240.0f);
    EXPECT_EQ(preview()->get_combined_minimum_size(), glm::vec2(220, 240)) << "no minimum of the view's own";
    EXPECT_EQ(preview()->mouse_filter, eng::ui::MouseFilter::Ignore);
    EXPECT_NE(preview()->view()->find_child_of<eng::Camera3D>(false), nullptr);
    ASSERT_NE(preview()->model(), nullptr);
    EXPECT_EQ(preview()->model()->parent(), preview()->rig());

    const float before = preview()->rig()->rotation().y;
    ui->step(30);
    // Thirty steps are half a second, so 0.6 * 0.5 = 0.3 radians. The remainder handles a wrapped
    // angle: from 3.1 to -2.883 the plain difference is -5.983, and adding a full turn gives 0.3.
    EXPECT_NEAR(std::remainder(preview()->rig()->rotation().y - before, 2 * 3.14159265f), 0.3f, 0.02f)
        << "0.6 radians a second";
}

// The screen is built hidden (here for the test's reader, before its first opening): its view
// is drawn only while the screen shows.
TEST_F(Preview, TheTurningHeroIsDrawnOnlyWhileItsScreenShows) {
    ui->step();
    ASSERT_NE(preview(), nullptr);
    ASSERT_NE(preview()->view(), nullptr);
    EXPECT_FALSE(preview()->view()->wants_update()) << "the closed screen's hero is drawn";
    open();
    EXPECT_TRUE(preview()->view()->wants_update());
    // Closing goes through the body, and the view is checked after a step. The hero must stop
    // being drawn although the preview still exists.
    p->set_inventory_open(false);
    ui->step();
    EXPECT_FALSE(preview()->view()->wants_update());
}

TEST_F(Preview, EachWornPlaceHangsOneModelAndWeaponsGlowFromSeven) {
    open();
    for (const char* place : {"right", "left", "hat", "armor", "accessory"}) EXPECT_EQ(hung(place), 0) << place;
    eng::Dict sword = stats_of("sword", 1);
    // The level is set before the sword is put in the hand, so the model is built with its glow.
    game::forge_system::set_enhance(sword, 7);
    hold("right", "sword", sword);
    hold("left", "shield_round", stats_of("shield_round", 1));
    // These fields are written directly, so the change handler has to be called by hand for the
    // preview to pick them up.
    p->equip_hat_stats = stats_of("hat", 1);
    p->equip_armor_stats = stats_of("armor_golden", 1);
    p->equip_accessory_stats = stats_of("necklace", 1);
    p->_on_inventory_changed();
    for (const char* place : {"right", "left", "hat", "armor", "accessory"}) EXPECT_EQ(hung(place), 1) << place;
    EXPECT_NE(item_at("right")->find_child(game::forge_system::GLOW_SHELL_NAME, true), nullptr) << "+7 glows";
    // The shield has no enhancement, so the glow must belong to the sword alone and not to all
    // held items.
    EXPECT_EQ(item_at("left")->find_child(game::forge_system::GLOW_SHELL_NAME, true), nullptr);

    hold("right", "");
    EXPECT_EQ(hung("right"), 0) << "an emptied hand shows nothing";
}

TEST_F(Preview, ASwapLoadsTheNewModelAndHangsTheWornItemsOnIt) {
    const std::vector<std::string> heroes = game::character_catalog::ids();
    ASSERT_GE(heroes.size(), 2u);
    open();
    hold("right", "sword", stats_of("sword", 1));
    // Kept as a copy, since the preview's own path changes with the swap.
    const std::string first = preview()->model_path();
    // Picks a hero other than the current one: if the second in the list is being played, the
    // first is taken.
    ASSERT_TRUE(p->swap_character(heroes[1] == p->character_id() ? heroes[0] : heroes[1]));
    p->_on_inventory_changed();
    EXPECT_NE(preview()->model_path(), first);
    EXPECT_EQ(preview()->model_path(), p->_model_path);
    // Exactly one sword hangs on the new model: it was neither lost with the old one nor hung
    // twice.
    EXPECT_EQ(hung("right"), 1);
}

TEST_F(Preview, AModelThatDoesNotLoadIsLoggedAndShowsNothing) {
    open();
    eng::log::Capture log;
    // The path is overwritten directly and the handler run by hand, which makes the preview
    // attempt a load that must fail.
    p->_model_path = "scenes/NoSuchHero";
    p->_on_inventory_changed();
    EXPECT_TRUE(log.contains("角色预览：无法加载角色模型: scenes/NoSuchHero"));
    EXPECT_EQ(preview()->model(), nullptr);
    // Equipping with no hero loaded must pass quietly, and the attachment lookup must answer null
    // instead of a point.
    hold("right", "sword", stats_of("sword", 1));
    EXPECT_EQ(preview()->attachment("right"), nullptr) << "no skeleton, no gear";
}

TEST_F(Preview, AnItemModelThatDoesNotLoadIsLoggedAndItsPlaceStaysEmpty) {
    open();
    // The lookup is shared by everything that mounts items, so it is replaced only around the one
    // call that loads the sword and put back before the checks.
    game::kenney_characters_mount::set_model_lookup([](const std::string&) { return std::string("scenes/NoSuchSword"); });
    eng::log::Capture log;
    hold("right", "sword", stats_of("sword", 1));
    game::kenney_characters_mount::set_model_lookup(nullptr);
    EXPECT_TRUE(log.contains("角色预览：无法加载模型: scenes/NoSuchSword"));
    EXPECT_EQ(hung("right"), 0);
    // A failed item must not take the hero down with it: only the right hand stays bare.
    EXPECT_NE(preview()->model(), nullptr) << "the hero stays";
}

}  // namespace
