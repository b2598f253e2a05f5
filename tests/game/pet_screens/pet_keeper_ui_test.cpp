// The pet keeper's screen driven like a player over the real roster and quests: every
// opening lands on the home menu, the quest entry follows the keeper's quests, the revive
// page's prices, the storage columns with their selection rules and the shared search, the
// recycle list and its yields, and the synthesis page's slots, pool, buttons and dialogs.

#include <gtest/gtest.h>

#include "engine/core/format.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/test_driver.h"
#include "engine/ui/gui.h"
#include "game/hud/screen_frame.h"
#include "game/item_screens/modal_dialog.h"
#include "game/inventory/quest_turnin.h"
#include "game/pet_screens/pet_keeper_ui.h"
#include "game/pets/pet_db.h"
#include "game/quests/quest_system.h"
#include "support/screen_fixture.h"

namespace {

using game::PetKeeperUI;
namespace qs = game::quest_system;

// The helpers change pets directly in the player's roster, while the tests press the real buttons
// by name or text and read back the labels. A change made behind the screen's back shows only
// after the page is built again, by opening, changing page or calling refresh().
class PetKeeper : public testing_support::HeroScreensTest {
protected:
    PetKeeperUI* screen = nullptr;

    void SetUp() override {
        HeroScreensTest::SetUp();
        screen = dynamic_cast<PetKeeperUI*>(p->_screen(&game::Player::_pet_keeper_ui));
        ASSERT_NE(screen, nullptr) << "the HUD builds the keeper screen from its row";
    }
    // Takes the last warehouse entry as the new pet, so pets must be appended. Without a name or a
    // positive count the entry keeps what the roster gave it.
    std::string add(const std::string& type = "cat", const std::string& name = {}, int64_t synth = 0) {
        EXPECT_TRUE(p->add_pet_to_warehouse(type));
        eng::Dict e = p->_pet_warehouse[p->_pet_warehouse.size() - 1].as_dict();
        if (!name.empty()) e.set("name", name);
        if (synth > 0) e.set("synth_count", synth);
        return eng::text(e, "uid");
    }
    // The returned Dict shares the roster's entry, so entry(uid).set(...) changes the pet itself.
    // It is empty once the pet is gone, which the tests use as proof of removal.
    eng::Dict entry(const std::string& uid) const { return p->pet_entry_by_uid(uid); }
    // A failed ASSERT leaves only this helper, not the calling test. The two steps let the screen
    // settle before anything is clicked.
    void open() {
        ASSERT_TRUE(p->show_pet_keeper(nullptr));
        ui->step(2);
    }
    void go(const char* menu) {
        ASSERT_TRUE(ui->click(menu)) << menu;
        ui->step();
    }
    /// The texts of the rows named `row` on the page, in order.
    std::vector<std::string> row_names(const char* row, const char* label) const {
        std::vector<std::string> out;
        // Walks the tree depth first, parents before children, so the names come out in the order
        // the rows stand on the page. A row without a Label of the given name adds nothing.
        std::function<void(eng::Node&)> walk = [&](eng::Node& n) {
            if (n.name().starts_with(row))
                if (auto* l = dynamic_cast<eng::ui::Label*>(n.find_child(label))) out.push_back(l->get_text());
            for (eng::Node* c : n.children()) walk(*c);
        };
        walk(*screen->body());
        return out;
    }
    eng::ui::Label* body_label(const char* name) const {
        return dynamic_cast<eng::ui::Label*>(screen->body()->find_child(name));
    }
    // The brackets keep the borders between names visible, so one string comparison checks names,
    // order and number of rows together.
    static std::string joined(const std::vector<std::string>& v) {
        std::string out;
        for (const auto& s : v) out += "[" + s + "]";
        return out;
    }
    std::string dialog_text(game::ModalDialog* d) const {
        return dynamic_cast<eng::ui::Label*>(d->content()->find_child("Body"))->get_text();
    }
    int64_t eggs() const { return slots_of("pet_egg") ? count_of_type("pet_egg") : 0; }
    // Adds up the stacks, so eggs in one slot or spread over several give the same total. An item
    // without a count is taken as 1.
    int64_t count_of_type(const std::string& type) const {
        int64_t n = 0;
        for (const eng::Var& v : p->inventory)
            if (v.is_dict() && eng::text(v.as_dict(), "type") == type) n += eng::whole(v.as_dict(), "count", 1);
        return n;
    }
};

TEST_F(PetKeeper, EveryOpeningLandsOnTheHomeMenuWithItsToolRowsHidden) {
    open();
    EXPECT_EQ(screen->title_label()->get_text(), "宠物管家");
    EXPECT_TRUE(p->panel_open());
    go("寄存宠物");
    EXPECT_EQ(screen->page(), "storage");
    EXPECT_TRUE(screen->storage_tools()->is_visible());
    // Closed while on the storage page, so the next opening would show that page and its tools if
    // the screen kept its last state.
    p->set_pet_keeper_open(false);
    open();
    EXPECT_EQ(screen->page(), "home");
    EXPECT_FALSE(screen->storage_tools()->is_visible());
    go("宠物合成");
    EXPECT_EQ(screen->title_label()->get_text(), "宠物合成");
    EXPECT_TRUE(screen->synth_tools()->is_visible());
    ASSERT_TRUE(ui->click("Back"));
    EXPECT_EQ(screen->page(), "home");
    // The keeper's shop takes the screen's place; closing the shop does not bring it back.
    ASSERT_TRUE(ui->click("购买道具"));
    EXPECT_TRUE(p->_shop_open);
    EXPECT_FALSE(screen->is_visible());
    p->set_shop_open(false);
    ui->step();
    EXPECT_FALSE(screen->is_visible());
    // Opened directly on the player this time, and the home menu's Leave button must still close
    // it.
    p->set_pet_keeper_open(true);
    ASSERT_TRUE(ui->click("Leave"));
    EXPECT_FALSE(screen->is_visible());
}

TEST_F(PetKeeper, TheQuestEntryFollowsTheKeepersQuestAndReturnsHomeAfterTheDialog) {
    // The quest is asked for rather than named, so the test follows whichever one the keeper
    // offers first.
    const eng::Dict target = qs::dialogue_target("pet_keeper");
    const std::string quest = eng::text(target, "quest_id");
    ASSERT_FALSE(quest.empty()) << "a new game offers the keeper's first quest";
    const std::string name = qs::quest_name(quest);
    const struct {
        int state;
        std::string desc;
    } cases[] = {
        {0, eng::format("「%s」：%s", name, qs::summary(quest))},
        {1, ""},  // running: its objective text, filled below
        {2, eng::format("「%s」：达成啦，来领奖励", name)},
    };
    for (const auto& c : cases) {
        // Loads a quest state holding this one entry, so no case inherits progress from the one
        // before.
        qs::from_save(eng::Dict{{quest, eng::Dict{{"state", c.state}, {"progress", 0}}}});
        // The objective text is read only after the state is loaded, which is why the running case
        // cannot be filled in the table.
        const std::string want = c.state == 1 ? eng::format("「%s」：%s", name, qs::objective_text(quest)) : c.desc;
        open();
        EXPECT_TRUE(ui->shows("看看任务")) << "state " << c.state;
        EXPECT_TRUE(ui->shows(want)) << "state " << c.state << " wants " << want;
        p->set_pet_keeper_open(false);
    }

    open();
    ASSERT_TRUE(ui->click("看看任务"));
    ui->step();
    EXPECT_FALSE(screen->is_visible());
    // Unlike the shop, the quest dialog gives the screen back when it closes, and the keeper
    // returns on the home page.
    p->set_quest_dialog_open(false);
    ui->step();
    EXPECT_TRUE(screen->is_visible());
    EXPECT_EQ(screen->page(), "home");

    // Once every keeper quest is done, the entry is gone.
    for (const eng::Var& id : qs::all_ids())
        if (qs::giver_of(id.as_text()) == "pet_keeper") qs::complete(id.as_text());
    // The screen is still open from before the quests were completed, so it has to rebuild its
    // menu to drop the entry.
    screen->refresh();
    EXPECT_FALSE(ui->shows("看看任务"));
}

TEST_F(PetKeeper, TheHandInEntryShowsWhileAStageIsDueAndLeadsToTheTurnInScreenAndBack) {
    open();
    EXPECT_FALSE(ui->shows("上交任务物品")) << "nothing is due in a new game";
    p->set_pet_keeper_open(false);

    // The keeper's second chain at its silver set stage.
    qs::from_save(eng::Dict{{"pk_slot2", eng::Dict{{"state", 1}, {"stage", 3}}}});
    // Checks the setup first: if this stage had nothing to hand in, the missing menu entry below
    // would point at the wrong cause.
    ASSERT_EQ(game::quest_turnin::due_id(), "pk_slot2");
    open();
    ASSERT_TRUE(ui->shows("上交任务物品"));
    const std::string label = eng::text(game::quest_turnin::due_spec(), "label");
    // A stage without a label of its own falls back to the keeper's general line.
    EXPECT_TRUE(ui->shows(label.empty() ? "把这一环要的东西交给俺" : label));
    ASSERT_TRUE(ui->click("上交任务物品"));
    ui->step();
    EXPECT_TRUE(p->_turnin_open);
    EXPECT_FALSE(screen->is_visible());
    game::quest_turnin::set_open(*p, false);
    ui->step();
    EXPECT_TRUE(screen->is_visible()) << "closing the turn-in screen brings the keeper back";
    EXPECT_EQ(screen->page(), "home");
}

TEST_F(PetKeeper, ReviveCostsFiftyPlusTwentyALevelAndWantsTheGold) {
    const std::string dead = add("cat", "小花"), stored = add("dog");
    // Level 5 costs 50 + 20 × 5 = 150 gold, so the 149 given below is one short and the later 150
    // is exactly enough.
    entry(dead).set("level", 5);
    entry(dead).set("dead", true);
    entry(stored).set("dead", true);
    // Stored after being marked dead, so only its place in storage can keep it off the revive
    // page.
    ASSERT_TRUE(p->store_pet(stored));
    p->gold = 149;
    open();
    go("复活宠物");
    EXPECT_TRUE(ui->shows("复活费用：150 金币"));
    EXPECT_EQ(row_names("ReviveRow", "Texts").size(), 0u);
    auto* revive = ui->find_as<eng::ui::Button>("Revive");
    ASSERT_NE(revive, nullptr);
    EXPECT_TRUE(revive->is_disabled());
    EXPECT_EQ(revive->tooltip_text, "金币不足");
    // The stored dead dog is not on the page: one row only.
    EXPECT_EQ(ui->find_all_by_text("复活费用：", false).size(), 1u);

    p->gold = 150;
    screen->refresh();
    ASSERT_TRUE(ui->click("Revive"));
    // Reviving clears the dead flag and takes the whole price: 150 - 150 leaves the 0 shown next.
    // With no other dead pet in the warehouse the page turns to its empty text.
    EXPECT_FALSE(eng::flag(entry(dead), "dead"));
    EXPECT_EQ(screen->gold_label()->get_text(), "金币 0");
    EXPECT_TRUE(ui->shows("没有阵亡的宠物。愿它们都平安。"));
}

TEST_F(PetKeeper, StorageLeavesOutDeployedAndLockedPetsAndStoresTheNextRowEachPress) {
    const std::string deployed = add("dog", "阿黄"), locked = add("dog", "阿黑");
    const std::string a = add("cat", "甲"), b = add("cat", "乙"), c = add("cat", "丙");
    // One dog is deployed and the other locked, so neither may appear among the rows that can be
    // stored.
    ASSERT_TRUE(p->set_pet_slot(0, deployed));
    entry(locked).set("locked", true);
    open();
    go("寄存宠物");
    // Name order by code point: 丙 U+4E19, 乙 U+4E59, 甲 U+7532.
    EXPECT_EQ(joined(row_names("WarehouseRow", "RowName")), "[丙][乙][甲]");
    // The first row is selected on arrival, without a click.
    EXPECT_EQ(screen->sel_store_uid(), c);
    ASSERT_TRUE(ui->click("Store"));
    // The selection keeps its row number: row 0 was 丙, and after the store row 0 is 乙.
    EXPECT_EQ(screen->sel_store_uid(), b) << "the row that moved up is selected, not the first";
    ASSERT_TRUE(ui->click(ui->find_all_by_text("甲")[0]));
    EXPECT_EQ(screen->sel_store_uid(), a);
    // 甲 is row 1 of 2. Once it is stored, row 1 no longer exists and the selection falls back to
    // row 0, 乙.
    ASSERT_TRUE(ui->click("Store"));
    EXPECT_EQ(screen->sel_store_uid(), b) << "storing the last row selects the new last row";
    ASSERT_TRUE(ui->click("Store"));
    EXPECT_EQ(screen->sel_store_uid(), "");
    EXPECT_EQ(screen->wh_page(), 0);
    EXPECT_TRUE(ui->shows("（宠物栏里没有可寄存的宠物）"));
    EXPECT_EQ(row_names("StorageRow", "RowName").size(), 3u);
    // A press with nothing selected moves no pet and only tells the player to pick one.
    ASSERT_TRUE(ui->click("Store"));
    EXPECT_EQ(toast(), "先在左侧选中一只宠物");

    // No storage row was clicked, so this takes the one the page selected itself: 3 stored pets
    // become 2.
    ASSERT_TRUE(ui->click("Retrieve"));
    EXPECT_EQ(p->pet_storage.size(), 2);
}

TEST_F(PetKeeper, TheSharedSearchFindsCatsAndOwlsInBothColumns) {
    add("cat", "咪咪");
    add("owl", "夜眼");
    add("dog", "旺财");
    const std::string stored_owl = add("owl", "咕咕");
    ASSERT_TRUE(p->store_pet(stored_owl));
    // With the three pets above, the warehouse holds ten rows, enough for a second page to turn to
    // before the search.
    for (int i = 0; i < 7; ++i) add("dog");
    open();
    go("寄存宠物");
    ASSERT_TRUE(ui->click("›"));  // the warehouse column's next page
    ASSERT_TRUE(ui->type_into(screen->store_search(), "猫"));
    EXPECT_TRUE(p->text_input_active());
    // Typing must bring both columns back to page 0. Only two warehouse rows match, so staying on
    // the second page would show none of them.
    EXPECT_EQ(screen->wh_page(), 0);
    EXPECT_EQ(screen->bank_page(), 0);
    // "猫头鹰" holds "猫": owls pass the plain substring test too.
    EXPECT_EQ(joined(row_names("WarehouseRow", "RowName")), "[咪咪][夜眼]");
    EXPECT_EQ(joined(row_names("StorageRow", "RowName")), "[咕咕]");
    p->set_pet_keeper_open(false);
    EXPECT_FALSE(p->text_input_active()) << "hiding the screen ends typing";
}

TEST_F(PetKeeper, ThePanelKeepsItsWidthWhileASearchFieldTypes) {
    add("cat", "咪咪");
    open();
    go("寄存宠物");
    // The card is centred in the room the frame leaves beside the launcher's folded band.
    const auto* frame = dynamic_cast<eng::ui::Control*>(screen->find_child("Room"));
    ASSERT_NE(frame, nullptr);
    const float right = frame->get_global_rect().end().x;
    const eng::ui::Rect2 room = game::screen_frame::free_area(eng::ui::GuiService::of(tree).canvas_size(), "PetKeeperUI");
    EXPECT_FLOAT_EQ(right, room.end().x) << "the band every other screen keeps";
    // Typing leaves the field focused, the state in which the panel's edge could move. The frame
    // is measured again while typing and once more after the focus is released.
    ASSERT_TRUE(ui->type_into(screen->store_search(), "x"));
    ui->step(2);
    EXPECT_FLOAT_EQ(frame->get_global_rect().end().x, right) << "the first letter typed moved the panel's right edge";
    screen->store_search()->release_focus();
    ui->step(2);
    EXPECT_FLOAT_EQ(frame->get_global_rect().end().x, right);
}

TEST_F(PetKeeper, AnAllDeadPageSelectsNothingAndEmptyListsShowTheirTexts) {
    open();
    go("寄存宠物");
    EXPECT_TRUE(ui->shows("（宠物栏里没有可寄存的宠物）"));
    EXPECT_TRUE(ui->shows("（寄存仓库是空的）"));
    // An empty list still counts as one page, and each of the two columns shows its own page
    // label.
    EXPECT_EQ(ui->find_all_by_text("1 / 1").size(), 2u);
    for (auto* b : {"Prev", "Next"})
        for (auto* c : ui->find_all_by_text(b == std::string("Prev") ? "‹" : "›"))
            EXPECT_TRUE(dynamic_cast<eng::ui::Button*>(c)->is_disabled());

    // The screen is already open, so the refresh below is what brings these two dead pets in. They
    // may not be selected, and Store must refuse as it does on an empty list.
    for (int i = 0; i < 2; ++i) entry(add()).set("dead", true);
    screen->refresh();
    EXPECT_EQ(screen->sel_store_uid(), "");
    ASSERT_TRUE(ui->click("Store"));
    EXPECT_EQ(toast(), "先在左侧选中一只宠物");
    EXPECT_EQ(p->pet_storage.size(), 0);
}

TEST_F(PetKeeper, RecyclingGivesHalfTheSynthesisCountInEggs) {
    // The yield is the count halved and rounded down: +5 gives 5 / 2 = 2 eggs. +0 and +1 would
    // give none, so they are refused and the pet stays.
    const struct {
        int64_t synth;
        bool listed;
        int64_t eggs;
    } cases[] = {{0, false, 0}, {1, false, 0}, {2, true, 1}, {3, true, 1}, {4, true, 2}, {5, true, 2}, {6, true, 3}};
    for (const auto& c : cases) {
        // Bag and warehouse start empty for each row, so the egg total belongs to this recycle
        // alone.
        empty_backpack();
        p->_pet_warehouse = eng::Array();
        const std::string uid = add("cat", "花花", c.synth);
        const eng::Dict result = p->pet_recycle(uid);
        EXPECT_EQ(eng::flag(result, "ok"), c.listed) << "+" << c.synth;
        EXPECT_EQ(count_of_type("pet_egg"), c.eggs) << "+" << c.synth;
        // The pet is gone exactly when the recycle succeeded; a refusal must not cost it.
        EXPECT_EQ(entry(uid).empty(), c.listed) << "+" << c.synth;
    }
}

TEST_F(PetKeeper, TheRecyclePageListsByCountRecyclesThroughItsDialogAndKeepsRefusals) {
    const std::string young = add("cat", "新"), two_b = add("cat", "乙", 2), two_a = add("cat", "丙", 2);
    const std::string six = add("dog", "老", 6), four = add("cat", "四", 4), locked = add("cat", "锁", 2);
    entry(locked).set("locked", true);
    ASSERT_TRUE(p->set_pet_slot(0, two_b));
    open();
    go("宠物回收");
    // The highest count comes first. 丙 stands before 乙 at the same +2 although it was added later.
    // The +0 cat and the locked one are left out, while the deployed one is listed with a mark.
    EXPECT_EQ(joined(row_names("RecycleRow", "RecycleName")), "[老+6（Lv1）][四+4（Lv1）][丙+2（Lv1）][乙+2（Lv1） · 出战]");

    // A deployed +2 is recycled and frees its slot.
    auto rows = ui->find_all_by_text("回收");
    ASSERT_EQ(rows.size(), 4u);
    // The buttons follow the row order, so index 3 is 乙, the deployed cat.
    ASSERT_TRUE(ui->click(rows[3]));
    ASSERT_TRUE(screen->recycle_dialog()->is_open());
    EXPECT_EQ(dialog_text(screen->recycle_dialog()), "回收「乙+2」？它将永久消失，返还 1 个宠物蛋（⌊+2 / 2⌋）。\n回收不可撤销，请确认。");
    ASSERT_TRUE(ui->click("RecycleConfirm"));
    EXPECT_EQ(toast(), "回收成功：乙 → 宠物蛋 ×1");
    EXPECT_EQ(p->pet_slot_of_uid(two_b), -1);
    EXPECT_TRUE(entry(two_b).empty());

    // A full backpack: refused with the roster's reason, the pet stays.
    fill_backpack();
    // After 乙 is gone, index 0 is 老 at +6. Its 3 eggs find no room, and the pet may only be
    // removed if they can be handed over.
    ASSERT_TRUE(ui->click(ui->find_all_by_text("回收")[0]));
    ASSERT_TRUE(ui->click("RecycleConfirm"));
    EXPECT_NE(toast().find("背包已满"), std::string::npos) << toast();
    EXPECT_FALSE(entry(six).empty());

    // Locked meanwhile: refused at confirmation.
    empty_backpack();
    ASSERT_TRUE(ui->click(ui->find_all_by_text("回收")[1]));
    // Locked after the dialog opened, so the row's earlier eligibility no longer holds. The
    // confirmation has to test the pet again, not trust the list.
    entry(four).set("locked", true);
    ASSERT_TRUE(ui->click("RecycleConfirm"));
    EXPECT_EQ(toast(), "已锁定的宠物不能回收（先解锁）");
    EXPECT_FALSE(entry(four).empty());
    EXPECT_FALSE(entry(young).empty());
    (void)two_a;
}

TEST_F(PetKeeper, TwoCatsFillMainThenSubAndThePoolFollowsTheMain) {
    const std::string cat1 = add("cat", "猫"), cat2 = add("cat", "咪"), bee = add("bee", "蜂"), bee2 = add("bee");
    const std::string dead_cat = add("cat", "死猫"), lone = add("dog", "孤狗"), slime = add("slime", "史");
    // A dead cat would otherwise match the main's type, so it must be missing from the pool
    // checked below.
    entry(dead_cat).set("dead", true);
    entry(cat1).set("synth_count", 2);
    open();
    go("宠物合成");
    // No main: a lone dog is out, a lone slime is in, the title names the two-of-a-type rule.
    auto* title = body_label("PoolTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_NE(title->get_text().find("≥2"), std::string::npos);
    // Three cats and two bees pass the two-of-a-type rule; the only dog does not. The slime is
    // listed although it is alone too.
    EXPECT_FALSE(ui->shows("孤狗"));
    EXPECT_TRUE(ui->shows("史"));
    EXPECT_TRUE(ui->shows("猫+2"));

    // The first card pressed takes the main slot, and the next one goes to the sub slot.
    screen->_on_synth_card_pressed(cat1);
    EXPECT_EQ(screen->synth_main(), cat1);
    // A cat main: only the other living cat.
    std::vector<std::string> pool;
    for (const eng::Dict& e : screen->_synth_pool_entries()) pool.push_back(eng::text(e, "uid"));
    // The main itself, the dead cat and all other types are left out, which leaves one candidate.
    EXPECT_EQ(pool, (std::vector<std::string>{cat2}));
    screen->_on_synth_card_pressed(cat2);
    EXPECT_EQ(screen->synth_sub(), cat2);
    // Pressing the chosen sub again takes it out and keeps the main.
    screen->_on_synth_card_pressed(cat2);
    EXPECT_EQ(screen->synth_sub(), "");

    screen->_on_synth_card_pressed(cat2);
    ASSERT_TRUE(ui->click("Synthesize"));
    ASSERT_TRUE(screen->synth_dialog()->is_open());
    ASSERT_TRUE(ui->click("SynthConfirm"));
    // rfind with position 0 matches at the start only, so the message may go on after these words.
    EXPECT_EQ(screen->synth_result().rfind("合成成功", 0), 0u) << screen->synth_result();
    EXPECT_EQ(screen->synth_sub(), "");
    // The main stays in its slot while the absorbed sub is cleared, so another sub can be chosen
    // at once.
    EXPECT_EQ(screen->synth_main(), cat1);
    EXPECT_TRUE(entry(cat2).empty());
    // The main had +2 and the sub +0; one synthesis adds 1, giving 3.
    EXPECT_EQ(game::pet_db::synth_count(entry(cat1)), 3);
    (void)bee;
    (void)bee2;
    (void)lone;
    (void)slime;
}

TEST_F(PetKeeper, GearedAndLockedSubsAreRefusedYetStayListed) {
    const std::string main = add("cat", "主"), fav = add("cat", "宝"), geared = add("cat", "甲");
    entry(fav).set("locked", true);
    entry(fav).set("favorite", true);
    // One worn hat is enough to keep this cat from being used up as a sub.
    entry(geared).set("equip", eng::Dict{{"hat", eng::Dict{{"type", "hat"}, {"stats", eng::Dict()}, {"count", 1}}}});
    open();
    go("宠物合成");
    screen->_on_synth_card_pressed(main);
    EXPECT_NE(body_label("PoolTitle")->get_text().find("锁定"), std::string::npos);
    // A refused press gives its reason as a toast and leaves the sub slot empty; the main stays
    // chosen.
    screen->_on_synth_card_pressed(fav);
    EXPECT_EQ(toast(), "「宝」已锁定：先解锁才能当副宠");
    EXPECT_EQ(screen->synth_sub(), "");
    screen->_on_synth_card_pressed(geared);
    EXPECT_EQ(toast(), "「甲」穿着装备：先脱下装备才能当副宠");
    EXPECT_EQ(screen->synth_sub(), "");
    // The pool goes by type and life only. Lock and gear are tested when a card is pressed, so the
    // player can see the pet and learn why it is refused.
    EXPECT_EQ(screen->_synth_pool_entries().size(), 2u) << "both stay in the pool";
    EXPECT_TRUE(ui->shows("PreviewName"));
    auto* batch = ui->find_as<eng::ui::Button>("SynthBatch");
    ASSERT_NE(batch, nullptr);
    // Both candidates are ruled out, one by its lock and one by its gear, so there is nothing for
    // one-click synthesis to absorb.
    EXPECT_EQ(batch->tooltip_text, "没有可作为副宠的宠物（须同类型、非阵亡、未穿装备、未锁定、且有可继承属性）");
    auto* synth = ui->find_as<eng::ui::Button>("Synthesize");
    // A main alone is not enough for the single synthesis: the sub slot is still empty after both
    // refusals.
    EXPECT_TRUE(synth->is_disabled());
    EXPECT_EQ(synth->tooltip_text, "请先在右侧点选主宠和副宠");
}

TEST_F(PetKeeper, OneClickSynthesisAbsorbsEveryEligibleSubAndListsThem) {
    const std::string main = add("cat", "主");
    for (int i = 0; i < 3; ++i) add("cat", eng::format("副%d", int64_t(i)));
    open();
    go("宠物合成");
    // Without a main there is no type to collect subs for, so the button stays disabled until a
    // card is pressed.
    EXPECT_TRUE(ui->find_as<eng::ui::Button>("SynthBatch")->is_disabled());
    screen->_on_synth_card_pressed(main);
    ASSERT_TRUE(ui->click("SynthBatch"));
    ASSERT_TRUE(screen->batch_dialog()->is_open());
    EXPECT_NE(dialog_text(screen->batch_dialog()).find("（共 3 只）"), std::string::npos);
    ASSERT_TRUE(ui->click("BatchConfirm"));
    ASSERT_TRUE(screen->batch_result_dialog()->is_open());
    const std::string result = dialog_text(screen->batch_result_dialog());
    EXPECT_EQ(result.rfind("主宠「主」共吸收了 3 只副宠。", 0), 0u) << result;
    // One summary line followed by a line for each absorbed sub makes three line breaks for three
    // pets.
    EXPECT_EQ(std::count(result.begin(), result.end(), '\n'), 3);
    EXPECT_EQ(p->_pet_warehouse.size(), 1);
    // Each of the three subs adds 1 to a main that started at 0, and only the main is left in the
    // warehouse.
    EXPECT_EQ(game::pet_db::synth_count(entry(main)), 3);
}

TEST_F(PetKeeper, EveryPageReadsRosterStateOfTheWrongKindAsDefaults) {
    // Covers elements that are no Dict, an entry without any field, a dead pet of an unknown type,
    // an overlong name, and text where a number belongs.
    p->_pet_warehouse = eng::Array{eng::Var(5), eng::Dict(), eng::Dict{{"type", "nothing"}, {"dead", true}},
                                   eng::Dict{{"name", std::string(200, 'n')}, {"synth_count", "x"}, {"aptitude", "high"}},
                                   eng::Var("text")};
    p->pet_storage = eng::Array{eng::Var(1.5), eng::Dict{{"name", "%s%d"}}};
    open();
    // Changes page directly, without needing a menu button for each, and steps once so the page is
    // really built and laid out from the odd entries.
    for (const char* page : {"revive", "storage", "recycle", "synth", "home"}) {
        screen->_go_page(page);
        ui->step();
        EXPECT_EQ(screen->page(), page);
    }
    screen->_go_page("storage");
    EXPECT_TRUE(ui->shows("%s%d")) << "an odd name is shown as it is, never as a format";
}

}  // namespace
