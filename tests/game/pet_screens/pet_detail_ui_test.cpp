// The pet detail window and the pet team row, driven through the GUI on a headless hero
// with the real roster: gear drops and their refusals, bag pages, stats texts, the item
// card and its comparison, skills and books, renaming, the HUD rows, and what survives a
// save; plus tampered entries that must not break the window.

#include <gtest/gtest.h>

#include "engine/core/files.h"
#include "engine/core/format.h"
#include "engine/ui/texture_rect.h"
#include "engine/core/json.h"
#include "engine/core/utf8.h"
#include "engine/ui/gui.h"
#include "engine/ui/style_box.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/test_driver.h"
#include "game/base/save_system.h"
#include "game/item_screens/modal_dialog.h"
#include "game/pet_screens/pet_detail_ui.h"
#include "game/pet_screens/pet_team_hud.h"
#include "game/pets/pet.h"
#include "support/inventory_fixture.h"

namespace {

using game::PetDetailUI;
using game::PetSlot;
using game::PetTeamHud;
using game::Player;

// Tests act in two ways: through the driver, as a player would click and drag, or by writing into
// a pet's entry and refreshing the window. The second works because a Dict copy shares its
// contents with the roster, so entry(uid).set() changes the pet itself. Most checks then read the
// window's labels and cells.
class PetScreens : public testing_support::InventoryTest {
protected:
    std::unique_ptr<eng::ui::UiDriver> ui;

    // The changed pet types have to be in place before the player is spawned and the roster reads
    // them.
    void SetUp() override {
        InventoryTest::SetUp();
        // The shipped types and two of the test's own: one of exactly 40 hit points at
        // level 1 with nothing else, and one without icon or model.
        eng::Dict all = eng::json::parse_or_null(
                            eng::files::read_file(std::string(GAME_SOURCE_ROOT) + "/data/pet_types.json").value_or(""))
                            .as_dict();
        // This shares its contents with the dictionary inside "all", so the two types added below
        // are in what gets printed and used.
        eng::Dict types = eng::dict_of(all, "types");
        types.set("plain", eng::Dict{{"name", "素"}, {"base_stats", eng::Dict{{"hp", 36}}}, {"growth", eng::Dict{{"hp", 4}}}});
        types.set("bare", eng::Dict{{"name", "无图"}, {"base_stats", eng::Dict{{"hp", 50}}}});
        use_data_with({{"data/pet_types.json", eng::json::print(all)}});
        ui = std::make_unique<eng::ui::UiDriver>(tree);
        p = spawn();
        step();
        empty_backpack();
    }
    // The driver works on the tree the base fixture takes down, so it has to go first.
    void TearDown() override {
        ui.reset();
        InventoryTest::TearDown();
    }
    // Looked up anew on each call, because the save test replaces the player and with it the
    // screens.
    PetDetailUI* win() const { return dynamic_cast<PetDetailUI*>(p->_screen(&game::Player::_pet_detail_ui)); }
    PetTeamHud* hud() const { return dynamic_cast<PetTeamHud*>(p->_pet_team_hud.get()); }
    // A new pet is appended to the warehouse, so the last entry holds its uid.
    std::string add(const std::string& type = "cat", int64_t level = 5) {
        EXPECT_TRUE(p->add_pet_to_warehouse(type, level));
        return eng::text(p->_pet_warehouse[p->_pet_warehouse.size() - 1].as_dict(), "uid");
    }
    eng::Dict entry(const std::string& uid) const { return p->pet_entry_by_uid(uid); }
    // Two steps give the window time to build and lay itself out before a test clicks in it. A uid
    // without an entry leaves it closed.
    void open(const std::string& uid) {
        p->open_pet_detail(uid);
        ui->step(2);
    }
    // Lookup with at() makes a misspelt hand fail at once instead of adding an empty slot.
    PetSlot* gear(const char* hand) const { return win()->_equip_slots.at(hand); }
    PetSlot* bag_cell(int64_t i) const { return win()->_inv_slots.at(size_t(i)); }
    // A hand that holds nothing reads as "".
    std::string held(const std::string& uid, const char* hand) const {
        return eng::text(eng::dict_of(eng::dict_of(entry(uid), "equip"), hand), "type");
    }
    std::string stat(const char* key) const { return win()->_base_labels.at(key)->get_text(); }
    std::string detail(const char* key) const { return win()->_detail_labels.at(key)->get_text(); }
    std::string card() const { return win()->info_body_->get_text(); }
    /// Gear worn straight through the entry (the roster's own checks are tested elsewhere).
    void wear(const std::string& uid, const char* hand, const std::string& type, eng::Dict stats = {}) {
        // Gear worn this way skips the level and hand checks, which lets a test build sets the
        // roster would refuse. An "equip" that is not a dictionary is replaced first.
        eng::Dict e = entry(uid);
        if (!e.get("equip").is_dict()) e.set("equip", eng::Dict());
        stats.set("type", type);
        e.get("equip").as_dict().set(hand, eng::Dict{{"type", type}, {"stats", stats}, {"count", 1}});
    }
};

TEST_F(PetScreens, GearDropsFollowTheHandRulesAndTheRosterDecides) {
    // Level 2 puts the level-3 sword in cell 3 just one level out of reach.
    const std::string uid = add("cat", 2);
    put(0, "sword");
    put(1, "gold_sword");
    put(2, "hat");
    put(3, "sword", 1, eng::Dict{{"type", "sword"}, {"level", 3}});
    open(uid);
    ASSERT_TRUE(win()->is_open());

    ASSERT_TRUE(ui->drag(bag_cell(0), gear("right")));
    EXPECT_EQ(held(uid, "right"), "sword");
    // A second main weapon is taken as a drop, and the roster refuses it.
    EXPECT_TRUE(gear("left")->accepts(bag_cell(1)->_get_drag_data({1, 1})));
    ASSERT_TRUE(ui->drag(bag_cell(1), gear("left")));
    // The drag counts as delivered although the roster says no: the refusal shows in the notice,
    // and both the hand and the bag cell keep what they had.
    EXPECT_EQ(toast(), "宠物只能装备一件主武器");
    EXPECT_EQ(held(uid, "left"), "");
    EXPECT_EQ(type_at(1), "gold_sword");
    // The hands swap by a drag, also onto an empty hand; a hat fits only its own cell.
    ASSERT_TRUE(ui->drag(gear("right"), gear("left")));
    EXPECT_EQ(held(uid, "left"), "sword");
    EXPECT_EQ(held(uid, "right"), "");
    EXPECT_FALSE(gear("right")->accepts(bag_cell(2)->_get_drag_data({1, 1})));
    EXPECT_FALSE(gear("left")->accepts(gear("left")->_get_drag_data({1, 1}))) << "onto its own cell";
    EXPECT_TRUE(gear("hat")->accepts(bag_cell(2)->_get_drag_data({1, 1})));
    // A level-3 sword is refused by a level-2 pet's cells, until a passive lowers the need.
    EXPECT_FALSE(gear("right")->accepts(bag_cell(3)->_get_drag_data({1, 1})));
    // The list is edited and then stored back into the entry, since the cells judge the level need
    // by what the entry holds.
    eng::Array slots = p->pet_skill_slots(uid);
    slots[0] = "dexterous_hands";
    entry(uid).set("skill_slots", slots);
    EXPECT_TRUE(gear("right")->accepts(bag_cell(3)->_get_drag_data({1, 1})));
    // Once summoned, the pet also has a body with skills of its own, and the lowered need must
    // hold there as well.
    ASSERT_TRUE(p->set_pet_slot(0, uid));
    ui->step();
    EXPECT_TRUE(gear("right")->accepts(bag_cell(3)->_get_drag_data({1, 1}))) << "summoned too";

    // A worn item dropped on an occupied bag cell goes to the first empty one; a full bag refuses.
    ASSERT_TRUE(ui->drag(gear("left"), bag_cell(2)));
    // The hat in cell 2 is not swapped out; the sword goes to cell 0, which the first drag had
    // emptied.
    EXPECT_EQ(type_at(2), "hat");
    EXPECT_EQ(type_at(0), "sword");
    ASSERT_TRUE(ui->drag(bag_cell(0), gear("left")));
    fill_backpack("hat");
    // The helper fills the bag directly, so the change notice is sent by hand to make the window
    // show it.
    p->_on_inventory_changed();
    ui->step();
    ASSERT_TRUE(ui->drag(gear("left"), bag_cell(5)));
    EXPECT_EQ(toast(), "背包已满，无法卸下");
    EXPECT_EQ(held(uid, "left"), "sword");
}

TEST_F(PetScreens, TheBagIsPagedByTwentySevenAndKeepsItsItems) {
    const std::string uid = add();
    struct Case {
        int64_t capacity;
        bool bar;
        const char* label;
    };
    for (const Case& c : {Case{27, false, "第 1/1 页"}, Case{28, true, "第 1/2 页"}}) {
        // The capacity and the array have to grow together, as the window pages by the first and
        // the items live in the second.
        p->inventory_capacity = c.capacity;
        p->inventory.resize(c.capacity);
        // The last cell is index 26 on a single page, and index 27, alone on the second page, when
        // there are 28.
        put(c.capacity - 1, "hat");
        open(uid);
        EXPECT_EQ(win()->page_bar_->is_visible(), c.bar);
        EXPECT_EQ(win()->page_label_->get_text(), c.label);
        if (!c.bar) continue;
        EXPECT_TRUE(win()->prev_btn_->is_disabled());
        ASSERT_TRUE(ui->click(win()->next_btn_));
        EXPECT_TRUE(bag_cell(27)->is_visible());
        EXPECT_FALSE(bag_cell(0)->is_visible());
        EXPECT_EQ(bag_cell(27)->_current_type, "hat");
        ASSERT_TRUE(ui->click(win()->prev_btn_));
        EXPECT_TRUE(bag_cell(0)->is_visible());
        // Turning a page hides cells without emptying them, so the one on page two still knows its
        // hat.
        EXPECT_EQ(bag_cell(27)->_current_type, "hat");
    }
}

TEST_F(PetScreens, StatTextsCutPercentagesAndReadASummonedBody) {
    // Works without a player and without content.
    PetDetailUI bare;
    // The window stands alone here, outside the tree, and works out stats from a plain dictionary.
    eng::Dict plain{{"type", "plain"}, {"level", 1}};
    EXPECT_DOUBLE_EQ(eng::num(bare._compute_stats(plain), "thorns_resist"), 0.0);
    plain.set("equip", eng::Dict{{"right", eng::Dict{{"type", "sword"}, {"stats", eng::Dict{{"thorns_resist", 0.3}}}}}});
    EXPECT_DOUBLE_EQ(eng::num(bare._compute_stats(plain), "thorns_resist"), 0.3);

    const std::string uid = add("plain", 1);
    eng::Dict e = entry(uid);
    // Variances would shift the total; without them level 1 gives exactly 36 + 4 = 40 hit points.
    e.set("stat_variance", eng::Dict());
    e.set("growth_variance", eng::Dict());
    e.set("equip", plain.get("equip"));
    // A fraction shows whether the text cuts or rounds: 12.7 must read 12.
    e.set("hp", 12.7);
    open(uid);
    EXPECT_EQ(stat("hp"), "生命: 12/40");
    EXPECT_EQ(detail("thorns_resist"), "反伤抗性: 30%");
    EXPECT_EQ(detail("melee_range"), "攻击距离: 0.0");
    EXPECT_EQ(detail("range"), "射程: 0.0");
    struct Case {
        double crit, speed;
        const char* crit_text;
        const char* speed_text;
    };
    // A crit of 0.075 is 7.5% and reads 7, so it is cut. An attack speed of -0.9 would leave a
    // multiplier of 0.1, but the text stops at 0.2, which is -80%.
    for (const Case& c : {Case{0.07, 0.0, "暴击率: 7%", "攻速: +0%"}, Case{0.075, 0.25, "暴击率: 7%", "攻速: +25%"},
                          Case{0.0, -0.9, "暴击率: 0%", "攻速: -80%"}}) {
        e.set("base_bonus", eng::Dict{{"crit", c.crit}});
        // Gear adds its attack speed unclamped: the way to a multiplier below 0.2.
        e.set("equip", eng::Dict{{"right", eng::Dict{{"type", "sword"},
                                                      {"stats", eng::Dict{{"thorns_resist", 0.3}, {"attack_speed", c.speed}}}}}});
        win()->refresh();
        EXPECT_EQ(detail("crit"), c.crit_text);
        EXPECT_EQ(detail("attack_speed"), c.speed_text);
    }
    e.erase("hp");
    // There is no level after the highest, so the experience needed reads 0.
    e.set("level", game::level_system::max_level());
    win()->refresh();
    EXPECT_EQ(win()->level_label_->get_text(),
              eng::format("等级: Lv.%d  经验 %d/0", game::level_system::max_level(), eng::whole(e, "exp", 0)));

    // Summoned: the body's values.
    e.set("level", 3);
    ASSERT_TRUE(p->set_pet_slot(0, uid));
    auto* body = dynamic_cast<game::Pet*>(p->_active_pets[0].get());
    // The entry's own "hp" was erased above, so a 20 in the window can come from the body alone.
    body->_hp = 20.0;
    win()->refresh();
    EXPECT_EQ(stat("hp"), eng::format("生命: 20/%d", int64_t(body->_total_max_hp())));
}

TEST_F(PetScreens, TheItemCardComparesWithWhatThePetWouldTakeOff) {
    const std::string uid = add("cat", 5);
    wear(uid, "armor", "armor_leather", eng::Dict{{"defense", 3}});
    wear(uid, "hat", "helmet_golden");
    wear(uid, "boots", "boots_golden");
    // Helmet, boots and sword are the three golden pieces the card has to count; the leather
    // armour does not belong to the set.
    wear(uid, "right", "gold_sword");
    put(0, "armor_golden", 1, eng::Dict{{"type", "armor_golden"}, {"defense", 9}});
    put(1, "potion_exp");
    put(2, "potion");
    open(uid);

    ASSERT_TRUE(ui->click(bag_cell(0)));
    EXPECT_NE(card().find("对比: 皮甲 （身体 · Lv.1）"), std::string::npos) << card();
    EXPECT_NE(card().find("（3/7）"), std::string::npos) << "the pet's own three pieces and none of the hero's";
    EXPECT_NE(card().find("（已激活）"), std::string::npos);
    EXPECT_FALSE(win()->compare_btn_->is_disabled());
    ASSERT_TRUE(ui->click(win()->compare_btn_));
    EXPECT_TRUE(win()->compare_dialog()->is_open());
    // Closed before going on, so that the dialog does not stand in the way of the next click.
    win()->compare_dialog()->close_modal();
    ASSERT_TRUE(ui->click(win()->equip_btn_));
    EXPECT_EQ(held(uid, "armor"), "armor_golden");
    // Equipping is a swap: the golden armour leaves cell 0 before the leather one needs a place,
    // so this works without a free cell.
    EXPECT_EQ(bag_cell(0)->_current_type, "armor_leather") << "the old armour comes back into the same cell";

    // Consumables: no level line, no comparison, "使用" only for experience.
    for (int64_t slot : {1, 2}) {
        ASSERT_TRUE(ui->click(bag_cell(slot)));
        EXPECT_EQ(card().find("等级:"), std::string::npos);
        EXPECT_EQ(card().find("对比:"), std::string::npos);
        EXPECT_TRUE(win()->compare_btn_->is_disabled());
        EXPECT_EQ(win()->use_btn_->is_disabled(), slot != 1);
        // The equip button stays enabled for consumables; the refusal comes when it is pressed, as
        // the potion from cell 2 shows after the loop.
        EXPECT_FALSE(win()->equip_btn_->is_disabled());
    }
    ASSERT_TRUE(ui->click(win()->equip_btn_));
    EXPECT_EQ(toast(), "该物品不能给宠物装备");
    // A gear cell: no comparison; only taking off.
    ASSERT_TRUE(ui->click(gear("hat")));
    EXPECT_EQ(card().find("对比:"), std::string::npos);
    EXPECT_FALSE(win()->unequip_btn_->is_disabled());
    EXPECT_TRUE(win()->equip_btn_->is_disabled());
}

TEST_F(PetScreens, AWeaponGoesToTheHandTheWornWeaponsLeaveForIt) {
    // The fields right and left name what is worn beforehand, with "" for nothing; item is the
    // candidate and hand the expected answer, "" when it cannot be worn. A hat given as right goes
    // to the hat cell.
    struct Case {
        const char* right;
        const char* left;
        const char* item;
        const char* hand;
    };
    // A sword replaces a worn sword in its hand, since a pet may have one main weapon. A shield in
    // the right hand stays there and sends the sword left, even if a second shield has to leave. A
    // new shield goes left, also in place of arrows.
    const Case cases[] = {
        {"", "", "sword", "right"},           {"sword", "", "gold_sword", "right"},
        {"shield_round", "", "sword", "left"}, {"shield_round", "shield_wood", "sword", "left"},
        {"", "", "shield_round", "left"},     {"sword", "arrows", "shield_round", "left"},
        {"hat", "", "hat", "hat"},             {"", "", "potion", ""},
    };
    const std::string uid = add("cat", 5);
    open(uid);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.right) + "/" + c.left + " + " + c.item);
        // Emptied first, so that one case's gear does not decide the next.
        entry(uid).set("equip", eng::Dict());
        if (*c.right) wear(uid, std::string(c.right) == "hat" ? "hat" : "right", c.right);
        if (*c.left) wear(uid, "left", c.left);
        EXPECT_EQ(win()->_pet_hand_for(c.item), c.hand);
    }
}

TEST_F(PetScreens, DropTargetsLightOnlyWhereADropWouldBeTaken) {
    const std::string uid = add("cat", 5);
    put(0, "hat");
    wear(uid, "right", "sword");
    open(uid);
    eng::ui::GuiService& gui = ui->gui();
    // The drag is started without a drop, so that it stays in the air while the lights are read.
    // They follow in the next frame, hence the step.
    gui.start_drag(bag_cell(0), bag_cell(0)->_get_drag_data({1, 1}));
    ui->step();
    EXPECT_TRUE(gear("hat")->_drop_target);
    EXPECT_FALSE(gear("right")->_drop_target);
    EXPECT_FALSE(bag_cell(1)->_drop_target) << "no bag cell lights for a bag item";
    // The first drag has to end before the second begins, and its lights must go out with it.
    gui.cancel_drag();
    ui->step();
    EXPECT_FALSE(gear("hat")->_drop_target);
    gui.start_drag(gear("right"), gear("right")->_get_drag_data({1, 1}));
    ui->step();
    EXPECT_TRUE(bag_cell(1)->_drop_target);
    // A worn sword may go to the other hand or into the bag, so both light up, while the hat cell
    // stays dark.
    EXPECT_TRUE(gear("left")->_drop_target);
    EXPECT_FALSE(gear("hat")->_drop_target);
    gui.cancel_drag();
}

TEST_F(PetScreens, SkillsBooksAndTheLearningNotices) {
    const std::string uid = add("cat", 5);
    eng::Dict e = entry(uid);
    // The aptitude is the chance of success in percent, so at 100 learning cannot fail and the
    // counts below are exact.
    e.set("aptitude", 100);
    e.set("skill_slots", eng::Array{"", "", "", "", "", "", "", "", ""});
    // Four cells are open and five locked, which makes index 4 the first locked one.
    e.set("skill_slot_locked", eng::Array{false, false, false, false, true, true, true, true, true});
    // The same staff in both hands offers its skill twice, yet the window has to list it once.
    wear(uid, "right", "ice_staff");
    wear(uid, "left", "ice_staff");
    open(uid);
    ASSERT_TRUE(ui->click(win()->skills_btn_));
    ASSERT_TRUE(win()->skill_col_->is_visible());
    // The locked fifth cell explains itself.
    ASSERT_TRUE(ui->click(win()->_skill_slots[4]));
    EXPECT_NE(win()->skill_info_->get_text().find("第 5 格已锁定"), std::string::npos) << win()->skill_info_->get_text();
    // Swapping two equal staffs touches the pet's entry while the gear stays the same, a reason to
    // refresh that must not clear the chosen cell.
    p->pet_swap_equip(uid, "right", "left");
    win()->refresh();
    EXPECT_NE(win()->skill_info_->get_text().find("第 5 格已锁定"), std::string::npos) << "kept across refreshes";
    // The gear's skill is listed once, and greyed once the pet knows it.
    EXPECT_EQ(win()->extra_list_->child_count(), 1);

    // A stack of three books: "（×3）"; one confirmation uses one.
    put(0, "skill_book_ice_cone", 3);
    // Ten books are one more than the nine tries below, so exactly one is left at the end.
    put(1, "skill_book_fireball", 10);
    p->_on_inventory_changed();
    ui->step();
    ASSERT_TRUE(ui->click(win()->learn_btn_));
    ASSERT_TRUE(win()->books_dialog()->is_open());
    EXPECT_NE(ui->find_by_text("（×3）", false), nullptr);
    // The argument is the bag index, not the place in the list; cell 0 holds the ice cone books.
    win()->_on_pick_book(0);
    win()->_on_confirm_learn();
    EXPECT_EQ(count_at(0), 2);
    EXPECT_NE(toast().find("宠物学习成功："), std::string::npos) << toast();
    auto* source = dynamic_cast<eng::ui::Label*>(win()->extra_list_->find_child("Source", true));
    ASSERT_NE(source, nullptr);
    EXPECT_NE(source->get_text().find("（已习得）"), std::string::npos) << "a gear skill the cells hold is greyed";
    // The learned book is hidden from the list.
    ASSERT_TRUE(ui->click(win()->learn_btn_));
    // Two books are still in cell 0, so it is the known skill that hides them, not an empty cell.
    EXPECT_EQ(win()->book_list_->find_child("Book0", false), nullptr);
    win()->books_dialog()->close_modal();
    // Nine more books at aptitude 100: all succeed, nine cells, no locked cell holds a skill.
    for (int i = 0; i < 9; ++i) {
        // The handlers are called directly, since a book whose skill is known is hidden from the
        // list and could not be clicked.
        win()->_on_learn_pressed();
        win()->_on_pick_book(1);
        win()->_on_confirm_learn();
    }
    EXPECT_EQ(count_at(1), 1);
    // Read after the nine tries, because learning can open cells as well as fill them.
    const eng::Array slots = p->pet_skill_slots(uid), locks = p->pet_skill_slot_locks(uid);
    for (int s = 0; s < 9; ++s)
        if (locks[s].truthy()) EXPECT_EQ(slots[s].as_text(), "");
    EXPECT_EQ(held(uid, "right"), "ice_staff") << "learning leaves the gear";

    // Aptitude 37: the failure names 37 twice.
    entry(uid).set("aptitude", 37);
    bool failed = false;
    // At 37% a try fails 63% of the time, so thirty successes in a row have odds of about one in
    // ten trillion.
    for (int i = 0; i < 30 && !failed; ++i) {
        // A try can use up the book, so the cell is filled again for the next one.
        put(1, "skill_book_fireball");
        win()->_on_learn_pressed();
        win()->_on_pick_book(1);
        win()->_on_confirm_learn();
        failed = toast().find("宠物学习失败") != std::string::npos;
    }
    ASSERT_TRUE(failed);
    EXPECT_NE(toast().find("（悟性 37，成功率 37%）"), std::string::npos) << toast();

    // The pick is a bag index: a cell emptied meanwhile asks for a book again, with no failure text.
    put(1, "skill_book_fireball");
    win()->_on_learn_pressed();
    win()->_on_pick_book(1);
    // Emptied between the pick and the confirmation, so the stored index points at nothing and the
    // confirmation has to look at the cell again.
    p->inventory[1] = eng::Var();
    win()->_on_confirm_learn();
    EXPECT_EQ(toast(), "请先选择一本技能书");
    put(1, "sword");
    win()->_on_pick_book(1);
    win()->_on_confirm_learn();
    EXPECT_EQ(toast(), "这不是技能书");
}

TEST_F(PetScreens, RenameChecksItsTextAndAlwaysGivesTheKeyboardBack) {
    const std::string uid = add("cat", 5);
    open(uid);
    ASSERT_TRUE(ui->click(win()->rename_btn_));
    ASSERT_TRUE(win()->rename_dialog()->is_open());
    // While this holds, typed letters belong to the field and not to the game's keys.
    EXPECT_TRUE(p->text_input_active());
    ui->step();
    EXPECT_FALSE(dynamic_cast<eng::ui::Control*>(p->_side_buttons.get())->is_visible()) << "hidden under the window";
    eng::ui::LineEdit* field = win()->rename_field_;
    struct Case {
        const char* text;
        bool ok_enabled;
        const char* notice;
    };
    // Blanks alone count as empty. The second text has eleven characters, one over the limit; they
    // are counted as characters, not as their 33 bytes.
    for (const Case& c : {Case{"   ", false, "名字不能为空"},
                          Case{"一二三四五六七八九十拾", false, "名字最多 10 个字（当前 11，请改短）"}}) {
        field->set_text(c.text);
        field->text_changed.emit(c.text);
        EXPECT_EQ(win()->rename_ok_btn_->is_disabled(), !c.ok_enabled);
        // Submitting from the field does not go through the disabled button, so the text has to be
        // checked on this way too.
        field->text_submitted.emit(c.text);
        EXPECT_EQ(toast(), c.notice);
        EXPECT_TRUE(win()->rename_dialog()->is_open());
    }
    // The bag key types into the field instead of opening the bag.
    field->set_text("");
    ui->focus(field);
    ui->type("i");
    step();
    EXPECT_FALSE(p->_inv_open);
    field->set_text("  小花 ");
    // Emitted by hand as typing would do, since the button's state follows this signal.
    field->text_changed.emit(field->get_text());
    ASSERT_TRUE(ui->click(win()->rename_ok_btn_));
    // The spaces around the name are trimmed before it is stored.
    EXPECT_EQ(eng::text(entry(uid), "name"), "小花");
    EXPECT_FALSE(win()->rename_dialog()->is_open());
    EXPECT_FALSE(p->text_input_active());
    EXPECT_NE(win()->title_->get_text().find("小花"), std::string::npos);

    // Every way out gives the keyboard back; from the warehouse it opens alone.
    const std::vector<std::function<void()>> ways = {
        [&] { ui->click(win()->rename_cancel_btn_); },
        [&] { win()->rename_dialog()->close_button()->pressed.emit(); },
        [&] { win()->close_rename(); },
        [&] { win()->close_all(); },
    };
    for (size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        // Starts each way from the same state, with the window and the dialog both closed.
        win()->close_all();
        win()->open_rename(uid);
        ASSERT_TRUE(p->text_input_active());
        // The dialog alone does not count as an open window, but the player still has to treat the
        // pet screens as open.
        EXPECT_FALSE(win()->is_open());
        EXPECT_TRUE(p->pet_detail_open());
        ways[i]();
        ui->step();
        EXPECT_FALSE(p->text_input_active());
    }
    ui->step();
    EXPECT_TRUE(dynamic_cast<eng::ui::Control*>(p->_side_buttons.get())->is_visible());
}

TEST_F(PetScreens, TheTeamRowShowsEverySlottedPetAndItsState) {
    ui->step();
    EXPECT_FALSE(hud()->is_visible()) << "no pet, no row";
    // Makes room for the second pet before slot 1 is filled.
    p->pet_slot_count = 2;
    const std::string a = add("cat", 5), b = add("dog", 5);
    ASSERT_TRUE(p->set_pet_slot(0, a));
    ui->step();
    ASSERT_TRUE(hud()->is_visible());
    ASSERT_EQ(hud()->_members.size(), 1u);
    EXPECT_NE(hud()->_members[0].avatar->tooltip_text.find("详情"), std::string::npos);
    ASSERT_TRUE(p->set_pet_slot(1, b));
    ui->step();
    ASSERT_EQ(hud()->_members.size(), 2u);
    for (const PetTeamHud::Member& m : hud()->_members) {
        // Searching at position 0 with rfind() is a test for the start of the text.
        EXPECT_EQ(m.name->get_text().rfind("Lv", 0), 0u);
        auto fill = std::dynamic_pointer_cast<eng::ui::StyleBoxFlat>(m.hp.fill->get_theme_stylebox("panel"));
        ASSERT_TRUE(fill);
        EXPECT_EQ(fill->bg_color, PetTeamHud::COLOR_HP);
    }

    // A shield of 25 shows its overlay.
    auto* body = dynamic_cast<game::Pet*>(p->_active_pets[0].get());
    // Set straight on the body, which the row reads again in the next frame.
    body->_shield = 25.0;
    ui->step();
    EXPECT_TRUE(hud()->_members[0].hp.overlay->is_visible());
    EXPECT_GT(hud()->_members[0].hp.overlay->get_size().x, 0.0f);
    EXPECT_NE(hud()->_members[0].hp.text->get_text().find("(25)"), std::string::npos);

    // The avatar opens the window and the row hides under it.
    ASSERT_TRUE(ui->click(hud()->_members[0].avatar));
    EXPECT_TRUE(win()->is_open());
    // The avatar has to open its own pet's window, here the one in the first slot.
    EXPECT_EQ(win()->_uid, a);
    ui->step();
    EXPECT_FALSE(hud()->is_visible());
    win()->close_all();
    ui->step();
    EXPECT_TRUE(hud()->is_visible());

    // Recalling rebuilds the row: the new avatar still opens the window.
    eng::NodeRef<eng::Node> old_avatar(hud()->_members[0].avatar);
    ASSERT_TRUE(ui->click(hud()->_members[0].toggle));
    ui->step(2);
    // The row was built anew and the old button freed, so pointers and references into the members
    // do not last across a change; they are fetched again below.
    EXPECT_FALSE(old_avatar.get());
    const PetTeamHud::Member& recalled = hud()->_members[0];
    EXPECT_NE(recalled.name->get_text().find("（召）"), std::string::npos);
    EXPECT_EQ(recalled.toggle->get_text(), "召出");
    // A recalled pet has no body to read mana from, so the bar falls back to 0 of 1.
    EXPECT_EQ(recalled.mana.text->get_text(), "0/1");

    // A fallen pet: greyed, "（亡）", empty bar, toggle off, revive only with a potion.
    dynamic_cast<game::Pet*>(p->_active_pets[1].get())->take_damage(1e12);
    // Steps let the row notice the death before its member is fetched.
    ui->step(2);
    const PetTeamHud::Member& dead = hud()->_members[1];
    EXPECT_NE(dead.name->get_text().find("（亡）"), std::string::npos);
    EXPECT_EQ(dead.hp.text->get_text().rfind("0/", 0), 0u);
    EXPECT_TRUE(dead.toggle->is_disabled());
    EXPECT_TRUE(dead.revive->is_visible());
    EXPECT_TRUE(dead.revive->is_disabled());
    put(0, "pet_revive_potion");
    // No change notice is sent here: a frame is enough for the row to see the potion in the bag.
    ui->step();
    EXPECT_FALSE(hud()->_members[1].revive->is_disabled());
    ASSERT_TRUE(ui->click(hud()->_members[1].revive));
    // Reviving has to clear the mark in the roster's entry, which is what gets saved.
    EXPECT_FALSE(eng::flag(entry(b), "dead"));

    // At the highest level the experience bar reads 0/0.
    entry(a).set("level", game::level_system::max_level());
    ui->step(2);
    EXPECT_EQ(hud()->_members[0].exp.text->get_text(), "0/0");
}

TEST_F(PetScreens, GearSkillsAndANameSetInTheWindowSurviveASave) {
    const std::string uid = add("cat", 5);
    // Makes the learning below certain, so that the book's skill is there to be saved.
    entry(uid).set("aptitude", 100);
    put(0, "hat");
    put(1, "skill_book_fireball");
    open(uid);
    ASSERT_TRUE(ui->drag(bag_cell(0), gear("hat")));
    win()->_on_learn_pressed();
    win()->_on_pick_book(1);
    win()->_on_confirm_learn();
    win()->open_rename(uid);
    win()->rename_field_->set_text("小花");
    win()->_on_rename_confirm();
    ASSERT_TRUE(p->save_now());

    // Read before the player goes, so that what is restored comes from the save and not from the
    // live roster.
    const eng::Dict saved = game::save_system::load_raw();
    // A new world and a new player follow, so that no pet, name or gear can linger in memory and
    // make the checks pass.
    p->queue_free();
    step();
    open_world();
    p = spawn();
    p->apply_saved_state(saved, false);
    step(2);
    const eng::Dict back = entry(uid);
    EXPECT_EQ(eng::text(back, "name"), "小花");
    EXPECT_EQ(held(uid, "hat"), "hat");
    EXPECT_TRUE(p->pet_skill_slots(uid).has("fireball"));
    // Summoning builds a body from the loaded entry, which shows that name, gear and skills reach
    // the pet itself and not just the roster.
    ASSERT_TRUE(p->set_pet_slot(0, uid));
    auto* body = dynamic_cast<game::Pet*>(p->_active_pets[0].get());
    EXPECT_EQ(body->npc_name, "小花");
    EXPECT_EQ(eng::text(body->get_equip_slot("hat"), "type"), "hat");
    EXPECT_TRUE(body->get_skill_slots().has("fireball"));
}

TEST_F(PetScreens, TamperedEntriesShowDefaultsAndNeverBreakTheWindow) {
    // The first entry lacks nearly everything, the second has values of the wrong kind, and the
    // third names an unknown type, with an overlong name, a piece of gear given as bare text and
    // stats given as a number.
    const eng::Array tampered{
        eng::Dict{{"uid", "t1"}, {"type", "bare"}},
        eng::Dict{{"uid", "t2"}, {"type", "cat"}, {"level", "high"}, {"equip", "none"}, {"skill_slots", 7}, {"hp", "x"}},
        eng::Dict{{"uid", "t3"}, {"type", "nobody"}, {"name", std::string(300, 'a')},
                  {"equip", eng::Dict{{"hat", "hat"}, {"right", eng::Dict{{"type", "sword"}, {"stats", 3}}}}}},
    };
    for (const eng::Var& e : tampered) p->_pet_warehouse.push_back(e);
    p->pet_slot_count = 3;
    // The slots are written directly, past the checks of set_pet_slot(), so the row meets these
    // entries as a loaded save would bring them.
    p->pet_slots = eng::Array{"t1", "t2", "t3"};
    for (const char* uid : {"t1", "t2", "t3"}) {
        SCOPED_TRACE(uid);
        open(uid);
        ASSERT_TRUE(win()->is_open());
        // The results of these clicks are not checked; what counts is that the skill view can be
        // opened and left with such an entry.
        ui->click(win()->skills_btn_);
        ui->step();
        ui->click(win()->back_btn_);
        win()->close_all();
    }
    open("ghost");
    EXPECT_FALSE(win()->is_open()) << "a uid without an entry shows nothing";
    ui->step(2);
    ASSERT_EQ(hud()->_members.size(), 3u);
    // The name has 300 letters, but the label, level included, is held to 12 characters.
    EXPECT_LE(eng::utf8::length(hud()->_members[2].name->get_text()), 12);
    EXPECT_EQ(win()->_preview.get()->rig()->child_count(), 0) << "an unknown type shows no model";
}

}  // namespace
