// The town's screens driven like a player, on a real player body whose HUD builds them from
// the hub's rows: the citizen's card with its exile confirmation, the change-bed screen, the
// gift screens, the town panel with its popups, teleports and store, and the knight's panel.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/test_driver.h"
#include "game/base/game_state.h"
#include "game/citizens/citizen_team.h"
#include "game/npc/npc.h"
#include "game/quests/quest_system.h"
#include "game/siege/siege_state.h"
#include "game/town/build_state.h"
#include "game/town_screens/apprentice_knight_ui.h"
#include "game/town_screens/citizen_gift_ui.h"
#include "game/town_screens/citizen_ui.h"
#include "game/town_screens/town_ui.h"
#include "support/inventory_fixture.h"

namespace {

using game::BuildState;
using game::CitizenUI;
using game::TownUI;

constexpr const char* GREEN = "scenes/GreenCity";

// Each test gets a fresh player and looks up the three panels on that player's HUD. The raw
// pointers are borrowed, so they are good only while that player lives; the fixture frees none of
// them.
class TownScreens : public testing_support::InventoryTest {
protected:
    std::unique_ptr<eng::ui::UiDriver> ui;
    CitizenUI* panel = nullptr;
    TownUI* town_ui = nullptr;
    game::ApprenticeKnightUI* knight_ui = nullptr;

    void SetUp() override {
        InventoryTest::SetUp();
        ui = std::make_unique<eng::ui::UiDriver>(tree);
        p = spawn();
        empty_backpack();
        p->close_operation_guide();
        step(2);
        // The screens are fetched as a general type and cast down. A row that built another class
        // gives null here, which the assertion below catches before a test can dereference it.
        panel = dynamic_cast<CitizenUI*>(p->_screen(&game::Player::_citizen_ui));
        town_ui = dynamic_cast<TownUI*>(p->_screen(&game::Player::_town_ui));
        knight_ui = dynamic_cast<game::ApprenticeKnightUI*>(p->_screen(&game::Player::_apprentice_knight_ui));
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so
        // TearDown has to work with panels that were never found.
        ASSERT_TRUE(panel && town_ui && knight_ui) << "the HUD builds the town's screens from their rows";
        // The default city is the same scene that house() and citizen() use, so what they add
        // belongs to the city unless a test names another scene.
        town().set_city(WORLD_SCENE);
    }
    void TearDown() override {
        // The driver was built on the tree, so it goes before the base fixture takes down the
        // world it points into.
        ui.reset();
        InventoryTest::TearDown();
    }
    BuildState& town() { return game::build_state_ref::get_state(&tree); }
    // Places a building and returns its uid, the handle the rest of the test uses. Callers that
    // need several houses pass a different x to keep them apart, as z is fixed. In these tests
    // house_small holds one bed and house_medium two.
    std::string house(const char* type = "house_small", const char* scene = WORLD_SCENE, float x = 0.0f) {
        return eng::text(town().add_placed(type, scene, {x, 0.0f, -20.0f}, 0.0), "uid");
    }
    // Adds a level 12 alchemist and puts it to bed in the given house. Entries in more overwrite
    // the defaults, which is how a test gets a guard. The bed is occupied first, and the house and
    // index it returns are then written to the citizen's record, so that the bed and the citizen
    // name each other. Bed indices count from 0, while the screens show them from 1.
    std::string citizen(const std::string& name, const std::string& home, eng::Dict more = {}) {
        eng::Dict data{{"name", name}, {"profession", "alchemist"}, {"profession_label", "药剂师"}, {"level", 12}, {"scene", WORLD_SCENE}};
        data.merge(more, true);
        eng::Dict c = town().add_citizen(data);
        const std::string uid = eng::text(c, "uid");
        const eng::Dict bed = town().occupy_bed(uid, home);
        c.set("house_uid", eng::text(bed, "house_uid"));
        c.set("bed_index", eng::whole(bed, "bed_index"));
        return uid;
    }
    // Reads a menu two levels deep: its children are rows and the buttons sit inside them. A
    // button placed directly under the menu would not be collected. Texts come in child order,
    // which the tests rely on when they compare a whole menu or index into it.
    std::vector<std::string> menu_texts(eng::ui::Control* menu) const {
        std::vector<std::string> out;
        for (eng::Node* row : menu->children())
            for (eng::Node* n : row->children())
                if (auto* b = dynamic_cast<eng::ui::Button*>(n)) out.push_back(b->get_text());
        return out;
    }
    bool shows(const std::string& text) const { return ui->find_by_text(text, false) != nullptr; }
};

TEST_F(TownScreens, TheCitizenCardShowsItsCitizenAndExilesOnlyAfterConfirming) {
    // A medium house, because both citizens need a bed of their own.
    const std::string home = house("house_medium");
    const std::string a = citizen("阿桂", home);
    const std::string b = citizen("小铁", home, {{"profession", "guard"}, {"profession_label", "守卫"}, {"is_guard", true}});
    // The last argument is the producer's uid. It ties the stack to 阿桂, which puts ×3 in the
    // card's status and lets exile find the stack later.
    town().store_add("potion", {}, 3, a);
    // The team slot holds the uid of the citizen that follows. Setting it directly makes the card
    // offer 解散队伍 and gives exile a team to clear.
    town().team_slot = a;

    // No body is passed here or in the later openings: the card works from the uid and the town's
    // record alone.
    ASSERT_TRUE(p->show_citizen_panel(nullptr, a));
    ui->step(2);
    const std::string status = panel->status_label()->get_text();
    EXPECT_NE(panel->title_label()->get_text().find("阿桂"), std::string::npos);
    EXPECT_NE(status.find("未领取产出"), std::string::npos);
    EXPECT_NE(status.find("×3"), std::string::npos);
    EXPECT_EQ(status.find("暂无"), std::string::npos);
    EXPECT_NE(status.find("已与你组队（跟随中）"), std::string::npos);
    EXPECT_EQ(menu_texts(panel->menu()), (std::vector<std::string>{"赠予装备", "解散队伍", "换房", "流放", "离开"}));
    // The card only reports uncollected output. Claiming is done on the store screen, which opens
    // from the town panel.
    for (const char* none : {"城邦仓库", "领取产出", "一键领取产出"}) EXPECT_EQ(ui->find_by_text(none, true), nullptr) << none;
    EXPECT_FALSE(panel->move_screen()->is_visible());

    // Asked, then cancelled: nothing changes.
    ASSERT_TRUE(ui->click("流放"));
    ASSERT_TRUE(panel->exile_layer()->is_visible());
    EXPECT_TRUE(shows("不可恢复"));
    EXPECT_FALSE(town().citizen_by_uid(a).empty());
    ASSERT_TRUE(ui->click("取消"));
    EXPECT_FALSE(panel->exile_layer()->is_visible());
    EXPECT_EQ(town().team_slot, a);
    EXPECT_TRUE(panel->is_visible());

    // Another screen hides the card while the confirmation shows: the next opening starts clean.
    ASSERT_TRUE(ui->click("流放"));
    p->_close_other_panels("");
    ASSERT_TRUE(p->show_citizen_panel(nullptr, b));
    ui->step();
    // If the layer stayed up, a confirmation asked for 阿桂 would be showing over the card of 小铁.
    EXPECT_FALSE(panel->exile_layer()->is_visible());
    // The second entry is the one that changes with the team. 阿桂 still holds the slot, so the card
    // of 小铁 offers 组队 where the other showed 解散队伍.
    EXPECT_EQ(menu_texts(panel->menu())[1], "组队");
    EXPECT_NE(panel->status_label()->get_text().find("守卫不产出"), std::string::npos);

    ASSERT_TRUE(p->show_citizen_panel(nullptr, a));
    ui->step();
    ASSERT_TRUE(ui->click("流放"));
    ASSERT_TRUE(ui->click("确认流放"));
    ui->step();
    // Exile has to clear every trace together: the citizen's record, the team slot that held its
    // uid, the stacks it produced and the open card. A uid left behind in the slot or the store
    // would point at nobody.
    EXPECT_TRUE(town().citizen_by_uid(a).empty());
    EXPECT_TRUE(town().team_slot.empty());
    EXPECT_TRUE(town().store_items_of(a).empty());
    EXPECT_FALSE(p->_citizen_open);
    EXPECT_FALSE(panel->is_visible());
    EXPECT_FALSE(p->show_citizen_panel(nullptr, a)) << "a uid the town does not hold opens nothing";
}

TEST_F(TownScreens, TheCardsCountdownsResidenceAndTeamingFollowTheTown) {
    // Values on both sides of each change of unit. Minutes are rounded down, so 3599 seconds read
    // as 59 minutes, and from 3600 on hours and minutes are both written: 5400 gives 1 and 30. A
    // negative count means there is no next output.
    const struct {
        int64_t seconds;
        const char* text;
    } times[] = {{-1, "无"}, {59, "下次产出 59 秒后"}, {60, "下次产出 1 分钟后"}, {3599, "下次产出 59 分钟后"},
                 {3600, "下次产出 1 小时 0 分后"}, {5400, "下次产出 1 小时 30 分后"}};
    for (const auto& t : times) EXPECT_EQ(CitizenUI::_fmt_time(t.seconds), t.text) << t.seconds;

    const std::string home = house();
    const std::string a = citizen("阿桂", home);
    // Points the citizen at a house that was never placed. The card has to treat such a uid as no
    // residence instead of failing on the lookup.
    town().citizen_by_uid(a).set("house_uid", "b_404");
    // The knight has no body in this test; his stored state alone marks him as the current
    // teammate. That leaves the citizen's own status at 未组队 but blocks teaming, and the message
    // names him.
    game::game_state::set_unique_state("apprentice_knight", eng::Dict{{"teamed", true}, {"level", 15}});
    ASSERT_TRUE(p->show_citizen_panel(nullptr, a));
    ui->step();
    EXPECT_NE(panel->status_label()->get_text().find("住所：尚未分配"), std::string::npos);
    EXPECT_NE(panel->status_label()->get_text().find("未组队"), std::string::npos);
    ASSERT_TRUE(ui->click("组队"));
    EXPECT_EQ(toast(), "请先解散前一队（当前队友：见习骑士）");

    // The citizen leaves while its card shows.
    town().remove_citizen(a);
    panel->refresh();
    EXPECT_EQ(panel->status_label()->get_text(), "这位城民已经离开了。");
    EXPECT_TRUE(menu_texts(panel->menu()).empty());
    // Called directly because the emptied menu has no button left to click. The handler must check
    // the citizen again and not open a confirmation for someone who is gone.
    panel->_on_exile();
    EXPECT_FALSE(panel->exile_layer()->is_visible());
}

TEST_F(TownScreens, TheChangeBedScreenOffersTheFreeBedsOfTheCitysOtherHousesOnly) {
    const std::string a = house("house_small", WORLD_SCENE, 0);
    const std::string b = house("house_medium", WORLD_SCENE, 10);
    const std::string c = house("house_small", WORLD_SCENE, 20);
    // Neither of these may add an option: the first house has a free bed but stands in another
    // scene, and the wall is a building without beds.
    house("house_small", "scenes/Elsewhere", 30);
    house("wall_stone", WORLD_SCENE, 40);
    town().set_placed_name(c, "向阳公寓");
    const std::string who = citizen("阿桂", a);

    ASSERT_TRUE(p->show_citizen_panel(nullptr, who));
    ui->step();
    ASSERT_TRUE(ui->click("换房"));
    ui->step();
    std::vector<std::string> options;
    for (eng::Node* n : panel->move_screen()->list()->children())
        if (auto* button = dynamic_cast<eng::ui::Button*>(n)) options.push_back(button->get_text());
    // Two beds in the medium house and one in the renamed small house make three. The citizen's
    // current house is left out.
    ASSERT_EQ(options.size(), 3u);
    EXPECT_TRUE(options[0].ends_with("· 1 号床") && options[1].ends_with("· 2 号床"));
    EXPECT_EQ(options[2], "搬到 向阳公寓 · 1 号床");
    EXPECT_EQ(menu_texts(panel->menu()).size(), 5u) << "the screen adds nothing to the menu";

    // A siege warning of this scene: refused, nothing changes.
    game::siege_state::get_system(&tree)->set_phase(game::SiegeSystem::WARN, WORLD_SCENE);
    // The whole save state is compared, so a refusal that still touched a bed, a record or any
    // other saved value would show.
    const eng::Dict before = town().collect_save_state();
    panel->move_screen()->_on_move_to(c, 0);
    EXPECT_EQ(town().collect_save_state(), before);
    EXPECT_NE(toast().find("攻城期间"), std::string::npos);
    EXPECT_FALSE(p->show_citizen_panel(nullptr, who)) << "nor does the card open";
    // The siege has to end here, or the move below would be refused as well.
    game::siege_state::get_system(&tree)->set_phase(game::SiegeSystem::IDLE, "");

    // Index 1 is the second bed, hence 床位 2 on the card. The old small house gets its only bed
    // back, so it has one free and the message adds that it is now empty.
    panel->move_screen()->_on_move_to(b, 1);
    const eng::Dict moved = town().citizen_by_uid(who);
    EXPECT_EQ(eng::text(moved, "house_uid"), b);
    EXPECT_EQ(eng::whole(moved, "bed_index"), 1);
    EXPECT_EQ(town().bed_free(a), 1);
    EXPECT_FALSE(panel->move_screen()->is_visible());
    EXPECT_NE(toast().find("已搬到"), std::string::npos);
    EXPECT_NE(toast().find("原屋已空"), std::string::npos);
    EXPECT_NE(panel->status_label()->get_text().find("（床位 2）"), std::string::npos);
}

TEST_F(TownScreens, TheGiftScreenTakesUpToSixStacksAndGivesOnlyWhatIsStillThere) {
    const std::string who = citizen("阿桂", house());
    // The capacity and the inventory's size are set together. With 72 filled slots the bag is
    // taller than its view, which brings up the vertical bar and puts the last cell out of sight
    // until the view is scrolled.
    p->inventory_capacity = 72;
    p->inventory.resize(72);
    for (int64_t i = 0; i < 72; ++i) put(i, "potion");
    put(5, "sword", 1, eng::Dict{{"type", "sword"}, {"level", 1}, {"attack", 50}, {"locked", true}});
    put(0, "potion", 3);
    ASSERT_TRUE(p->show_citizen_panel(nullptr, who));
    ui->step();
    ASSERT_TRUE(ui->click("赠予装备"));
    ui->step(2);
    game::GiftScreen* gift = panel->gift_screen();
    ASSERT_TRUE(gift->is_visible());
    EXPECT_TRUE(gift->confirm_button()->is_disabled());
    EXPECT_EQ(gift->bag_cells().size(), 72u);
    eng::ui::ScrollContainer* view = gift->bag_view();
    EXPECT_TRUE(view->is_v_bar_visible());
    EXPECT_FALSE(view->is_h_bar_visible());
    view->set_v_scroll(view->get_v_scroll_max());
    ui->step();
    game::GiftScreen::GiftSlot* last = gift->bag_cells().back();
    ASSERT_TRUE(ui->click(last));
    ASSERT_EQ(gift->entries().size(), 1u);
    // The click on the scrolled view must reach the cell actually drawn there: the last of 72
    // cells is inventory index 71.
    EXPECT_EQ(eng::whole(gift->entries()[0], "inv_index"), 71);

    // Slot 71 is already held and the locked slot 5 is turned away, so neither uses up a place.
    // Slots 0 to 4 then fill the remaining five of six, and slot 6 is one too many. A refusal
    // changes the info text and leaves the picked entries usable.
    gift->pick_inventory(71);
    EXPECT_EQ(gift->info_text(), "这件已经在提交格里了。");
    gift->pick_inventory(5);
    EXPECT_EQ(gift->info_text(), "该物品已锁定，无法赠送。");
    for (int64_t i : {0, 1, 2, 3, 4}) gift->pick_inventory(i);
    gift->pick_inventory(6);
    EXPECT_EQ(gift->info_text(), "一次最多提交 6 件，请先取回一件。");
    EXPECT_FALSE(gift->confirm_button()->is_disabled());

    // The backpack changes under the screen: two slots emptied, one now another type.
    p->inventory[1] = eng::Var();
    p->inventory[2] = eng::Var();
    put(3, "sword");
    // Picks are held by slot index and checked again on confirming. Of the picked slots 71, 0, 1,
    // 2, 3 and 4, two are empty and slot 3 now holds a sword, so only 0, 4 and 71 are given: 3 + 1
    // + 1 = 5 potions.
    gift->confirm();
    EXPECT_TRUE(p->inventory[0].is_null()) << "the stack of three went whole";
    EXPECT_TRUE(p->inventory[4].is_null());
    EXPECT_TRUE(p->inventory[71].is_null());
    EXPECT_EQ(type_at(3), "sword") << "a slot that changed type is passed over";
    EXPECT_EQ(toast(), "城民收下了赠予：丢弃 5 件。") << "three potions, one and one";
    EXPECT_FALSE(gift->is_visible());

    // A slot locked after it was picked is passed over; a citizen gone takes nothing.
    put(10, "sword");
    put(11, "sword");
    panel->gift_screen()->open(who);
    gift->pick_inventory(10);
    gift->pick_inventory(11);
    // The lock is set on the slot after picking, so the check made while picking cannot catch it;
    // only the one in confirm can.
    p->inventory[10].as_dict().set("locked", true);
    gift->confirm();
    EXPECT_EQ(type_at(10), "sword");
    EXPECT_TRUE(p->inventory[11].is_null());
    panel->gift_screen()->open(who);
    gift->pick_inventory(10);
    town().remove_citizen(who);
    gift->confirm();
    EXPECT_EQ(type_at(10), "sword") << "the citizen left: nothing is taken";
    panel->move_screen()->open(who);
    EXPECT_NE(ui->find_by_text("这位城民已经离开了。"), nullptr);

    // The score rises from 10 to 30.5 and the gain is shown without its fraction, as +20. With
    // false the same result is told for the knight, leaving out the pruned gear and the score. An
    // empty result gives a plain thank-you line with no figures.
    const eng::Dict full{{"equipped", 2}, {"replaced", 1}, {"exp", 5000}, {"discarded", 3}, {"pruned", 1}, {"score_before", 10.0}, {"score_after", 30.5}};
    EXPECT_EQ(game::CitizenGiftUI::summary_of(full, true), "城民收下了赠予：换上 2 件（替换 1 件），获得经验 5000，丢弃 3 件，清理旧装备 1 件，战力 +20。");
    EXPECT_EQ(game::CitizenGiftUI::summary_of(full, false), "见习骑士收下了赠予：换上 2 件（替换 1 件），获得经验 5000，丢弃 3 件。");
    EXPECT_EQ(game::CitizenGiftUI::summary_of(eng::Dict(), true), "城民收下了你的赠予。");
}

TEST_F(TownScreens, TheTownPanelSumsUpTheTownListsItsPeopleAndTeleportsOnlyToRegisteredCities) {
    // The city is now named by another scene while the house stays in WORLD_SCENE; its two beds
    // are still counted in the summary.
    town().set_city(std::string(GREEN) + ".json");
    const std::string home = eng::text(town().add_placed("house_medium", WORLD_SCENE, {0, 0, -20}, 0.0), "uid");
    const std::string a = citizen("阿桂", home);
    citizen("小铁", home, {{"profession", "guard"}, {"profession_label", "守卫"}, {"is_guard", true}, {"level", 3}});
    town().store_add("potion", {}, 3, a);
    // This stack has no producer, so the row of 阿桂 must say 3 uncollected items, not 4.
    town().store_add("pet_egg", {}, 1);

    ASSERT_TRUE(p->show_city_hall_teleport());
    ui->step(2);
    EXPECT_TRUE(town_ui->is_visible());
    EXPECT_NE(town_ui->title_label()->get_text().find("绿缘城"), std::string::npos);
    const std::string summary = town_ui->summary_label()->get_text();
    for (const char* part : {"人口 2 / 2", "床位 2 / 2", "守卫 1 人"}) EXPECT_NE(summary.find(part), std::string::npos) << part;
    EXPECT_TRUE(shows("城民信息（2）"));
    EXPECT_TRUE(shows("床位信息（2/2）"));

    ASSERT_TRUE(ui->click("城民信息（2）"));
    // The visible texts are joined first, so the check does not depend on how a row splits its
    // name, level and profession into labels.
    std::string citizens;
    for (const std::string& t : ui->visible_texts()) citizens += t;
    for (const char* part : {"阿桂", "Lv12", "药剂师", "小铁", "守卫", "未领取 3 件"}) EXPECT_NE(citizens.find(part), std::string::npos) << part;
    // Opening the bed list also closes the citizen list, so the two popups never overlap here.
    town_ui->_on_open_beds();
    EXPECT_FALSE(town_ui->citizen_popup().popup->is_visible());
    EXPECT_TRUE(shows("1号床 阿桂"));
    EXPECT_TRUE(shows("2号床 小铁"));
    town_ui->bed_popup().popup->hide();

    // Being the town's city is not enough to teleport: the player's own list of registered cities
    // is still empty, so all four buttons are off.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(town_ui->teleport_button(i)->is_disabled()) << i;
    p->_city_registered.push_back("res://scenes/GreenCity.json");
    // The list was changed directly, so the panel must be refreshed to see it. Only the button of
    // the registered city comes on.
    town_ui->refresh();
    EXPECT_FALSE(town_ui->teleport_button(0)->is_disabled());
    EXPECT_TRUE(town_ui->teleport_button(1)->is_disabled());

    // The store opens over the panel; closing the panel through the hub hides it too.
    ASSERT_TRUE(ui->click("城邦仓库"));
    ASSERT_TRUE(town_ui->store_screen()->is_visible());
    EXPECT_EQ(town_ui->store_screen()->name(), "TownStoreUI");
    town_ui->close();
    EXPECT_FALSE(town_ui->store_screen()->is_visible());
    EXPECT_FALSE(p->_town_open);

    // Without a known title the name falls back to the file name, with folder and extension
    // removed. The next case has a title and is found without .json; a cleared city gets its own
    // wording.
    town().set_city("scenes/Plot7.json");
    town_ui->refresh();
    EXPECT_EQ(town_ui->title_label()->get_text(), "主城概况 · Plot7") << "a scene without a title";
    town().set_city("scenes/ForestCamp");
    town_ui->refresh();
    EXPECT_EQ(town_ui->title_label()->get_text(), "主城概况 · 森林营地");
    town().clear_city();
    town_ui->refresh();
    EXPECT_EQ(town_ui->title_label()->get_text(), "主城概况 · 未建立城池");

    // Under a siege of this scene the hall opens nothing.
    game::siege_state::get_system(&tree)->set_phase(game::SiegeSystem::BATTLE, WORLD_SCENE);
    EXPECT_FALSE(p->show_city_hall_teleport());
    EXPECT_EQ(toast(), "攻城期间无法对话");
}

TEST_F(TownScreens, TheStoreClaimsStackByStackTellsProducersAndGrowsByAdsToTen) {
    // Unlike the card's countdown, this one has no prefix and reads zero or a negative count as
    // 即将, due now. The unit changes are the same, at 60 and 3600 seconds.
    const struct {
        int64_t seconds;
        const char* text;
    } times[] = {{-5, "即将"}, {0, "即将"}, {59, "59 秒后"}, {60, "1 分钟后"}, {3599, "59 分钟后"}, {3600, "1 小时 0 分后"}, {5400, "1 小时 30 分后"}};
    for (const auto& t : times) EXPECT_EQ(game::TownStoreUI::_fmt_time(t.seconds), t.text) << t.seconds;

    const std::string a = citizen("阿桂", house());
    town().store_add("potion", {}, 3, a);
    // c_77 is the uid of no citizen, so its tooltip tells of a producer who has left, while the
    // stack below has no producer and gets no such line.
    town().store_add("pet_egg", {}, 1, "c_77");
    town().store_add("moon_shard", {}, 1);
    ASSERT_TRUE(p->show_city_hall_teleport());
    town_ui->_on_store();
    ui->step();
    game::TownStoreUI* store = town_ui->store_screen();
    EXPECT_EQ(store->_tooltip_of(town().town_store[1].as_dict()), "点击领取这一格\n产出者：已离开的城民");
    EXPECT_EQ(store->_tooltip_of(town().town_store[2].as_dict()), "点击领取这一格");
    // The button shows what is left of the ten extra slots: 10 - 3 = 7, and 6 after one more.
    town().town_store_ad_extra = 3;
    store->refresh();
    EXPECT_EQ(store->expand_button()->get_text(), "看广告扩容 (+7)");
    // The button runs the player's ad offer; a VIP's slot comes at once.
    p->vip = true;
    ASSERT_TRUE(ui->click("看广告扩容 (+7)"));
    EXPECT_EQ(town().town_store_ad_extra, 4);
    EXPECT_EQ(store->expand_button()->get_text(), "看广告扩容 (+6)");
    p->vip = false;
    town().town_store_ad_extra = 9;
    // The town is expanded directly from 9 to 10 and the test does not call refresh, so the new
    // text can only come from the screen listening to the town.
    ASSERT_TRUE(town().expand_store_ad()) << "the signal refreshes the screen";
    EXPECT_EQ(store->expand_button()->get_text(), "仓库已满扩");
    EXPECT_TRUE(store->expand_button()->is_disabled());

    // Claims the potions at index 0 as one stack of three, which takes one backpack slot. The
    // other two stacks stay, and the full backpack below must leave both in place.
    store->_on_claim_one(0);
    ASSERT_FALSE(lines("item").empty());
    EXPECT_NE(lines("item").back().find("×3"), std::string::npos);
    EXPECT_EQ(slots_of("potion"), 1);

    // A full backpack: the stacks stay, the message says so.
    fill_backpack("sword");
    store->_on_claim_all();
    EXPECT_EQ(lines("item").back(), "已领取 0 件物品（背包已满，仓库仍有剩余）");
    EXPECT_EQ(town().town_store.size(), 2);
    empty_backpack();
    store->_on_claim_all();
    EXPECT_TRUE(town().town_store.empty());
    // Claiming from an empty store also reports 0 items, but without the note on a full backpack,
    // so the two cases can be told apart.
    store->_on_claim_all();
    EXPECT_EQ(lines("item").back(), "已领取 0 件物品");
    EXPECT_TRUE(shows("仓库是空的，城民产出会自动存到这里。"));
    store->_on_claim_one(4);
    EXPECT_EQ(toast(), "这一格是空的") << "a stale index";
}

TEST_F(TownScreens, TheKnightsPanelTeamsFromLevelFifteenAndGoesByHisStoredStateWithoutABody) {
    auto made = std::make_unique<game::Npc>();
    // Pins the level to 10, below the 15 needed to team, so the menu may offer neither entry and
    // the two counts must add up to 0.
    made->set_level_range(10, 10);
    made->apply_type_config("apprentice_knight");
    auto* knight = world->add_child(std::move(made));
    knight->set_player(p);
    ASSERT_TRUE(p->show_apprentice_knight(knight));
    ui->step();
    auto rows = menu_texts(knight_ui->menu());
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "组队") + std::count(rows.begin(), rows.end(), "解散队伍"), 0);

    knight->level = 15;
    knight_ui->refresh();
    rows = menu_texts(knight_ui->menu());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "组队"), rows.end());
    // Teaming sets the flag on the body and the one in the stored state together, and disbanding
    // clears both. The menu is read again without a refresh, so the press itself has to rebuild
    // it.
    knight_ui->_on_team();
    EXPECT_TRUE(knight->follow_enabled);
    EXPECT_TRUE(eng::flag(game::game_state::get_unique_state("apprentice_knight"), "teamed"));
    rows = menu_texts(knight_ui->menu());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "解散队伍"), rows.end());
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "组队"), rows.end());
    knight_ui->_on_disband();
    EXPECT_FALSE(knight->follow_enabled);
    EXPECT_FALSE(eng::flag(game::game_state::get_unique_state("apprentice_knight"), "teamed"));
    EXPECT_TRUE(town().team_slot.empty());

    // A citizen follows: the knight is refused and nothing changes.
    const std::string a = citizen("阿桂", house());
    // The mirror of the citizen card's case: there the knight's stored flag blocks a citizen, here
    // an occupied team slot blocks the knight.
    town().team_slot = a;
    knight_ui->_on_team();
    EXPECT_EQ(toast(), "请先解散前一队（当前队友：阿桂）");
    EXPECT_FALSE(knight->follow_enabled);
    town().team_slot.clear();

    // All seven quests done: the closing line and no quest entry.
    for (const eng::Var& id : game::quest_system::all_ids())
        if (game::quest_system::giver_of(id.as_text()) == "apprentice_knight") game::quest_system::complete(id.as_text());
    knight_ui->refresh();
    EXPECT_EQ(knight_ui->line_label()->get_text(), "「我已经是真正的骑士了。往后你若还有用不上的装备或经验药水，尽管交给我。」");
    rows = menu_texts(knight_ui->menu());
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "帮助他（任务）"), rows.end());

    // Without a body: the row goes by the stored level and flag, and presses do nothing.
    knight->queue_free();
    step();
    game::game_state::set_unique_state("apprentice_knight", eng::Dict{{"teamed", true}, {"level", 16}});
    knight_ui->refresh();
    rows = menu_texts(knight_ui->menu());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "解散队伍"), rows.end());
    knight_ui->_on_disband();
    knight_ui->_on_gift();
    EXPECT_FALSE(knight_ui->gift_screen()->is_visible());
    // The disband press found no body to act on, so the stored flag is still set.
    EXPECT_TRUE(eng::flag(game::game_state::get_unique_state("apprentice_knight"), "teamed"));
}

}  // namespace
