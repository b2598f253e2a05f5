// The player's services beside its screens: the openers' refusals, the paid city teleport
// with its arrivals and its save, the forge's removal of stones and its hooks on worn
// pieces, the rename, and death with the revive in place and the way back to the menu.

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/test_driver.h"
#include "game/base/game_state.h"
#include "game/base/save_system.h"
#include "game/combat/level_system.h"
#include "game/combat/skill_effects.h"
#include "game/inventory/player_panels.h"
#include "game/player_screens/hud_rows.h"
#include "game/store_platform/anti_addiction.h"
#include "game/world/scene_portal.h"
#include "game/world/teleport_manager.h"
#include "support/inventory_fixture.h"

namespace {

using game::Player;

// A shop panel reduced to what the opener touches: a Control, so it can hang in the player's tree,
// and a ShopView, so it can be assigned to _shop_ui. It starts hidden and open_shop only records
// the giver, so a visible shop in the test was shown by the player's opener.
class ShopScreen : public eng::ui::Control, public game::ShopView {
public:
    ShopScreen() : eng::ui::Control("ShopUI") { hide(); }
    void open_shop(const std::string& giver) override { opened_for = giver; }
    std::string opened_for;
};

class ServiceOpeners : public testing_support::InventoryTest {
protected:
    // The quest data goes in before the player spawns. One quest locks the hunter's shop, the
    // other is an automatic one completed by a rename.
    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({{"data/quests.json", R"({"quests": {
            "hunter_mushnub_boss": {"name": "蘑菇王", "giver": "hunter", "objective": {"kind": "kill", "target": "mushnub_boss"}},
            "hunter_naming": {"name": "取个名字", "giver": "hunter", "auto": true, "objective": {"kind": "rename"}}}})"}});
        game::teleport_manager::set_headless_override(true);
        p = spawn();
        step();
    }
    // The override is set outside the player and would outlast this test, so it is cleared before
    // the base fixture is torn down.
    void TearDown() override {
        game::teleport_manager::set_headless_override(std::nullopt);
        InventoryTest::TearDown();
    }
    // Reads the player's part of the stored save, not the live player, so a test can tell what was
    // really written.
    eng::Dict saved_player() const {
        return eng::dict_of(game::save_system::load_raw(), "player");
    }
};

TEST_F(ServiceOpeners, AnOpenerWithoutItsScreenOrUnlockOpensNothing) {
    // The HUD builds these at their first opening; a body built without them has no factory.
    for (const char* row : {"QuestDialog", "CityLordUI", "ForgeUI"}) game::player_screens::set_row_factory(row, {});
    EXPECT_FALSE(p->show_shop(nullptr, "hunter"));
    EXPECT_FALSE(p->show_forge());
    EXPECT_FALSE(p->show_city_lord(nullptr));
    game::player_screens::set_row_factory("TownUI", {});  // a body built without its town screen
    EXPECT_FALSE(p->show_town_panel());
    game::player_screens::set_row_factory("TimeCapsuleUI", {});
    EXPECT_FALSE(p->show_time_capsule());
    EXPECT_FALSE(p->show_quest_dialog(nullptr, "hunter"));
    EXPECT_FALSE(p->panel_open());

    auto* shop = p->add_child(std::make_unique<ShopScreen>());
    // With the screen now in place, the next refusal can only come from the quest lock.
    p->_shop_ui = shop;
    EXPECT_FALSE(p->show_shop(nullptr, "hunter"));  // locked until his boss quest is done
    EXPECT_FALSE(p->_shop_open);
    // State 3 for the boss quest is what lifts the lock: the same call was refused just before and
    // passes just after.
    game::quest_system::from_save(eng::Dict{{"hunter_mushnub_boss", eng::Dict{{"state", 3}}}});
    EXPECT_TRUE(p->show_shop(nullptr, "hunter"));
    EXPECT_EQ(shop->opened_for, "hunter");
    EXPECT_TRUE(p->_shop_open);
    EXPECT_TRUE(shop->is_visible());
    p->set_shop_open(false);
    EXPECT_FALSE(p->panel_open());
}

TEST_F(ServiceOpeners, TheCityTeleportChargesSavesAndArrivesAtTheCitysPoint) {
    struct Case {
        const char* target;
        glm::vec3 arrival;
    };
    // The last city arrives at the origin, so the point alone could not tell a set arrival from a
    // zero vector. That is why the pending flag is checked as well.
    for (const Case& c : std::vector<Case>{{"scenes/GreenCity", {-62.0f, 0.2f, 0.0f}},
                                           {"scenes/MapleCity", {0.0f, 0.2f, 52.0f}},
                                           {"scenes/NorthWasteCity", {0.0f, 0.2f, 40.0f}},
                                           {"scenes/FrostCity", {0.0f, 0.2f, 40.0f}},
                                           {"scenes/ForestCamp", {0.0f, 0.0f, 0.0f}}}) {
        SCOPED_TRACE(c.target);
        // A teleport under way turns the next one away, so each case starts from a reset manager.
        // The arrival flag is lowered too, so that finding it raised proves this call did it.
        game::teleport_manager::reset();
        game::scene_portal::set_has_pending_arrival(false);
        // Exactly the price, the lowest amount that still passes: 10000 - 10000 leaves 0.
        p->gold = 10000;
        ASSERT_TRUE(p->teleport_to_city(c.target, "城里"));
        EXPECT_EQ(p->gold, 0);
        EXPECT_TRUE(game::scene_portal::has_pending_arrival());
        EXPECT_EQ(game::scene_portal::pending_arrival(), c.arrival);
        EXPECT_EQ(toast(), "缴纳 10000 金币，传送前往城里");
        // The fallback of -1 keeps a missing gold entry from passing as the expected 0.
        EXPECT_EQ(eng::whole(saved_player(), "gold", -1), 0);  // paid before the scene changes
        // A second request in the same frame is turned away and costs nothing.
        p->gold = 10000;
        // The purse was filled again first, so this refusal is not for lack of gold.
        EXPECT_FALSE(p->teleport_to_city(c.target));
        EXPECT_EQ(p->gold, 10000);
    }
    game::teleport_manager::reset();
    // The newest line still belongs to the paid teleport, so the refused second request added none
    // after it.
    EXPECT_EQ(lines("level").back(), "城市传送：缴纳 10000 金币前往城里");
}

TEST_F(ServiceOpeners, ATeleportIsRefusedWhenDeadUnknownOrShortOfGold) {
    struct Case {
        const char* what;
        const char* target;
        int64_t gold;
        bool dead;
        const char* toast;
    };
    // The first case is one coin short of the price. The others carry 20000, so gold cannot be the
    // reason they are refused.
    for (const Case& c : std::vector<Case>{
             {"short", "scenes/MapleCity", 9999, false, "金币不足（需要 10000）"},
             {"dead", "scenes/MapleCity", 20000, true, "已阵亡，无法传送"},
             {"empty", "", 20000, false, "传送目标不可用"},
             {"no such scene", "scenes/NoSuchCity", 20000, false, "传送目标不可用"},
             {"a path outside the scenes", "../save", 20000, false, "传送目标不可用"},
         }) {
        SCOPED_TRACE(c.what);
        game::teleport_manager::reset();
        p->gold = c.gold;
        p->_dead = c.dead;
        EXPECT_FALSE(p->teleport_to_city(c.target));
        EXPECT_EQ(toast(), c.toast);
        EXPECT_EQ(p->gold, c.gold);
        // A refusal must not leave the manager busy, or the next valid request would be turned
        // away.
        EXPECT_FALSE(game::teleport_manager::is_busy());
        p->_dead = false;
    }

    // The town screen's row gives the teleport for nothing, and still saves first.
    p->gold = 5;
    // A cost of 0 replaces the usual price, so 5 gold is enough. With an empty name the toast
    // falls back to the last part of the path: "scenes/GreenCity" is told as "GreenCity".
    ASSERT_TRUE(p->teleport_to_city("scenes/GreenCity", "", 0));
    EXPECT_EQ(p->gold, 5);
    EXPECT_EQ(toast(), "缴纳 0 金币，传送前往GreenCity");
    EXPECT_EQ(eng::whole(saved_player(), "gold", -1), 5);
    game::teleport_manager::reset();
}

TEST_F(ServiceOpeners, TheUnlockTestsReadTheRegisteredCities) {
    EXPECT_FALSE(p->maple_teleport_unlocked());
    // Registered cities are kept as scene paths, and each unlock test looks for its own: the two
    // listed here pass, the two left out do not.
    p->_city_registered = eng::Array{"scenes/MapleCity", "scenes/FrostCity"};
    EXPECT_TRUE(p->maple_teleport_unlocked());
    EXPECT_TRUE(p->frost_teleport_unlocked());
    EXPECT_FALSE(p->green_teleport_unlocked());
    EXPECT_FALSE(p->north_waste_teleport_unlocked());
}

// Slots 0, 3 and 5 hold 2 + 3 + 4 = 9 usable stones. The calls below draw on them in turn, so each
// expectation depends on the ones before it.
TEST_F(ServiceOpeners, ForgeStonesAreTakenFirstSlotFirstOrNotAtAll) {
    empty_backpack();
    put(0, "forge_stone", 2);
    put(3, "forge_stone", 3);
    put(5, "forge_stone", 4);
    // Slot 10 has to exist in the array while lying beyond the capacity of 8, or the check on
    // unusable slots would mean nothing.
    ASSERT_GT(p->inventory.size(), 10);
    p->inventory_capacity = 8;
    put(10, "forge_stone", 50);  // past the usable slots
    // 99 is more than there is, and the refusal takes nothing: a partial removal would leave fewer
    // than 9.
    EXPECT_FALSE(p->consume_item_type("forge_stone", 99));
    EXPECT_EQ(count_at(0) + count_at(3) + count_at(5), 9);
    // Taking 4 empties slot 0 of its 2, then takes 2 of the 3 in slot 3, leaving 1 there and slot
    // 5 untouched.
    EXPECT_TRUE(p->consume_item_type("forge_stone", 4));
    EXPECT_EQ(type_at(0), "");
    EXPECT_EQ(count_at(3), 1);
    EXPECT_EQ(count_at(5), 4);
    EXPECT_TRUE(p->consume_item_type("forge_stone", 0));  // at least one
    EXPECT_EQ(type_at(3), "");
    // Four usable stones are left, so 5 is refused although slot 10 holds 50: stones past the
    // capacity are not counted.
    EXPECT_FALSE(p->consume_item_type("forge_stone", 5));
    EXPECT_EQ(count_at(5), 4);
}

TEST_F(ServiceOpeners, ADestroyedWornPieceEmptiesOnlyItsSlot) {
    // The right hand needs both its weapon kind and its stats, while hat and boots are set by
    // stats alone. The change hook then runs so the player takes in fields that were written
    // directly.
    const auto wear = [&] {
        p->equip_right = Player::W::SWORD;
        p->equip_right_stats = game::item_db::gen_item_stats("sword", 1);
        p->equip_hat_stats = game::item_db::gen_item_stats("helmet_silver", 1);
        p->equip_boots_stats = game::item_db::gen_item_stats("boots_silver", 1);
        p->_on_inventory_changed();
    };
    wear();
    // An unknown slot name is ignored rather than falling through to some default slot.
    p->forge_destroy_equipped("no_such_slot");
    EXPECT_EQ(p->equip_right, Player::W::SWORD);
    EXPECT_FALSE(p->equip_hat_stats.empty());
    p->forge_destroy_equipped("right");
    EXPECT_EQ(p->equip_right, Player::W::NONE);
    EXPECT_TRUE(p->equip_right_stats.empty());
    // An emptied hand goes back to a count of 1, not 0.
    EXPECT_EQ(p->equip_right_count, 1);
    EXPECT_FALSE(p->equip_hat_stats.empty());
    p->forge_destroy_equipped("hat");
    p->forge_destroy_equipped("boots");
    EXPECT_TRUE(p->equip_hat_stats.empty());
    EXPECT_TRUE(p->equip_boots_stats.empty());
    // The pieces were destroyed above, so they are worn again before the refresh is tried.
    wear();
    p->forge_refresh_slot("right");  // mounts again, changes nothing worn
    EXPECT_EQ(eng::text(p->equip_right_stats, "type"), "sword");
}

TEST_F(ServiceOpeners, ARenameIsTrimmedCutAndFilteredAndCompletesTheRenameQuest) {
    struct Case {
        const char* input;
        bool ok;
        const char* name;
        const char* toast;
    };
    p->player_name = "冒险者";
    // Blanks alone are refused without a word. The third name has 13 characters and keeps 12; the
    // cut counts characters, not bytes, as each of these takes three bytes in UTF-8.
    for (const Case& c : std::vector<Case>{
             {"   ", false, "冒险者", ""},
             {"  夜巡者  ", true, "夜巡者", "你的名字：夜巡者"},
             {"一二三四五六七八九十壹贰叁", true, "一二三四五六七八九十壹贰", "你的名字：一二三四五六七八九十壹贰"},
         }) {
        SCOPED_TRACE(c.input);
        // Cleared for each case, so the empty toast expected of a refusal cannot be confused with
        // text left by an earlier one.
        p->_toast_label->set_text("");
        EXPECT_EQ(p->set_player_name(c.input), c.ok);
        EXPECT_EQ(p->player_name, c.name);
        EXPECT_EQ(toast(), c.toast);
    }
    EXPECT_EQ(p->_name_text(), "Lv.1 一二三四五六七八九十壹贰");

    // With the quest at state 1 the same rename also completes it. The quest's toast then replaces
    // the one about the name, while the name is still told in the log.
    game::quest_system::from_save(eng::Dict{{"hunter_naming", eng::Dict{{"state", 1}}}});
    EXPECT_TRUE(p->set_player_name("巡夜人"));
    EXPECT_EQ(game::quest_system::state_of("hunter_naming"), game::quest_system::State::DONE);
    EXPECT_EQ(toast(), "任务完成：取个名字");
    EXPECT_EQ(lines("level").back(), "你给自己取名：巡夜人");
}

TEST_F(ServiceOpeners, ARenameQuestPaysWhatItsDialogPromisedOnce) {
    // Experience as a total, so a level gained on the way counts too.
    auto total_exp = [&] {
        int64_t sum = p->_exp;
        // At level 3 with 10 experience the total is 10 plus the needs of levels 1 and 2.
        for (int l = 1; l < p->level; ++l) sum += game::level_system::exp_to_next(l);
        return sum;
    };
    struct Case {
        const char* what;
        const char* reward;
        int64_t gold, exp;
    } cases[] = {
        {"experience beside the reward", R"({"exp": 50})", 0, 50},
        {"gold as the reward", R"({"type": "gold", "count": 30})", 30, 0},
        {"experience as the reward, gold beside it", R"({"type": "experience", "count": 20, "gold": 5})", 5, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's own rename quest is put at state 3, so the gold and experience measured
        // below come from naming_case alone.
        game::quest_system::from_save(eng::Dict{{"hunter_naming", eng::Dict{{"state", 3}}}});
        game::quest_system::register_runtime_def(
            "naming_case", eng::Dict{{"name", "报上名来"}, {"giver", "hunter"}, {"auto", true},
                                     {"objective", eng::Dict{{"kind", "rename"}}}, {"reward", eng::json::parse_or_null(c.reward)}});
        ASSERT_TRUE(game::quest_system::accept("naming_case"));
        // Gold and experience carry over from case to case, so only the difference from here is
        // compared.
        const int64_t gold = p->gold, exp = total_exp();

        EXPECT_TRUE(p->set_player_name("巡夜人"));
        EXPECT_EQ(game::quest_system::state_of("naming_case"), game::quest_system::State::DONE);
        EXPECT_EQ(p->gold - gold, c.gold);
        EXPECT_EQ(total_exp() - exp, c.exp);
        EXPECT_EQ(lines("level").back(), "你给自己取名：巡夜人");

        // The quest is DONE by now, so a second rename still succeeds but pays nothing more.
        EXPECT_TRUE(p->set_player_name("夜巡者"));
        EXPECT_EQ(p->gold - gold, c.gold) << "paid once";
        EXPECT_EQ(total_exp() - exp, c.exp) << "paid once";
    }
}

TEST_F(ServiceOpeners, DeathShowsTheDialogAndTheReviveCountsItsCooldownDown) {
    eng::ui::UiDriver ui(tree);
    p->_hp = 1;
    p->_die();
    auto* dialog = dynamic_cast<eng::ui::Control*>(p->_death_dialog.get());
    ASSERT_NE(dialog, nullptr);
    // The dialog waits after a death: still hidden at 1.0 seconds, shown by 1.3. Other tests here
    // run 1.3 seconds for the same reason.
    run_for(1.0);
    EXPECT_FALSE(dialog->is_visible());
    run_for(0.3);
    ASSERT_TRUE(dialog->is_visible());
    EXPECT_EQ(dialog->get_index(), dialog->parent()->child_count() - 1);
    EXPECT_TRUE(ui.shows("你已死亡"));
    EXPECT_FALSE(ui.shows("看广告清除冷却"));

    EXPECT_TRUE(ui.click("原地复活"));
    EXPECT_FALSE(p->_dead);
    EXPECT_DOUBLE_EQ(p->_hp, p->_total_max_hp());
    EXPECT_FALSE(dialog->is_visible());
    EXPECT_TRUE(p->is_physics_processing());
    EXPECT_GT(game::skill_effects::get_timer(p, game::skill_effects::INVINCIBLE_KEY), 2.9);
    EXPECT_EQ(toast(), "原地复活成功（冷却 5:00）");
    auto* revive = dynamic_cast<eng::ui::Button*>(p->_revive_btn.get());
    EXPECT_TRUE(revive->is_disabled());
    EXPECT_EQ(revive->get_text(), "原地复活（5:00）");
    EXPECT_FALSE(p->revive_in_place());  // alive

    run_for(10.0);
    // 300 - 10 leaves about 290 seconds; the bound of 289 allows for uneven steps. Reading it from
    // the save state also shows that the remaining wait is saved.
    EXPECT_GE(eng::num(p->collect_save_state(), "revive_in_place_cd", 0.0), 289.0);
    p->_die();
    run_for(1.3);
    EXPECT_FALSE(p->revive_in_place());  // cooling down
    EXPECT_TRUE(p->_dead);
    EXPECT_TRUE(ui.shows("看广告清除冷却"));
    // Another 1.3 seconds have passed while dead, so the cooldown runs on after death: 300 - 11.3
    // = 288.7, rounded up to 289, which is 4:49.
    EXPECT_EQ(revive->get_text(), "原地复活（4:49）");
    game::anti_addiction::_on_checked(true, true, 60);
    // Updating the button directly lets no time pass, so the cooldown still stands and cannot be
    // why the offer disappears.
    p->_update_revive_btn();
    EXPECT_FALSE(ui.shows("看广告清除冷却"));  // never offered to a minor
}

TEST_F(ServiceOpeners, TheCooldownTextRoundsUpAndKeepsTwoDigitsOfSeconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Rounding up comes before the split into minutes, so 59.5 becomes 60 and reads 1:00, not
    // 0:60. Negative and NaN values read as no wait at all.
    for (const Case& c : std::vector<Case>{{0.0, "0:00"}, {-5.0, "0:00"}, {0.2, "0:01"}, {59.5, "1:00"},
                                           {300.0, "5:00"}, {61.0, "1:01"},
                                           {std::numeric_limits<double>::quiet_NaN(), "0:00"}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(Player::_format_cd_text(c.seconds), c.text);
    }
}

TEST_F(ServiceOpeners, ConfirmingADeathDropsTheRunWithoutSaving) {
    // A character is chosen first, so the empty id at the end shows that the confirmation cleared
    // it.
    game::game_state::set_character("ranger");
    p->_die();
    run_for(1.3);
    eng::ui::UiDriver ui(tree);
    ASSERT_TRUE(ui.click("确 认"));
    // A step of zero length gives the tree a frame to work in without moving time on.
    tree.step(0.0);
    EXPECT_EQ(tree.current_scene_path(), Player::MAIN_MENU_SCENE);
    EXPECT_EQ(game::game_state::get_character_id(), "");
    EXPECT_FALSE(game::save_system::has_save());
}

TEST_F(ServiceOpeners, ARestoredCooldownLiesWithinOneRevivesWait) {
    // Too large, negative, NaN, text, and one valid value. The valid one must stay last, as the
    // check after the loop reads what it left behind.
    for (const eng::Var& saved : std::vector<eng::Var>{1e30, -4.0, std::numeric_limits<double>::quiet_NaN(), "7", 120.0}) {
        eng::Dict record = p->collect_save_state();
        record.set("revive_in_place_cd", saved);
        p->apply_saved_state(eng::Dict{{"player", record}}, false);
        // NaN fails both comparisons, so these two bounds also catch one that was restored as it
        // stood.
        EXPECT_GE(p->_revive_in_place_cd, 0.0);
        EXPECT_LE(p->_revive_in_place_cd, Player::REVIVE_IN_PLACE_CD);
    }
    // A value within the range comes back unchanged, so the limits do not simply reset every
    // cooldown.
    EXPECT_DOUBLE_EQ(p->_revive_in_place_cd, 120.0);
}

}  // namespace
