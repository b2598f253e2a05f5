// The build bag's hot bar driven like a player: slots from the bag, the hint and its tail,
// the buttons, and dragging a slot onto the ground through the real placer, with a drop
// over the bar or the sky cancelling.
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/camera3d.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/test_driver.h"
#include "game/game_setup.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"
#include "game/town_bodies/build_placer.h"
#include "game/town_screens/build_bag_ui.h"
#include "support/game_data_fixture.h"
#include "support/town_player_fake.h"

namespace {

using game::BuildBagUI;
using game::BuildPlacer;
using game::BuildState;

constexpr const char* GREEN = "scenes/GreenCity.json";

// Fixture for the tests below: one tree holding the town state, a ground box, a camera looking
// straight down, a fake player, the placer and the bar, already in edit mode when a test body
// starts. The tree owns the nodes.
class BuildBar : public GameDataTest {
protected:
    // Declared before the driver, which is built on it: members are destroyed in reverse order, so
    // the driver goes first.
    eng::SceneTree tree;
    std::unique_ptr<eng::ui::UiDriver> ui;
    // These four are plain pointers to nodes that the tree owns. SetUp fills them in, and nothing
    // here deletes them.
    BuildState* town = nullptr;
    BuildPlacer* placer = nullptr;
    BuildBagUI* bar = nullptr;
    TownPlayerFake* player = nullptr;

    void SetUp() override {
        GameDataTest::SetUp();
        // The clock is frozen at a fixed tick and moves only through advance_fake, so timing
        // doesn't depend on how fast the test runs. The fake is global, which is why TearDown puts
        // the real clock back.
        eng::clock::set_fake_ticks_msec(100000);
        ui = std::make_unique<eng::ui::UiDriver>(tree);
        town = tree.add_shared_node(std::make_unique<BuildState>());
        tree.change_scene_to_node(std::make_unique<eng::Node3D>("World"));
        tree.step(0.0);
        eng::Node* scene = tree.current_scene();
        auto* ground = scene->make_child<eng::StaticBody3D>("Ground");
        // The box is 1 high and centred at y = -0.5, so its top face lies at y = 0. It reaches
        // from -30 to 30 in x and z.
        ground->set_position({0.0f, -0.5f, 0.0f});
        ground->make_child<eng::CollisionShape3D>(eng::Shape::box({60.0f, 1.0f, 60.0f}));
        auto* cam = scene->make_child<eng::Camera3D>("Camera");
        cam->set_position({0.0f, 30.0f, 0.0f});
        // A pitch of minus a quarter turn points the camera straight down from y = 30, so the
        // middle of the view falls on the ground at (0, 0). The drag test relies on this.
        cam->set_rotation({-1.5707963f, 0.0f, 0.0f});
        cam->current = true;
        player = scene->make_child<TownPlayerFake>();
        auto p = std::make_unique<BuildPlacer>();
        // The placer is configured while still held here, before it joins the scene. The move
        // empties p, so the pointer kept for the tests is the one add_child returns.
        p->scene_path = GREEN;
        p->player = player;
        p->build_rect = {-48, -48, 96, 96};
        placer = scene->add_child(std::move(p));
        // This building counts among the placed ones of the scene, so a test that places one more
        // finds 2, not 1.
        town->add_placed("lord_manor", GREEN, {0, 0, -25}, 0.0);
        town->set_city(GREEN);
        auto* layer = tree.root()->make_child<eng::ui::CanvasLayer>("BuildBarLayer", 60);
        bar = layer->add_child(std::make_unique<BuildBagUI>());
        // The two are bound both ways: the bar hands its drags to the placer, and the placer
        // refreshes the bar. Both links are made before edit mode begins, and the steps after it
        // let the layout settle.
        bar->bind_placer(placer);
        placer->bind_hotbar(bar);
        placer->enter_edit_mode();
        ui->step(2);
    }
    void TearDown() override {
        eng::clock::use_real_clock();
        GameDataTest::TearDown();
    }
};

TEST_F(BuildBar, SlotsFollowTheBagAndTheHintCountsStacks) {
    for (int i = 0; i < BuildBagUI::SLOT_COUNT; ++i) EXPECT_NE(bar->slot(i), nullptr);
    EXPECT_EQ(bar->slot(0)->name(), "Slot0");
    struct Width {
        float w, side;
    };
    // The side shrinks with the view, from 52 at 1280 to 34 at 800 and 30 at 600. A width of 0
    // gives the full 52 rather than a collapsed slot.
    for (const Width& c : {Width{1280, 52}, Width{800, 34}, Width{600, 30}, Width{0, 52}})
        EXPECT_EQ(BuildBagUI::slot_side(c.w), c.side) << c.w;

    town->add_to_bag("wall_stone", 3);
    town->add_to_bag("house_small", 1);
    bar->refresh();
    EXPECT_EQ(bar->slot(0)->type, "wall_stone");
    EXPECT_EQ(bar->slot(0)->count_label()->get_text(), "×3");
    EXPECT_EQ(bar->slot(1)->type, "house_small");
    EXPECT_EQ(bar->slot(1)->count_label()->get_text(), "") << "a single item shows no count";
    EXPECT_EQ(bar->slot(2)->type, "");
    // The hint counts stacks, not items: three walls and one house are four items but 2 of 60.
    EXPECT_EQ(bar->hint()->get_text(), "建造背包 2 / 60 · 拖动物品到地面放置");

    // Pushed straight into the bag so that equal lamp posts stay eleven separate stacks. With the
    // wall and the house before them they take places 2 to 12, and the type without a model comes
    // last at 13. That makes 14 stacks, more than the 12 slots, so the hint gains its tail and
    // slot 11 still shows a lamp post.
    for (int i = 0; i < 11; ++i) town->bag.push_back(eng::Dict{{"type", "lamp_post"}, {"count", 1}});
    town->bag.push_back(eng::Dict{{"type", "no_model_type"}, {"count", 1}});
    bar->refresh();
    EXPECT_EQ(bar->hint()->get_text(), "建造背包 14 / 60 · 拖动物品到地面放置 · 仅显示前 12 格");
    EXPECT_EQ(bar->slot(11)->type, "lamp_post");
}

TEST_F(BuildBar, TheBarStandsWholeAndCentredAtTheBottomOfEachView) {
    town->add_to_bag("wall_stone", 3);
    bar->refresh();
    for (glm::vec2 view : {glm::vec2{1280, 720}, glm::vec2{960, 540}}) {
        SCOPED_TRACE(view.x);
        // A fresh driver is made for each view size, on the same tree and bar, then stepped so the
        // rects read below belong to that size.
        ui = std::make_unique<eng::ui::UiDriver>(tree, view);
        ui->step(2);
        const eng::ui::Rect2 screen({0, 0}, view);
        const eng::ui::Rect2 r = bar->bar_panel()->get_global_rect();
        EXPECT_NEAR(r.center().x, view.x / 2, 1.0f);
        EXPECT_NEAR(view.y - r.end().y, BuildBagUI::BAR_BOTTOM, 0.5f);
        EXPECT_GE(r.position.x, 0.0f);
        EXPECT_LE(r.end().x, view.x);
        // Every slot and the whole hint on the view.
        for (int i = 0; i < BuildBagUI::SLOT_COUNT; ++i) {
            const eng::ui::Rect2 slot = bar->slot(i)->get_global_rect();
            // The intersection equals the slot only when no part of the slot lies outside the
            // view.
            EXPECT_EQ(screen.intersection(slot), slot) << "slot " << i;
        }
        const eng::ui::Rect2 hint = bar->hint()->get_global_rect();
        EXPECT_EQ(screen.intersection(hint), hint);
        // At no less than its minimum width the hint has room for its whole text.
        EXPECT_GE(hint.size.x, bar->hint()->get_combined_minimum_size().x);
        // The hit test must find the slot itself, so no other control lying over it takes the
        // press that starts a drag.
        EXPECT_EQ(ui->gui().control_at(bar->slot(0)->get_global_rect().center()), bar->slot(0));
    }
}

TEST_F(BuildBar, TheButtons) {
    EXPECT_EQ(bar->continuous_button()->get_text(), BuildBagUI::CONTINUOUS_ON);
    // The signal is emitted directly, so this checks the handler and the label, not the pointer
    // path. Placing continuously starts on, and two presses bring it back on.
    bar->continuous_button()->pressed.emit();
    EXPECT_FALSE(town->continuous_place);
    EXPECT_EQ(bar->continuous_button()->get_text(), BuildBagUI::CONTINUOUS_OFF);
    bar->continuous_button()->pressed.emit();
    EXPECT_TRUE(town->continuous_place);
    EXPECT_EQ(bar->exit_button()->get_text(), "退出编辑");
    EXPECT_FALSE(bar->debug_button()->is_visible()) << "only with --build-debug";
    // The button is hidden here and can't be clicked, so its handler is called directly.
    bar->_on_debug_fill();
    EXPECT_EQ(town->bag_count("wall_stone"), 20);
    EXPECT_EQ(bar->slot(0)->type, game::build_db::valid_ids().front());
}

TEST_F(BuildBar, DraggingASlotOntoTheGroundBuilds) {
    town->add_to_bag("wall_stone", 1);
    bar->refresh();
    EXPECT_EQ(bar->drop_zone()->mouse_filter, eng::ui::MouseFilter::Ignore) << "edit-mode taps go through";
    EXPECT_FALSE(bar->is_build_drag(eng::Dict()));

    ASSERT_TRUE(ui->drag(bar->slot(0), bar->drop_zone()));  // the zone's centre is the screen's: ground at (0, 0)
    ui->step(2);
    EXPECT_EQ(town->bag_count("wall_stone"), 0);
    // The manor from SetUp and the wall just dropped.
    EXPECT_EQ(town->placed_in_scene(GREEN).size(), 2);
    EXPECT_FALSE(bar->drag_active());
    EXPECT_EQ(bar->drop_zone()->mouse_filter, eng::ui::MouseFilter::Ignore);
    EXPECT_EQ(placer->state, BuildPlacer::EDIT);
}

TEST_F(BuildBar, DropsOverTheBarOrTheSkyPlaceNothing) {
    town->add_to_bag("wall_stone", 2);
    bar->refresh();
    // Called without a pointer, so the payload and the placer's change of state can be checked
    // between the start of the drag and the drop.
    const eng::Var payload = bar->begin_drag("wall_stone");
    ASSERT_TRUE(payload.is_dict());
    EXPECT_EQ(eng::text(payload.as_dict(), "kind"), "build_item");
    EXPECT_EQ(placer->state, BuildPlacer::DRAG);
    const eng::ui::Rect2 r = bar->bar_panel()->get_global_rect();
    bar->drop_build(r.position + r.size * 0.5f, payload);
    EXPECT_EQ(placer->state, BuildPlacer::EDIT);
    EXPECT_FALSE(bar->drag_active());
    // A cancelled drag costs nothing: both walls are still in the bag.
    EXPECT_EQ(town->bag_count("wall_stone"), 2);

    ASSERT_TRUE(bar->begin_drag("wall_stone").is_dict()) << "a second drag after a cancelled one";
    // Leaves a valid ground position remembered in the placer. A drop that misses the ground must
    // be refused all the same; falling back on this position would build a wall and lower the
    // count.
    placer->_last_pos = {0, 0, 0};
    bar->drop_build({-5000.0f, -5000.0f}, eng::Dict{{"kind", "build_item"}, {"type", "wall_stone"}});
    EXPECT_EQ(player->toasts.back(), BuildPlacer::NO_DROP);
    EXPECT_EQ(town->bag_count("wall_stone"), 2);
    EXPECT_TRUE(bar->begin_drag("house_small").is_null()) << "none in the bag";
}

TEST_F(BuildBar, TheOptionCardStandsOverTheHouseWhereverTheWindowScalesTheUi) {
    game::game_setup::fit_screens_to_window(tree);
    const std::string house = eng::text(town->add_placed("house_small", GREEN, {6, 0, 6}, 0.0), "uid");
    // add_placed only records the house in the town; the node that can be seen and tapped is
    // spawned separately under the same uid, which is how _find_placed_node finds it.
    placer->_spawn_real("house_small", {6, 0, 6}, 0.0, house);
    auto* cam = dynamic_cast<eng::Camera3D*>(tree.current_scene()->find_child("Camera", false));
    // A tap where the player sees the house, in window pixels; where that is.
    const auto tap_house = [&] {
        const glm::vec2 seen = cam->unproject_position(placer->_find_placed_node(house)->global_position());
        eng::clock::advance_fake(0.4);
        // The camera answers in window pixels while the driver takes UI units, hence the division.
        // At a scale of 0.75, for example, pixel 480 is sent as 640.
        ui->mouse_button(seen / ui->gui().ui_scale(), 1, true);
        ui->mouse_button(seen / ui->gui().ui_scale(), 1, false);
        ui->step(1);
        return seen;
    };
    // The card's first showing measures it before its first layout (17 px off centre, whatever
    // the window): shown once first, so that what is checked here is the scale alone.
    tap_house();
    placer->_hide_option_card();
    // Two windows share the 16:9 shape and 800 by 600 is 4:3, so both the size and the proportions
    // change between rounds.
    for (const glm::vec2 window : {glm::vec2(960, 540), glm::vec2(800, 600), glm::vec2(1280, 720)}) {
        SCOPED_TRACE(testing::Message() << window.x << "x" << window.y);
        ui->gui().set_viewport_size(window);
        eng::Camera3D::set_viewport_size(window);  // the 3D view fills the window
        ui->step(2);
        const glm::vec2 seen = tap_house();
        ASSERT_EQ(placer->_selected_uid, house);
        ASSERT_TRUE(placer->option_card()->is_visible());
        const float scale = ui->gui().ui_scale();
        const eng::ui::Rect2 card = placer->option_card()->get_global_rect();
        // The card's rect is in UI units, so it is multiplied by the scale before being compared
        // with the house's window pixels.
        EXPECT_NEAR(card.center().x * scale, seen.x, 1.0f) << "centred over the house as drawn";
        EXPECT_LT(card.end().y * scale, seen.y) << "above it";
        // Together with the line above, this keeps the card's lower edge within 60 UI units over
        // the house, which is 45 pixels at a scale of 0.75.
        EXPECT_GT(card.end().y * scale, seen.y - 60 * scale) << "just above it";
        // Hidden again so that a visible card in the next round proves the new tap opened it.
        placer->_hide_option_card();
    }
    // The camera's viewport size is static and outlives this test, so it is set back for those
    // that follow.
    eng::Camera3D::set_viewport_size({1280, 720});
}

TEST_F(BuildBar, TheEditScreenSelectsRenamesAndAsksBeforeTakingBack) {
    const std::string house = eng::text(town->add_placed("house_small", GREEN, {6, 0, 6}, 0.0), "uid");
    placer->_spawn_real("house_small", {6, 0, 6}, 0.0, house);
    eng::Dict c = town->add_citizen(eng::Dict{{"name", "阿福"}, {"scene", GREEN}});
    // The citizen gets a bed in the house, so the population count can show later that a cancelled
    // recycle turned nobody out.
    c.set("house_uid", town->occupy_bed(eng::text(c, "uid"), house).get("house_uid"));
    ui->step(2);
    ASSERT_TRUE(placer->ui_root()->is_visible());
    EXPECT_FALSE(ui->shows("RotateButton")) << "the top row's turn is for a preview";

    // A tap on the house opens its card.
    auto* cam = dynamic_cast<eng::Camera3D*>(tree.current_scene()->find_child("Camera", false));
    const glm::vec2 at = cam->unproject_position(placer->_find_placed_node(house)->global_position());
    eng::clock::advance_fake(0.4);
    // The UI isn't fitted to the window in this test, so the camera's pixel is passed on
    // undivided.
    ui->mouse_button(at, 1, true);
    ui->mouse_button(at, 1, false);
    ui->step(1);
    ASSERT_EQ(placer->_selected_uid, house);
    EXPECT_TRUE(placer->option_card()->is_visible());
    EXPECT_EQ(placer->option_card_name()->get_text(), game::build_db::get_build_name("house_small"));

    ASSERT_TRUE(ui->click(ui->find("RenameOption")));
    ASSERT_TRUE(placer->rename_dialog()->is_visible());
    // The dialog's title keeps the panel's margin, off its left edge.
    ui->step();
    const auto* hint = dynamic_cast<eng::ui::Control*>(placer->rename_dialog()->find_child("Hint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_GE(hint->get_global_position().x - placer->rename_dialog()->get_global_position().x, 8.0f);
    // Emptied first, so that the typed characters are the whole new name.
    placer->rename_line()->set_text("");
    ui->focus(placer->rename_line());
    ui->type("一二三四五六七八九十甲乙丙");  // 13 characters
    ASSERT_TRUE(ui->click(ui->find("RenameOk")));
    // Twelve of the thirteen characters are kept and the last one typed is dropped. The card shows
    // the same shortened name.
    EXPECT_EQ(town->placed_name(house), "一二三四五六七八九十甲乙");
    EXPECT_EQ(placer->option_card_name()->get_text(), "一二三四五六七八九十甲乙");
    EXPECT_FALSE(placer->rename_dialog()->is_visible());

    ASSERT_TRUE(ui->click(ui->find("RecycleOption")));
    EXPECT_TRUE(placer->confirm_dialog()->is_visible());
    EXPECT_EQ(placer->_confirm_step, 3);
    ASSERT_TRUE(ui->click(ui->find("ConfirmCancel")));
    EXPECT_FALSE(placer->confirm_dialog()->is_visible());
    EXPECT_EQ(town->pop_used(), 1);
    // Cancelling left the option card open, so the same button can be clicked again without
    // another tap on the house.
    ASSERT_TRUE(ui->click(ui->find("RecycleOption")));
    ASSERT_TRUE(ui->click(ui->find("ConfirmOk")));
    EXPECT_EQ(town->bag_count("house_small"), 1);
    EXPECT_FALSE(placer->option_card()->is_visible());
    EXPECT_EQ(bar->slot(0)->type, "house_small") << "taking back refreshes the bar at once";

    ui->key(SDLK_ESCAPE);
    EXPECT_EQ(placer->state, BuildPlacer::OFF) << "Escape leaves edit mode";
    EXPECT_FALSE(placer->ui_root()->is_visible());
}

}  // namespace
