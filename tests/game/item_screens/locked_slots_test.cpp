// The cells behind rewarded adverts: their looks, their order, the unlock dialog and the
// player's unlock through VIP or an advert.

#include <gtest/gtest.h>

#include "game/item_screens/inventory_fixture.h"
#include "game/store_platform/anti_addiction.h"
#include "game/store_platform/fake_store_plugin.h"
#include "game/store_platform/taptap_config.h"
#include "game/store_platform/time_capsule.h"

using game::Player;
using testing_support::InventoryScreenTest;

namespace {

// The fixture keeps two handles that have to match the scene: p, the hero, and store, the fake
// plug-in. Tests that need adverts call with_ads before open, because with_ads replaces the hero.
// A fresh hero has 24 usable and 21 locked cells, 45 together, and an unlock moves one cell from
// the second group to the first.
class LockedCells : public InventoryScreenTest {
protected:
    // Not an owner: the tree holds the node. It stays null until with_ads runs, and tests that
    // remove the node in a loop set it back to null.
    game::FakeStorePlugin* store = nullptr;
    /// The platform plug-in with the ad script and the placement; the hero is made anew, as
    /// the body meets the plug-in when it starts.
    void with_ads(game::FakeStoreScript script = {}) {
        // The plug-in must be in the tree before the new hero is spawned. The old hero is queued
        // for deletion and a step runs before its successor appears, so the two do not overlap.
        store = tree.add_shared_node(std::make_unique<game::FakeStorePlugin>(script));
        game::taptap_config::set_setting("ad_unlock_slot_space_id", "slot-space");
        p->queue_free();
        step();
        p = spawn();
        step();
    }
    std::vector<game::SlotControl*> locked() const { return inv()->locked_slots(); }
    // The index counts locked cells from the front one, which is 0. A page holds 27 cells and
    // change_page takes a difference, so the current page is subtracted. With capacity 24, index 2
    // is cell 26 on page 0, while index 3 is cell 27 on page 1.
    void press_locked(size_t i) {
        inv()->change_page(int((p->inventory_capacity + int64_t(i)) / 27) - inv()->page());
        ASSERT_TRUE(ui->click(locked()[i]));
    }
    // Adds up the flag over the locked cells, so a result of 1 shows both that a front cell exists
    // and that no second one claims the role.
    int fronts() const {
        int n = 0;
        for (game::SlotControl* c : locked()) n += c->_locked_ad_next;
        return n;
    }
};

TEST_F(LockedCells, AFreshHeroHasOneFrontCellAndEachStaysInsideItsSixtyFourPixels) {
    open();
    ASSERT_EQ(locked().size(), 21u);
    EXPECT_EQ(inv()->grid_total(), 45);
    EXPECT_EQ(fronts(), 1);
    EXPECT_TRUE(locked()[0]->_locked_ad_next);
    EXPECT_EQ(locked()[0]->locked_hint()->get_text(), "看广告\n解锁");
    EXPECT_EQ(locked()[1]->locked_hint()->get_text(), "需先解锁\n前一格");
    EXPECT_EQ(inv()->selected_slot(), locked()[0]) << "the first refresh selects the front cell";
    EXPECT_EQ(card_name(), "[b][font_size=20][color=#ffd15c]锁定背包格[/color][/font_size][/b]");
    EXPECT_EQ(card_type(), "观看广告可解锁 1 格背包容量（剩余 21/21 格）");
    // One front and one waiting cell are measured because their hints differ. The glyph has to end
    // above the hint, and the hint within the 64 pixels.
    for (game::SlotControl* cell : {locked()[0], locked()[1]}) {
        EXPECT_LE(cell->get_size().x, 64.0f);
        EXPECT_LE(cell->get_size().y, 64.0f);
        const eng::ui::Rect2 glyph = cell->locked_glyph()->get_rect();
        const eng::ui::Rect2 hint = cell->locked_hint()->get_rect();
        EXPECT_LE(glyph.position.y + glyph.size.y, hint.position.y);
        EXPECT_LE(hint.position.y + hint.size.y, 64.0f);
    }
    EXPECT_EQ(locked()[1]->locked_hint()->get_line_count(), 2);
    EXPECT_TRUE(inv()->main_button()->is_disabled());
    EXPECT_TRUE(inv()->drop_button()->is_disabled());
    EXPECT_EQ(locked()[0]->_get_drag_data({1, 1}), eng::Var()) << "a locked cell starts no drag";
}

TEST_F(LockedCells, AWaitingCellShowsWhereTheFrontOneIs) {
    open();
    press_locked(2);
    // Numbers in the message count from 1, for the cell as well as for its page.
    EXPECT_EQ(toast(), "广告位需逐个解锁：请先解锁第 1 个广告位（第 1 页）");
    EXPECT_FALSE(inv()->unlock_dialog()->is_visible());
    EXPECT_EQ(p->ad_slots_unlocked, 0);
    EXPECT_EQ(card_type(), "广告位需逐个解锁：请先解锁第 1 个广告位（第 1 页）");

    // With 27 usable cells the front cell lies on the second page.
    p->inventory_capacity = 27;
    // Three cells already unlocked make the fourth the front one. It sits at index 27, and 27 / 27
    // gives page 1 counted from 0, hence page 2 in the text.
    p->ad_slots_unlocked = 3;
    while (p->inventory.size() < 27) p->inventory.push_back(eng::Var());
    // The fields above were written directly, so the change has to be announced by hand before the
    // cells are looked up again.
    p->_on_inventory_changed();
    press_locked(3);
    EXPECT_EQ(toast(), "广告位需逐个解锁：请先解锁第 4 个广告位（第 2 页）");
}

TEST_F(LockedCells, VipUnlocksTheFrontCellsInOrderAndWaitingCellsUnlockNothing) {
    p->vip = true;
    open();
    EXPECT_EQ(locked()[0]->locked_hint()->get_text(), "VIP\n点击领取");
    press_locked(0);
    ASSERT_TRUE(inv()->unlock_dialog()->is_visible());
    EXPECT_EQ(inv()->unlock_button()->get_text(), "直接领取（VIP 特权）");
    EXPECT_EQ(inv()->unlock_note()->get_text(), "VIP/SVIP 特权：免广告直接领取");
    // Kept from before the click and afterwards compared by address, not dereferenced, since the
    // unlock may have removed the cell.
    game::SlotControl* first = locked()[0];
    ASSERT_TRUE(ui->click(inv()->unlock_button()));
    EXPECT_EQ(toast(), "VIP 特权：已直接领取背包格（1/21）");
    EXPECT_EQ(p->ad_slots_unlocked, 1);
    EXPECT_EQ(p->inventory_capacity, 25);
    EXPECT_EQ(locked().size(), 20u);
    EXPECT_EQ(inv()->grid_total(), 45);
    // Indexes start at 0, so 24 is the 25th cell, the first one past the old capacity.
    EXPECT_EQ(inv()->grid_cells()[24], bag(24)) << "the new cell takes the front cell's place";
    const std::vector<game::SlotControl*> left = locked();
    EXPECT_EQ(std::find(left.begin(), left.end(), first), left.end());
    EXPECT_EQ(fronts(), 1);
    EXPECT_EQ(inv()->selected_slot(), locked()[0]) << "the new front cell is selected";

    // At the first pass capacity is 25, so index 2 is cell 27 on the second page, and pressing the
    // front cell turns back to the first. Three passes bring the count from 1 to 4 and leave 21 -
    // 4 = 17 locked cells.
    for (int round = 0; round < 3; ++round) {
        press_locked(2);
        EXPECT_EQ(p->ad_slots_unlocked, 1 + round) << "a waiting cell unlocks nothing";
        press_locked(0);
        ASSERT_TRUE(ui->click(inv()->unlock_button()));
    }
    EXPECT_EQ(p->ad_slots_unlocked, 4);
    EXPECT_EQ(locked().size(), 17u);
    EXPECT_EQ(inv()->grid_total(), 45);
}

TEST_F(LockedCells, TheLastCellsAndTheCap) {
    p->vip = true;
    // Count and capacity are set together to keep them in step: 18 unlocked means 24 + 18 = 42
    // usable cells and 3 locked ones, one for each pass of the loop.
    p->ad_slots_unlocked = 18;
    p->inventory_capacity = 24 + 18;
    while (p->inventory.size() < p->inventory_capacity) p->inventory.push_back(eng::Var());
    open();
    for (int i = 0; i < 3; ++i) {
        press_locked(0);
        ui->click(inv()->unlock_button());
        EXPECT_EQ(inv()->grid_total(), 45);
    }
    EXPECT_EQ(p->locked_ad_slot_count(), 0);
    EXPECT_TRUE(locked().empty());
    EXPECT_EQ(inv()->selected_slot(), nullptr);
    EXPECT_EQ(card_type(), "全部 21 格已解锁");
    // Calls the player directly, as no locked cell is left to open the dialog from. The refusal
    // must leave the capacity at 45.
    p->request_unlock_ad_slot();
    EXPECT_EQ(toast(), "锁定格已全部解锁");
    EXPECT_EQ(p->inventory_capacity, 45);
}

TEST_F(LockedCells, AtTheCapTheCardSaysSoAndUnlockingStillWorks) {
    p->vip = true;
    // 195 usable and 21 locked cells make exactly 216. Unlocking turns one kind into the other,
    // 196 + 20, so the total stays at the limit and the unlock may go through.
    p->inventory_capacity = 195;
    while (p->inventory.size() < 195) p->inventory.push_back(eng::Var());
    open();
    EXPECT_EQ(inv()->grid_total(), 216);
    press_locked(0);
    EXPECT_EQ(card_type(), "背包总格数已达上限（216/216），背包道具暂无法使用");
    EXPECT_FALSE(inv()->unlock_button()->is_disabled());
    ui->click(inv()->unlock_button());
    EXPECT_EQ(p->inventory_capacity, 196);
    EXPECT_EQ(locked().size(), 20u);
}

TEST_F(LockedCells, AMinorWithoutVipSeesADisabledButton) {
    with_ads();
    open();
    press_locked(0);
    // No frame runs as a minor here: the play-time guard would send the hero to the menu.
    game::anti_addiction::set_age_tier(game::anti_addiction::MINOR_8_16);
    // Shown again by hand because the dialog was filled while the hero still counted as an adult;
    // this call renews note and button without running a frame.
    inv()->show_unlock_dialog();
    EXPECT_EQ(inv()->unlock_note()->get_text(), "未成年人暂不开放广告解锁");
    EXPECT_TRUE(inv()->unlock_button()->is_disabled());
    p->request_unlock_ad_slot();
    EXPECT_EQ(toast(), "未成年人暂不开放广告解锁");
    // The plug-in is present and configured, so an empty call list shows that the refusal came
    // before the store was asked for anything.
    EXPECT_TRUE(store->calls.empty());
}

TEST_F(LockedCells, TheRequestRefusesInItsOrder) {
    struct Row {
        const char* what;
        std::function<void()> arrange;
        const char* toast;
        int64_t unlocked;
    };
    // The first row succeeds without a plug-in, which shows that the privilege is looked at before
    // the platform. The second has a placement, so the missing plug-in alone explains its refusal.
    // The last has both and is stopped by the running flow, with no message.
    const std::vector<Row> rows = {
        {"SVIP of the time capsule", [] { game::time_capsule::set_svip(true); }, "VIP 特权：已直接领取背包格（1/21）", 1},
        {"no platform plug-in", [] { game::taptap_config::set_setting("ad_unlock_slot_space_id", "slot-space"); },
         "广告功能仅安卓端可用", 0},
        {"no placement", [this] {
             with_ads();
             game::taptap_config::set_setting("ad_unlock_slot_space_id", "");
         }, "广告推广位未配置", 0},
        {"another flow under way", [this] {
             with_ads();
             p->_ad_flow = "char_swap";
         }, "", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.arrange();
        // Cleared first, so that an empty text afterwards means the request said nothing, as the
        // last row expects.
        p->_toast_label->set_text("");
        p->request_unlock_ad_slot();
        EXPECT_EQ(toast(), r.toast);
        EXPECT_EQ(p->ad_slots_unlocked, r.unlocked);
        // Back to a clean start for the next row.
        if (store) tree.root()->remove_child(store);
        // Without this the next row's cleanup would try to remove the same node again.
        store = nullptr;
        game::time_capsule::reset();
        p->_ad_flow.clear();
        p->ad_slots_unlocked = 0;
        p->inventory_capacity = 24;
        while (p->inventory.size() > 24) p->inventory.remove_at(p->inventory.size() - 1);
    }
}

TEST_F(LockedCells, AnAdvertUnlocksTheFrontCellOnlyWhenWatchedToTheEnd) {
    struct Row {
        game::FakeStoreScript::Ad ad;
        double wait;
        const char* toast;
        int64_t unlocked;
    };
    // The last row gets no answer from the store, so it waits 15.1, long enough for the loading
    // timeout to have fired; the others are settled after 0.5.
    for (const Row& r : {Row{game::FakeStoreScript::Ad::Watch, 0.5, "已通过广告解锁背包格（1/21）", 1},
                         Row{game::FakeStoreScript::Ad::Skip, 0.5, "广告未看完，奖励未发放", 0},
                         Row{game::FakeStoreScript::Ad::Error, 0.5, "广告加载失败，请稍后再试", 0},
                         Row{game::FakeStoreScript::Ad::None, 15.1, "广告加载超时，请稍后再试", 0}}) {
        SCOPED_TRACE(r.toast);
        game::FakeStoreScript script;
        script.ad = r.ad;
        with_ads(script);
        open();
        press_locked(0);
        ASSERT_EQ(inv()->unlock_button()->get_text(), "看广告解锁");
        ui->click(inv()->unlock_button());
        EXPECT_FALSE(inv()->unlock_dialog()->is_visible());
        // The flow is marked as soon as the button is pressed, before the advert answers, which is
        // what blocks a second request meanwhile.
        EXPECT_EQ(p->_ad_flow, "unlock_slot");
        ASSERT_FALSE(store->calls.empty());
        EXPECT_EQ(store->calls.back(), "ad_load_reward_video slot-space 解锁背包格 1");
        run_for(r.wait);
        EXPECT_EQ(toast(), r.toast);
        EXPECT_EQ(p->ad_slots_unlocked, r.unlocked);
        EXPECT_EQ(int64_t(locked().size()), 21 - r.unlocked);
        // Failure has to release the flow just as success does; a leftover name would make later
        // requests be refused silently.
        EXPECT_TRUE(p->_ad_flow.empty());
        tree.root()->remove_child(store);
        store = nullptr;
        p->set_inventory_open(false);
        p->ad_slots_unlocked = 0;
        p->inventory_capacity = 24;
        while (p->inventory.size() > 24) p->inventory.remove_at(p->inventory.size() - 1);
        p->_on_inventory_changed();
    }
}

}  // namespace
