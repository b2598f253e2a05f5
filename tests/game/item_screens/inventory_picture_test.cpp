// The item screens' demos drawn on the offscreen driver: the inventory preview's light blue
// world holds the hero, the cells have their grey frames, the front locked cell its gold
// glyph, and the compare dialog is drawn over the screen; the forge's enhancement line is
// blue and its gem text fire-coloured; the shop card's stat values are light blue; the
// skill screen's loadout grid shows worn, open, next and waiting cells in their colours.

#include <gtest/gtest.h>

#include "engine/ui/rich_text_label.h"
#include "game/item_screens/character_preview.h"
#include "game/item_screens/forge_ui.h"
#include "game/item_screens/inventory_ui.h"
#include "game/item_screens/item_screens_demo.h"
#include "game/item_screens/modal_dialog.h"
#include "game/item_screens/shop_ui.h"
#include "game/item_screens/skill_repo_ui.h"
#include "game/item_screens/slot_control.h"
#include "support/offscreen_picture.h"

namespace {

// Opens a demo scene, shoots it on the offscreen driver and counts pixels near an expected colour
// inside a control's own rectangle. Rectangles come from the live controls, so the checks follow
// the layout rather than fixed coordinates. Thresholds are shares of an area or small counts, not
// exact images. Where a test needs two pictures, it changes the screen between the shots and
// compares them or the preview's frame counter.
class InventoryPicture : public testing_support::OffscreenPictureTest {
protected:
    // Uses EXPECT because an ASSERT cannot leave a function that returns a value. If the scene is
    // not an item screens demo the result is null, which callers pass on and then assert against.
    game::Player* open_scene(const char* scene) {
        EXPECT_TRUE(tree.change_scene_to_file(scene));
        step(3);
        auto* demo = dynamic_cast<game::ItemScreensDemo*>(tree.current_scene());
        return demo ? demo->player() : nullptr;
    }
    game::InventoryUI* open_demo() {
        game::Player* p = open_scene("scenes/InventoryDemo");
        return p ? dynamic_cast<game::InventoryUI*>(p->_screen(&game::Player::_inv_ui)) : nullptr;
    }
    /// Pixels of the rectangle within `tolerance` (summed over the channels) of a colour.
    static int near(const std::vector<uint8_t>& px, eng::ui::Rect2 r, glm::ivec3 rgb, int tolerance = 40) {
        // The loops clip the rectangle to the picture, so a control partly off screen counts only
        // its visible part and never reads outside the buffer.
        int n = 0;
        for (int y = std::max(0, int(r.position.y)); y < std::min(SIZE.y, int(r.end().y)); ++y)
            for (int x = std::max(0, int(r.position.x)); x < std::min(SIZE.x, int(r.end().x)); ++x) {
                // Rows run one after another with four bytes per pixel; the fourth byte is not
                // compared.
                const size_t i = (size_t(y) * SIZE.x + size_t(x)) * 4;
                // The comparison yields 0 or 1, which is added to n. With a tolerance of 40, a
                // pixel off by 10 in each channel sums to 30 and counts, while one off by 20 in
                // each sums to 60 and does not.
                n += std::abs(px[i] - rgb.r) + std::abs(px[i + 1] - rgb.g) + std::abs(px[i + 2] - rgb.b) <= tolerance;
            }
        return n;
    }
};

TEST_F(InventoryPicture, TheHeroTurnsInALightBlueWorldBesideFramedAndLockedCells) {
    game::InventoryUI* inv = open_demo();
    ASSERT_NE(inv, nullptr);
    const std::vector<uint8_t> px = shoot("inventory_demo.png");

    const eng::ui::Rect2 view = inv->preview()->get_global_rect();
    const int all = int(view.size.x) * int(view.size.y);
    // Both sides are checked: more than a third of the view must be background, and more than a
    // twentieth must be something else, or an empty world would pass as well.
    const int blue = near(px, view, {125, 165, 251}, 60);
    EXPECT_GT(blue, all / 3) << "the preview's own background";
    EXPECT_GT(all - blue, all / 20) << "and the hero standing in it";

    // An empty bag cell: its grey frame; the front locked cell: the gold glyph.
    game::SlotControl* empty = inv->inv_slot(20);
    // The frame colour below is that of an empty cell, so the demo must have left cell 20
    // unfilled.
    ASSERT_TRUE(empty->_current_type.empty());
    const eng::ui::Rect2 cell = empty->get_global_rect();
    // Looks only at the top three pixel rows, where the frame runs. A cell 60 wide gives 180
    // pixels, of which more than 30 must be grey.
    EXPECT_GT(near(px, eng::ui::Rect2(cell.position, {cell.size.x, 3}), {128, 128, 140}), int(cell.size.x) / 2);
    game::SlotControl* front = inv->locked_slots()[0];
    const eng::ui::Rect2 band = front->locked_glyph()->get_global_rect();
    EXPECT_GT(near(px, band, {255, 209, 89}, 90), 15) << "the gold lock glyph";
}

TEST_F(InventoryPicture, TheTurningHeroIsDrawnOnlyWhileTheBagShows) {
    game::InventoryUI* inv = open_demo();
    ASSERT_NE(inv, nullptr);
    eng::SubViewport* view = inv->preview()->viewport();
    ASSERT_NE(view, nullptr);
    shoot("inventory_open.png");
    // The counter must have moved at least once, or the unchanged count after hiding would prove
    // nothing.
    ASSERT_GT(view->frames_drawn(), 0);

    inv->hide();
    // Read after hiding and before the next shot, so only frames drawn while closed could raise
    // it.
    const int drawn = view->frames_drawn();
    shoot("inventory_closed.png");
    EXPECT_EQ(view->frames_drawn(), drawn) << "a closed bag's preview costs no 3D pass";

    inv->show();
    // The first picture after showing again must already hold the background, with no extra step
    // in between.
    const std::vector<uint8_t> px = shoot("inventory_reopened.png");
    EXPECT_GT(view->frames_drawn(), drawn);
    const eng::ui::Rect2 r = inv->preview()->get_global_rect();
    EXPECT_GT(near(px, r, {125, 165, 251}, 60), int(r.size.x * r.size.y) / 3) << "the preview is there at once";
}

TEST_F(InventoryPicture, TheCompareDialogIsDrawnOverTheScreen) {
    game::InventoryUI* inv = open_demo();
    ASSERT_NE(inv, nullptr);
    inv->select_slot(inv->inv_slot(0));
    inv->_on_compare_btn_pressed();
    ASSERT_TRUE(inv->compare_dialog()->is_visible());
    const std::vector<uint8_t> with_dialog = shoot("inventory_compare.png");
    // Closing the dialog is the only change between the two shots, so a difference inside the
    // panel's rectangle comes from the dialog.
    inv->compare_dialog()->close_modal();
    const std::vector<uint8_t> without = shoot("inventory_no_dialog.png");
    const eng::ui::Rect2 panel = inv->compare_dialog()->panel()->get_global_rect();
    EXPECT_GT(ink(with_dialog, without, panel), int(panel.size.x * panel.size.y) / 4) << "the dialog's panel is drawn";
}

TEST_F(InventoryPicture, TheForgeDrawsTheBlueEnhancementLineAndTheFireGemText) {
    game::Player* p = open_scene("scenes/ForgeDemo");
    auto* forge = p ? dynamic_cast<game::ForgeUI*>(p->_screen(&game::Player::_forge_ui)) : nullptr;
    ASSERT_NE(forge, nullptr);
    const std::vector<uint8_t> px = shoot("forge_demo.png");
    auto* enhance = dynamic_cast<eng::ui::Control*>(forge->page_body()->find_child("Enhance"));
    auto* gems = dynamic_cast<eng::ui::Control*>(forge->page_body()->find_child("Gems"));
    ASSERT_TRUE(enhance && gems);
    // The same blue, #408cff, that the enhancement line is tagged with at +11. The wide tolerance
    // takes in the blended edges of thin glyphs, and 30 pixels are enough to show coloured text.
    EXPECT_GT(near(px, enhance->get_global_rect(), {0x40, 0x8c, 0xff}, 90), 30) << "+11 glows blue";
    EXPECT_GT(near(px, gems->get_global_rect(), {0xe0, 0x53, 0x2b}, 90), 30) << "the fire gem";
}

TEST_F(InventoryPicture, TheShopCardShowsItsStatValuesInLightBlue) {
    game::Player* p = open_scene("scenes/ShopDemo");
    auto* shop = p ? dynamic_cast<game::ShopUI*>(p->_screen(&game::Player::_shop_ui)) : nullptr;
    ASSERT_NE(shop, nullptr);
    // The demo itself must have opened the card; nothing is clicked here.
    ASSERT_TRUE(shop->card()->is_open());
    const std::vector<uint8_t> px = shoot("shop_demo.png");
    EXPECT_GT(near(px, shop->card_stats()->get_global_rect(), {0xa8, 0xdc, 0xff}, 60), 30);
}

TEST_F(InventoryPicture, TheLoadoutGridShowsWornOpenNextAndWaitingCells) {
    game::Player* p = open_scene("scenes/SkillRepoDemo");
    auto* repo = p ? dynamic_cast<game::SkillRepoUI*>(p->_screen(&game::Player::_skill_ui)) : nullptr;
    ASSERT_NE(repo, nullptr);
    const std::vector<uint8_t> px = shoot("skill_repo_demo.png");
    // A strip three pixels high along the top border, drawn in by 8 pixels on each side to leave
    // out the corners. A cell 64 wide gives a strip of 48 by 3.
    const auto top_edge = [&](int index) {
        const eng::ui::Rect2 r = repo->cell(repo->loadout_grid(), index)->get_global_rect();
        return eng::ui::Rect2(r.position + glm::vec2(8, 0), {r.size.x - 16, 3});
    };
    ASSERT_FALSE(repo->cell(repo->loadout_grid(), 0)->skill_id.empty());
    // Cell 12 must really be the next one to unlock, or the colours expected below would be asked
    // of the wrong cells.
    ASSERT_TRUE(repo->cell(repo->loadout_grid(), 12)->next_lock);
    // The threshold is the strip's width, so more pixels must match than one full row of the three
    // holds.
    const int edge = int(top_edge(0).size.x);
    EXPECT_GT(near(px, top_edge(1), {89, 204, 115}, 70), edge) << "an open slot's green border";
    EXPECT_GT(near(px, top_edge(12), {255, 209, 77}, 70), edge) << "the next locked cell in gold";
    EXPECT_GT(near(px, top_edge(13), {102, 102, 110}, 50), edge) << "a waiting cell in grey";
    const eng::ui::Rect2 learned = repo->cell(repo->learned_grid(), 0)->get_global_rect();
    EXPECT_GT(near(px, eng::ui::Rect2(learned.position + glm::vec2(8, 0), {learned.size.x - 16, 3}), {189, 163, 240}, 70), edge)
        << "a learned passive's lavender border";
}

}  // namespace
