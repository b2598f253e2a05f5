// The time capsule's screen driven like a player: opening and closing beside the other
// screens, the two buttons and the footer, the stack limit of three, drags both ways with
// the drop marks they light and the drops they refuse; and the dirt pile's touch box.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/test_driver.h"
#include "game/player_screens/time_capsule_ui.h"
#include "game/store_platform/time_capsule.h"
#include "game/store_platform/time_capsule_interact.h"
#include "support/inventory_fixture.h"

namespace {

namespace tc = game::time_capsule;
using game::TimeCapsuleUI;
using Cell = game::TimeCapsuleUI::CapsuleSlot;

// Fixture shared by the screen tests: a spawned player with an empty backpack, an empty chest and
// a driver that sends mouse input to the scene tree. The tests act through the driver or the
// player and then read back both the screen's widgets and the tc:: chest state, so the two are
// checked against each other.
class CapsuleScreen : public testing_support::InventoryTest {
protected:
    std::unique_ptr<eng::ui::UiDriver> ui;
    // Not owned: the player's HUD holds the screen, and SetUp looks it up again for each test.
    TimeCapsuleUI* screen = nullptr;

    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({});
        // The chest is reached through free functions rather than an object of this fixture, so
        // its contents would carry over from one test to the next. It is reset here and again in
        // TearDown.
        tc::reset(true);
        ui = std::make_unique<eng::ui::UiDriver>(tree);
        p = spawn();
        empty_backpack();
        step(2);
        screen = dynamic_cast<TimeCapsuleUI*>(p->_screen(&game::Player::_capsule_ui));
        ASSERT_NE(screen, nullptr) << "the HUD builds the capsule screen from its row";
    }
    void TearDown() override {
        // The driver was built on the base fixture's tree, so it goes before the base tears down.
        ui.reset();
        tc::reset(true);
        InventoryTest::TearDown();
    }
    void open() {
        // ASSERT_TRUE needs a void function, and a failure here leaves open() only; the calling
        // test runs on.
        ASSERT_TRUE(p->show_time_capsule());
        ui->step(2);
    }
    /// The shown bag cell holding that backpack slot.
    Cell* bag_cell(int64_t slot) const {
        // Matches on the backpack slot, not on the position in the grid: with one item in slot 3,
        // the single cell shown is bag_cell(3). Hidden cells are passed over whatever slot_index
        // they hold. The result is null when the slot isn't shown, and the tests look the cell up
        // again after each change instead of keeping the pointer.
        for (Cell* c : screen->bag_cells())
            if (c->is_visible() && c->slot_index == slot) return c;
        return nullptr;
    }
    int shown_bag_cells() const {
        int n = 0;
        for (Cell* c : screen->bag_cells()) n += c->is_visible();
        return n;
    }
    static std::filesystem::path capsule_file() { return eng::paths::resolve(std::string(tc::DEFAULT_PATH)); }
    static std::string cell_type(int64_t i) { return eng::text(tc::entry_at(i), "type"); }
    static int64_t cell_count(int64_t i) { return eng::whole(tc::entry_at(i), "count", 0); }
    // Builds the record that the drop checks read, so a test can ask about a drop without moving
    // the mouse. source_kind is "inventory" or "capsule", and source_index counts within that
    // side.
    static eng::Dict drag(const char* kind, int64_t index, const std::string& type, int64_t count) {
        return eng::Dict{{"type", type}, {"stats", eng::Dict()}, {"count", count}, {"source_kind", kind},
                         {"source_index", index}};
    }
};

TEST_F(CapsuleScreen, OpensOnceHiddenBesideTheOtherScreensAndClosesWithItsButton) {
    EXPECT_FALSE(screen->is_visible());
    // All 18 cells exist from the start; capacity decides which are shown. With 6, cells 0 to 5
    // are visible and cell 6 is hidden.
    for (int i = 0; i < 18; ++i) ASSERT_NE(screen->capsule_cell(i), nullptr);
    open();
    EXPECT_TRUE(screen->is_visible());
    EXPECT_TRUE(p->panel_open());
    EXPECT_EQ(screen->capsule_title()->get_text(), "胶囊（6 格）");
    EXPECT_EQ(screen->usage_label()->get_text(), "已用 0 / 6");
    EXPECT_TRUE(screen->capsule_cell(5)->is_visible());
    EXPECT_FALSE(screen->capsule_cell(6)->is_visible());
    EXPECT_EQ(shown_bag_cells(), 0) << "an empty backpack gives no bag cells";
    EXPECT_TRUE(ui->shows("点一个格子选中它，或直接把物品拖到对面。"));

    // Another screen hides it without the close's write; the close button writes the chest.
    tc::set_entry(0, tc::make_entry("sword", game::item_db::gen_item_stats("sword", 1)));
    // Removed after set_entry, so a file found later can only come from what the screen does next.
    std::filesystem::remove(capsule_file());
    p->toggle_inventory();
    ui->step(1);
    EXPECT_FALSE(screen->is_visible());
    EXPECT_FALSE(std::filesystem::exists(capsule_file())) << "no save and upload when another screen takes over";
    // The second toggle puts the inventory away again before the capsule screen is reopened.
    p->toggle_inventory();
    open();
    ASSERT_TRUE(ui->click(screen->close_button()));
    ui->step(1);
    EXPECT_FALSE(screen->is_visible());
    EXPECT_FALSE(p->panel_open());
    EXPECT_TRUE(std::filesystem::exists(capsule_file()));

    // Set while the screen is closed; the next opening must show 6 + 12 = 18 cells, the last being
    // cell 17.
    tc::set_svip(true);
    open();
    EXPECT_EQ(screen->capsule_title()->get_text(), "胶囊（18 格，SVIP +12）");
    EXPECT_TRUE(screen->capsule_cell(17)->is_visible());
}

TEST_F(CapsuleScreen, TheButtonsFollowTheSelectionAndMoveItemsBothWays) {
    // The level 4 given here is what the info label must show as "Lv.4" once the cell is selected.
    put(3, "sword", 1, game::item_db::gen_item_stats("sword", 1, 4));
    open();
    ASSERT_EQ(shown_bag_cells(), 1);
    ASSERT_TRUE(ui->click(bag_cell(3)));
    EXPECT_EQ(screen->selected_kind(), "inventory");
    EXPECT_EQ(screen->selected_index(), 3);
    EXPECT_TRUE(bag_cell(3)->_selected);
    EXPECT_FALSE(screen->deposit_button()->is_disabled());
    EXPECT_TRUE(screen->take_button()->is_disabled());
    EXPECT_NE(screen->info_label()->get_text().find(game::item_db::get_equip_name("sword") + "  Lv.4"), std::string::npos)
        << screen->info_label()->get_text();

    ASSERT_TRUE(ui->click(screen->deposit_button()));
    EXPECT_EQ(cell_type(0), "sword");
    EXPECT_EQ(type_at(3), "");
    EXPECT_EQ(shown_bag_cells(), 0);
    EXPECT_EQ(screen->selected_kind(), "") << "a press clears the selection";
    EXPECT_TRUE(screen->deposit_button()->is_disabled());
    EXPECT_EQ(screen->usage_label()->get_text(), "已用 1 / 6");

    ASSERT_TRUE(ui->click(screen->capsule_cell(0)));
    EXPECT_TRUE(screen->deposit_button()->is_disabled());
    EXPECT_FALSE(screen->take_button()->is_disabled());
    ASSERT_TRUE(ui->click(screen->take_button()));
    EXPECT_EQ(cell_type(0), "");
    // The sword left slot 3 but comes back to slot 0: taking an item out doesn't remember where it
    // came from.
    EXPECT_EQ(type_at(0), "sword");
    EXPECT_EQ(shown_bag_cells(), 1);

    // An empty chest cell selected enables neither button.
    ASSERT_TRUE(ui->click(screen->capsule_cell(2)));
    EXPECT_TRUE(screen->deposit_button()->is_disabled());
    EXPECT_TRUE(screen->take_button()->is_disabled());
}

TEST_F(CapsuleScreen, FiveArrowsLeaveThreeInTheChestAndTheRestCannotFollow) {
    put(0, "arrows", 5);
    put(1, "backpack", 1);
    open();
    ASSERT_TRUE(ui->click(bag_cell(0)));
    ASSERT_TRUE(ui->click(screen->deposit_button()));
    EXPECT_EQ(cell_type(0), "arrows");
    // The limit of three splits the stack: 5 arrows become 3 in the chest and 2 left in backpack
    // slot 0.
    EXPECT_EQ(cell_count(0), 3);
    EXPECT_EQ(count_at(0), 2);

    // With 3 arrows stored there is no room for the remaining 2, so selecting them keeps the
    // button off and the info line ends with the reason.
    ASSERT_TRUE(ui->click(bag_cell(0)));
    EXPECT_TRUE(screen->deposit_button()->is_disabled());
    const std::string info = screen->info_label()->get_text();
    EXPECT_NE(info.find("  ×2"), std::string::npos) << info;
    EXPECT_TRUE(info.ends_with("\u3000（胶囊内同种可叠加物品最多存 3 个）")) << info;

    ASSERT_TRUE(ui->click(bag_cell(1)));
    EXPECT_TRUE(screen->deposit_button()->is_disabled());
    EXPECT_TRUE(screen->info_label()->get_text().ends_with("\u3000（背包扩容道具无法存入）"));
}

TEST_F(CapsuleScreen, DropChecksRefuseWhatWouldBreakTheChestsRules) {
    tc::set_entry(0, tc::make_entry("arrows", {}, 1));
    tc::set_entry(1, tc::make_entry("sword", game::item_db::gen_item_stats("sword", 1)));
    put(0, "arrows", 3);
    put(1, "arrows", 2);
    put(2, "backpack", 1);
    open();
    struct Case {
        const char* what;
        const char* kind;
        int64_t idx;
        eng::Var data;
        bool accepted;
    };
    // Every case is judged against the one setup above, with 1 arrow in the chest. A swap has to
    // move the whole stack, so 3 arrows onto the sword are refused (1 + 3 = 4) while 2 pass (1 + 2
    // = 3). The same 3 are accepted on a free cell, where room for 2 is enough.
    const std::vector<Case> cases = {
        {"3 arrows onto the sword would make 4", "capsule", 1, drag("inventory", 0, "arrows", 3), false},
        {"2 arrows onto the sword make 3", "capsule", 1, drag("inventory", 1, "arrows", 2), true},
        {"arrows onto a free cell with room", "capsule", 4, drag("inventory", 0, "arrows", 3), true},
        {"the backpack expansion", "capsule", 4, drag("inventory", 2, "backpack", 1), false},
        {"a cell past the capacity", "capsule", 6, drag("capsule", 1, "sword", 1), false},
        {"a chest item onto the bag", "inventory", 2, drag("capsule", 1, "sword", 1), true},
        {"a chest cell onto itself", "capsule", 1, drag("capsule", 1, "sword", 1), false},
        {"a bag cell onto itself", "inventory", 0, drag("inventory", 0, "arrows", 3), false},
        {"a skill drag", "capsule", 4, eng::Dict{{"source_kind", "skill"}, {"skill_id", "slash"}}, false},
        {"a text index", "capsule", 4, eng::Dict{{"source_kind", "inventory"}, {"source_index", "0"}, {"type", "arrows"}}, false},
        {"not a record", "capsule", 4, eng::Var("arrows"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(screen->capsule_can_drop(c.kind, c.idx, c.data), c.accepted) << c.what;

    // The third arrow makes the chest's arrows full: any bag stack of them is then refused.
    screen->capsule_drop("capsule", 0, drag("inventory", 1, "arrows", 2));
    EXPECT_EQ(cell_count(0), 3);
    // The same drag onto the same cell 4 was accepted in the table; only the chest's arrow count
    // has changed since, from 1 to 3.
    EXPECT_FALSE(screen->capsule_can_drop("capsule", 4, drag("inventory", 0, "arrows", 3)));
}

TEST_F(CapsuleScreen, DragsLightTheirTargetsAndMoveThroughThePlayer) {
    tc::set_entry(0, tc::make_entry("arrows", {}, 1));
    tc::set_entry(1, tc::make_entry("sword", game::item_db::gen_item_stats("sword", 1)));
    put(0, "arrows", 2);
    put(1, "potion", 1);
    open();

    // Holding the bag's arrows over the chest: the free cells and the sword's are lit, not
    // the source; a chest cell of arrows is lit as a merge.
    const glm::vec2 from = ui->centre_of(bag_cell(0));
    // Pressed and moved by hand instead of with ui->drag, because the marks have to be read while
    // the button is still down.
    ui->mouse_button(from, 1, true);
    // Eight moves of 12, each followed by a frame, carry the pointer 96 to the left, enough for
    // the press to count as a drag.
    for (int i = 1; i <= 8; ++i) {
        ui->mouse_move(from + glm::vec2(-12.0f * i, 0), 1);
        ui->step(1);
    }
    ASSERT_TRUE(ui->gui().is_drag_under_way());
    // The sword's cell is lit because the swap keeps the limit: 1 arrow in cell 0 plus the 2 being
    // dragged make 3.
    EXPECT_TRUE(screen->capsule_cell(1)->_drop_target);
    EXPECT_TRUE(screen->capsule_cell(3)->_drop_target);
    EXPECT_TRUE(screen->capsule_cell(0)->_drop_target);
    EXPECT_FALSE(screen->capsule_cell(6)->_drop_target) << "hidden cell";
    EXPECT_FALSE(bag_cell(0)->_drop_target) << "the source itself";
    EXPECT_TRUE(bag_cell(1)->_drop_target);
    const glm::vec2 to = ui->centre_of(screen->capsule_cell(1));
    // Positions are measured from the original press point, so the last move (8/8) lands exactly
    // on the target's centre before the release.
    for (int i = 1; i <= 8; ++i) {
        ui->mouse_move(from + (to - from) * (float(i) / 8.0f), 1);
        ui->step(1);
    }
    ui->mouse_button(to, 1, false);
    ui->step(2);
    EXPECT_EQ(cell_type(1), "arrows") << "the two stacks changed places";
    EXPECT_EQ(cell_count(1), 2);
    EXPECT_EQ(type_at(0), "sword");
    for (int i = 0; i < 18; ++i) EXPECT_FALSE(screen->capsule_cell(i)->_drop_target) << "marks off after the drop " << i;

    // A chest item dropped on any bag cell goes where the backpack places it.
    ASSERT_TRUE(ui->drag(screen->capsule_cell(1), bag_cell(1)));
    ui->step(2);
    EXPECT_EQ(cell_type(1), "");
    // Slot 0 holds the sword from the swap and slot 1 the potion, which leaves slot 2 as the first
    // free one.
    EXPECT_EQ(type_at(2), "arrows") << "the first empty slot, not the cell under the drop";
    // Chest to chest exchanges the two cells.
    ASSERT_TRUE(ui->drag(screen->capsule_cell(0), screen->capsule_cell(5)));
    ui->step(2);
    EXPECT_EQ(cell_type(0), "");
    EXPECT_EQ(cell_type(5), "arrows");
    // An empty cell starts no drag.
    ui->drag(screen->capsule_cell(0), bag_cell(0));
    ui->step(2);
    // Cell 0 was emptied by the exchange above, so this drag has nothing to carry and the sword in
    // slot 0 stays put.
    EXPECT_EQ(cell_type(0), "");
    EXPECT_EQ(type_at(0), "sword");
}

// ---- the dirt pile's touch box ------------------------------------------------------------------

TEST(CapsuleTouchBox, FitsOverTheModelUnlessItHasNoWidth) {
    struct Case {
        const char* what;
        glm::vec3 mesh;  ///< zero: no visual at all
        glm::vec3 touch;
    };
    const glm::vec3 unfitted = game::TimeCapsuleInteract::DEFAULT_TOUCH_SIZE;
    // The expected box adds 0.7 to the model's width and depth and is at least 1.2 high: 4 × 1 × 2
    // gives 4.7 × 1.2 × 2.7, while a height of 3 stays 3. A side as thin as 0.0005 counts as no
    // width, and the default size is expected.
    for (const Case& c : std::vector<Case>{{"a 4 × 1 × 2 model", {4, 1, 2}, {4.7f, 1.2f, 2.7f}},
                                           {"a tall one", {1, 3, 1}, {1.7f, 3.0f, 1.7f}},
                                           {"a sliver 0.0005 thin", {0.0005f, 1, 2}, unfitted},
                                           {"no visuals", {0, 0, 0}, unfitted}}) {
        eng::SceneTree tree;
        auto* world = tree.root()->make_child<eng::Node3D>("World");
        auto* pile = world->make_child<eng::Node3D>("Pile");
        pile->set_position({40, 0, 40});
        // A turn of 30 degrees shows that the model is measured along its own axes. Measured along
        // the world's axes, the 4 × 2 base would span about 4.46 (4 × 0.866 + 2 × 0.5) instead of
        // 4.
        pile->set_rotation({0, 0.5235988f, 0});
        if (c.mesh != glm::vec3(0)) {
            auto* mesh = pile->make_child<eng::MeshInstance3D>("Mesh");
            mesh->mesh = std::make_shared<eng::BoxMesh>(c.mesh);
            // A box mesh is centred on its origin, so raising it by half its height rests its
            // underside on the pile's origin.
            mesh->set_position({0, c.mesh.y / 2, 0});
        }
        auto* area = world->add_child(std::make_unique<game::TimeCapsuleInteract>());
        tree.step(0.0);
        EXPECT_NEAR(glm::length(area->touch_size - glm::vec3(2.02f, 1.4f, 1.81f)), 0.0f, 1e-4f) << "before fitting";
        area->fit_to(pile);
        EXPECT_NEAR(glm::length(area->touch_size - c.touch), 0.0f, 1e-4f) << c.what;
        // Turn and position are checked only where a box was fitted.
        if (c.touch != unfitted) {
            EXPECT_NEAR(area->rotation().y, 0.5235988f, 1e-4f) << c.what;
            // The box stands on the pile's ground level, so its centre is at half the touch
            // height, not half the model's: 0.6 for the model 1 high, whose box is raised to 1.2.
            EXPECT_NEAR(glm::length(area->global_position() - glm::vec3(40, c.touch.y / 2, 40)), 0.0f, 1e-3f) << c.what;
        }
    }
}

}  // namespace
