/*
 * Plays out drag and drop with simulated mouse, touch and key input on a small scene set up anew
 * for each test: a cell that offers data, a slot that accepts weapons and an empty box with no
 * drop callbacks. The cell's drag_data_fn supplies the data and the preview, the slot's
 * can_drop_fn judges that data and its drop_fn takes it. The callbacks write what they saw into
 * fixture members, which the tests compare with the GUI's own drag state. A finished drag reports
 * one bool through drag_ended, true for a drop and false for a refusal or Escape.
 */
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include "engine/ui/test_driver.h"
#include "engine/ui/ui.h"

using namespace eng;
using namespace eng::ui;

namespace {

// A bag cell that drags its item and a slot on another layer that takes weapons only.
struct DragTest : ::testing::Test {
    SceneTree tree;
    // Built from tree, so tree has to stay declared above it: members are constructed in this
    // order and destroyed in reverse.
    UiDriver ui{tree};
    Control* cell = nullptr;
    Control* slot = nullptr;
    Control* empty = nullptr;
    std::vector<std::string> dropped;
    // A list rather than a flag, so a drag that ended twice or not at all would show.
    std::vector<bool> ended;
    bool under_way_seen = false;
    Var data_seen;

    void SetUp() override {
        auto* bag_layer = tree.root()->make_child<CanvasLayer>("BagLayer", 1);
        auto* hud_layer = tree.root()->make_child<CanvasLayer>("HudLayer", 60);
        cell = bag_layer->make_child<ColorRect>("Cell", Color(0.2f));
        cell->set_position({100, 100});
        cell->set_size({64, 64});
        cell->drag_data_fn = [this](glm::vec2) {
            Dict d{{"type", "sword_01"}, {"kind", "weapon"}};
            auto preview = std::make_unique<ColorRect>("Preview", Color(1, 1, 1, 0.7f));
            preview->set_size({48, 48});
            // Minus half the 48 px size, which centres the preview on the pointer.
            preview->set_position({-24, -24});
            cell->set_drag_preview(std::move(preview));
            return Var(d);
        };
        slot = hud_layer->make_child<ColorRect>("Slot", Color(0.3f));
        slot->set_position({600, 400});
        slot->set_size({80, 80});
        slot->can_drop_fn = [this](glm::vec2, const Var& d) {
            // Drag state is sampled here, in mid-drag, because drag_data is null again once the
            // drop is over.
            under_way_seen = ui.gui().is_drag_under_way();
            data_seen = ui.gui().drag_data();
            // The dict check comes first, so as_dict is not reached for data of another type.
            return d.is_dict() && d.as_dict().get("kind") == Var("weapon");
        };
        slot->drop_fn = [this](glm::vec2, const Var& d) { dropped.push_back(d.as_dict().get("type").as_text()); };
        empty = hud_layer->make_child<ColorRect>("Empty", Color(0.3f));
        empty->set_position({900, 400});
        empty->set_size({80, 80});
        ui.gui().drag_ended.connect([this](bool ok) { ended.push_back(ok); });
    }
};

}  // namespace

TEST_F(DragTest, DropOntoAControlOnAnotherLayer) {
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        // Both rounds share one fixture, so the first round's records would spoil the second's
        // comparison.
        dropped.clear();
        ended.clear();
        EXPECT_TRUE(ui.drag(cell, slot, touch));
        EXPECT_EQ(dropped, std::vector<std::string>{"sword_01"});
        EXPECT_EQ(ended, std::vector<bool>{true});
        EXPECT_TRUE(under_way_seen);
        EXPECT_EQ(data_seen.as_dict().get("type"), Var("sword_01"));
        EXPECT_FALSE(ui.gui().is_drag_under_way());
        EXPECT_TRUE(ui.gui().drag_data().is_null());
        ui.step();
        // The preview lived on the drag layer and is gone with the drag.
        auto* layer = dynamic_cast<CanvasLayer*>(tree.root()->find_child(GuiService::DRAG_PREVIEW_LAYER));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->get_layer(), 100);
        EXPECT_EQ(layer->child_count(), 0);
    }
}

TEST_F(DragTest, PreviewFollowsThePointerAndRefusedDropsEndUnsuccessfully) {
    glm::vec2 from = ui.centre_of(cell);
    ui.mouse_move(from);
    ui.mouse_button(from, 1, true);
    ui.mouse_move(from + glm::vec2(30, 0), 1);
    ASSERT_TRUE(ui.gui().is_drag_under_way());
    Control* preview = ui.gui().drag_preview();
    ASSERT_NE(preview, nullptr);
    // The cell's centre is (132, 132), so the pointer is at (162, 132) and the preview's corner at
    // (138, 108).
    EXPECT_EQ(preview->get_global_position(), from + glm::vec2(30, 0) - glm::vec2(24, 24));
    EXPECT_EQ(preview->canvas_layer()->name(), GuiService::DRAG_PREVIEW_LAYER);
    // The preview never hides what lies under the pointer.
    ui.mouse_move(ui.centre_of(empty), 1);
    EXPECT_EQ(ui.gui().control_at(ui.centre_of(empty)), empty);
    ui.mouse_button(ui.centre_of(empty), 1, false);
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(ended, std::vector<bool>{false});
}

TEST_F(DragTest, CancelWithEscapeAndSmallMovesAreNoDrag) {
    glm::vec2 from = ui.centre_of(cell);
    ui.mouse_button(from, 1, true);
    ui.mouse_move(from + glm::vec2(6, 0), 1);  // below the threshold
    EXPECT_FALSE(ui.gui().is_drag_under_way());
    // Still the same press: the 6 px move did not use it up, and the way from (132, 132) to (640,
    // 440) passes the threshold.
    ui.mouse_move(ui.centre_of(slot), 1);
    EXPECT_TRUE(ui.gui().is_drag_under_way());
    ui.key(SDLK_ESCAPE);
    EXPECT_FALSE(ui.gui().is_drag_under_way());
    // Let go over a slot that would take a weapon: the cancelled drag must give no drop and no
    // second drag_ended.
    ui.mouse_button(ui.centre_of(slot), 1, false);
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(ended, std::vector<bool>{false});
}

TEST_F(DragTest, AButtonThatStartsADragDoesNotClickOrStayDown) {
    auto* card = tree.root()->make_child<Button>("Card", "卡片");
    card->set_position({300, 100});
    card->set_size({100, 100});
    card->drag_data_fn = [](glm::vec2) { return Var(Dict{{"kind", "pet_card"}}); };
    int clicks = 0;
    card->pressed.connect([&] { ++clicks; });
    // Dragged off, cancelled, and let go back over the card: no click.
    glm::vec2 from = ui.centre_of(card);
    ui.mouse_button(from, 1, true);
    // From (350, 150) to (390, 150) the pointer is still on the card, which ends at x = 400, so
    // the button comes up because of the drag and not because the pointer left it.
    ui.mouse_move(from + glm::vec2(40, 0), 1);
    ASSERT_TRUE(ui.gui().is_drag_under_way());
    EXPECT_FALSE(card->is_pressed());  // drawn up again while the drag goes on
    ui.key(SDLK_ESCAPE);
    ui.mouse_move(from, 1);
    ui.mouse_button(from, 1, false);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(card->is_pressed());
    // A plain click still clicks.
    EXPECT_TRUE(ui.click(card));
    EXPECT_EQ(clicks, 1);
}
