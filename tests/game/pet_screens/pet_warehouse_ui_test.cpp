// The pet warehouse driven like a player over the real roster: pages and filters, the card
// order under every sort, badges and the cells' geometry, the slot unlock dialog and its
// refusals, a dead pet's limits, quick deploy into full slots, locking and release, the
// storage caption, one-key hatch, and roster state of the wrong kind.

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/test_driver.h"
#include "engine/ui/gui.h"
#include "game/hud/screen_frame.h"
#include "game/item_screens/modal_dialog.h"
#include "game/pet_screens/pet_detail_ui.h"
#include "game/pet_screens/pet_warehouse_ui.h"
#include "game/pets/pet_db.h"
#include "support/screen_fixture.h"

namespace {

using game::PetWarehouseUI;

// Drives the warehouse screen through the UI test driver and checks both the widgets and the
// player's roster after each action. SetUp takes the screen from player p, so the tests share p,
// ui and screen. Most tests add pets with add(), change them through entry(), then call open(), so
// the page is built from the finished roster. A change made directly on the player after that may
// need screen->refresh() before the widgets are read. Lookups go by uid wherever sorting or a
// rebuild could change a card's place.
class PetWarehouse : public testing_support::HeroScreensTest {
protected:
    PetWarehouseUI* screen = nullptr;

    void SetUp() override {
        HeroScreensTest::SetUp();
        screen = dynamic_cast<PetWarehouseUI*>(p->_screen(&game::Player::_pet_ui));
        ASSERT_NE(screen, nullptr) << "the HUD builds the warehouse from its row";
    }
    // The new pet is read from the end of the roster, and a given name is written over the one it
    // came with. The check is an EXPECT because gtest's ASSERT macros return without a value and
    // cannot stand in a function that returns a string.
    std::string add(const std::string& type = "cat", const std::string& name = {}) {
        EXPECT_TRUE(p->add_pet_to_warehouse(type));
        eng::Dict e = p->_pet_warehouse[p->_pet_warehouse.size() - 1].as_dict();
        if (!name.empty()) e.set("name", name);
        return eng::text(e, "uid");
    }
    // The returned Dict shares its storage with the roster: entry(uid).set(...) on the temporary
    // changes the stored pet, and the filter and sort tests depend on that. A released pet's uid
    // gives an empty Dict.
    eng::Dict entry(const std::string& uid) const { return p->pet_entry_by_uid(uid); }
    // Two frames run after opening, before a test reads sizes or clicks.
    void open() {
        p->set_pet_warehouse_open(true);
        ui->step(2);
    }
    // Lists the uids in card order for the page now shown, not for the whole roster.
    std::vector<std::string> card_uids() const {
        std::vector<std::string> out;
        for (auto* c : screen->cards()) out.push_back(c->uid);
        return out;
    }
    // Gives null when no such node exists or it is no Control, so the badge test can use it to ask
    // whether a badge is there.
    eng::ui::Control* child(eng::ui::Control* parent, const char* name) const {
        return dynamic_cast<eng::ui::Control*>(parent->find_child(name));
    }
    eng::ui::Button* button(const char* name) const {
        return dynamic_cast<eng::ui::Button*>(screen->find_child(name));
    }
};

TEST_F(PetWarehouse, PagesOfEighteenAndTheNoMatchLine) {
    // 22 pets make a full page of 18 and a second of 4.
    for (int i = 0; i < 22; ++i) add();
    open();
    EXPECT_EQ(screen->page_label()->get_text(), "1 / 2");
    EXPECT_EQ(screen->cards().size(), 18u);
    ASSERT_TRUE(ui->click("NextPage"));
    // The second click has no page left to go to, so the label has to stay at 2 / 2.
    ASSERT_TRUE(ui->click("NextPage"));
    EXPECT_EQ(screen->page_label()->get_text(), "2 / 2");
    EXPECT_EQ(screen->cards().size(), 4u);

    // Typing returns to the first page; nothing passing leaves only the line.
    ASSERT_TRUE(ui->type_into(screen->search_field(), "不存在"));
    EXPECT_TRUE(p->text_input_active());
    EXPECT_TRUE(screen->cards().empty());
    EXPECT_TRUE(ui->shows(PetWarehouseUI::NO_MATCH));
    // An empty result still counts as one page, not as 1 / 0 or 0 / 0.
    EXPECT_EQ(screen->page_label()->get_text(), "1 / 1");
    screen->search_field()->release_focus();
    // The player's typing flag follows the field's focus; if it stayed on, the player would still
    // count as typing.
    EXPECT_FALSE(p->text_input_active());
}

TEST_F(PetWarehouse, ThePanelKeepsItsWidthWhileTheSearchFieldTypes) {
    add();
    open();
    const auto* frame = dynamic_cast<eng::ui::Control*>(screen->find_child("Frame"));
    ASSERT_NE(frame, nullptr);
    // The edge is measured before any typing and is the baseline for both later checks.
    const float right = frame->get_global_rect().end().x;
    const eng::ui::Rect2 room = game::screen_frame::free_area(eng::ui::GuiService::of(tree).canvas_size(), "PetWarehouseUI");
    EXPECT_FLOAT_EQ(right, room.end().x) << "the band every other screen keeps";
    ASSERT_TRUE(ui->type_into(screen->search_field(), "a"));
    // The layout gets two frames to react before the edge is read again.
    ui->step(2);
    EXPECT_FLOAT_EQ(frame->get_global_rect().end().x, right) << "the first letter typed moved the panel's right edge";
    ASSERT_TRUE(ui->type_into(screen->search_field(), "b"));
    // Losing the focus is checked too, since it ends the typing state that could have changed the
    // free width.
    screen->search_field()->release_focus();
    ui->step(2);
    EXPECT_FLOAT_EQ(frame->get_global_rect().end().x, right);
}

TEST_F(PetWarehouse, AptitudeFiltersKeepTheirRanges) {
    // The values stand in pairs at both ends of a range: 90 and up, 80 to 89, 60 to 79, and below
    // 60. Were a bound off by one, say 90 counted with 89 and 80, the counts would be 1 and 3
    // instead of 2 and 2.
    const int64_t apts[] = {95, 90, 89, 80, 79, 60, 59, 1};
    for (int64_t a : apts) entry(add()).set("aptitude", a);
    open();
    const struct {
        int filter;
        size_t kept;
    } cases[] = {{0, 8}, {1, 2}, {2, 2}, {3, 2}, {4, 2}};
    for (const auto& c : cases) {
        screen->apt_list()->select(c.filter);
        // Emitting the signal runs the screen's handler, with the list already showing the same
        // choice.
        screen->apt_list()->item_selected.emit(c.filter);
        EXPECT_EQ(screen->cards().size(), c.kept) << "filter " << c.filter;
    }
}

TEST_F(PetWarehouse, FavouritesComeFirstUnderEverySortAndNameDecidesTies) {
    // b is a favourite with the smallest keys; a and c tie on every key but the name.
    const std::string a = add("cat", "乙"), b = add("cat", "甲"), c = add("cat", "丙"), d = add("dog", "丁");
    // With level 1, aptitude 1 and the earliest date, b can reach the first place through its mark
    // alone.
    entry(b).set("favorite", true);
    entry(b).set("level", 1);
    entry(b).set("aptitude", 1);
    for (const std::string& uid : {a, c}) {
        entry(uid).set("level", 5);
        entry(uid).set("aptitude", 70);
        entry(uid).set("obtained_at", 100);
        entry(uid).set("last_battle_at", 100);
    }
    // d has the highest level, aptitude and dates, so it must follow the favourite directly.
    entry(d).set("level", 9);
    entry(d).set("aptitude", 99);
    entry(d).set("obtained_at", 500);
    entry(d).set("last_battle_at", 500);
    entry(b).set("obtained_at", 1);
    open();
    // Sorts 0 to 4 order by a key; sort 5, by name, gives another order and is checked after the
    // loop.
    for (int sort = 0; sort < 5; ++sort) {
        screen->sort_list()->select(sort);
        screen->sort_list()->item_selected.emit(sort);
        const auto order = card_uids();
        ASSERT_EQ(order.size(), 4u);
        EXPECT_EQ(order[0], b) << "sort " << sort;
        EXPECT_EQ(order[1], d) << "sort " << sort;
        // Power differs with the birth variances; the other keys tie a and c exactly.
        if (sort == 0) continue;
        // "丙" (U+4E19) before "乙" (U+4E59) by code point.
        EXPECT_EQ(order[2], c) << "sort " << sort;
        EXPECT_EQ(order[3], a) << "sort " << sort;
    }
    screen->sort_list()->select(5);
    screen->sort_list()->item_selected.emit(5);
    // After the favourite, names alone: 丁 U+4E01, 丙 U+4E19, 乙 U+4E59.
    EXPECT_EQ(card_uids(), (std::vector<std::string>{b, d, c, a}));
}

TEST_F(PetWarehouse, BadgesSitInTheirCornersAndCellsKeepTheirSize) {
    // Each pet gets one mark of its own, so every card must show one badge and lack the other two.
    const std::string fighter = add(), fav = add("dog"), locked = add("bee");
    ASSERT_TRUE(p->set_pet_slot(0, fighter));
    entry(fav).set("favorite", true);
    entry(locked).set("locked", true);
    open();
    for (auto* card : screen->cards()) {
        const glm::vec2 size = card->get_size();
        EXPECT_FLOAT_EQ(size.x, PetWarehouseUI::CARD_W);
        auto* aptitude = ui->find_by_text("悟", false);
        EXPECT_NE(aptitude, nullptr);
        const bool is_fighter = card->uid == fighter, is_fav = card->uid == fav, is_locked = card->uid == locked;
        EXPECT_EQ(child(card, "BadgeDeployed") != nullptr, is_fighter);
        EXPECT_EQ(child(card, "BadgeFavourite") != nullptr, is_fav);
        EXPECT_EQ(child(card, "BadgeLocked") != nullptr, is_locked);
        if (auto* lock = child(card, "BadgeLocked")) {
            // The position is relative to the card, so both checks together put the lock in the
            // lower right quarter.
            EXPECT_GE(lock->get_position().x, PetWarehouseUI::CARD_W / 2);
            EXPECT_GE(lock->get_position().y, PetWarehouseUI::CARD_H / 2);
        }
    }
    auto* cell = screen->slot_cell(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_FLOAT_EQ(cell->get_size().x, PetWarehouseUI::CELL_W);
    auto* cross = child(cell, "Dismiss");
    ASSERT_NE(cross, nullptr);
    EXPECT_LE(cross->get_size().x, 30);
    EXPECT_LE(cross->get_size().y, 26);
    // The cross lies in the cell's right half and stays small, which leaves the rest of the cell
    // for other clicks.
    EXPECT_GE(cross->get_position().x, PetWarehouseUI::CELL_W / 2);
    ASSERT_TRUE(ui->click(cross));
    // A slot of -1 means that the pet stands in no battle slot.
    EXPECT_EQ(p->pet_slot_of_uid(fighter), -1);
}

TEST_F(PetWarehouse, SlotThreeIsAskedBeforeSlotTwoAndWithoutATokenNothingUnlocks) {
    open();
    // Cells count from 0, so cell 2 is battle slot three, while the player starts with one slot
    // open.
    ASSERT_TRUE(ui->click(screen->slot_cell(2)));
    ASSERT_TRUE(screen->unlock_dialog()->is_open());
    const std::string text = screen->unlock_text()->get_text();
    EXPECT_NE(text.find("（需先解锁出战栏二）"), std::string::npos) << text;
    EXPECT_NE(text.find("背包持有：0 个"), std::string::npos) << text;
    EXPECT_NE(text.find("（没有道具：可在宠物管家处购买）"), std::string::npos) << text;
    // The confirm button can be pressed even with the conditions unmet; the refusal comes as a
    // toast and the slot count stays as it was.
    ASSERT_TRUE(ui->click("UnlockConfirm"));
    EXPECT_EQ(toast(), "请先解锁出战栏二");
    EXPECT_EQ(p->pet_slot_count, 1);

    ASSERT_TRUE(ui->click(screen->slot_cell(1)));
    ASSERT_TRUE(ui->click("UnlockConfirm"));
    // Slot two is next in line, so the refusal is now about the missing token. The check stops at
    // the opening bracket, before the item's name.
    EXPECT_NE(toast().find("需要「"), std::string::npos) << toast();
    EXPECT_EQ(p->pet_slot_count, 1);

    put(0, "battle_slot_token_2");
    ASSERT_TRUE(ui->click(screen->slot_cell(1)));
    // Opening the dialog again counts the backpack anew: 0 held before, 1 now.
    EXPECT_NE(screen->unlock_text()->get_text().find("背包持有：1 个"), std::string::npos);
    ASSERT_TRUE(ui->click("UnlockConfirm"));
    EXPECT_EQ(p->pet_slot_count, 2);
    // Unlocking uses the token up, so no backpack slot holds one afterwards.
    EXPECT_EQ(slots_of("battle_slot_token_2"), 0);
}

TEST_F(PetWarehouse, ADeadPetCannotBeDraggedDroppedOrDeployedButCanBeRevived) {
    const std::string dead = add();
    entry(dead).set("dead", true);
    open();
    ASSERT_EQ(screen->cards().size(), 1u);
    EXPECT_TRUE(screen->_make_card_drag(dead).is_null());
    // A dead pet's card yields no drag data, so the data is built by hand to test the slot's own
    // refusal.
    const eng::Var drag = eng::Dict{{"source_kind", "pet_card"}, {"uid", dead}};
    EXPECT_FALSE(screen->_slot_can_drop(0, drag));
    ASSERT_TRUE(ui->click(screen->cards()[0]));
    // Selecting a dead pet still works; otherwise the footer could not offer to revive it.
    EXPECT_EQ(screen->selected_uid(), dead);
    EXPECT_TRUE(screen->deploy_button()->is_disabled());
    EXPECT_TRUE(ui->shows("Revive"));
}

TEST_F(PetWarehouse, DragsDeployAndOnlyPetCardsAreAccepted) {
    p->pet_slot_count = 2;
    const std::string a = add();
    open();
    // The uid is valid and slot 0 is open, so the wrong source kind alone causes the refusal.
    EXPECT_FALSE(screen->_slot_can_drop(0, eng::Dict{{"source_kind", "inventory"}, {"uid", a}}));
    // Here the kind is right, but two slots are open and index 2 is still locked.
    EXPECT_FALSE(screen->_slot_can_drop(2, eng::Dict{{"source_kind", "pet_card"}, {"uid", a}}));
    // The drop goes to cell 1 while slot 0 is empty: a drag keeps the slot it was aimed at.
    ASSERT_TRUE(ui->drag(screen->cards()[0], screen->slot_cell(1)));
    EXPECT_EQ(p->pet_slot_of_uid(a), 1);
    EXPECT_EQ(screen->selected_uid(), a);
}

TEST_F(PetWarehouse, QuickDeployFillsTheFirstEmptySlotThenSaysTheSlotsAreFull) {
    const std::string a = add(), b = add("dog");
    open();
    ASSERT_TRUE(ui->double_click(screen->cards()[0]));
    ASSERT_EQ(p->pet_slot_of_uid(screen->selected_uid()), 0);
    // The birth variances can change the order of the cards, so the other pet is found by
    // comparing uids.
    auto* other = screen->cards()[0]->uid == screen->selected_uid() ? screen->cards()[1] : screen->cards()[0];
    // The uid is copied before the double click, so the last check needs no card pointer.
    const std::string second = other->uid;
    ASSERT_TRUE(ui->double_click(other));
    EXPECT_EQ(toast(), "出战栏已满：先收回一只，或用「上阵 ▾」指定槽位替换");
    EXPECT_EQ(p->pet_slot_of_uid(second), -1);
    (void)a;
    (void)b;
}

TEST_F(PetWarehouse, TheDeployMenuNamesEachSlotsStateAndMovesThePet) {
    p->pet_slot_count = 2;
    const std::string a = add(), b = add("dog");
    ASSERT_TRUE(p->set_pet_slot(0, a));
    open();
    screen->_select(a);
    // The menu is filled by a direct call, which has to follow the selection because the texts
    // depend on the selected pet.
    screen->_fill_deploy_menu();
    eng::ui::PopupMenu* menu = screen->deploy_button()->get_popup();
    ASSERT_EQ(menu->get_item_count(), 3);
    EXPECT_EQ(menu->get_item_text(0), "槽位 1（已在此）");
    EXPECT_EQ(menu->get_item_text(1), "槽位 2");
    EXPECT_EQ(menu->get_item_text(2), "槽位 3（未解锁）");
    // The locked slot is listed but cannot be chosen.
    EXPECT_TRUE(menu->is_item_disabled(2));
    screen->_select(b);
    screen->_fill_deploy_menu();
    EXPECT_EQ(menu->get_item_text(0), "槽位 1（替换）");
    screen->_on_deploy_menu(0);
    EXPECT_EQ(p->pet_slot_of_uid(b), 0);
    // Putting b into slot 1 takes a out of it; a pet that is replaced ends in no slot.
    EXPECT_EQ(p->pet_slot_of_uid(a), -1);
}

TEST_F(PetWarehouse, DetailAndRenameOpenAboveTheWarehouseWhichStaysOpen) {
    const std::string a = add();
    open();
    EXPECT_TRUE(button("Detail")->is_disabled()) << "nothing selected";
    // The detail window belongs to the player, not to the warehouse, and holds the rename dialog
    // as well.
    auto* window = dynamic_cast<game::PetDetailUI*>(p->_screen(&game::Player::_pet_detail_ui));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->is_any_open());
    ASSERT_TRUE(ui->click(screen->cards()[0]));
    ASSERT_TRUE(ui->click("Detail"));
    EXPECT_TRUE(window->is_open());
    EXPECT_TRUE(screen->is_visible()) << "the warehouse stays beneath the detail window";
    // Everything is closed first, so the rename dialog found open below was opened by the Rename
    // click.
    window->close_all();
    ui->step();
    ASSERT_TRUE(ui->click("Rename"));
    EXPECT_TRUE(window->rename_dialog()->is_open());
    EXPECT_TRUE(screen->is_visible());
    window->close_all();
    (void)a;
}

TEST_F(PetWarehouse, LockingGuardsReleaseAndReleasingClearsTheSelection) {
    const std::string a = add();
    entry(a).set("locked", true);
    open();
    ASSERT_TRUE(ui->click(screen->cards()[0]));
    EXPECT_TRUE(button("Release")->is_disabled());
    // The same button locks and unlocks; the pet was locked before opening, so this click frees
    // it.
    ASSERT_TRUE(ui->click("Lock"));
    EXPECT_FALSE(button("Release")->is_disabled());
    ASSERT_TRUE(ui->click("Release"));
    ASSERT_TRUE(screen->release_dialog()->is_open());
    EXPECT_NE(screen->release_text()->get_text().find("（Lv1）"), std::string::npos);
    ASSERT_TRUE(ui->click("ReleaseConfirm"));
    // The entry itself is gone from the roster, not just its card.
    EXPECT_TRUE(entry(a).empty());
    EXPECT_EQ(screen->selected_uid(), "");
    EXPECT_TRUE(ui->shows(PetWarehouseUI::NONE_SELECTED));
}

TEST_F(PetWarehouse, FavouriteFlipsOnlyTheMarkAndStoredPetsShowInTheCaption) {
    const std::string a = add(), b = add("dog");
    open();
    EXPECT_EQ(screen->capacity_label()->get_text(), "宠物栏 2/24");
    ASSERT_TRUE(p->store_pet(b));
    // store_pet was called on the player, so the screen is refreshed by hand before its caption is
    // read.
    screen->refresh();
    // The stored pet leaves the first count and opens a second one, 2 becoming 1 and 1; with
    // nothing stored, the second part is left out.
    EXPECT_EQ(screen->capacity_label()->get_text(), "宠物栏 1/24\u3000寄存 1/24");
    ASSERT_TRUE(ui->click(screen->cards()[0]));
    ASSERT_TRUE(ui->click("Favourite"));
    EXPECT_TRUE(eng::flag(entry(a), "favorite"));
    EXPECT_EQ(button("Favourite")->get_text(), "取消收藏");
    // Stored elsewhere, it drops out of the selection at the next refresh.
    ASSERT_TRUE(p->store_pet(a));
    // No refresh() or step stands between the store and this check, so storing must itself make
    // the screen drop the selection.
    EXPECT_EQ(screen->selected_uid(), "");
}

TEST_F(PetWarehouse, OneKeyHatchReportsNoEggsAndAFullWarehouse) {
    open();
    ASSERT_TRUE(ui->click("OneKeyHatch"));
    EXPECT_EQ(toast(), "背包里没有「随机宠物蛋」");

    // Room for 2 pets and 5 eggs: two hatch, the warehouse is full, and 5 - 2 = 3 eggs stay in the
    // stack.
    p->pet_capacity = 2;
    put(0, "pet_egg", 5);
    ASSERT_TRUE(ui->click("OneKeyHatch"));
    EXPECT_EQ(toast(), "已孵化 2 / 5 个随机宠物蛋\n（宠物栏已满，剩余蛋保留）");
    EXPECT_EQ(screen->cards().size(), 2u);
    EXPECT_EQ(count_at(0), 3);
}

TEST_F(PetWarehouse, RosterStateOfTheWrongKindReadsAsDefaults) {
    // Of the four elements, two are no objects and get no card. The other two do, though one has
    // no type and one a type that is not known.
    p->_pet_warehouse = eng::Array{eng::Var(5), eng::Dict{{"name", std::string(300, 'x')}}, eng::Dict{{"type", "nothing"}},
                                   eng::Var("text")};
    // A number stands where a slot expects a uid.
    p->pet_slots = eng::Array{eng::Var(3)};
    open();
    EXPECT_EQ(screen->cards().size(), 2u);
    // Selecting a damaged entry makes the footer read it as well, and the step runs a frame with
    // it selected.
    ASSERT_TRUE(ui->click(screen->cards()[0]));
    ui->step();
    EXPECT_EQ(screen->page_label()->get_text(), "1 / 1");
}

}  // namespace
