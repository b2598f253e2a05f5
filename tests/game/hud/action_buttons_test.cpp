// The action panel: where its discs lie on any screen, which key runs which slot, when a
// slot can be pressed, how an item binding follows its item, what it takes as a drop, and
// how it behaves under the screens.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "engine/ui/texture_rect.h"
#include "game/items/item_db.h"
#include "game/settings/settings.h"
#include "hud_fixture.h"

namespace {

using game::ActionButtons;

class ActionButtonsTest : public testing_support::HudTest {
protected:
    ActionButtons* a = nullptr;
    void SetUp() override {
        HudTest::SetUp();
        a = actions();
        ASSERT_NE(a, nullptr);
    }
    void put(int64_t slot, const std::string& type, int64_t count = 1) {
        while (p->inventory.size() <= slot) p->inventory.push_back(nullptr);
        p->inventory[slot] = eng::Dict{{"type", type}, {"stats", eng::Dict()}, {"count", count}, {"locked", false}};
    }
    void bind(const eng::Array& list) { a->apply_external_bindings(list); }
    static eng::Dict item(int64_t slot, const std::string& type) {
        return eng::Dict{{"kind", "item"}, {"slot", slot}, {"type", type}};
    }
    static eng::Dict skill(const std::string& id) { return eng::Dict{{"kind", "skill"}, {"id", id}}; }
};

struct LayoutCase {
    glm::vec2 screen;
    glm::vec2 offset;
};

TEST_F(ActionButtonsTest, TheDiscsKeepTenPixelsInsideEveryScreenAndOffset) {
    // The reference place on the 1280 × 720 screen.
    EXPECT_NEAR(a->get_global_position().x + a->attack_center().x, 1160.0f, 0.05f);
    EXPECT_NEAR(a->get_global_position().y + a->attack_center().y, 550.0f, 0.05f);
    EXPECT_NEAR(a->get_size().x, 360.8f, 0.05f);
    EXPECT_NEAR(a->get_size().y, 356.3f, 0.05f);
    EXPECT_NEAR(a->get_position().x, 889.2f, 0.05f);
    EXPECT_NEAR(a->get_position().y, 353.7f, 0.05f);

    const std::vector<LayoutCase> cases = {
        {{1280, 720}, {0, 0}},      {{1280, 720}, {300, 300}},  {{1280, 720}, {-300, -300}},
        {{1280, 720}, {300, -300}}, {{1920, 1080}, {0, 0}},     {{2400, 1080}, {-300, 300}},
        {{800, 600}, {0, 0}},       {{800, 600}, {-300, -300}}, {{1024, 768}, {300, 0}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " offset " << c.offset.x << "," << c.offset.y);
        ui->gui().set_viewport_size(c.screen);
        game::settings::set_action_offset_x(c.offset.x);
        game::settings::set_action_offset_y(c.offset.y);
        a->_layout();
        const glm::vec2 origin = a->get_global_position();
        auto inside = [&](glm::vec2 centre, float r) {
            const glm::vec2 at = origin + centre;
            EXPECT_GE(at.x - r, 10.0f - 1e-3f);
            EXPECT_GE(at.y - r, 10.0f - 1e-3f);
            EXPECT_LE(at.x + r, c.screen.x - 10.0f + 1e-3f);
            EXPECT_LE(at.y + r, c.screen.y - 10.0f + 1e-3f);
        };
        inside(a->attack_center(), ActionButtons::ATTACK_RADIUS);
        for (int i = 0; i < ActionButtons::QUICK_COUNT; ++i) inside(a->quick_center(i), ActionButtons::quick_radius(i));
        for (int i = 0; i + 1 < ActionButtons::INNER_COUNT; ++i)
            EXPECT_GT(glm::distance(a->quick_center(i), a->quick_center(i + 1)), 80.0f);
    }
}

TEST_F(ActionButtonsTest, EveryButtonHasOneKeyAndEachRingRunsCounterClockwiseByKey) {
    std::set<int> keys;
    for (int b = 0; b < ActionButtons::QUICK_COUNT; ++b) {
        const int k = ActionButtons::_key_of_button(b);
        EXPECT_EQ(ActionButtons::QUICK_KEY_ORDER[size_t(k - 1)], b);
        keys.insert(k);
    }
    EXPECT_EQ(keys, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Going from key to key the screen angle falls by equal steps (counter-clockwise on screen).
    auto angle = [&](int key) {
        const glm::vec2 d = a->quick_center(ActionButtons::QUICK_KEY_ORDER[size_t(key - 1)]) - a->attack_center();
        return std::atan2(d.y, d.x);
    };
    auto unwrap = [](double x) { return std::remainder(x, 2 * std::numbers::pi); };
    for (int k = 1; k < 5; ++k) EXPECT_NEAR(unwrap(angle(k + 1) - angle(k)), -37.5 * std::numbers::pi / 180, 1e-4);
    for (int k = 6; k < 9; ++k) EXPECT_NEAR(unwrap(angle(k + 1) - angle(k)), -68.0 / 3 * std::numbers::pi / 180, 1e-4);
    // Keys 1 and 6 sit at the upper ends of their arcs.
    EXPECT_LT(a->quick_center(ActionButtons::QUICK_KEY_ORDER[0]).y, a->quick_center(ActionButtons::QUICK_KEY_ORDER[4]).y);
    EXPECT_LT(a->quick_center(ActionButtons::QUICK_KEY_ORDER[5]).y, a->quick_center(ActionButtons::QUICK_KEY_ORDER[8]).y);
}

struct ManaCase {
    const char* skill;
    double mana;
    bool short_of_mana;
};

TEST_F(ActionButtonsTest, SkillsAreManaShortBelowTheirCostAndShareSkillsOnlyAtZero) {
    // arc_slash costs 10, sneak 5, mana_gift a share of the mana.
    const std::vector<ManaCase> cases = {
        {"arc_slash", 0, true},  {"arc_slash", 8, true},  {"arc_slash", 10, false}, {"sneak", 8, false},
        {"sneak", 4.9, true},    {"mana_gift", 0, true},  {"mana_gift", 0.5, false}, {"", 0, false},
        {"no_such_skill", 0, false},
    };
    for (const ManaCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skill << " at " << c.mana);
        p->_mana = c.mana;
        EXPECT_EQ(a->_skill_mana_short(c.skill), c.short_of_mana);
    }
    // With 8 mana only the dearer skill's slot is short, and it is neither clickable nor keyed.
    p->_mana = 8;
    bind(eng::Array{skill("arc_slash"), skill("sneak")});
    step();
    EXPECT_EQ(a->mana_signature(), "100000000");
    EXPECT_FALSE(a->_quick_clickable(0));
    EXPECT_TRUE(a->_quick_clickable(1));
    EXPECT_FALSE(a->_trigger_quick(0));
    EXPECT_EQ(p->_toast_label->get_text(), "魔法不足");
    p->_mana = 10;
    EXPECT_TRUE(a->_quick_clickable(0));
    // A skill on its cooldown is not clickable either, and says nothing.
    p->_skill_cooldowns.set("sneak", 3.0);
    p->_toast_label->set_text("");
    EXPECT_FALSE(a->_quick_clickable(1));
    EXPECT_FALSE(a->_trigger_quick(1));
    EXPECT_EQ(p->_toast_label->get_text(), "");
}

TEST_F(ActionButtonsTest, AnItemSlotIsClickableWhileItsTypeIsReadyAndAnEmptySlotNever) {
    put(0, "potion", 2);
    bind(eng::Array{item(0, "potion")});
    EXPECT_TRUE(a->_quick_clickable(0));
    p->_item_cooldowns.set("potion", 1.5);
    EXPECT_FALSE(a->_quick_clickable(0));
    p->_item_cooldowns.set("potion", 0.0);
    EXPECT_TRUE(a->_quick_clickable(0));
    for (int i = 1; i < ActionButtons::QUICK_COUNT; ++i) EXPECT_FALSE(a->_quick_clickable(i)) << i;
    // Equipment is clickable too; pressing it only lights the slot.
    put(3, "iron_sword");
    bind(eng::Array{item(3, "iron_sword")});
    EXPECT_TRUE(a->_quick_clickable(0));
}

TEST_F(ActionButtonsTest, AnItemBindingFollowsItsStackThroughATidyAndASwapAndGoesWhenItDoes) {
    put(2, "potion", 3);
    bind(eng::Array{item(2, "potion")});
    ASSERT_EQ(a->_resolve_quick_item_slot(0), 2);
    // Tidied: the stack is in slot 0 now; the hint is rewritten and handed to the player.
    p->inventory[0] = p->inventory[2];
    p->inventory[2] = nullptr;
    EXPECT_EQ(a->_resolve_quick_item_slot(0), 0);
    EXPECT_EQ(eng::whole(a->bindings()[0].as_dict(), "slot"), 0);
    EXPECT_EQ(eng::whole(p->quick_bindings[0].as_dict(), "slot"), 0);
    // Swapped with slot 2 (which now holds a sword): the binding follows the potions.
    put(2, "iron_sword");
    std::swap(p->inventory[0], p->inventory[2]);
    EXPECT_EQ(a->_resolve_quick_item_slot(0), 2);
    // The hinted slot wins while it holds the type, even with a lower stack of it.
    put(0, "potion", 1);
    EXPECT_EQ(a->_resolve_quick_item_slot(0), 2);
    // Gone altogether: nothing resolves, the slot is not clickable, and the next drawing empties it.
    p->inventory[0] = nullptr;
    p->inventory[2] = nullptr;
    EXPECT_EQ(a->_resolve_quick_item_slot(0), std::nullopt);
    EXPECT_FALSE(a->_quick_clickable(0));
    a->queue_redraw();
    a->canvas();
    EXPECT_TRUE(a->bindings()[0].is_null());
    EXPECT_TRUE(p->quick_bindings[0].is_null());
    // It does not come back with new potions.
    put(1, "potion", 5);
    EXPECT_EQ(a->_resolve_quick_item_slot(0), std::nullopt);
}

TEST_F(ActionButtonsTest, OutsideBindingsAreNormalizedAndAnEmptyListChangesNothing) {
    put(3, "potion_blue", 2);
    bind(eng::Array{item(1, "potion"), skill("sneak")});
    const eng::Array before = a->bindings().duplicate(true);
    bind(eng::Array());
    EXPECT_EQ(a->bindings(), before);

    bind(eng::Array{
        eng::Dict{{"kind", "item"}, {"slot", 3}},                 // an old record: the type comes from the slot
        eng::Dict{{"kind", "item"}, {"slot", -1}, {"type", "potion"}},  // a type without a slot is kept
        eng::Dict{{"kind", "item"}, {"slot", -1}, {"type", ""}},        // neither: empty
        eng::Dict{{"kind", "skill"}, {"id", ""}},                  // no id: empty
        eng::Dict{{"kind", "pet"}, {"id", "x"}},                   // unknown kind: empty
        "text",                                                    // not a record: empty
        skill("sneak"), nullptr, nullptr, skill("arc_slash"),      // a tenth entry is not read
    });
    const eng::Array& b = a->bindings();
    ASSERT_EQ(b.size(), 9);
    EXPECT_EQ(b[0], eng::Var(item(3, "potion_blue")));
    EXPECT_EQ(b[1], eng::Var(item(-1, "potion")));
    for (int i : {2, 3, 4, 5, 7, 8}) EXPECT_TRUE(b[i].is_null()) << i;
    EXPECT_EQ(b[6], eng::Var(skill("sneak")));
    // Taking outside bindings does not write them back to the player.
    EXPECT_TRUE(p->quick_bindings[0].is_null());
}

TEST_F(ActionButtonsTest, SkillsThatLeaveTheRepositoryLeaveTheirSlots) {
    bind(eng::Array{skill("no_longer_known"), skill("sneak")});
    const eng::Array repo = p->skill_repo();
    p->skill_repo_changed.emit();
    EXPECT_TRUE(a->bindings()[0].is_null());
    bool sneak_known = false;
    for (int64_t i = 0; i < repo.size(); ++i) sneak_known = sneak_known || repo[i] == eng::Var("sneak");
    EXPECT_EQ(!a->bindings()[1].is_null(), sneak_known);
    EXPECT_TRUE(p->quick_bindings[0].is_null());
}

TEST_F(ActionButtonsTest, OnlyBagItemsAndSkillsDroppedOnASlotAreTaken) {
    put(4, "potion", 2);
    const glm::vec2 slot = a->quick_center(2);
    struct Drop {
        eng::Var data;
        glm::vec2 at;
        bool taken;
    };
    const std::vector<Drop> drops = {
        {eng::Dict{{"source_kind", "inventory"}, {"source_index", 4}}, slot, true},
        {eng::Dict{{"source_kind", "skill"}, {"skill_id", "sneak"}}, slot, true},
        {eng::Dict{{"source_kind", "inventory"}, {"source_index", 4}}, a->attack_center(), false},
        {eng::Dict{{"source_kind", "equip"}, {"source_hand", "right"}}, slot, false},
        {eng::Dict{{"kind", "build_item"}, {"type", "wall"}}, slot, false},
        {eng::Var("potion"), slot, false},
    };
    for (const Drop& d : drops) {
        SCOPED_TRACE(testing::Message() << d.data);
        EXPECT_EQ(a->_can_drop_data(d.at, d.data), d.taken);
    }
    a->_drop_data(slot, drops[0].data);
    EXPECT_EQ(a->bindings()[2], eng::Var(item(4, "potion")));
    EXPECT_EQ(p->quick_bindings[2], eng::Var(item(4, "potion")));
    a->_drop_data(slot, drops[1].data);
    EXPECT_EQ(a->bindings()[2], eng::Var(skill("sneak")));
}

TEST_F(ActionButtonsTest, AFingerHoldsADiscUntilItLiftsAndOthersChangeNothing) {
    put(0, "iron_sword");
    bind(eng::Array{item(0, "iron_sword"), item(0, "iron_sword")});
    const glm::vec2 attack = a->attack_center(), q0 = a->quick_center(0), q1 = a->quick_center(1);
    a->_handle(0, attack, true);
    EXPECT_TRUE(a->attack_pressed());
    a->_handle(1, attack, true);  // a second finger on the held disc
    a->_handle(1, attack, false);
    EXPECT_TRUE(a->attack_pressed());
    a->_handle(2, q0, true);
    EXPECT_EQ(a->quick_pressed(), 0);
    a->_handle(3, q1, true);  // a second finger on another slot uses nothing
    EXPECT_EQ(a->quick_pressed(), 0);
    a->_handle(0, attack, false);
    EXPECT_FALSE(a->attack_pressed());
    EXPECT_EQ(a->quick_pressed(), 0);
    a->_handle(2, q0, false);
    EXPECT_EQ(a->quick_pressed(), -1);
    // While the attack cools down a press on the disc is ignored altogether.
    p->_cooldown = 0.3;
    a->_handle(0, attack, true);
    EXPECT_FALSE(a->attack_pressed());
    // A press inside the box on no disc does nothing, and does not reach the joystick beneath.
    p->_cooldown = 0.0;
    const glm::vec2 corner(4, 4);
    ASSERT_LT(a->_hit_quick(corner), 0);
    ASSERT_FALSE(a->_hit_attack(corner));
    ui->touch(on_panel(corner), true, 5);
    EXPECT_FALSE(touch()->joystick_active());
    EXPECT_EQ(touch()->camera_finger(), -1);
    ui->touch(on_panel(corner), false, 5);
}

TEST_F(ActionButtonsTest, OverTheBagScreenThePanelShowsOnlyForABagDragAndTakesItsDrop) {
    eng::ui::Control* inv = stand_in_screen(&game::Player::_inv_ui, "InventoryStandIn");
    eng::ui::Control* quest = stand_in_screen(&game::Player::_quest_ui, "QuestStandIn");
    p->set_inventory_open(true);
    step();
    ASSERT_TRUE(inv->is_visible());
    // Hidden: it would lie over the bag's lower corner. A press there goes to the screen.
    EXPECT_FALSE(a->is_visible());
    EXPECT_EQ(ui->gui().control_at(on_panel(a->attack_center())), inv);
    // A bag drag shows it as a drop target, until the drag ends.
    ui->gui().start_drag(inv, eng::Dict{{"source_kind", "inventory"}, {"source_index", 0}});
    step();
    EXPECT_TRUE(a->is_visible());
    EXPECT_EQ(a->mouse_filter, eng::ui::MouseFilter::Stop);
    EXPECT_TRUE(a->drag_droppable());
    ui->gui().cancel_drag();
    step();
    EXPECT_FALSE(a->is_visible());
    EXPECT_FALSE(a->drag_droppable());
    // The quest screen hides it; with no screen it shows and takes input again.
    p->set_quest_open(true);
    step();
    EXPECT_FALSE(inv->is_visible());
    EXPECT_FALSE(a->is_visible());
    p->set_quest_open(false);
    step();
    EXPECT_TRUE(a->is_visible());
    EXPECT_EQ(a->mouse_filter, eng::ui::MouseFilter::Stop);
    (void)quest;
}

TEST_F(ActionButtonsTest, AHeldHighlightWhoseReleaseCannotArriveIsClearedWhenThePanelStopsTakingInput) {
    eng::ui::Control* inv = stand_in_screen(&game::Player::_inv_ui, "InventoryStandIn");
    ui->touch(on_panel(a->attack_center()), true, 0);
    EXPECT_TRUE(a->attack_pressed());
    // A screen opens under the finger: its release lands on the screen, never on the panel.
    p->set_inventory_open(true);
    step();
    ui->touch(on_panel(a->attack_center()), false, 0);
    EXPECT_FALSE(a->attack_pressed());
    p->set_inventory_open(false);
    run_for(1.0);  // the attack that first press began has cooled down
    ui->touch(on_panel(a->attack_center()), true, 0);
    EXPECT_TRUE(a->attack_pressed());
    ui->touch(on_panel(a->attack_center()), false, 0);
    (void)inv;
}

TEST_F(ActionButtonsTest, ThePanelStaysDirectlyBelowTheDeathDialogWhateverJoinsItLater) {
    eng::ui::Control* root = hud_root();
    eng::Node* dialog = p->_death_dialog.get();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(a->get_index(), dialog->get_index() - 1);
    root->make_child<eng::ui::Control>("LateWidget");
    root->move_child(a, 0);
    step();
    EXPECT_EQ(a->get_index(), dialog->get_index() - 1);
    // The dialog moves itself to the top when it shows; the panel follows on the next frame.
    root->move_child(dialog, -1);
    step();
    EXPECT_EQ(a->get_index(), dialog->get_index() - 1);
    EXPECT_EQ(dialog->get_index(), root->child_count() - 1);
}

}  // namespace

namespace {

// The road of a potion: dragged from a backpack cell onto a quick slot, used by key 1,
// refused while it cools and while the bag screen is open, and still found after a tidy
// and a swap.
class QuickSlotWalk : public testing_support::HudTest {
protected:
    eng::ui::Control* cell = nullptr;
    void SetUp() override {
        HudTest::SetUp();
        // A backpack cell as the bag screen's cells drag: the record of slot 2.
        auto c = std::make_unique<eng::ui::ColorRect>("BagCell", eng::ui::Color(0.2f, 0.2f, 0.2f, 1));
        c->set_position({200, 200});
        c->set_size({64, 64});
        c->drag_data_fn = [this](glm::vec2) -> eng::Var {
            const eng::Var item = p->inventory[2];
            if (!item.is_dict()) return nullptr;
            const eng::Dict d = item.as_dict();
            return eng::Dict{{"source_kind", "inventory"}, {"source_index", 2}, {"type", eng::text(d, "type")},
                             {"stats", d.get("stats")}, {"count", d.get("count")}, {"source_hand", ""}};
        };
        cell = hud_root()->add_child(std::move(c), side()->get_index());
        p->inventory[2] = eng::Dict{{"type", "potion"}, {"stats", eng::Dict{{"heal", 30}}}, {"count", 2}, {"locked", false}};
        step();
    }
    int64_t count_at(int64_t slot) const {
        return p->inventory[slot].is_dict() ? eng::whole(p->inventory[slot].as_dict(), "count") : 0;
    }
    /// Key 1 pressed and released over two frames.
    void key1() {
        press("quick_slot_1");
        step();
        press("quick_slot_1", false);
        step();
    }
};

TEST_F(QuickSlotWalk, APotionDraggedOntoASlotIsUsedByItsKeyAndFollowsItsStack) {
    ActionButtons* a = actions();
    const int key1_button = ActionButtons::QUICK_KEY_ORDER[0];
    // Drag the cell onto the slot of key 1; while it is under way the slots are gold.
    const glm::vec2 from = ui->centre_of(cell), to = on_panel(a->quick_center(key1_button));
    ui->mouse_move(from);
    ui->mouse_button(from, 1, true);
    ui->mouse_move(from + glm::vec2(30, 0), 1);
    step();
    EXPECT_TRUE(a->drag_droppable());
    ui->mouse_move(to, 1);
    ui->mouse_button(to, 1, false);
    step();
    EXPECT_FALSE(a->drag_droppable());
    EXPECT_EQ(a->bindings()[key1_button], eng::Var(eng::Dict{{"kind", "item"}, {"slot", 2}, {"type", "potion"}}));
    EXPECT_EQ(p->quick_bindings[key1_button], a->bindings()[key1_button]);

    p->_hp = 10.0;
    key1();
    EXPECT_EQ(count_at(2), 1);
    EXPECT_GT(p->item_cooldown_left("potion"), 0.0);
    EXPECT_FALSE(a->_quick_clickable(key1_button));
    // Again while it cools: nothing is used.
    key1();
    EXPECT_EQ(count_at(2), 1);
    // Cooled, but the bag screen is open: nothing either.
    stand_in_screen(&game::Player::_inv_ui, "InventoryStandIn");
    run_for(game::item_db::get_use_cooldown("potion") + 0.1);
    ASSERT_TRUE(a->_quick_clickable(key1_button));
    p->set_inventory_open(true);
    key1();
    EXPECT_EQ(count_at(2), 1);
    p->set_inventory_open(false);
    // A tidy moves the stack to slot 0: the binding follows it there.
    ASSERT_GE(p->inventory_tidy(), 0);
    ASSERT_EQ(count_at(0), 1);
    key1();
    EXPECT_FALSE(p->inventory[0].is_dict());
    EXPECT_EQ(eng::whole(a->bindings()[key1_button].as_dict(), "slot"), 0);
    // The last potion is gone: the slot shows empty at its next drawing.
    a->queue_redraw();
    a->canvas();
    EXPECT_TRUE(a->bindings()[key1_button].is_null());
}

TEST_F(QuickSlotWalk, ASwapMovesTheBoundStackAndTheKeyUsesItWhereItIsNow) {
    ActionButtons* a = actions();
    const int key1_button = ActionButtons::QUICK_KEY_ORDER[0];
    p->inventory[0] = eng::Dict{{"type", "iron_sword"}, {"stats", eng::Dict()}, {"count", 1}, {"locked", false}};
    a->_drop_data(a->quick_center(key1_button), eng::Dict{{"source_kind", "inventory"}, {"source_index", 2}});
    p->inventory_swap(0, 2);
    ASSERT_EQ(count_at(0), 2);
    p->_hp = 10.0;
    key1();
    EXPECT_EQ(count_at(0), 1);
    EXPECT_EQ(eng::text(p->inventory[2].as_dict(), "type"), "iron_sword");
    EXPECT_EQ(eng::whole(p->quick_bindings[key1_button].as_dict(), "slot"), 0);
}

}  // namespace
