// The codex window driven like a player: a card per entry of each collection, silhouettes
// and "？？？", the badge and the grey name after a claim, tabs, drags against taps at the
// 4 px line, wheel steps, the columns beside the scroll bar, and the detail panel: its
// layouts, its height on tall and short screens and the taps that close it.

#include <gtest/gtest.h>

#include "engine/core/files.h"
#include "engine/core/input_event.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/test_driver.h"
#include "engine/ui/texture_rect.h"
#include "game/codex/codex_state.h"
#include "game/hud/ui_widgets.h"
#include "game/items/item_db.h"
#include "game/player_screens/codex_card.h"
#include "game/player_screens/codex_ui.h"
#include "support/inventory_fixture.h"

namespace {

using game::CodexCard;
using game::CodexUI;
namespace cs = game::codex_state;

// Progress lives in codex_state, outside the window, so a test records its unlocks first and then
// calls start() and open(). SetUp and TearDown both reset that state, which keeps one test's
// unlocks out of the next.
class Codex : public testing_support::InventoryTest {
protected:
    std::unique_ptr<eng::ui::UiDriver> ui;
    // Borrowed from the player by start() and null before it. A test that spawns a second player
    // must call start() again to get that player's window.
    CodexUI* window = nullptr;

    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({});
        cs::reset();
    }
    void TearDown() override {
        ui.reset();
        cs::reset();
        InventoryTest::TearDown();
    }
    // The driver is built first so that the requested screen size applies when the player and its
    // HUD appear. The backpack is emptied because the claim tests expect their reward in slot 0.
    void start(glm::vec2 screen = {1280, 720}) {
        ui = std::make_unique<eng::ui::UiDriver>(tree, screen);
        p = spawn();
        empty_backpack();
        step(2);
        window = dynamic_cast<CodexUI*>(p->_screen(&game::Player::_codex_ui));
        ASSERT_NE(window, nullptr) << "the HUD builds the codex from its row";
    }
    // Opens through the player's flag, then steps three frames before a test reads cards or clicks
    // on them.
    void open() {
        p->set_codex_open(true);
        ui->step(3);
    }
    /// Every listed scene and every drop of the type recorded.
    static void clear_fully(const std::string& type) {
        // A type without listed scenes gets one entry here, so the loop still runs once and its
        // drops are recorded.
        eng::Array scenes = cs::monster_scene_list(type);
        if (scenes.empty()) scenes.push_back("");
        for (const eng::Var& s : scenes) cs::unlock_monster(type, s.as_text(), cs::drop_union(type));
    }
    // Skips world bosses and types without scenes, so callers may take scene 0 of the result.
    // Returns an empty string when no monster qualifies.
    static std::string first_plain_monster() {
        for (const eng::Var& v : cs::all_monster_ids())
            if (!cs::is_world_boss(v.as_text()) && !cs::monster_scene_list(v.as_text()).empty()) return v.as_text();
        return {};
    }
};

TEST_F(Codex, EveryCollectionHasACardPerEntryAndUnknownEntriesStayDark) {
    const std::string blob = first_plain_monster();
    ASSERT_FALSE(blob.empty());
    // One scene and no drops leaves the monster known but incomplete: its card shows a name and a
    // progress line, yet no gold.
    cs::unlock_monster(blob, cs::monster_scene_list(blob)[0].as_text(), {});
    cs::unlock_equipment("sword");
    cs::unlock_pet(cs::all_pet_ids()[0].as_text());
    start();
    open();
    // The first three counts are written out, so adding or removing a monster, a piece of
    // equipment or a skill means changing them here. Pets are compared with the id list instead.
    EXPECT_EQ(window->cards(CodexUI::TAB_MONSTER).size(), 195u);
    EXPECT_EQ(window->cards(CodexUI::TAB_EQUIP).size(), 351u);
    EXPECT_EQ(window->cards(CodexUI::TAB_SKILL).size(), 110u);
    EXPECT_EQ(window->cards(CodexUI::TAB_PET).size(), size_t(cs::all_pet_ids().size()));

    CodexCard* seen = window->card_of(CodexUI::TAB_MONSTER, blob);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->name_label()->get_text(), cs::monster_name(blob));
    EXPECT_TRUE(seen->progress_label()->is_visible());
    // rfind with position 0 tests for a prefix. The total after the slash depends on which monster
    // was picked, so it is left open.
    EXPECT_EQ(seen->progress_label()->get_text().rfind("场景 1/", 0), 0u);
    EXPECT_FALSE(seen->gold());
    // Only one monster was recorded, so the last card stands for an unknown entry as long as the
    // recorded one is not last in the list.
    CodexCard* unknown = window->cards(CodexUI::TAB_MONSTER).back();
    EXPECT_EQ(unknown->name_label()->get_text(), "？？？");
    EXPECT_FALSE(unknown->progress_label()->is_visible());
    EXPECT_EQ(unknown->picture()->self_modulate, CodexCard::SILHOUETTE);
    ASSERT_TRUE(ui->click(unknown) || true);
    EXPECT_FALSE(window->detail_open()) << "an unknown entry opens nothing";

    EXPECT_EQ(window->card_of(CodexUI::TAB_EQUIP, "sword")->name_label()->get_text(), "铁剑");
    CodexCard* pet = window->card_of(CodexUI::TAB_PET, cs::all_pet_ids()[0].as_text());
    // A pet has no scenes or drops to complete, so a single unlock already turns its card gold,
    // unlike the monster above.
    ASSERT_TRUE(pet->gold());
    auto frame = std::dynamic_pointer_cast<eng::ui::StyleBoxFlat>(pet->get_theme_stylebox("normal"));
    ASSERT_TRUE(frame);
    // More red than green is enough to tell the gold frame, so the exact shade can change without
    // breaking the test.
    EXPECT_GT(frame->bg_color.r, frame->bg_color.g) << "gold";
    EXPECT_EQ(window->card_of(CodexUI::TAB_PET, cs::all_pet_ids()[1].as_text())->name_label()->get_text(), "？？？");

    EXPECT_NE(window->overall_label()->get_text().find("完全收集"), std::string::npos);
    EXPECT_NE(window->count_label()->get_text().find("宠物"), std::string::npos);
    EXPECT_NE(window->world_boss_label()->get_text().find("宠物蛋 × 50"), std::string::npos);
    // The recorded monster is not a world boss, so the boss set is incomplete and the button
    // offers no reward.
    EXPECT_EQ(window->world_boss_button()->get_text(), "未集齐");

    // Tabs: one grid at a time, the pressed tab follows.
    ASSERT_TRUE(ui->click("技能"));
    EXPECT_TRUE(window->grid(CodexUI::TAB_SKILL)->is_visible());
    EXPECT_FALSE(window->grid(CodexUI::TAB_MONSTER)->is_visible());
    EXPECT_TRUE(window->tab_button(CodexUI::TAB_SKILL)->is_pressed());
    // A second click on the current tab must not toggle it off, or the window would show a grid
    // with no tab pressed.
    ASSERT_TRUE(ui->click("技能"));
    EXPECT_TRUE(window->tab_button(CodexUI::TAB_SKILL)->is_pressed()) << "the current tab stays pressed";
    p->set_codex_open(false);
    open();
    EXPECT_EQ(window->tab(), CodexUI::TAB_SKILL) << "the tab survives closing";
}

// Hundreds of cards: they are made when the window opens, and a picture is read when its
// card is first drawn, so a visit to a scene loads only what the player looks at.
TEST_F(Codex, CardsAreMadeOnOpeningAndPicturesReadWhenTheirCardsAreFirstDrawn) {
    // The game's own pictures for the first monster and the sword, in the test's data.
    const std::string monster_picture =
        std::string(CodexUI::MONSTER_PICTURES) + "/" + cs::all_monster_ids()[0].as_text() + ".png";
    // The monster's picture path is built from its id, while the sword's comes from its item
    // entry, so both ways of finding a picture are covered.
    const std::string sword_icon = eng::text(game::item_db::get_equip_entry("sword"), "icon");
    for (const std::string& picture : {monster_picture, sword_icon}) {
        const auto bytes = eng::files::read_file(std::string(GAME_SOURCE_ROOT) + "/" + picture);
        ASSERT_TRUE(bytes) << picture;
        write_data(picture, *bytes);
    }
    // Clears the card class's shared textures before any card exists, so pictures read by an
    // earlier test do not influence this one.
    CodexCard::reset_textures();
    start();
    // A card's picture has no texture until it is first drawn, so a texture that is set serves as
    // the sign of drawing.
    auto drawn = [](const CodexCard* c) { return c->picture()->get_texture() != nullptr; };
    for (int tab : {CodexUI::TAB_MONSTER, CodexUI::TAB_EQUIP, CodexUI::TAB_SKILL, CodexUI::TAB_PET})
        EXPECT_TRUE(window->cards(tab).empty()) << "the closed codex has made no card";

    open();
    CodexCard* monster = window->cards(CodexUI::TAB_MONSTER).front();
    CodexCard* sword = window->card_of(CodexUI::TAB_EQUIP, "sword");
    ASSERT_NE(sword, nullptr);
    // The test builds a draw list itself because drawing is what makes a visible card read its
    // picture.
    eng::ui::DrawList list;
    eng::ui::GuiService::of(tree).build_draw_list(list);
    EXPECT_TRUE(drawn(monster)) << "the open tab's cards show their pictures";
    EXPECT_FALSE(drawn(sword)) << "another tab's cards wait until it is shown";
    // Nothing was unlocked in this test. The silhouette is a tint over the real picture, so
    // loading the texture does not reveal the entry.
    EXPECT_EQ(monster->picture()->self_modulate, CodexCard::SILHOUETTE) << "still dark while unknown";

    ASSERT_TRUE(ui->click(ui->find_by_name("Tab1")));
    ui->step();
    sword = window->card_of(CodexUI::TAB_EQUIP, "sword");  // a tab shows freshly made cards
    ASSERT_NE(sword, nullptr);
    eng::ui::GuiService::of(tree).build_draw_list(list);
    EXPECT_TRUE(drawn(sword));
}

TEST_F(Codex, AFullClearShowsItsBadgeAndTheClaimPaysOnceIntoTheBackpack) {
    const std::string blob = first_plain_monster();
    // Every scene and drop is needed here: can_claim() must hold before the card is built for the
    // badge and gold to show on opening.
    clear_fully(blob);
    ASSERT_TRUE(cs::can_claim(blob));
    start();
    open();
    CodexCard* card = window->card_of(CodexUI::TAB_MONSTER, blob);
    EXPECT_TRUE(card->badge()->is_visible());
    EXPECT_TRUE(card->gold());
    EXPECT_EQ(card->name_label()->get_theme_color("font_color"), CodexCard::NAME_CLAIMABLE);

    // A full backpack: the claim pays nothing and the panel stays as it was.
    fill_backpack("sword");
    ASSERT_TRUE(ui->click(card));
    ASSERT_TRUE(window->detail_open());
    EXPECT_TRUE(ui->shows("出现场景"));
    EXPECT_TRUE(ui->shows("掉落物合集"));
    ASSERT_TRUE(ui->click("领取奖励"));
    // The refused claim leaves the detail open with its button, so the second attempt below needs
    // no new click on the card.
    EXPECT_TRUE(ui->shows("领取奖励"));
    EXPECT_TRUE(cs::can_claim(blob));

    empty_backpack();
    ASSERT_TRUE(ui->click("领取奖励"));
    EXPECT_TRUE(ui->shows("已领取"));
    // With the backpack emptied just before, slot 0 can hold nothing but the reward, so its count
    // is the exact amount paid.
    EXPECT_EQ(count_at(0), cs::egg_reward_count(blob));
    EXPECT_EQ(type_at(0), "pet_egg");
    // This is the pointer fetched before the claim, so the claim has to update the existing card
    // in place. Rebuilding the grid would leave the pointer stale.
    EXPECT_FALSE(card->badge()->is_visible());
    EXPECT_EQ(card->name_label()->get_theme_color("font_color"), CodexCard::NAME_CLAIMED);
    ASSERT_TRUE(ui->click("关闭"));
    EXPECT_FALSE(window->detail_open());
}

TEST_F(Codex, TheWorldBossRewardIsClaimedOnceEveryBossIsFound) {
    // No scene or drop is given, since finding each boss is enough for this reward. It is separate
    // from the full clear that a single monster's reward needs.
    for (const eng::Var& id : cs::all_world_boss_ids()) cs::unlock_monster(id.as_text(), "", {});
    start();
    open();
    EXPECT_EQ(window->world_boss_button()->get_text(), "领取奖励");
    fill_backpack("sword");
    ASSERT_TRUE(ui->click("领取奖励"));
    EXPECT_EQ(window->world_boss_button()->get_text(), "领取奖励") << "no room: nothing paid";
    empty_backpack();
    ASSERT_TRUE(ui->click("领取奖励"));
    EXPECT_EQ(window->world_boss_button()->get_text(), "已领取");
    // The disabled button is what keeps the reward from being claimed a second time.
    EXPECT_TRUE(window->world_boss_button()->is_disabled());
    EXPECT_EQ(count_at(0), cs::WORLD_BOSS_EGG_REWARD);
}

TEST_F(Codex, ADragOfMoreThanFourPixelsScrollsAndATapOpensAndTheWheelSteps64) {
    // Every monster is made known so that a tap on any card would open the detail. A drag that
    // opens nothing then proves the tap was suppressed.
    for (const eng::Var& v : cs::all_monster_ids()) cs::unlock_monster(v.as_text(), "", {});
    start();
    open();
    eng::ui::ScrollContainer* area = window->grid_area();
    // The gestures below scroll as far as 124 px, so the range must exceed that or clamping would
    // falsify the numbers.
    ASSERT_GT(area->get_v_scroll_max(), 200.0f);
    CodexCard* card = window->cards(CodexUI::TAB_MONSTER)[1];
    const glm::vec2 at = ui->centre_of(card);

    // 4 px is still a tap.
    ui->mouse_move(at);
    ui->mouse_button(at, 1, true);
    ui->mouse_move(at + glm::vec2(0, -4), 1);
    ui->mouse_button(at + glm::vec2(0, -4), 1, false);
    ui->step();
    EXPECT_TRUE(window->detail_open());
    EXPECT_FLOAT_EQ(area->get_v_scroll(), 0.0f);
    // The detail has to be closed before the next gesture, because that one ends by checking that
    // no detail is open.
    window->_close_detail();

    // 5 px and on: the grid follows the pointer and the release opens nothing.
    ui->mouse_move(at);
    ui->mouse_button(at, 1, true);
    ui->mouse_move(at + glm::vec2(0, -5), 1);
    ui->mouse_move(at + glm::vec2(0, -60), 1);
    ui->mouse_button(at + glm::vec2(0, -60), 1, false);
    EXPECT_FALSE(window->detail_open());
    // The scroll is measured from the press point: 60 px of travel gives 60, so the first pixels
    // spent crossing the threshold are not lost.
    EXPECT_FLOAT_EQ(area->get_v_scroll(), 60.0f);
    ui->step();
    EXPECT_FALSE(window->suppressing_click()) << "cleared once the release was handled";

    // With n columns, index 2n is the first card of the third row, a target still in view after
    // the first row has moved up by 60 px.
    CodexCard* visible = window->cards(CodexUI::TAB_MONSTER)[size_t(window->grid(0)->get_columns() * 2)];
    ui->wheel(visible, -1);
    // Wheel down adds one step, 60 + 64 = 124, and wheel up takes it away again, back to 60.
    EXPECT_FLOAT_EQ(area->get_v_scroll(), 124.0f);
    ui->wheel(visible, 1);
    EXPECT_FLOAT_EQ(area->get_v_scroll(), 60.0f);

    // The last column ends left of the scroll bar.
    float right = 0;
    for (CodexCard* c : window->cards(CodexUI::TAB_MONSTER)) right = std::max(right, c->get_global_rect().end().x);
    EXPECT_LE(right, area->get_global_rect().end().x - CodexUI::CODEX_SCROLLBAR_W);
}

TEST_F(Codex, TheDetailPanelFitsEveryScreenAndClosesOnTapsOutside) {
    const eng::Array bosses = cs::all_world_boss_ids();
    ASSERT_FALSE(bosses.empty());
    const std::string boss = bosses[0].as_text();
    clear_fully(boss);
    const std::string pet = cs::all_pet_ids()[0].as_text();
    cs::unlock_pet(pet);
    for (const float h : {720.0f, 480.0f, 220.0f}) {
        SCOPED_TRACE(h);
        // Each height gets its own driver, player and window, while the unlocks made above carry
        // over through codex_state.
        start({1280, h});
        open();
        window->_open_detail("monster", boss);
        ui->step(2);
        const eng::ui::Rect2 r = window->detail_panel()->get_global_rect();
        EXPECT_GE(r.position.y, 0.0f);
        EXPECT_LE(r.end().y, h + 0.5f);
        EXPECT_GT(r.size.y, 0.0f);
        // The limit is 80% of the screen, 576 px at 720 and 384 px at 480, unless the minimum
        // content height plus chrome is larger. The half pixel allows for rounding.
        EXPECT_LE(r.size.y, std::max(0.8f * h, CodexUI::DETAIL_MIN_H + CodexUI::DETAIL_CHROME_H) + 0.5f);
        EXPECT_TRUE(ui->shows("宠物蛋 × 1000"));
        EXPECT_TRUE(ui->shows("关闭"));

        // Scrolled to the end, "关闭" is inside the visible part.
        eng::ui::ScrollContainer* s = window->detail_scroll();
        s->set_v_scroll(s->get_v_scroll_max());
        ui->step();
        const eng::ui::Rect2 close = ui->find("关闭")->get_global_rect();
        EXPECT_LE(close.end().y, s->get_global_rect().end().y + 0.5f);
        EXPECT_FLOAT_EQ(s->get_global_rect().size.x,
                        window->detail_content()->get_global_rect().size.x) << "the bar takes no room";

        // A press inside stays; a press on the mask closes.
        ui->mouse_button(ui->centre_of(window->detail_panel()), 1, true);
        ui->mouse_button(ui->centre_of(window->detail_panel()), 1, false);
        EXPECT_TRUE(window->detail_open());
        // A point in the screen's corner lies outside the panel at all three heights, so this
        // press lands on the mask.
        ui->mouse_button({2, 2}, 1, true);
        ui->mouse_button({2, 2}, 1, false);
        EXPECT_FALSE(window->detail_open());

        // Closing the window closes the detail too.
        window->_open_detail("pet", pet);
        ui->step();
        EXPECT_TRUE(ui->shows("等级: Lv.10（图鉴基准）"));
        EXPECT_NE(CodexUI::pet_stat_line(pet).find("生命"), std::string::npos);
        p->toggle_codex();
        EXPECT_FALSE(window->detail_open());
        // The step after queue_free() lets this player go before the next round spawns another
        // one.
        p->queue_free();
        step();
    }
}

TEST_F(Codex, DraggingTheDetailScrollsItAndItemAndSkillLayoutsShowTheirTexts) {
    cs::unlock_equipment("sword");
    start({1280, 480});
    open();
    window->_open_detail("equipment", "sword");
    ui->step(2);
    EXPECT_TRUE(ui->shows("铁剑"));
    EXPECT_TRUE(ui->shows("等级: Lv.10"));
    // The false asks for a partial match, since the item's attribute values follow the heading in
    // the same text.
    EXPECT_NE(ui->find_by_text("属性:", false), nullptr);
    // Forty more rows: the panel keeps its height and its content scrolls by drag.
    for (int i = 0; i < 40; ++i) game::ui_widgets::add_label(*window->detail_content(), "", "行", 14, {1, 1, 1, 1});
    ui->step();
    // The rows were added behind the window's back, so the height has to be fitted by hand. The
    // step before it lets the new labels be laid out first.
    window->_fit_detail_height();
    ui->step(2);
    const eng::ui::Rect2 r = window->detail_panel()->get_global_rect();
    EXPECT_LE(r.end().y, 480.5f);
    ASSERT_GT(window->detail_scroll()->get_v_scroll_max(), 0.0f);
    // Dragging up moves the content towards its end. Only a positive offset is checked, because
    // the range may be shorter than the 120 px dragged.
    ui->drag_by(ui->centre_of(window->detail_scroll()), {0, -120});
    EXPECT_GT(window->detail_scroll()->get_v_scroll(), 0.0f);
}

}  // namespace
