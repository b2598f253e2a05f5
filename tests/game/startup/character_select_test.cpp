/*
 * Drives the character selection screen from the outside, with clicks, taps, drags, keys and
 * controller input, then checks the resulting selection, strip position, cards and texts.
 * SelectTest opens the screen through the main menu before each of its tests, so they start with
 * card 0 selected. The selected index changes during the input or the call itself, while the strip
 * needs frames to scroll there. That is why many checks of scroll() follow step(30), and index
 * checks often need no step. The last test uses the plain menu fixture, because its catalogue must
 * be empty before the screen is opened.
 */
#include <gtest/gtest.h>

#include <SDL_gamecontroller.h>
#include <SDL_keycode.h>

#include "engine/render/animation.h"
#include "engine/render/animation_player.h"
#include "engine/render/model_instance.h"
#include "engine/render/sub_viewport.h"
#include "main_menu_fixture.h"

using namespace game;

namespace {

struct SelectTest : MainMenuTest {
    void SetUp() override {
        MainMenuTest::SetUp();
        open_past_splash();
        // A fatal failure here or below makes gtest skip the test body, so no test goes on to use
        // a screen that did not open.
        ASSERT_TRUE(click("开始游戏"));
        step(30);  // the first selection lands at the end of the frame; let its snap finish
        ASSERT_TRUE(select() && select()->is_visible_in_tree());
    }
    eng::ui::ScrollContainer* strip() { return select()->strip(); }
    // The pointer is borrowed from the card entry, which keeps ownership. The index is not checked
    // here, so callers must stay within the catalogue.
    eng::ui::Control* card(int i) { return select()->cards()[i].root.get(); }
    float scroll() { return strip()->get_h_scroll(); }
};

}  // namespace

TEST_F(SelectTest, CardsFollowTheCatalogueAndOnlyTheSelectedHoldsAModel) {
    std::vector<std::string> ids = character_catalog::ids();
    ASSERT_EQ(select()->cards().size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(select()->cards()[i].id, ids[i]);
        EXPECT_EQ(card(int(i))->name(), "Card_" + ids[i]);
    }
    EXPECT_EQ(select()->selected_index(), 0);
    ASSERT_TRUE(select()->cards()[0].model) << "the stand-in hero turns in the first card";
    eng::AnimationPlayer* player = eng::find_animation_player(select()->cards()[0].model.get());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->current_animation(), "idle");
    EXPECT_TRUE(player->get_animation("idle")->loop);

    // Moving away from card 0 must undo its whole selected state: the model is released, its
    // viewport container hidden and the icon shown again.
    select()->_select_index(4);
    step(30);
    EXPECT_EQ(select()->selected_id(), ids[4]);
    EXPECT_TRUE(select()->cards()[4].model);
    EXPECT_TRUE(select()->cards()[4].svc->is_visible());
    EXPECT_FALSE(select()->cards()[0].model);
    EXPECT_FALSE(select()->cards()[0].svc->is_visible());
    EXPECT_TRUE(select()->cards()[0].icon->is_visible());
    int models = 0;
    // Each model counts as 0 or 1, so the sum also catches a model left behind on a card that is
    // not checked by name above.
    for (const auto& c : select()->cards()) models += bool(c.model);
    EXPECT_EQ(models, 1);
    EXPECT_FLOAT_EQ(scroll(), 4 * CharacterSelect::CARD_STEP);
}

TEST_F(SelectTest, ScalesAndPullsAroundTheSelection) {
    // Nothing is stepped after this call, so with false as second argument the scales and offsets
    // must be final when it returns.
    select()->_select_index(5, false);
    struct Case {
        int index;
        float scale, dx;
    };
    // Scale falls with the distance d from card 5: 1.0, then 0.8, then 0.6 from two cards on. The
    // pull towards the selection is 60 * (d - 1) px: card 3 (d = 2) moves 60 right, card 0 (d = 5)
    // moves 240 right, and card 11 (d = 6) moves 300 left.
    for (Case c : {Case{5, 1.0f, 0}, {4, 0.8f, 0}, {6, 0.8f, 0}, {3, 0.6f, 60}, {7, 0.6f, -60}, {0, 0.6f, 240},
                   {11, 0.6f, -300}}) {
        SCOPED_TRACE(c.index);
        EXPECT_FLOAT_EQ(card(c.index)->get_scale().x, c.scale);
        EXPECT_FLOAT_EQ(card(c.index)->get_offset(eng::ui::SIDE_LEFT), c.dx);
    }
    EXPECT_EQ(card(5)->find_child("Name")->name(), "Name");
    auto* name = dynamic_cast<eng::ui::Label*>(card(5)->find_child("Name"));
    EXPECT_EQ(name->get_theme_color("font_color"), menu_ui::COLOR_GOLD);
    // Card 0 was selected during SetUp, so this also shows that losing the selection gives the
    // name its normal colour back.
    auto* old = dynamic_cast<eng::ui::Label*>(card(0)->find_child("Name"));
    EXPECT_EQ(old->get_theme_color("font_color"), menu_ui::COLOR_TEXT);
}

TEST_F(SelectTest, TapSelectsTheTappedCard) {
    ASSERT_TRUE(ui->tap(card(1)));
    step(30);
    EXPECT_EQ(select()->selected_index(), 1);
    EXPECT_FLOAT_EQ(scroll(), CharacterSelect::CARD_STEP) << "the strip snaps the tapped card to the middle";
    ASSERT_TRUE(ui->click(card(2)));
    step(30);
    EXPECT_EQ(select()->selected_index(), 2);
}

TEST_F(SelectTest, ShortDragIsATapAndALongOneSelectsTheNearestCard) {
    // 5 px of dragging on card 1 still taps it.
    glm::vec2 at = ui->centre_of(card(1));
    ui->drag_by(at, {-5, 0}, false, 5);
    step(30);
    EXPECT_EQ(select()->selected_index(), 1);

    // Exactly 6 px is a drag: the card nearest to where the strip stopped wins.
    select()->_select_index(0);
    // The first half left card 1 selected. Starting again from card 0 at scroll 0 makes the
    // outcomes differ: a tap would select 1, a drag stays on 0.
    step(30);
    at = ui->centre_of(card(1));
    ui->drag_by(at, {-6, 0}, false, 6);
    step(30);
    EXPECT_EQ(select()->selected_index(), 0) << "6 px moves the strip to 6 px, nearest card 0";

    // Dragging the strip 1.5 card steps to the left lands on card 2 (halves go up).
    ui->drag_by(ui->centre_of(strip()), {-381, 0}, false, 12);
    // 381 px is 1.5 steps of 254 px, so the strip stops exactly between cards 1 and 2, then snaps
    // on to 508.
    step(30);
    EXPECT_EQ(select()->selected_index(), 2);
    EXPECT_FLOAT_EQ(scroll(), 2 * CharacterSelect::CARD_STEP);
}

TEST_F(SelectTest, NearestIndexRoundsHalvesUpAndClamps) {
    struct Case {
        float offset;
        int index;
    };
    // With a step of 254 px, 380 / 254 is just under 1.5 and gives 1, while 381 / 254 is exactly
    // 1.5 and gives 2. Offsets beyond either end must yield the first or last card.
    for (Case c : {Case{380, 1}, {381, 2}, {0, 0}, {-50, 0}, {1e6f, 11}}) {
        strip()->set_h_scroll(c.offset);
        EXPECT_EQ(select()->_nearest_index(), std::min(c.index, int(select()->cards().size()) - 1)) << c.offset;
    }
}

TEST_F(SelectTest, ButtonsAndArrowKeysStepThroughTheCards) {
    ASSERT_TRUE(click("◀  上一个"));
    EXPECT_EQ(select()->selected_index(), 0) << "nothing before the first card";
    ASSERT_TRUE(click("下一个  ▶"));
    EXPECT_EQ(select()->selected_index(), 1);
    ui->key(SDLK_RIGHT);
    ui->key(SDLK_RIGHT);
    EXPECT_EQ(select()->selected_index(), 3);
    ui->key(SDLK_LEFT);
    EXPECT_EQ(select()->selected_index(), 2);
    select()->_select_index(11);
    // The last card is the end of the row: another step forward stays on 11 and does not wrap
    // round to 0.
    ASSERT_TRUE(click("下一个  ▶"));
    EXPECT_EQ(select()->selected_index(), 11);
    step(30);
    EXPECT_FLOAT_EQ(scroll(), 11 * CharacterSelect::CARD_STEP);
}

TEST_F(SelectTest, AControllersDpadAndStickStepLikeTheArrowKeys) {
    select()->_select_index(2);
    ui->pad_button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(select()->selected_index(), 3);
    ui->pad_button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    ui->pad_button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    EXPECT_EQ(select()->selected_index(), 1);
    // The stick steps once per push, however long it rests there.
    ui->pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 0.9f);
    EXPECT_EQ(select()->selected_index(), 2);
    ui->pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 0.0f);
    // The push to the left counts after the stick has been back at the centre. Centring must not
    // step by itself, so the two calls together move the selection by one, from 2 to 1.
    ui->pad_axis(SDL_CONTROLLER_AXIS_LEFTX, -1.0f);
    EXPECT_EQ(select()->selected_index(), 1);
    ui->pad_button(SDL_CONTROLLER_BUTTON_A);
    ui->pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 1.0f);
    EXPECT_EQ(select()->selected_index(), 1) << "other buttons and axes do not step";
}

TEST_F(SelectTest, InformationPanelAndDotsDescribeTheSelection) {
    select()->_select_index(1);
    std::string text = select()->info()->get_text();
    std::string id = select()->selected_id();
    EXPECT_TRUE(text.starts_with("[b][color=#" + menu_ui::hex(menu_ui::COLOR_GOLD) + "]" +
                                 character_catalog::display_name(id) + "[/color][/b]  "))
        << text;
    EXPECT_NE(text.find("Lv.1"), std::string::npos);
    // The expected stats come from the same catalogue functions, so this checks the label and
    // placement, not the figures.
    EXPECT_NE(text.find("初始属性[/color]  " + character_catalog::format_stats(character_catalog::base_stats(id))),
              std::string::npos);
    // Without a skill table or equipment catalogue the ids stand in for the names.
    EXPECT_NE(text.find("初始技能[/color]  " + character_catalog::skills(id)[0].as_text() + "（）"), std::string::npos)
        << text;

    auto* dots = select()->find_child("Dots");
    ASSERT_EQ(dots->child_count(), 12);
    auto dot = [&](int i) { return dynamic_cast<eng::ui::Label*>(dots->child(i))->get_theme_color("font_color"); };
    // The dot of the selected card is gold; an unselected one is dimmed through its alpha.
    EXPECT_EQ(dot(1), menu_ui::COLOR_GOLD);
    EXPECT_FLOAT_EQ(dot(0).a, 0.45f);
}

TEST_F(SelectTest, SkillAndItemTextsFromTheTables) {
    write_data("data/skills.json", R"({"slash":{"name":"斩击","desc":"挥剑一击"},"heal":{"name":"治疗"}})");
    write_data("data/equipment.json", R"({"sword":{"name":"铁剑"}})");
    write_data("data/characters.json", R"({"characters":{
        "a":{"skills":["slash","heal"],"items":[{"type":"sword","count":2},{"type":"potion"},{"count":3},"junk"]},
        "b":{"items":[{"count":1}]}, "c":{}}})");
    // SetUp has already shown the screen with the earlier tables, so the cached data and the
    // catalogues built from it must be dropped after the new files are written and before the
    // texts are read.
    DataLoader::clear_cache_for_tests();
    character_catalog::reset();
    skill_db::reset();
    item_db::reset();
    // A skill without a description keeps its empty brackets, as "heal" does.
    EXPECT_EQ(CharacterSelect::_skill_text("a"), "斩击（挥剑一击）  治疗（）");
    // The potion has no entry in the equipment table, so its id is shown, and its missing count
    // reads as 1. The entry without a type and the bare string are left out.
    EXPECT_EQ(CharacterSelect::_item_text("a"), "铁剑 ×2  potion ×1");
    // The sole entry has no type, so nothing remains and the text is the same as for a character
    // without items.
    EXPECT_EQ(CharacterSelect::_item_text("b"), "无");
    EXPECT_EQ(CharacterSelect::_skill_text("c"), "无（靠拾取装备/技能书习得）");
    EXPECT_EQ(CharacterSelect::_item_text("c"), "无");
}

TEST_F(SelectTest, BackKeepsTheSelectionAndStartEntersTheFirstScene) {
    select()->_select_index(2);
    ASSERT_TRUE(click("返回主菜单"));
    step();
    EXPECT_FALSE(select()->is_visible_in_tree());
    EXPECT_TRUE(shows("开始游戏"));
    ASSERT_TRUE(click("开始游戏"));
    step(30);
    // Opening the screen again must not repeat the first selection of card 0.
    EXPECT_EQ(select()->selected_index(), 2) << "returning keeps the selection and its model";
    EXPECT_TRUE(select()->cards()[2].model);

    ASSERT_TRUE(click("StartButton"));
    ASSERT_TRUE(wait_for_scene_change());
    EXPECT_EQ(game_state::get_character_id(), character_catalog::ids()[2]);
}

TEST_F(SelectTest, MissingModelKeepsTheImageAndWarns) {
    eng::set_stand_ins_enabled(false);
    eng::clear_model_cache();
    log.clear();
    select()->_select_index(6);
    EXPECT_FALSE(select()->cards()[6].model);
    EXPECT_TRUE(select()->cards()[6].icon->is_visible());
    EXPECT_TRUE(select()->cards()[6].icon->get_texture()) << "the hero's own picture";
    EXPECT_FALSE(select()->cards()[6].svc->is_visible());
    EXPECT_TRUE(log.contains("角色模型不存在，退回 PNG 图标: " + character_catalog::model_path(select()->selected_id()),
                             eng::log::Level::Warning));
    eng::set_stand_ins_enabled(true);
    eng::clear_model_cache();
}

TEST_F(SelectTest, PreviewTurnsAndOnlyTheSelectedWorldDraws) {
    step(60);
    // The 30 frames from SetUp and the 60 here make 90 frames of 1/60 s, or 1.5 s of turning.
    EXPECT_NEAR(select()->spin_angle(), 90 * (1.0 / 60.0) * CharacterSelect::PREVIEW_SPIN_SPEED, 0.02);
    for (size_t i = 0; i < select()->cards().size(); ++i)
        EXPECT_EQ(select()->cards()[i].vp->visible, i == 0) << i;
    select()->_select_index(1);
    // Read without another step, because a further frame would already have added to the angle
    // that the new selection resets.
    EXPECT_DOUBLE_EQ(select()->spin_angle(), 0.0);
}

TEST_F(SelectTest, TouchSwipeScrollsTheStripAndLandsOnTheNearestCard) {
    ui->drag_by(ui->centre_of(card(0)), {-520, 0}, /*touch=*/true, 16);
    step(30);
    EXPECT_EQ(select()->selected_index(), 2) << "520 px is just over two card steps";
    EXPECT_FLOAT_EQ(scroll(), 2 * CharacterSelect::CARD_STEP);

    ASSERT_TRUE(ui->tap(card(3)));
    step(30);
    EXPECT_EQ(select()->selected_index(), 3) << "a tap after a swipe is a tap again";

    // A screen used with both a mouse and a finger: the mouse's drag is over once a finger comes down.
    ui->drag_by(ui->centre_of(strip()), {260, 0}, false, 12);
    // Card 3 rests at 762 px. Dragging 260 px to the right leaves 502, which is 1.98 steps and so
    // lands on card 2.
    step(30);
    ASSERT_EQ(select()->selected_index(), 2);
    ASSERT_TRUE(ui->tap(card(4)));
    step(30);
    EXPECT_EQ(select()->selected_index(), 4) << "a tap after a mouse drag is a tap again";
}

TEST_F(MainMenuTest, EmptyCatalogueSelectsNothingAndStartDoesNothing) {
    // The file has to be in place before the menu opens, so that the screen builds its cards from
    // the empty catalogue.
    write_data("data/characters.json", R"({"characters":{}})");
    open_past_splash();
    ASSERT_TRUE(click("开始游戏"));
    step(2);
    ASSERT_TRUE(select()->is_visible_in_tree());
    EXPECT_TRUE(select()->cards().empty());
    // The buttons can still be clicked with no cards; the checks below show that they neither
    // select anything nor begin a scene change.
    for (const char* button : {"下一个  ▶", "◀  上一个", "StartButton"}) EXPECT_TRUE(click(button)) << button;
    ui->key(SDLK_RIGHT);
    step(2);
    // An index of -1 stands for no selection, so code that indexes the cards with it must check
    // first.
    EXPECT_EQ(select()->selected_index(), -1);
    EXPECT_FALSE(menu()->is_switching());
    EXPECT_EQ(menu()->switching_to(), "");
}
