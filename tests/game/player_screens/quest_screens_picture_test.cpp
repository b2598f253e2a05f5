// The quest screens drawn over the player's scene: the naming popup over its dialog, the
// silver stage while a piece is dragged (its cells framed in the drag-target gold), the pet
// stage's footer, and a quest card folded out.

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "game/player_screens/quest_dialog.h"
#include "game/hud/hud_picture_fixture.h"
#include "game/inventory/quest_turnin.h"
#include "game/player_screens/quest_turnin_ui.h"
#include "game/player_screens/quest_ui.h"
#include "game/quests/quest_system.h"

namespace {

namespace quests = game::quest_system;
using game::player_screens::QuestTurnInUI;
using game::player_screens::QuestUI;

// Tests here take a picture before and after a change and ask `ink` how far a control's rectangle
// differs between the two. `is_gold` covers the one case where the exact colour matters.
class QuestScreensPicture : public testing_support::HudPictureTest {
protected:
    /// Whether the pixel is the drag-target gold (255, 217, 77), give or take rounding.
    static bool is_gold(const std::vector<uint8_t>& px, glm::vec2 at) {
        // Pixels lie row by row with four bytes each. In a picture 1280 wide, the point (10, 2)
        // starts at byte (2 * 1280 + 10) * 4 = 10280. Fractions of a coordinate are cut off, and
        // the fourth byte is not compared.
        const size_t i = (size_t(at.y) * SIZE.x + size_t(at.x)) * 4;
        return std::abs(px[i] - 255) <= 2 && std::abs(px[i + 1] - 217) <= 2 && std::abs(px[i + 2] - 77) <= 2;
    }
};

// One scene serves two stages of the same quest. The `closed` picture taken before the screen
// opens is the baseline for both.
TEST_F(QuestScreensPicture, TheSilverStageDuringADragAndThePetStageFooter) {
    p->close_operation_guide();
    auto* screen = dynamic_cast<QuestTurnInUI*>(p->_screen(&game::Player::_turnin_ui));
    ASSERT_NE(screen, nullptr);
    for (eng::Var& slot : p->inventory) slot = eng::Var();
    p->inventory[0] = eng::Dict{{"type", "silver_sword"}, {"count", 1}};
    p->inventory[1] = eng::Dict{{"type", "potion"}, {"count", 3}};
    p->inventory[2] = eng::Dict{{"type", "armor_silver"}, {"count", 1}};
    quests::from_save(eng::Dict{{"pk_slot2", eng::Dict{{"state", 1}, {"stage", 3}}}});
    const std::vector<uint8_t> closed = shoot("turnin_closed.png");
    ASSERT_TRUE(game::quest_turnin::show(*p));
    // Places the armour from slot 2, so the picture shows a filled cell among empty ones. Cell 0,
    // the sword's, stays empty for the frame check below.
    ASSERT_TRUE(game::quest_turnin::place(*p, 2));
    run_for(0.2);
    auto* gui = eng::ui::GuiService::of(screen);
    // Starts the drag directly with a hand-made record instead of moving a pointer. The record has
    // to name the type and its source slot, since the cells decide from it whether they light up.
    gui->start_drag(screen->bag_cells()[0],
                    eng::Dict{{"type", "silver_sword"}, {"stats", eng::Dict()}, {"count", 1}, {"source_kind", "inventory"},
                              {"source_index", 0}},
                    std::make_unique<eng::ui::Control>("Preview"));
    const std::vector<uint8_t> drag = shoot("turnin_silver_drag.png");
    const eng::ui::Rect2 cell = screen->turnin_cells()[0]->get_global_rect();
    // Samples one pixel in from the left edge at half height, where the frame runs and the cell's
    // contents do not reach.
    EXPECT_TRUE(is_gold(drag, {cell.position.x + 1, cell.position.y + cell.size.y / 2}))
        << "an empty piece cell is framed in the drag-target gold";
    // The potions' cell is the counter-check: the same spot on a backpack cell must not be gold
    // while a backpack item is dragged.
    const eng::ui::Rect2 bag = screen->bag_cells()[1]->get_global_rect();
    EXPECT_FALSE(is_gold(drag, {bag.position.x + 1, bag.position.y + bag.size.y / 2})) << "no backpack cell";
    EXPECT_GT(ink(closed, drag, screen->title()->get_global_rect()), 200) << "the title";
    // Ends the drag before the stage changes, so neither the preview nor the gold frames get into
    // the pet picture.
    gui->cancel_drag();

    quests::from_save(eng::Dict{{"pk_slot2", eng::Dict{{"state", 1}, {"stage", 5}}}});
    ASSERT_TRUE(p->add_pet_to_warehouse("cat", 4));
    // The new pet is the last entry. `set` on this local is enough to make the stored pet +10: the
    // record shares its contents with the warehouse entry, and nothing is written back.
    eng::Dict cat = p->_pet_warehouse[p->_pet_warehouse.size() - 1].as_dict();
    cat.set("synth_count", 10);
    // The stage and the pet were changed behind the screen's back, so it must be refreshed before
    // a pet can be chosen on it.
    screen->refresh();
    screen->_on_select_pet(eng::text(cat, "uid"));
    const std::vector<uint8_t> pets = shoot("turnin_pet_stage.png");
    // The thresholds are low bounds on changed pixels. They show that something was drawn in the
    // rectangle, not what it says.
    EXPECT_GT(ink(closed, pets, screen->info_label()->get_global_rect()), 200) << "the pet footer's line";
    EXPECT_GT(ink(closed, pets, screen->hand_in_button()->get_global_rect()), 300) << "the hand-in button";
    EXPECT_GT(ink(closed, pets, screen->pet_target()->get_global_rect()), 300) << "the chosen pet in the target";
}

// The baseline is the open log with its cards still folded, so the ink counted below comes from
// folding out the card and not from the log appearing.
TEST_F(QuestScreensPicture, AQuestCardFoldedOut) {
    p->close_operation_guide();
    auto* log = dynamic_cast<QuestUI*>(p->_screen(&game::Player::_quest_ui));
    ASSERT_NE(log, nullptr);
    quests::from_save(eng::Dict{{"pk_slot2", eng::Dict{{"state", 1}, {"stage", 3}}}});
    p->toggle_quest();
    run_for(0.2);
    const std::vector<uint8_t> folded = shoot("quest_log_folded.png");
    log->toggle_card("pk_slot2");
    run_for(0.2);
    const std::vector<uint8_t> open = shoot("quest_log_card_open.png");
    // The card is looked up after the toggle, so its rectangle is the one laid out in the second
    // picture.
    const QuestUI::Card* card = log->card("pk_slot2");
    ASSERT_NE(card, nullptr);
    EXPECT_GT(ink(folded, open, card->detail->get_global_rect()), 1000) << "the card's detail";
}

TEST_F(QuestScreensPicture, TheNamingPopupOverItsDialog) {
    p->close_operation_guide();
    // Taken before the dialog opens, so the ink in the popup's rectangles is measured against the
    // bare scene.
    const std::vector<uint8_t> before = shoot("naming_before.png");
    ASSERT_TRUE(p->show_quest_topic(nullptr, "hunter", "hunter_naming", "offer"));
    auto* dialog = dynamic_cast<game::player_screens::QuestDialog*>(p->_screen(&game::Player::_quest_dialog));
    ASSERT_NE(dialog, nullptr);
    // Pressing the action on this offer opens the naming popup, and the name is then given through
    // `confirm_name`.
    dialog->press_action();
    ASSERT_TRUE(dialog->name_popup_open());
    // This name is refused. The popup has to stay open with its tip filled in, because the picture
    // below needs both the field and the refusal.
    dialog->confirm_name("大笨蛋");
    run_for(0.2);
    const std::vector<uint8_t> popup = shoot("naming_popup.png");
    EXPECT_GT(ink(before, popup, dialog->name_field->get_global_rect()), 300) << "the name field";
    EXPECT_GT(ink(before, popup, dialog->name_tip->get_global_rect()), 100) << "the red refusal";
}

}  // namespace
