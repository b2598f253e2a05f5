// The inventory demo drawn on the offscreen driver: the preview's light blue world holds the
// hero, the cells have their grey frames, the front locked cell its gold glyph, and the
// compare dialog is drawn over the screen.

#include <gtest/gtest.h>

#include "game/item_screens/character_preview.h"
#include "game/item_screens/inventory_ui.h"
#include "game/item_screens/item_screens_demo.h"
#include "game/item_screens/modal_dialog.h"
#include "game/item_screens/slot_control.h"
#include "support/offscreen_picture.h"

namespace {

class InventoryPicture : public testing_support::OffscreenPictureTest {
protected:
    game::InventoryUI* open_demo() {
        EXPECT_TRUE(tree.change_scene_to_file("scenes/InventoryDemo"));
        step(3);
        auto* demo = dynamic_cast<game::ItemScreensDemo*>(tree.current_scene());
        game::Player* p = demo ? demo->player() : nullptr;
        return p ? dynamic_cast<game::InventoryUI*>(p->_inv_ui.get()) : nullptr;
    }
    /// Pixels of the rectangle within `tolerance` (summed over the channels) of a colour.
    static int near(const std::vector<uint8_t>& px, eng::ui::Rect2 r, glm::ivec3 rgb, int tolerance = 40) {
        int n = 0;
        for (int y = std::max(0, int(r.position.y)); y < std::min(SIZE.y, int(r.end().y)); ++y)
            for (int x = std::max(0, int(r.position.x)); x < std::min(SIZE.x, int(r.end().x)); ++x) {
                const size_t i = (size_t(y) * SIZE.x + size_t(x)) * 4;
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
    const int blue = near(px, view, {125, 165, 251}, 60);
    EXPECT_GT(blue, all / 3) << "the preview's own background";
    EXPECT_GT(all - blue, all / 20) << "and the hero standing in it";

    // An empty bag cell: its grey frame; the front locked cell: the gold glyph.
    game::SlotControl* empty = inv->inv_slot(20);
    ASSERT_TRUE(empty->_current_type.empty());
    const eng::ui::Rect2 cell = empty->get_global_rect();
    EXPECT_GT(near(px, eng::ui::Rect2(cell.position, {cell.size.x, 3}), {128, 128, 140}), int(cell.size.x) / 2);
    game::SlotControl* front = inv->locked_slots()[0];
    const eng::ui::Rect2 band = front->locked_glyph()->get_global_rect();
    EXPECT_GT(near(px, band, {255, 209, 89}, 90), 15) << "the gold lock glyph";
}

TEST_F(InventoryPicture, TheCompareDialogIsDrawnOverTheScreen) {
    game::InventoryUI* inv = open_demo();
    ASSERT_NE(inv, nullptr);
    inv->select_slot(inv->inv_slot(0));
    inv->_on_compare_btn_pressed();
    ASSERT_TRUE(inv->compare_dialog()->is_visible());
    const std::vector<uint8_t> with_dialog = shoot("inventory_compare.png");
    inv->compare_dialog()->close_modal();
    const std::vector<uint8_t> without = shoot("inventory_no_dialog.png");
    const eng::ui::Rect2 panel = inv->compare_dialog()->panel()->get_global_rect();
    EXPECT_GT(ink(with_dialog, without, panel), int(panel.size.x * panel.size.y) / 4) << "the dialog's panel is drawn";
}

}  // namespace
