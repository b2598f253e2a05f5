// The blacksmith's forge screen on the real body: targets, hints, the detail lines, every
// refusal of a forge step, outcomes on backpack and worn pieces, and the daily page.

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/wait.h>
#include <unistd.h>

#include "game/base/game_state.h"
#include "game/base/save_sections.h"
#include "game/base/save_system.h"
#include "game/base/transfer_steps.h"
#include "game/item_screens/forge_ui.h"
#include "game/items/forge_system.h"
#include "game/quests/daily_system.h"
#include "game/quests/quest_system.h"
#include "game/startup/menu_flow.h"
#include "game/store_platform/fake_store_plugin.h"
#include "game/store_platform/taptap_config.h"
#include "game/store_platform/taptap_sdk.h"
#include "game/item_screens/inventory_fixture.h"
#include "support/inventory_fixture.h"

namespace {

using testing_support::InventoryScreenTest;

// Drives the forge screen through the player that owns it. A test seeds backpack cells or a hand,
// opens the screen, picks a target by its place in the list and calls the forging or claiming step
// directly. It then reads back stats, stone counts, result text and labels found by node name.
// Seeding comes before opening, and a target is selected before a stone is used on it. The crash
// tests run the step in a forked child and judge it by the save file alone.
class ForgeScreen : public InventoryScreenTest {
protected:
    // Looked up from p on each call rather than kept, so the result follows p when a test replaces
    // the player. It is null if the screen is absent or of another type.
    game::ForgeUI* forge() const { return dynamic_cast<game::ForgeUI*>(p->_screen(&game::Player::_forge_ui)); }
    // Opening lands on the home page, so the forge page has to be asked for by name, with a GUI
    // step on either side.
    void open_forge_page() {
        p->set_forge_open(true);
        ui->step();
        forge()->show_page("forge");
        ui->step();
    }
    // Tries a plain label first, then rich text. A node that is absent or of another type gives a
    // marker such as "<missing Pick>", so a failed comparison names the node instead of
    // dereferencing null.
    std::string body_text(const std::string& name) const {
        eng::Node* n = forge()->page_body()->find_child(name);
        if (auto* l = dynamic_cast<eng::ui::Label*>(n)) return l->get_text();
        if (auto* r = dynamic_cast<eng::ui::RichTextLabel*>(n)) return r->get_text();
        return "<missing " + name + ">";
    }
    // The stats hold just the type, which is enough to keep put from rolling fresh ones as it does
    // for empty stats.
    void stones(int64_t slot, const std::string& key, int64_t count) { put(slot, key, eng::Dict{{"type", key}}, count); }
    int64_t stone_count(const std::string& key) const { return game::ForgeUI::count_stones(*p, key); }
};

TEST_F(ForgeScreen, OpensOnItsHomePageClosingTheInventoryAndListsWornGearFirstWithoutConsumables) {
    ASSERT_NE(forge(), nullptr);
    p->set_inventory_open(true);
    ui->step();
    hold("right", "sword", stats_of("sword", 5, {{"attack", 10.0}}));
    put(0, "potion");
    put(1, "arrows", {}, 20);
    put(2, "sword", stats_of("sword", 3, {{"attack", 7.0}}));
    p->set_forge_open(true);
    ui->step();
    EXPECT_FALSE(inv()->is_visible());
    EXPECT_TRUE(forge()->is_visible());
    EXPECT_EQ(forge()->page(), "home");
    EXPECT_NE(body_text("Greeting").find("带齐材料"), std::string::npos);

    forge()->show_page("forge");
    const auto& targets = forge()->targets();
    // The potion and the arrows fill cells 0 and 1 but are not listed, so the backpack sword is
    // entry 1 of the list while its idx stays the cell number, 2.
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].kind, "slot");
    EXPECT_EQ(targets[0].slot_key, "right");
    EXPECT_EQ(targets[1].kind, "inv");
    EXPECT_EQ(targets[1].idx, 2);
    auto* first = dynamic_cast<eng::ui::Button*>(forge()->page_body()->find_child("Target0"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->get_text().starts_with("[右手] "));
    EXPECT_EQ(body_text("Pick"), "「挑一件吧。火候到了，锤子才认得铁。」");

    forge()->select_target(1);
    // This test puts no stone in the backpack, yet each of the four rows must be there with its
    // four children.
    for (const char* row : {"Stone_moon_shard", "Stone_rune_stone", "Stone_socket_stone", "Stone_rainbow_gem"}) {
        eng::Node* r = forge()->page_body()->find_child(row);
        ASSERT_NE(r, nullptr) << row;
        EXPECT_EQ(r->child_count(), 4) << row;
    }
    p->set_forge_open(true);  // reopening starts at home again
    EXPECT_EQ(forge()->page(), "home");
    // -1 means nothing is picked; the choice of target 1 above must not outlive the reopening.
    EXPECT_EQ(forge()->selection(), -1);
}

TEST_F(ForgeScreen, HintsEffectsAndTheDetailLinesFollowTheItem) {
    struct Row {
        int64_t item, player;
        const char* hint;
    };
    // Item level below, above and equal to the player's: below, it gains one (9 → 10); above, it
    // falls to the player's level (10 → 7); when equal, only the attributes are rolled again.
    for (const Row& r : {Row{9, 20, "等级 9 → 10"}, Row{10, 7, "等级 10 → 7（刷新到人物等级）"}, Row{8, 8, "已到等级上限（只重掷属性）"}})
        EXPECT_EQ(game::ForgeUI::rate_hint("moon_shard", stats_of("sword", r.item), r.player), r.hint);
    // These stats have no enh field, so the sword counts as +0. The failure clause is printed even
    // at 100%.
    EXPECT_EQ(game::ForgeUI::rate_hint("rune_stone", stats_of("sword", 1), 1), "成功率 100%（失败降 1 级）");
    EXPECT_EQ(game::ForgeUI::rate_hint("rainbow_gem", stats_of("sword", 1), 1), "成功率 80%（失败掉一孔）");
    EXPECT_NE(game::ForgeUI::effect_text("moon_shard", stats_of("sword", 10), 7).find("装备等级 10 → 7（高于人物等级，刷新到你的 7 级）"),
              std::string::npos);
    // Two sockets and no gem recorded, so both count as free.
    EXPECT_NE(game::ForgeUI::effect_text("rainbow_gem", stats_of("sword", 1, {{"sockets", 2}}), 1).find("当前空孔 2 个），成功率 80%。"),
              std::string::npos);

    // Bookkeeping keys never show; shares are cut to whole percents, whole-number stats rounded.
    const eng::Dict stats = stats_of("sword", 4, {{"attack", 12.6}, {"crit", 0.29}, {"lifesteal", 0.157}, {"speed", 0.5},
                                                 {"enh", 11}, {"enh_log", eng::Array{}}, {"elem_amp_fire", 0.12}, {"note", "x"}});
    // 12.6 rounds to 13 and 15.7% is cut to 15%. In double arithmetic 0.29 * 100 lands just below
    // 29, so a bare cut would show 28%; the expected 29% guards against that. Speed keeps two
    // decimals, and the level, enh, enh_log, elem_amp_fire and text entries are left out.
    EXPECT_EQ(game::ForgeUI::attribute_line(stats), "攻击 13、暴击 29%、吸血 15%、移速 0.50");
    EXPECT_EQ(game::ForgeUI::attribute_line(stats_of("sword", 4)), "无附加属性");

    // The glow wording belongs to weapons: the sword at +11 has it, while the helmet at +7 is
    // coloured without it. At +6 the line carries no colour tag, and a piece with no enh gets the
    // word for none.
    EXPECT_EQ(game::ForgeUI::enhance_line("sword", stats_of("sword", 1, {{"enh", 11}})),
              "[color=#408cff]强化 +11（蓝光，武器发光）[/color]");
    const std::string hat = game::ForgeUI::enhance_line("helmet_wood", stats_of("helmet_wood", 1, {{"enh", 7}}));
    EXPECT_TRUE(hat.starts_with("[color=")) << hat;
    EXPECT_EQ(hat.find("武器发光"), std::string::npos);
    EXPECT_EQ(game::ForgeUI::enhance_line("sword", stats_of("sword", 1, {{"enh", 6}})), "强化 +6");
    EXPECT_EQ(game::ForgeUI::enhance_line("sword", stats_of("sword", 1)), "强化 无");
}

TEST_F(ForgeScreen, RefusedStepsTakeNoStoneAndChangeNothing) {
    put(0, "sword", stats_of("sword", 3, {{"attack", 7.0}}));
    stones(1, "rainbow_gem", 2);
    open_forge_page();
    forge()->select_target(0);
    // A deep copy taken before the first step, so the later comparison covers type, stats and
    // count together and cannot pass merely because both sides share nested stats.
    const eng::Var before = p->inventory[0].duplicate(true);

    forge()->forge_with("rainbow_gem");  // no free socket: refused before a stone is taken
    EXPECT_EQ(forge()->result_text(), "没有空余的宝石孔，先用打孔石开一个");
    EXPECT_FALSE(forge()->result_good());
    EXPECT_EQ(stone_count("rainbow_gem"), 2);

    // The second kind of refusal: the backpack holds no stone of this type. The message must reach
    // both the page's result line and the toast, and the gems from the first attempt must still
    // number two.
    forge()->forge_with("moon_shard");
    EXPECT_EQ(forge()->result_text(), "没有月亮石了");
    EXPECT_EQ(toast(), "没有月亮石了");
    EXPECT_EQ(p->inventory[0], before);
    EXPECT_EQ(stone_count("rainbow_gem"), 2);
}

TEST_F(ForgeScreen, ARuneStoneStepTakesOneStoneSavesAndTheWornWeaponKeepsItsSlot) {
    hold("right", "sword", stats_of("sword", 5, {{"attack", 10.0}}));
    stones(0, "rune_stone", 3);
    open_forge_page();
    // Worn gear is listed first, so entry 0 is the sword in the right hand and the result is read
    // from the hand's stats, not from a backpack cell.
    forge()->select_target(0);
    forge()->forge_with("rune_stone");  // +0 succeeds always
    EXPECT_TRUE(forge()->result_good()) << forge()->result_text();
    EXPECT_EQ(game::forge_system::get_enhance(p->equip_right_stats), 1);
    EXPECT_EQ(stone_count("rune_stone"), 2);
    EXPECT_EQ(forge()->selection(), 0);
    EXPECT_NE(body_text("Enhance").find("强化 +1"), std::string::npos);
}

TEST_F(ForgeScreen, ASuccessfulRuneStoneSendsTheNewLevelToTheEnhanceBoard) {
    // No SDK node may exist yet, so the one added below is the one the forge step finds.
    ASSERT_EQ(game::taptap_sdk(&tree), nullptr);
    game::taptap_config::set_setting("leaderboard_enhance_id", "lb-enh");
    auto* plugin = tree.add_shared_node(std::make_unique<game::FakeStorePlugin>(game::FakeStoreScript{}));
    auto* sdk = tree.add_shared_node(std::make_unique<game::TapTapSDK>());
    sdk->login();
    step();
    // Drops the calls made by the login and the step, so the search below can find only what
    // happens from here on.
    plugin->calls.clear();
    put(0, "sword", stats_of("sword", 3, {{"attack", 7.0}}));
    stones(1, "rune_stone", 2);
    open_forge_page();
    forge()->select_target(0);
    forge()->forge_with("rune_stone");  // +0 → +1 always succeeds
    const auto sent = std::find_if(plugin->calls.begin(), plugin->calls.end(), [](const std::string& c) {
        return c.starts_with("submit_leaderboard_scores") && c.find("lb-enh") != std::string::npos;
    });
    ASSERT_NE(sent, plugin->calls.end());
    // The space after the 1 is part of the match, so a score of 10 or 15 would not pass.
    EXPECT_NE(sent->find("\"score\": 1 "), std::string::npos) << *sent;
    // The setting is made without reference to the tree, so it is cleared here to keep the board
    // id from reaching tests that run later in the same process.
    game::taptap_config::reset();
}

TEST_F(ForgeScreen, ADestroyedBackpackPieceLeavesItsCellAndTheNextEntryIsSelected) {
    eng::Dict doomed = stats_of("sword", 3, {{"attack", 7.0}, {"sockets", 40}});
    put(0, "sword", doomed);
    put(1, "shield_round", stats_of("shield_round", 2, {{"defense", 5.0}}));
    stones(2, "socket_stone", 500);
    open_forge_page();
    forge()->select_target(0);
    // Breaking is a matter of chance, so up to 500 tries are allowed, as many as there are stones.
    // The loop stops once the cell holds no record, because the selection then moves to the shield
    // and a further stone would be spent on that.
    for (int i = 0; i < 500 && p->inventory[0].is_dict(); ++i) forge()->forge_with("socket_stone");
    ASSERT_TRUE(p->inventory[0].is_null()) << "a socket stone at 40 sockets breaks the piece sooner or later";
    EXPECT_FALSE(forge()->result_good());
    ASSERT_EQ(forge()->targets().size(), 1u);
    // The list shrinks from two entries to one and the index stays 0, which now means the shield.
    EXPECT_EQ(forge()->selection(), 0);
    EXPECT_EQ(forge()->targets()[0].type, "shield_round");
}

TEST_F(ForgeScreen, TamperedStoneCountsCountAsOneOrSaturateAndAStepStillTakesOne) {
    struct Case {
        const char* what;
        eng::Var first, second;
        int64_t shown;
    };
    // Far beyond the range of int64_t, so the count has to be clamped rather than converted.
    const eng::Var huge(1e30);
    for (const Case& c : {Case{"negative", eng::Var(-3), eng::Var(), 1}, Case{"zero", eng::Var(0), eng::Var(), 1},
                          Case{"text", eng::Var("many"), eng::Var(), 1},
                          Case{"two huge stacks", huge, huge, INT64_MAX}}) {
        SCOPED_TRACE(c.what);
        // Cells are cleared for each case, so the second stack or the enhanced sword of one case
        // cannot leak into the next.
        for (int64_t i = 0; i < p->inventory.size(); ++i) p->inventory[i] = eng::Var();
        put(0, "sword", stats_of("sword", 3, {{"attack", 7.0}}));
        // Written straight into the cell because put takes an integer count, and these cases need
        // text and a huge floating-point number.
        p->inventory[1] = eng::Dict{{"type", "rune_stone"}, {"stats", eng::Dict{{"type", "rune_stone"}}}, {"count", c.first}};
        if (!c.second.is_null())
            p->inventory[2] = eng::Dict{{"type", "rune_stone"}, {"stats", eng::Dict{{"type", "rune_stone"}}}, {"count", c.second}};
        open_forge_page();
        forge()->select_target(0);
        EXPECT_EQ(stone_count("rune_stone"), c.shown);
        forge()->forge_with("rune_stone");
        EXPECT_TRUE(forge()->result_good()) << forge()->result_text();
        EXPECT_EQ(game::forge_system::get_enhance(eng::dict_of(p->inventory[0].as_dict(), "stats")), 1);
        // A count read as one is used up by the step and leaves 0. With two huge stacks, taking
        // one from the first leaves INT64_MAX - 1, and adding the second saturates at INT64_MAX
        // again.
        EXPECT_EQ(stone_count("rune_stone"), c.second.is_null() ? 0 : INT64_MAX);
    }
}

TEST_F(ForgeScreen, TheStoneDialogOpensFromTheRowIconAndCloses) {
    put(0, "sword", stats_of("sword", 3, {{"attack", 7.0}}));
    stones(1, "moon_shard", 4);
    open_forge_page();
    forge()->select_target(0);
    forge()->open_stone_dialog("moon_shard");
    ASSERT_TRUE(forge()->stone_dialog()->is_open());
    EXPECT_EQ(forge()->stone_dialog()->title_label()->get_text(), "月亮石 ×4");
    // Refreshing the screen is what closes the dialog here; no button is pressed.
    forge()->refresh();
    EXPECT_FALSE(forge()->stone_dialog()->is_open());
}

}  // namespace

namespace {

class ForgeDaily : public ForgeScreen {
protected:
    // Loads the quest state the way a save would, then shows the page. The state is the saved
    // number: 2 reads back as READY, and the crash test below finds 3 once a claim has been saved.
    // No GUI step is made, since callers read the page right after show_page.
    void open_daily(int state, int progress) {
        game::quest_system::from_save(eng::Dict{{"daily_forge_hunt", eng::Dict{{"state", state}, {"progress", progress}}}});
        p->set_forge_open(true);
        forge()->show_page("daily");
    }
    bool has(const char* name) const { return forge()->page_body()->find_child(name) != nullptr; }
};

TEST_F(ForgeDaily, ThePageFollowsTheCommissionsStateAndAClaimNeedsRoom) {
    ASSERT_TRUE(game::quest_system::has_quest("daily_forge_hunt")) << "ships with the quests";
    open_daily(1, 3);
    EXPECT_EQ(body_text("NotYet"), "目标未达成：继续去讨伐今日指定的怪物吧。");
    EXPECT_FALSE(has("Claim"));
    forge()->show_page("home");
    auto* daily_btn = dynamic_cast<eng::ui::Button*>(forge()->page_body()->find_child("DailyRow")->find_child("Button"));
    EXPECT_EQ(daily_btn->get_text(), "每日锻造委托");

    // Loading again replaces the earlier state, and the home page must be shown anew for its
    // button to gain the claimable mark.
    open_daily(2, 20);
    forge()->show_page("home");
    daily_btn = dynamic_cast<eng::ui::Button*>(forge()->page_body()->find_child("DailyRow")->find_child("Button"));
    EXPECT_EQ(daily_btn->get_text(), "每日锻造委托（可领奖）");
    forge()->show_page("daily");
    ASSERT_TRUE(has("Claim"));

    // A full backpack: the room check refuses, the commission stays ready with its button.
    for (int64_t i = 0; i < p->inventory_capacity; ++i) put(i, "sword", stats_of("sword", 1, {{"attack", 1.0}}));
    // Every cell is taken, so the claim has to be refused before anything is paid or the state
    // moves on; otherwise the reward would be lost.
    forge()->claim_daily();
    EXPECT_EQ(game::quest_system::state_of("daily_forge_hunt"), game::quest_system::State::READY);
    EXPECT_NE(toast().find("背包空间不足"), std::string::npos) << toast();
    EXPECT_TRUE(has("Claim"));

    // Eight emptied cells give the reward room, and the same claim that was refused now goes
    // through.
    for (int64_t i = 0; i < 8; ++i) p->inventory[size_t(i)] = eng::Var();
    forge()->claim_daily();
    EXPECT_EQ(game::quest_system::state_of("daily_forge_hunt"), game::quest_system::State::DONE);
    EXPECT_EQ(body_text("Done"), "今日委托已完成，明日期待新的委托。");
    EXPECT_GE(stone_count("moon_shard"), 1);

    // A finished commission is refused with the wording used for an unfinished one, so the reward
    // cannot be taken twice.
    forge()->claim_daily();  // pressed again once done
    EXPECT_EQ(forge()->result_text(), "委托还没完成，先去把今日指定的怪物清掉 20 只。");
}

}  // namespace

namespace {

// ---- a crash around the save of a forge step or a commission claim -------------------------------

struct ForgeKill {
    const char* what;
    // The name the transfer hook receives; the child ends the moment this step is announced.
    const char* step;
    // True when the step is announced after the save was written, so the file must hold the new
    // state; false means it must still hold the old one.
    bool after_save;
};

class ForgeKilled : public ForgeScreen, public testing::WithParamInterface<ForgeKill> {};

/// The saved stones of a type and the saved sword's enhancement, read from the save file.
struct SavedForge {
    // The -1 defaults tell "no sword" or "no quest entry in the file" apart from a real 0.
    int64_t stones = 0, enhance = -1, quest_state = -1;
};

SavedForge read_saved(const char* stone) {
    const eng::Dict saved = game::save_system::load_raw();
    const eng::Dict player = eng::dict_of(saved, "player");
    SavedForge out;
    for (const eng::Var& slot : eng::array_of(player, "inventory")) {
        if (!slot.is_dict()) continue;
        const eng::Dict record = slot.as_dict();
        // Sums over all stacks, so the total is right whether a paid stone joins the old stack or
        // lands in a cell of its own. A record without a count is one stone.
        if (eng::text(record, "type") == stone) out.stones += eng::whole(record, "count", 1);
        if (eng::text(record, "type") == "sword") out.enhance = game::forge_system::get_enhance(eng::dict_of(record, "stats"));
    }
    out.quest_state = eng::whole(eng::dict_of(eng::dict_of(saved, "quests"), "daily_forge_hunt"), "state", -1);
    return out;
}

TEST_P(ForgeKilled, TheSaveHoldsStoneItemAndQuestAsTheyWereOrAllMoved) {
    const ForgeKill c = GetParam();
    const bool claim = std::string(c.what) == "claim";
    put(0, "sword", stats_of("sword", 3, {{"attack", 7.0}}));
    stones(1, "rune_stone", 3);
    game::quest_system::from_save(eng::Dict{{"daily_forge_hunt", eng::Dict{{"state", 2}, {"progress", 20}}}});
    open_forge_page();
    forge()->select_target(0);
    // Puts the known starting state on disk: three stones, a sword at +0 and a ready commission.
    // If the child ends before its own save, this is what the file must still show.
    ASSERT_TRUE(p->save_now());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The hook is set in the child only. _exit ends the process at once, without destructors
        // or exit handlers, so nothing gets a chance to tidy up or save, as in a crash.
        game::transfer_steps::set_hook([&](std::string_view step) {
            if (step == c.step) _exit(0);
        });
        if (claim) forge()->claim_daily();
        else forge()->forge_with("rune_stone");
        // Reached only if the named step was never announced. The status 1 makes the parent fail,
        // and the exit keeps the child from running on through the rest of the test program.
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child stopped at its step";

    const SavedForge saved = read_saved("rune_stone");
    if (claim) {
        // State, stones and sword are checked together: a claim saved in part, such as state 3
        // with still three stones, would fail.
        EXPECT_EQ(saved.quest_state, c.after_save ? 3 : 2);
        EXPECT_EQ(saved.stones, c.after_save ? 4 : 3) << "the commission pays one rune stone";
        EXPECT_EQ(saved.enhance, 0);
    } else {
        // The stone and the enhancement must move as a pair: either three stones and +0, or two
        // stones and +1.
        EXPECT_EQ(saved.stones, c.after_save ? 2 : 3);
        EXPECT_EQ(saved.enhance, c.after_save ? 1 : 0);
        EXPECT_EQ(saved.quest_state, 2);
    }
}

// Each action is stopped once before and once after its save, so both the old and the new state
// are seen.
INSTANTIATE_TEST_SUITE_P(EachSide, ForgeKilled,
                         testing::Values(ForgeKill{"forge", "forged", false}, ForgeKill{"forge", "forge_saved", true},
                                         ForgeKill{"claim", "quest_paid", false}, ForgeKill{"claim", "quest_saved", true}));

TEST_F(ForgeScreen, AForgedPieceAndAClaimedCommissionSurviveASaveAndContinue) {
    game::daily_system::ensure_daily_forge(int(p->level));  // today's monster picked, as in a new game
    put(0, "sword", stats_of("sword", 3, {{"attack", 7.0}}));
    stones(1, "rune_stone", 2);
    game::quest_system::from_save(eng::Dict{{"daily_forge_hunt", eng::Dict{{"state", 2}, {"progress", 20}}}});
    open_forge_page();
    forge()->select_target(0);
    forge()->forge_with("rune_stone");
    forge()->show_page("daily");
    forge()->claim_daily();
    ASSERT_EQ(game::quest_system::state_of("daily_forge_hunt"), game::quest_system::State::DONE);
    p->set_character_id("male_a");
    ASSERT_TRUE(p->save_now());

    // Clears the state held in memory, so what is checked below has to come from the file.
    game::save_sections::reset_all(&tree);
    ASSERT_EQ(game::menu_flow::restore_saved_game(&tree).kind, game::menu_flow::ContinueResult::Kind::Ready);
    open_world();
    p = spawn();
    step();
    // The restored save waits as pending until a new world and player exist, and is then taken and
    // applied to that player.
    p->apply_saved_state(game::game_state::take_pending_save());
    EXPECT_EQ(game::quest_system::state_of("daily_forge_hunt"), game::quest_system::State::DONE);
    EXPECT_EQ(game::forge_system::get_enhance(eng::dict_of(p->inventory[0].as_dict(), "stats")), 1);
    EXPECT_EQ(stone_count("rune_stone"), 2) << "one used, one paid by the commission";
    EXPECT_GE(stone_count("moon_shard"), 1);
}

}  // namespace

namespace {

// Not built on ForgeScreen, because the quest data has to be replaced before the player is
// spawned, which the test therefore does itself.
class ForgeWithoutCommission : public testing_support::InventoryTest {};

TEST_F(ForgeWithoutCommission, TheDailyPageSaysTheCommissionIsNotThereAndAClaimPaysNothing) {
    use_data_with({{"data/quests.json", R"({"quests": {}})"}});
    p = spawn();
    step();
    p->set_forge_open(true);
    auto* forge = dynamic_cast<game::ForgeUI*>(p->_screen(&game::Player::_forge_ui));
    ASSERT_NE(forge, nullptr);
    auto* daily = dynamic_cast<eng::ui::Button*>(forge->page_body()->find_child("DailyRow")->find_child("Button"));
    EXPECT_EQ(daily->get_text(), "每日锻造委托");
    forge->show_page("daily");
    auto* missing = dynamic_cast<eng::ui::Label*>(forge->page_body()->find_child("Missing"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->get_text(), "今日委托尚未生成（先去营地/主城触发每日任务）。");
    // The amount is compared with what the player had before, not with zero, as a new player may
    // start with gold.
    const int64_t gold = p->gold;
    forge->claim_daily();
    EXPECT_EQ(p->gold, gold);
    EXPECT_EQ(game::ForgeUI::count_stones(*p, "moon_shard"), 0);
}

}  // namespace
