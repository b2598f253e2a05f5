// The turn-in screen on a real player body and the shipped keeper's chain: the silver and
// golden set stages by press and by drag (with the marks a drag lights), take-back out of
// order, the +10 pet stage through its confirmation to READY and the screen closing, the
// wizard's one-per-kind stage with its excluded and handed-in types, and a stage record of
// the wrong types.

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/test_driver.h"
#include "game/inventory/quest_turnin.h"
#include "game/item_screens/modal_dialog.h"
#include "game/player_screens/quest_turnin_ui.h"
#include "game/quests/quest_system.h"
#include "support/inventory_fixture.h"

namespace {

namespace quests = game::quest_system;
namespace turnin = game::quest_turnin;
using game::player_screens::QuestTurnInUI;
using Cell = QuestTurnInUI::TurnInSlot;
using State = quests::State;

// In the order of the turn-in cells: entry i is the piece that cell i asks for, so 0 is the sword,
// 2 the armour and 4 the boots. The tests below use these indices directly.
constexpr const char* SILVER[] = {"silver_sword", "shield_silver", "armor_silver", "helmet_silver", "boots_silver"};

// Tests set a quest stage, fill the backpack or the pet warehouse, open the screen and then work
// it through the UI driver. `screen` is found once in SetUp and belongs to the player's HUD.
class TurnInScreen : public testing_support::InventoryTest {
protected:
    std::unique_ptr<eng::ui::UiDriver> ui;
    QuestTurnInUI* screen = nullptr;

    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({});
        // The driver is attached to the tree before the player is spawned, and two steps run
        // before the screen is looked up, so that the HUD has had time to build it.
        ui = std::make_unique<eng::ui::UiDriver>(tree);
        p = spawn();
        empty_backpack();
        ui->step(2);
        screen = dynamic_cast<QuestTurnInUI*>(p->_screen(&game::Player::_turnin_ui));
        ASSERT_NE(screen, nullptr) << "the HUD builds the turn-in screen from its row";
    }
    void TearDown() override {
        // The driver refers to the tree, so it goes before the base class takes its part down.
        ui.reset();
        InventoryTest::TearDown();
    }
    // Leaves this one quest under way (state 1). Stages count from 0 while the title counts from
    // 1, so stage 3 of six reads as 4/6.
    void at_stage(const char* quest, int stage) {
        quests::from_save(eng::Dict{{quest, eng::Dict{{"state", 1}, {"stage", stage}}}});
    }
    void open() {
        ASSERT_TRUE(turnin::show(*p));
        ui->step(2);
    }
    // Looks a cell up by its backpack slot, not by its place in the grid: with slot 1 empty, the
    // arrows in slot 2 need not sit in the third cell. Null means no visible cell shows that slot.
    Cell* bag_cell(int64_t slot) const {
        for (Cell* c : screen->bag_cells())
            if (c->is_visible() && c->slot_index == slot) return c;
        return nullptr;
    }
    Cell* piece_cell(int i) const { return screen->turnin_cells()[size_t(i)]; }
    int shown(const std::vector<Cell*>& cells) const {
        int n = 0;
        // A visible cell adds 1 and a hidden one 0.
        for (Cell* c : cells) n += c->is_visible();
        return n;
    }
    /// Holds a drag from `from` a little way off and returns with it still under way.
    void hold_drag(eng::ui::Control* from) {
        const glm::vec2 at = ui->centre_of(from);
        ui->mouse_button(at, 1, true);
        // Moves in eight small steps with a frame after each, ending 80 right of and 48 below the
        // start. The button stays down, so the drag is still open when the test looks at the
        // marks.
        for (int i = 1; i <= 8; ++i) {
            ui->mouse_move(at + glm::vec2(10.0f * i, 6.0f * i), 1);
            ui->step(1);
        }
    }
    void end_drag() {
        // Cancels before releasing the button; the release at the corner is then no drop and moves
        // no item.
        ui->gui().cancel_drag();
        ui->mouse_button({1, 1}, 1, false);
        ui->step(2);
    }
    std::string info() const { return screen->info_label()->get_text(); }
};

// Without a quest at a turn-in stage `show` returns false and explains itself in a toast, and the
// player is not left with a panel counted as open.
TEST_F(TurnInScreen, NothingDueKeepsItClosedAndSaysSo) {
    EXPECT_FALSE(turnin::show(*p));
    EXPECT_EQ(toast(), "这会儿没什么要上交的");
    ui->step(1);
    EXPECT_FALSE(screen->is_visible());
    EXPECT_FALSE(p->panel_open());
}

// One long run in which each part builds on the slots the part before has emptied or filled.
// Changing a `put` below shifts the slots that the later checks expect.
TEST_F(TurnInScreen, SilverPiecesGoInByButtonAndDragAndComeBackOutOfOrder) {
    at_stage("pk_slot2", 3);
    // Slot 1 is left empty on purpose, since the first piece taken back has to land there. The
    // second sword in slot 6 is for the duplicate refusal, and the gold sword in slot 7 for the
    // wrong-set one.
    put(0, "potion", 3);
    put(2, "arrows", 20);
    put(3, "boots_silver");
    put(4, "silver_sword");
    put(5, "armor_silver");
    put(6, "silver_sword");
    put(7, "gold_sword");
    // The lock is there to show that a locked piece can still be handed in by the button and keeps
    // its lock while placed.
    ASSERT_TRUE(p->set_item_locked(5, true));
    open();
    EXPECT_TRUE(p->panel_open());
    EXPECT_EQ(screen->title()->get_text(), quests::quest_name("pk_slot2") + " · 任务环 4/6");
    EXPECT_EQ(screen->right_heading()->get_text(), "背包");
    ASSERT_EQ(shown(screen->turnin_cells()), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(piece_cell(i)->_current_type, "") << i;
        EXPECT_EQ(piece_cell(i)->need_label()->get_text(), "要\n" + game::item_db::get_equip_name(SILVER[i])) << i;
    }
    EXPECT_EQ(shown(screen->bag_cells()), 7) << "every occupied slot, potions and arrows included";
    EXPECT_EQ(bag_cell(0)->count_label()->get_text(), "×3");
    EXPECT_TRUE(bag_cell(5)->lock_mark()->is_visible());
    EXPECT_EQ(info(), QuestTurnInUI::SET_PROMPT);
    // Nothing is selected yet, so there is nothing to put in or take back.
    EXPECT_TRUE(screen->put_take_button()->is_disabled());

    // Marks while holding the boots: every empty piece cell, no backpack cell; the sword's
    // piece is marked too, since any piece cell takes any missing piece.
    hold_drag(bag_cell(3));
    ASSERT_TRUE(ui->gui().is_drag_under_way());
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(piece_cell(i)->_drop_target) << i;
    EXPECT_FALSE(bag_cell(4)->_drop_target);
    end_drag();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(piece_cell(i)->_drop_target) << "marks go after the drag " << i;

    // The boots dropped on the sword's cell land in their own; the locked armour by button.
    ASSERT_TRUE(ui->drag(bag_cell(3), piece_cell(0)));
    // The boots were released over cell 0 but appear in cell 4: the type decides the cell, not the
    // place of the drop.
    ui->step(1);
    EXPECT_EQ(type_at(3), "");
    EXPECT_EQ(piece_cell(4)->_current_type, "boots_silver");
    EXPECT_EQ(piece_cell(0)->_current_type, "");
    // A press only selects; the piece moves when the button below is pressed.
    ASSERT_TRUE(ui->click(bag_cell(5)));
    EXPECT_EQ(screen->put_take_button()->get_text(), "放入提交格");
    EXPECT_FALSE(screen->put_take_button()->is_disabled());
    EXPECT_NE(info().find(game::item_db::get_equip_name("armor_silver")), std::string::npos);
    ASSERT_TRUE(ui->click(screen->put_take_button()));
    EXPECT_EQ(piece_cell(2)->_current_type, "armor_silver");
    EXPECT_TRUE(piece_cell(2)->lock_mark()->is_visible()) << "the lock travels in the stats";
    EXPECT_EQ(screen->selected_kind(), "") << "the button clears the selection";

    // Refusals: a piece already in, another set's piece; neither is a drop target.
    ASSERT_TRUE(ui->click(bag_cell(7)));
    // The button stays enabled for an unsuitable item. The refusal comes from the attempt, as a
    // toast, and the gold sword stays in its slot.
    ASSERT_TRUE(ui->click(screen->put_take_button()));
    EXPECT_NE(toast().find("不是这一环要的东西"), std::string::npos);
    EXPECT_EQ(type_at(7), "gold_sword");
    // Fills the sword's cell from slot 4, which turns the equal sword in slot 6 into a duplicate.
    ASSERT_TRUE(ui->drag(bag_cell(4), piece_cell(0)));
    ASSERT_TRUE(ui->click(bag_cell(6)));
    ASSERT_TRUE(ui->click(screen->put_take_button()));
    EXPECT_EQ(toast(), "这一件已经交过了");
    // Cells 1 and 3 are still empty here, yet they do not light up: what counts is whether the
    // dragged type is still missing, not whether the cell is free.
    hold_drag(bag_cell(6));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(piece_cell(i)->_drop_target) << "a placed type lights nothing " << i;
    end_drag();

    // An empty piece cell offers a disabled "取回"; a placed one takes exactly its piece back.
    ASSERT_TRUE(ui->click(piece_cell(1)));
    EXPECT_EQ(screen->put_take_button()->get_text(), "取回");
    EXPECT_TRUE(screen->put_take_button()->is_disabled());
    EXPECT_EQ(info(), QuestTurnInUI::SET_PROMPT);
    // The armour went in after the boots and comes out before them. Slots 1, 3, 4 and 5 are empty
    // at this point, so it lands in 1 rather than in its old slot 5.
    ASSERT_TRUE(ui->click(piece_cell(2)));
    ASSERT_TRUE(ui->click(screen->put_take_button()));
    EXPECT_EQ(type_at(1), "armor_silver") << "the first empty backpack slot";
    // Slot 0 holds the potions. The drop does not swap with them; the boots go to the first empty
    // slot, which is 3 now that the armour fills 1.
    ASSERT_TRUE(ui->drag(piece_cell(4), bag_cell(0)));
    ui->step(1);
    EXPECT_EQ(type_at(3), "boots_silver") << "dropped on the potions, back in the first empty slot";
    EXPECT_EQ(piece_cell(0)->_current_type, "silver_sword") << "the others stay placed";
    EXPECT_EQ(turnin::due_items().size(), 1u);

    // Reopening starts with nothing selected; what was placed is still shown.
    ASSERT_TRUE(ui->click(bag_cell(1)));
    p->toggle_inventory();
    ui->step(1);
    EXPECT_FALSE(screen->is_visible());
    open();
    EXPECT_EQ(screen->selected_kind(), "");
    EXPECT_EQ(piece_cell(0)->_current_type, "silver_sword");

    // The rest of the silver set: the golden stage's pieces in empty cells, then the pet stage.
    put(10, "shield_silver");
    put(11, "helmet_silver");
    ui->step(1);
    // Armour, boots, shield and helmet join the sword that is still placed. That makes five of
    // five, and the fourth call moves the quest on to stage 4.
    for (int64_t slot : {1, 3, 10, 11}) ASSERT_TRUE(turnin::place(*p, slot)) << slot;
    ui->step(1);
    EXPECT_TRUE(screen->is_visible());
    EXPECT_EQ(quests::stage_of("pk_slot2"), 4);
    EXPECT_EQ(screen->title()->get_text(), quests::quest_name("pk_slot2") + " · 任务环 5/6");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(piece_cell(i)->_current_type, "") << i;
    // Read after the stage has moved on, so these are the golden pieces. The list is kept in a
    // local because the last `place` of the loop ends this stage and `due_spec` would then
    // describe the next one.
    const eng::Array golden = eng::array_of(turnin::due_spec(), "pieces");
    for (int64_t i = 0; i < golden.size(); ++i) {
        put(12 + i, golden[size_t(i)].as_text());
        ASSERT_TRUE(turnin::place(*p, 12 + i));
    }
    // With the golden set complete the quest stands at stage 5, and the same open screen changes
    // from cells and put/take button to the pet list and its hand-in button.
    ui->step(1);
    EXPECT_EQ(screen->right_heading()->get_text(), "宠物背包");
    EXPECT_FALSE(screen->put_take_button()->is_visible());
    EXPECT_TRUE(screen->hand_in_button()->is_visible());
}

// Follows a pet through choosing, cancelling and confirming. Stage 5 is the last of six, so the
// hand-in finishes the chain and not just a stage.
TEST_F(TurnInScreen, APlusTenPetGoesAfterItsConfirmationAndTheChainIsReady) {
    at_stage("pk_slot2", 5);
    // This dog has not been merged, so it is below the +10 the stage asks for and leaves the list
    // empty at first.
    ASSERT_TRUE(p->add_pet_to_warehouse("dog", 3));
    // Opened from the keeper's home (a stand-in: that screen has not landed), which comes back.
    p->_pet_keeper_ui = eng::NodeRef<>(p->add_child(std::make_unique<eng::ui::Control>("PetKeeperStandIn")));
    p->set_pet_keeper_open(true);
    ASSERT_TRUE(p->_pet_keeper_open);
    open();
    EXPECT_FALSE(p->_pet_keeper_open) << "one screen at a time";
    EXPECT_EQ(screen->pet_bag_hint()->get_text(), "（没有合成≥10 的宠物，先去宠物合成）");
    EXPECT_TRUE(screen->pet_bag_hint()->is_visible());
    EXPECT_EQ(screen->pet_target()->name_label()->get_text(), "（空）");
    EXPECT_TRUE(screen->hand_in_button()->is_disabled());

    ASSERT_TRUE(p->add_pet_to_warehouse("cat", 7));
    // Index 1 is the cat, after the dog. The local shares its contents with the stored record, so
    // `set` makes the warehouse pet +10.
    eng::Dict strong = p->_pet_warehouse[1].as_dict();
    strong.set("synth_count", 10);
    // `duplicate` gives a separate record. Without it the new uid and the dead mark would land on
    // the living cat as well.
    eng::Dict dead = strong.duplicate();
    dead.set("uid", "dead_one");
    dead.set("dead", true);
    p->_pet_warehouse.push_back(dead);
    const std::string uid = eng::text(strong, "uid");
    screen->refresh();
    ASSERT_EQ(screen->pet_cells().size(), 1u) << "the weak and the dead pet are not listed";
    EXPECT_EQ(screen->pet_cells()[0]->meta_label()->get_text(), "Lv7 · +10");

    // The press chooses it; a press on the target empties it again; the drag chooses it too.
    ASSERT_TRUE(ui->click(screen->pet_cells()[0]));
    EXPECT_EQ(screen->pet_target()->pet_uid, uid);
    EXPECT_FALSE(screen->hand_in_button()->is_disabled());
    ASSERT_TRUE(ui->click(screen->pet_target()));
    EXPECT_EQ(screen->pet_target()->name_label()->get_text(), "（空）");
    EXPECT_TRUE(screen->hand_in_button()->is_disabled());
    ASSERT_TRUE(ui->drag(screen->pet_cells()[0], screen->pet_target()));
    ui->step(1);
    EXPECT_EQ(screen->chosen_pet(), uid);
    // Dog, cat and dead cat are all still there; a pet leaves the warehouse on confirmation, not
    // on the drop.
    EXPECT_EQ(p->_pet_warehouse.size(), 3u) << "a drop only chooses";

    // Cancel keeps pet and choice; the confirmation hands it in and the finished chain closes the screen.
    ASSERT_TRUE(ui->click(screen->hand_in_button()));
    ASSERT_TRUE(screen->confirm_dialog()->is_open());
    EXPECT_NE(screen->confirm_text()->get_text().find("交给宠物管理员？\n"), std::string::npos);
    ASSERT_TRUE(ui->click(screen->cancel_button()));
    EXPECT_FALSE(screen->confirm_dialog()->is_open());
    EXPECT_EQ(screen->chosen_pet(), uid);
    ASSERT_TRUE(ui->click(screen->hand_in_button()));
    ASSERT_TRUE(ui->click(screen->confirm_button()));
    ui->step(1);
    // Ready rather than done, because the final reward still has to be collected from the keeper.
    EXPECT_EQ(quests::state_of("pk_slot2"), State::READY);
    EXPECT_EQ(toast(), "六环都走完了！去找宠物管理员领最终奖励");
    EXPECT_FALSE(screen->is_visible());
    EXPECT_TRUE(p->_pet_keeper_open) << "back at the keeper's home";
}

// Covers a stage that takes several pets, one of each kind, so the screen stays open between
// hand-ins and has to show which kinds are already given.
TEST_F(TurnInScreen, OnePerKindHidesExcludedTypesAndMarksTheHandedIn) {
    // Stages count from 0, so the last one is the stage count minus one.
    at_stage("ghost_wizard_trial", int(quests::stage_count("ghost_wizard_trial")) - 1);
    ASSERT_EQ(eng::whole(turnin::due_spec(), "distinct_types"), 5) << "the wizard's last stage takes five kinds";
    // Gives the warehouse order slime 0, dogs 1 and 2, cat 3. The second dog is what becomes a
    // repeated kind once the first has been given.
    for (const char* type : {"slime", "dog", "dog", "cat"}) ASSERT_TRUE(p->add_pet_to_warehouse(type, 2));
    // The uids are noted now because handing in a pet moves the later ones down an index.
    const std::string first_dog = eng::text(p->_pet_warehouse[1].as_dict(), "uid");
    const std::string cat = eng::text(p->_pet_warehouse[3].as_dict(), "uid");
    open();
    ASSERT_EQ(screen->pet_cells().size(), 3u) << "the slime is never listed";
    EXPECT_NE(info().find("已交 0/5 种"), std::string::npos);

    ASSERT_TRUE(ui->click(screen->pet_cells()[0]));
    ASSERT_TRUE(ui->click(screen->hand_in_button()));
    ASSERT_TRUE(ui->click(screen->confirm_button()));
    ui->step(1);
    // The other dog and the cat remain. The dog is marked instead of hidden, unlike the slime,
    // whose type is excluded.
    ASSERT_EQ(screen->pet_cells().size(), 2u);
    EXPECT_EQ(screen->pet_cells()[0]->meta_label()->get_text(), "已交") << "the other dog";
    EXPECT_EQ(screen->pet_target()->name_label()->get_text(), "（空）");
    EXPECT_NE(info().find("已交 1/5 种"), std::string::npos);
    // Index 1 was the handed-in dog and now holds the next pet, which shows that the chosen one
    // left and not its twin.
    EXPECT_NE(eng::text(p->_pet_warehouse[1].as_dict(), "uid"), first_dog);

    // A pet of a given kind can still be pressed; the line then says why it cannot be handed in.
    ASSERT_TRUE(ui->click(screen->pet_cells()[0]));
    EXPECT_NE(info().find("这一类已经交过了。"), std::string::npos);
    EXPECT_TRUE(screen->hand_in_button()->is_disabled());
    hold_drag(screen->pet_cells()[0]);
    EXPECT_FALSE(screen->pet_target()->_drop_target);
    end_drag();
    hold_drag(screen->pet_cells()[1]);
    EXPECT_TRUE(screen->pet_target()->_drop_target) << "the cat is still wanted";
    end_drag();
    EXPECT_FALSE(screen->pet_target()->_drop_target);
    EXPECT_EQ(screen->chosen_pet(), cat) << "the press that began the drag chose it";
}

TEST_F(TurnInScreen, DropRulesAndAStageOfTheWrongTypes) {
    at_stage("pk_slot2", 3);
    put(0, "silver_sword");
    open();
    // Builds the record a drag carries. `source` says which grid it came from and `index` which
    // slot there.
    const auto item = [](const char* source, int64_t index, const char* type) {
        return eng::Dict{{"type", type}, {"stats", eng::Dict()}, {"count", 1}, {"source_kind", source},
                         {"source_index", index}};
    };
    // `kind` is the area dropped on, while the source is inside `data`. The rows vary one of them
    // at a time, so a wrong answer points to a single rule.
    const struct {
        const char* what;
        const char* kind;
        eng::Var data;
        bool accepted;
    } cases[] = {
        {"a missing piece from the backpack", "turnin", item("inventory", 0, "silver_sword"), true},
        {"no piece of this stage", "turnin", item("inventory", 0, "gold_sword"), false},
        {"a placed piece onto the backpack", "inventory", item("turnin", 0, "silver_sword"), true},
        {"the backpack onto itself", "inventory", item("inventory", 0, "silver_sword"), false},
        {"the turn-in grid onto itself", "turnin", item("turnin", 0, "silver_sword"), false},
        {"an item onto the pet target", "pet", item("inventory", 0, "silver_sword"), false},
        {"a pet on a set stage", "pet", eng::Dict{{"uid", "x"}, {"source_kind", "petbag"}}, false},
        {"not a record", "turnin", eng::Var("silver_sword"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(screen->turnin_can_drop(c.kind, 0, c.data), c.accepted) << c.what;

}

// Quest data is read from JSON, where a field can hold a value of another type. These stages must
// still open a usable screen.
TEST_F(TurnInScreen, StageFieldsOfTheWrongTypesReadAsTheirDefaults) {
    // Here `set` is a number where a name belongs, `min_synth` is a text, `distinct_types` a list
    // and `exclude` a number.
    use_data_with({{"data/quests.json", R"({"quests": {
      "odd_set": {"name": "怪环", "giver": "pet_keeper", "chain": true, "stages": [
        {"label": 3, "objective": {"kind": "turn_in_set", "set": 5, "label": 7}}]},
      "odd_pet": {"name": "怪宠", "giver": "ghost_wizard", "chain": true, "stages": [
        {"objective": {"kind": "turn_in_pet", "min_synth": "ten", "distinct_types": [2], "exclude": 3, "label": []}}]}
    }})"}});
    at_stage("odd_set", 0);
    put(0, "potion");
    open();
    EXPECT_EQ(shown(screen->turnin_cells()), 0) << "no pieces";
    // `rfind` with position 0 tests for a beginning: the hint has to start with the default label,
    // since the given one is a number.
    EXPECT_EQ(screen->hint_label()->get_text().rfind("上交一套套装\u3000", 0), 0u);
    // The potion really lies in slot 0, so the refusal comes from the stage asking for no pieces
    // and not from a missing item.
    EXPECT_FALSE(screen->turnin_can_drop("turnin", 0, eng::Dict{{"type", "potion"}, {"source_kind", "inventory"}, {"source_index", 0}}));

    // Switches the quest while the screen is open; the refresh below rebuilds it for the pet stage
    // without closing it.
    quests::from_save(eng::Dict{{"odd_pet", eng::Dict{{"state", 1}, {"stage", 0}}}});
    ASSERT_TRUE(p->add_pet_to_warehouse("dog", 2));
    screen->refresh();
    EXPECT_EQ(screen->right_heading()->get_text(), "宠物背包");
    EXPECT_EQ(screen->hint_label()->get_text().rfind("上交一只宠物\u3000", 0), 0u);
    EXPECT_TRUE(screen->pet_cells().empty()) << "at least +1 is asked for, so a +0 dog is not listed";
    EXPECT_EQ(screen->pet_bag_hint()->get_text(), "（没有合成≥1 的宠物，先去宠物合成）");
}

}  // namespace
