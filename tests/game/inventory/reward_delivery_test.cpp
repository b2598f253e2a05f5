// Rewards from outside play: the built-in codes of the shipped table, store gifts through
// the pending file (every gift exactly once, also across a crash), the build bag, and the
// game server's mailbox against the local game server on 127.0.0.1, also across a kill.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "game/base/save_system.h"
#include "game/base/transfer_steps.h"
#include "game/netcode/server_api.h"
#include "game/netcode/server_outbox.h"
#include "support/raw_server.h"
#include "game/store_platform/time_capsule.h"
#include "game/town/build_state.h"
#include "support/await_reply.h"
#include "support/inventory_fixture.h"
#include "support/local_game_server.h"

namespace {

using game::Player;

// Gold and item build entries in the form the delivery code takes, with a kind that says which of
// the other keys apply.
eng::Dict gold(int64_t n) { return eng::Dict{{"kind", "gold"}, {"amount", n}}; }
eng::Dict item(const char* type, int64_t n = 1) { return eng::Dict{{"kind", "item"}, {"type", type}, {"count", n}}; }
// A store prize carries just a name and a number. Delivery has to work out from the name whether
// it is gold, a privilege, a backpack item or a build item.
eng::Dict prize(const char* name, int64_t n) { return eng::Dict{{"name", name}, {"number", n}}; }

// Shared ground for the code, gift and mailbox tests. The helpers create the obstacles, a pending
// file that refuses writes or a full build bag, and fresh_run plays a restart from what is on
// disk.
class Rewards : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({});
        p = spawn();
        // Slot and count checks below assume that nothing is held at the start.
        empty_backpack();
    }
    // The step hook, the write refusal and the held gifts belong to the process and not to a body,
    // so without this they would carry over into the next test.
    void TearDown() override {
        game::transfer_steps::set_hook({});
        eng::files::refuse_writes_for_tests({});
        Player::_reset_held_gifts();
        InventoryTest::TearDown();
    }
    /// The pending file cannot be written (a full disk) until `unblock_pending`; the save still can.
    void block_pending() const {
        // The resolved path is captured by value and compared exactly, so writes to other files,
        // the save among them, still go through.
        eng::files::refuse_writes_for_tests([path = pending_path()](std::string_view p) { return p == path; });
    }
    static void unblock_pending() { eng::files::refuse_writes_for_tests({}); }
    game::BuildState& bag() { return game::build_state_ref::get_state(&tree); }
    // One stack in a bag of capacity 1 leaves no room for a new type, while more of the same type
    // could still join the stack.
    void fill_build_bag(const char* other = "house_small") {
        bag().bag_capacity = 1;
        bag().bag.clear();
        bag().add_to_bag(other, 1);
    }
    std::string pending_path() const { return eng::paths::resolve(Player::TAPGIFT_PENDING_FILE); }
    bool pending_exists() const { return eng::files::exists(pending_path()); }
    // Sums over all slots, so a check does not depend on how the items were split into stacks.
    int64_t count_of(const std::string& type) const {
        int64_t n = 0;
        for (int64_t i = 0; i < p->inventory.size(); ++i)
            if (type_at(i) == type) n += count_at(i);
        return n;
    }
    static std::string msg(const eng::Dict& r) { return eng::text(r, "msg"); }
    /// A fresh run of the game on this device: a new body given what the save file holds.
    Player* fresh_run() {
        // The save is read before the old body goes, and the new body gets nothing but that. Gifts
        // held in memory are not reset here; a test that needs them gone calls _reset_held_gifts
        // itself.
        const eng::Dict saved = game::save_system::load_raw();
        p->queue_free();
        step();
        game::time_capsule::reset(false);
        open_world();
        p = spawn();
        if (!saved.empty()) p->apply_saved_state(saved, false);
        else empty_backpack();
        return p;
    }
};

TEST_F(Rewards, BuiltInCodesDeliverOncePerSaveAndHonourTheirPrivileges) {
    // The surrounding spaces are trimmed, and the trimmed form is what counts as used: the same
    // code without spaces is refused below.
    eng::Dict r = p->try_static_redeem("  晨光启程 ");
    ASSERT_TRUE(eng::flag(r, "ok")) << msg(r);
    EXPECT_NE(msg(r).find("金币"), std::string::npos);
    EXPECT_EQ(p->gold, 1000);
    EXPECT_EQ(count_of("potion"), 3);
    r = p->try_static_redeem("晨光启程");
    EXPECT_FALSE(eng::flag(r, "ok"));
    // A used code is still recognized, which tells it apart from an unknown one although both come
    // back without ok.
    EXPECT_TRUE(eng::flag(r, "recognized"));
    EXPECT_EQ(msg(r), "这个存档已经领过了");
    EXPECT_EQ(p->gold, 1000);

    // The bare privilege words are no codes; nothing is granted.
    for (const char* word : {"VIP", "SVIP", "", "vip204"}) {
        // The lower-case word shows that codes are matched by case: VIP204 is a code, vip204 is
        // not.
        r = p->try_static_redeem(word);
        EXPECT_FALSE(eng::flag(r, "recognized")) << word;
        EXPECT_EQ(msg(r), "兑换码不存在");
    }
    EXPECT_FALSE(p->vip);

    // Without a privilege both tiers refuse and change nothing.
    EXPECT_NE(msg(p->try_static_redeem("VIP204")).find("仅限 VIP"), std::string::npos);
    EXPECT_NE(msg(p->try_static_redeem("SVIP731")).find("仅限 SVIP"), std::string::npos);
    EXPECT_EQ(p->gold, 1000);
    // The refusal above must not have spent VIP204, or it could not succeed now that the privilege
    // is there. It adds 10000 gold to the 1000 held.
    p->vip = true;
    ASSERT_TRUE(eng::flag(p->try_static_redeem("VIP204"), "ok"));
    EXPECT_EQ(p->gold, 11000);
    EXPECT_EQ(count_of("pet_egg"), 51);
    EXPECT_EQ(count_of("backpack"), 5);
    EXPECT_EQ(msg(p->try_static_redeem("VIP204")), "这个存档已经领过了");
    // VIP alone does not open the higher tier, even right after a VIP code was accepted.
    EXPECT_NE(msg(p->try_static_redeem("SVIP731")).find("仅限 SVIP"), std::string::npos);

    // SVIP alone opens both tiers.
    p->vip = false;
    game::time_capsule::set_svip(true);
    ASSERT_TRUE(eng::flag(p->try_static_redeem("VIP513"), "ok"));
    ASSERT_TRUE(eng::flag(p->try_static_redeem("SVIP731"), "ok"));
    // The two codes together add 50000 to the 11000 held before.
    EXPECT_EQ(p->gold, 61000);
    EXPECT_EQ(count_of("battle_slot_token_3"), 1);
    // A used code is refused as used whatever the privileges are now.
    game::time_capsule::set_svip(false);
    EXPECT_EQ(msg(p->try_static_redeem("SVIP731")), "这个存档已经领过了");

    // The used codes travel with the save.
    const eng::Dict saved = game::save_system::load_raw();
    EXPECT_TRUE(eng::array_of(eng::dict_of(saved, "player"), "used_static_codes").has("SVIP731"));
}

TEST_F(Rewards, ARefusedCodeIsNotSpentAndReleaseCodesNeedTheirVersion) {
    fill_backpack("sword");
    eng::Dict r = p->try_static_redeem("勇者行囊");
    EXPECT_TRUE(eng::flag(r, "recognized"));
    // The set has five pieces and each needs a slot of its own, so the message asks for 5.
    EXPECT_EQ(msg(r), "背包空间不足，需要 5 个空格");
    empty_backpack();
    // Success right after the refusal proves that the refused attempt did not mark the code as
    // used.
    r = p->try_static_redeem("勇者行囊");
    ASSERT_TRUE(eng::flag(r, "ok"));
    EXPECT_NE(msg(r).find("红宝石剑"), std::string::npos);
    const std::vector<std::string> ruby = {"ruby_sword", "shield_ruby", "armor_ruby", "helmet_ruby", "boots_ruby"};
    // The pieces land in slots 0 to 4 in the order listed, which also shows that the refused
    // attempt left nothing behind.
    for (size_t i = 0; i < ruby.size(); ++i) EXPECT_EQ(type_at(int64_t(i)), ruby[i]);

}

TEST_F(Rewards, ReleaseCodesWorkOnlyInTheirVersionAndCodesComeFromTheShippedTable) {
    const std::string rewards = R"([{"kind": "gold", "amount": 8}])";
    // One code is bound to the running version, read from app_version so the test survives a
    // version change, and one to 0.0.1. The third has no version condition.
    use_data_with({{"data/redeem_codes.json", R"({"static": {"新年好": {"rewards": )" + rewards +
                                                  R"(}}, "release": {"今天": {"release_version": ")" +
                                                  Player::app_version() + R"(", "rewards": )" + rewards +
                                                  R"(}, "昨天": {"release_version": "0.0.1", "rewards": )" + rewards +
                                                  "}}}"}});
    EXPECT_EQ(msg(p->try_static_redeem("昨天")), "该兑换码不适用于当前版本");
    EXPECT_TRUE(eng::flag(p->try_static_redeem("今天"), "ok"));
    EXPECT_EQ(msg(p->try_static_redeem("今天")), "这个存档已经领过了");
    EXPECT_TRUE(eng::flag(p->try_static_redeem("新年好"), "ok"));
    // This code is in the shipped table, which the test table has replaced, so it must be unknown
    // here; a built-in copy of the codes would show up at this point.
    EXPECT_FALSE(eng::flag(p->try_static_redeem("晨光启程"), "recognized"));
    // Two accepted codes at 8 gold each; the wrong version and the repeated attempt paid nothing.
    EXPECT_EQ(p->gold, 16);

    // A broken table knows no codes and breaks nothing.
    use_data_with({{"data/redeem_codes.json", "{oops"}});
    EXPECT_FALSE(eng::flag(p->try_static_redeem("新年好"), "recognized"));
}

TEST_F(Rewards, TheRoomCheckCountsSingleItemsByCopyAndRefusesWhole) {
    // 3 empty slots: two stackable types fit; then three single swords do not fit the one
    // slot left, while the potion joins its stack and needs none.
    fill_backpack("sword");
    // Opens exactly three slots at the front of an otherwise full backpack.
    for (int64_t i : {0, 1, 2}) p->inventory[i] = eng::Var();
    struct Case {
        eng::Array rewards;
        bool ok;
        std::string message;
    };
    // The cases build on each other: the first takes two of the three slots. The message names the
    // slots needed in total and not the shortfall, so three swords with one slot free ask for 3,
    // and two entries of two swords are added up to 4.
    const std::vector<Case> cases = {
        {{gold(5), item("potion", 9), item("potion", 2), item("potion_blue", 1)}, true, ""},
        {{item("sword", 3), item("potion", 1)}, false, "背包空间不足，需要 3 个空格"},
        {{item("sword", 2), item("sword", 2)}, false, "背包空间不足，需要 4 个空格"},
    };
    for (const Case& c : cases) {
        const int64_t gold_before = p->gold;
        const eng::Dict r = p->deliver_local_rewards(c.rewards);
        EXPECT_EQ(eng::flag(r, "ok"), c.ok) << msg(r);
        if (!c.ok) {
            EXPECT_EQ(msg(r), c.message);
            // A refused delivery must leave the purse as it was.
            EXPECT_EQ(p->gold, gold_before);
        }
    }
    // 9 + 2 from the accepted delivery. The potion of the refused one would have fitted its stack
    // but must stay out with the swords.
    EXPECT_EQ(count_of("potion"), 11);
    EXPECT_EQ(p->gold, 5);
}

TEST_F(Rewards, BuildItemsGoToTheBuildBagWhichHasItsOwnRoom) {
    eng::Dict r = p->deliver_local_rewards({gold(50), item("wall_stone", 3), item("potion", 2)});
    ASSERT_TRUE(eng::flag(r, "ok"));
    EXPECT_NE(msg(r).find("建造背包"), std::string::npos);
    // The stones are counted in the build bag and must not appear in the backpack as well, while
    // the potions of the same delivery go to the backpack.
    EXPECT_EQ(bag().bag_count("wall_stone"), 3);
    EXPECT_EQ(count_of("wall_stone"), 0);
    EXPECT_EQ(count_of("potion"), 2);
    EXPECT_EQ(toast(), "获得建造物 " + game::item_db::get_equip_name("wall_stone") + " ×3（已放入建造背包）");

    // This also clears the three stones delivered above, so wall_stone is a new type again and has
    // no stack to join.
    fill_build_bag();
    r = p->deliver_local_rewards({gold(999), item("potion"), item("wall_stone")});
    EXPECT_EQ(msg(r), "建造背包空间不足，需要 1 个空格");
    // Gold and potion had room, but one reward without room holds back the whole delivery.
    EXPECT_EQ(p->gold, 50);
    EXPECT_EQ(count_of("potion"), 2);
    EXPECT_FALSE(p->can_receive_item_type("wall_stone"));
    EXPECT_TRUE(p->can_receive_item_type("potion"));
    bag().add_to_bag("wall_stone", 0);
    // Written straight into the list, past the capacity of 1, to give wall_stone a stack that can
    // be joined. The five delivered stones then make 1 + 5 = 6 without needing a new slot.
    bag().bag.push_back(eng::Dict{{"type", "wall_stone"}, {"count", 1}});
    EXPECT_TRUE(eng::flag(p->deliver_local_rewards({item("wall_stone", 5)}), "ok"));
    EXPECT_EQ(bag().bag_count("wall_stone"), 6);
    EXPECT_TRUE(p->add_item_from_server("gate_stone", eng::Dict(), 4) == false);  // a new type, no room

    fill_backpack("potion");
    // The two bags are judged apart: the full backpack blocks potions, while wall_stone still has
    // its stack in the build bag.
    EXPECT_FALSE(p->can_receive_item_type("potion"));
    EXPECT_TRUE(p->can_receive_item_type("wall_stone"));
}

TEST_F(Rewards, StoreGiftsTurnPrizesIntoRewardsAndLeaveNoPendingFile) {
    struct Case {
        eng::Array prizes;
        bool ok;
        std::string message_part;
    };
    // A prize with number 0 or one that is no object is skipped as long as another prize is valid.
    // If nothing valid remains, as with -5 gold, the gift counts as empty and is refused.
    const std::vector<Case> cases = {
        {{prize("gold", 100)}, true, "金币×100"},
        {{prize("vip", 1), prize("potion", 0), eng::Var("junk")}, true, "VIP"},
        {{prize("svip", 1)}, true, "SVIP"},
        {{prize("house_small", 2)}, true, "建造背包"},
        {{}, false, "礼包奖品为空，请联系客服"},
        {{prize("gold", -5)}, false, "礼包奖品为空，请联系客服"},
    };
    for (const Case& c : cases) {
        const eng::Dict r = p->deliver_tapgift_rewards(c.prizes);
        EXPECT_EQ(eng::flag(r, "ok"), c.ok) << msg(r);
        EXPECT_NE(msg(r).find(c.message_part), std::string::npos) << msg(r);
        // Neither a delivered gift nor an empty one may leave a file behind, since a leftover
        // would be picked up by the next recovery.
        EXPECT_FALSE(pending_exists());
    }
    EXPECT_EQ(p->gold, 100);
    EXPECT_TRUE(p->vip);
    EXPECT_TRUE(game::time_capsule::has_svip());
    EXPECT_EQ(bag().bag_count("house_small"), 2);
    // The four delivered gifts each leave an id; the two empty ones leave none.
    EXPECT_EQ(p->delivered_gift_ids.size(), 4);
}

TEST_F(Rewards, AGiftThatDoesNotFitWaitsBesideTheOthersAndArrivesOnceOnRecovery) {
    fill_backpack("sword");
    // The gold alone would fit, but a gift is delivered whole or not at all, so it waits together
    // with the potions.
    eng::Dict r = p->deliver_tapgift_rewards({prize("gold", 10), prize("potion", 2)});
    EXPECT_FALSE(eng::flag(r, "ok"));
    EXPECT_EQ(msg(r), "背包空间不足，需要 1 个空格，奖励已暂存，清理后重新打开兑换面板即可补发");
    // The second refused gift must be added to the pending file and not replace the first:
    // recovery has to bring both.
    r = p->deliver_tapgift_rewards({prize("potion_blue", 3)});
    EXPECT_FALSE(eng::flag(r, "ok"));
    EXPECT_EQ(p->gold, 0);
    ASSERT_TRUE(pending_exists());

    // Still no room: both wait.
    r = p->recover_tapgift_pending();
    EXPECT_FALSE(eng::flag(r, "ok"));
    // Recovered says that a pending gift was found, ok that it arrived. A gift that is still
    // waiting for room therefore has the first flag without the second.
    EXPECT_TRUE(eng::flag(r, "recovered"));
    // Searching backwards from position 0 can match only at the start of the text, so this checks
    // the opening of the message.
    EXPECT_EQ(msg(r).rfind("有奖励因背包空间不足暂未补发：", 0), 0u);

    empty_backpack();
    r = p->recover_tapgift_pending();
    EXPECT_TRUE(eng::flag(r, "ok"));
    EXPECT_EQ(msg(r).rfind("已补发上次未到账的奖励：", 0), 0u);
    EXPECT_EQ(p->gold, 10);
    EXPECT_EQ(count_of("potion"), 2);
    EXPECT_EQ(count_of("potion_blue"), 3);
    EXPECT_FALSE(pending_exists());
    // With the file gone there is nothing to recover, and the counts must not rise a second time.
    r = p->recover_tapgift_pending();
    EXPECT_FALSE(eng::flag(r, "recovered"));
    EXPECT_EQ(count_of("potion"), 2);
}

TEST_F(Rewards, AGiftNamingAnUnknownItemIsRefusedButKeptUntilTheItemIsKnown) {
    eng::Dict r = p->deliver_tapgift_rewards({prize("gold", 7), prize("future_blade", 1)});
    EXPECT_FALSE(eng::flag(r, "ok"));
    EXPECT_NE(msg(r).find("后台配置"), std::string::npos);
    EXPECT_EQ(p->gold, 0);
    // Unlike a gift that waits for room, one with an unknown item is not reported as recovered,
    // yet its file must stay.
    EXPECT_FALSE(eng::flag(p->recover_tapgift_pending(), "recovered"));
    EXPECT_TRUE(pending_exists());

    // A later build knows the item.
    const eng::Dict equipment = game::item_db::load_equip_config().duplicate(true);
    // Deep copies keep the changes below out of the tables the game has loaded.
    eng::Dict blade = game::item_db::get_equip_entry("sword").duplicate(true);
    blade.set("name", "未来之刃");
    eng::Dict with_blade = equipment;
    with_blade.set("future_blade", blade);
    // The test table is the whole equipment table plus one entry, because a file given here stands
    // in place of the shipped one.
    use_data_with({{"data/equipment.json", eng::json::print(with_blade)}});
    r = p->recover_tapgift_pending();
    EXPECT_TRUE(eng::flag(r, "ok")) << msg(r);
    // The gold had waited along with the unknown item, and both arrive with the same recovery.
    EXPECT_EQ(p->gold, 7);
    EXPECT_EQ(count_of("future_blade"), 1);
    EXPECT_FALSE(pending_exists());
}

TEST_F(Rewards, ThePendingFileIsOutsideInput) {
    struct Case {
        const char* text;
        int64_t gold;
        bool kept;
    };
    // Text that is no JSON and an object in place of a list pay nothing. A list of bare rewards
    // still pays its valid entries, here 100 gold, and 1e300 is clamped to the largest int64_t.
    const std::vector<Case> cases = {
        {"not json", 0, false},
        {R"({"kind": "gold", "amount": 5})", 0, false},
        {R"([{"kind": "gold", "amount": 100.0}, {"kind": "robbery", "amount": 5}, 3])", 100, false},
        {R"([{"kind": "gold", "amount": 1e300}])", std::numeric_limits<int64_t>::max(), false},
        {R"([{"id": "x", "rewards": [{"kind": "item", "type": "potion", "count": -4}]}])", 0, false},
    };
    for (const Case& c : cases) {
        // The purse is emptied for each case, since one of them fills it to the largest value it
        // can hold.
        p->gold = 0;
        eng::files::write_atomic(pending_path(), c.text);
        p->recover_tapgift_pending();
        EXPECT_EQ(p->gold, c.gold) << c.text;
        EXPECT_EQ(pending_exists(), c.kept) << c.text;
    }
    // The only potion in these files is the one with count -4, so a count below one was delivered
    // as a single item.
    EXPECT_EQ(count_of("potion"), 1);
}

TEST_F(Rewards, AnUnwritablePendingFileStillDeliversAndSaves) {
    block_pending();
    const int64_t writes = game::save_system::save_write_count();
    // The file is a safeguard for the gift and not a condition for it: when the gift fits, it is
    // paid and saved without the file.
    const eng::Dict r = p->deliver_tapgift_rewards({prize("gold", 30)});
    EXPECT_TRUE(eng::flag(r, "ok"));
    EXPECT_EQ(p->gold, 30);
    EXPECT_GT(game::save_system::save_write_count(), writes);
    unblock_pending();
}

// A granted gift that cannot be delivered now and whose pending file cannot be written is
// kept in memory: it reaches the file once the file can be written, and arrives on recovery.
TEST_F(Rewards, AGiftTheFileCannotHoldWaitsInMemoryUntilItArrives) {
    // The table is built when the lambda is called and not when it is defined, so it starts from
    // the equipment loaded at that moment.
    const auto future_blade_known = [] {
        eng::Dict with_blade = game::item_db::load_equip_config().duplicate(true);
        eng::Dict blade = game::item_db::get_equip_entry("sword").duplicate(true);
        blade.set("name", "未来之刃");
        with_blade.set("future_blade", blade);
        return with_blade;
    };
    // Refuse sets up the obstacle that stops the gift and allow removes it; both cases must then
    // pass through the same waiting and recovery.
    struct Case {
        const char* what;
        const char* item;
        std::function<void()> refuse, allow;
    } cases[] = {
        {"an unknown item", "future_blade", [] {}, [&] {
             use_data_with({{"data/equipment.json", eng::json::print(future_blade_known())}});
         }},
        {"a full backpack", "potion", [&] { fill_backpack("sword"); }, [&] { empty_backpack(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Held gifts outlive a case, so they are dropped first. Loading the shipped data again
        // makes future_blade unknown once more.
        Player::_reset_held_gifts();
        use_data_with({});
        empty_backpack();
        p->gold = 0;
        c.refuse();
        block_pending();
        // Neither way out is open: the gift cannot be delivered and the file cannot be written, so
        // memory is the one place left for it.
        EXPECT_FALSE(eng::flag(p->deliver_tapgift_rewards({prize("gold", 9), prize(c.item, 1)}), "ok"));
        EXPECT_EQ(p->gold, 0);
        // Still unwritable, still refused: it keeps waiting.
        p->recover_tapgift_pending();
        EXPECT_EQ(p->gold, 0);

        // Both obstacles go before the recovery, which must then find the gift although it was
        // never written to the file.
        unblock_pending();
        c.allow();
        const eng::Dict r = p->recover_tapgift_pending();
        EXPECT_TRUE(eng::flag(r, "ok")) << msg(r);
        EXPECT_EQ(p->gold, 9);
        EXPECT_EQ(count_of(c.item), 1);
        EXPECT_FALSE(pending_exists());
        EXPECT_FALSE(eng::flag(p->recover_tapgift_pending(), "recovered")) << "exactly once";
    }

    // Held in memory, it is written with the next gift once the file can take it again.
    Player::_reset_held_gifts();
    use_data_with({});
    fill_backpack("sword");
    block_pending();
    p->deliver_tapgift_rewards({prize("potion", 2)});
    unblock_pending();
    // This gift is refused for room as well, but its write succeeds and must take the held potions
    // into the file with it.
    p->deliver_tapgift_rewards({prize("potion_blue", 1)});
    ASSERT_TRUE(pending_exists());
    Player::_reset_held_gifts();  // a fresh run: only the file remembers
    empty_backpack();
    EXPECT_TRUE(eng::flag(p->recover_tapgift_pending(), "ok"));
    EXPECT_EQ(count_of("potion"), 2);
    EXPECT_EQ(count_of("potion_blue"), 1);
}

// ---- a crash at each step, then a fresh run -------------------------------------------------------

class RewardsKilled : public Rewards, public testing::WithParamInterface<const char*> {};

// A child process runs the delivery and exits at the given step. The parent then starts over from
// the files the child left, so whatever the child had only in memory is lost.
TEST_P(RewardsKilled, AStoreGiftArrivesExactlyOnce) {
    // Puts the state before the gift on disk, which is what a restart finds when the child stops
    // before its own save.
    p->save_now();
    const std::string stop_at = GetParam();
    // The child works on its own copy of memory but on the same files, so nothing it does reaches
    // the parent's body directly.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        game::transfer_steps::set_hook([&](std::string_view step) {
            // _exit skips destructors and exit handlers, so nothing gets tidied up or flushed on
            // the way out, much as in a kill.
            if (step == stop_at) _exit(0);
        });
        p->deliver_tapgift_rewards({prize("gold", 40), prize("potion", 2)});
        // The child must end here if no step matched; otherwise it would return into the test
        // runner and go on with the remaining tests.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that died from a signal has not exited, so a real crash in the delivery fails the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));

    fresh_run();
    p->recover_tapgift_pending();
    EXPECT_EQ(p->gold, 40) << "stopped at " << stop_at;
    EXPECT_EQ(count_of("potion"), 2);
    EXPECT_FALSE(pending_exists());
    // And once more: nothing more arrives.
    fresh_run();
    p->recover_tapgift_pending();
    EXPECT_EQ(p->gold, 40);
    EXPECT_EQ(count_of("potion"), 2);
}

// Stopped before the save, the gift has to come from the pending file. Stopped after it, the save
// already holds the gift, and a file that is still there must not pay it again.
INSTANTIATE_TEST_SUITE_P(EachStep, RewardsKilled,
                         testing::Values("pending_written", "delivered", "saved", "pending_removed"));

// ---- the mailbox against the local game server ---------------------------------------------------

class Mailbox : public Rewards {
protected:
    test_support::LocalGameServer local;
    game::ServerAPI* api = nullptr;
    std::string id;

    void SetUp() override {
        Rewards::SetUp();
        const std::string base = local.serve();
        // Without a port no request below could be answered, so the set-up ends here.
        ASSERT_GT(local.port, 0);
        api = game::server_api(&tree);
        // An API node the tree already has is used again; a new one is added only when there is
        // none.
        if (!api) api = tree.add_shared_node(std::make_unique<game::ServerAPI>());
        api->base_url = base;
        id = api->open_id();
        // The player's own account: one an administrator makes waits for its claim code.
        ASSERT_TRUE(wait(api->ensure_login()));
    }
    void TearDown() override {
        local.stop();
        Rewards::TearDown();
    }
    template <class T>
    T wait(eng::Future<T> f) {
        return test_support::await_reply(tree, std::move(f));
    }
    /// The player's open mails, oldest first.
    eng::Array mails() { return eng::array_of(wait(api->mailbox()), "mails"); }
    eng::Dict newest_mail() {
        // The list runs from oldest to newest, so the last entry is the newest; an empty mailbox
        // gives an empty mail.
        const eng::Array all = mails();
        return all.empty() ? eng::Dict() : all[all.size() - 1].as_dict();
    }
    eng::Dict claim(const eng::Dict& mail) { return wait(p->server_claim(mail)); }
    // Asks the server's database directly, so a check sees what the server stored and not what the
    // client believes.
    int64_t server_count(const std::string& sql) { return local.server->count(sql); }
};

TEST_F(Mailbox, CurrencyAndItemsArriveOnceAndServerRefusalsBecomeTexts) {
    ASSERT_TRUE(local.server->grant_mail(id, "gold", 300));
    ASSERT_TRUE(local.server->grant_mail(id, "diamond", 5));
    ASSERT_TRUE(local.server->grant_item(id, "sword", 7, 2));
    ASSERT_TRUE(local.server->grant_item(id, "wall_stone", 1, 2));
    // The list is fetched once and kept, so that later claims can repeat mails the server has
    // already marked as claimed.
    const eng::Array all = mails();
    ASSERT_EQ(all.size(), 4);

    eng::Dict r = claim(all[0].as_dict());
    EXPECT_EQ(msg(r), "已领取 300 金币");
    EXPECT_EQ(p->gold, 300);
    r = claim(all[1].as_dict());
    EXPECT_EQ(msg(r), "已领取 5 钻石");
    EXPECT_EQ(p->diamond, 5);
    EXPECT_EQ(eng::whole(eng::dict_of(wait(api->me()), "account"), "diamond"), 5) << "the mirror of the account";
    // The same mail again: the server has it claimed.
    EXPECT_EQ(msg(claim(all[0].as_dict())), "该条记录已被领取");
    EXPECT_EQ(p->gold, 300);

    r = claim(all[2].as_dict());
    ASSERT_TRUE(eng::flag(r, "ok")) << msg(r);
    EXPECT_EQ(msg(r), "已领取 " + game::item_db::get_equip_name("sword"));
    // One mail with a quantity of 2 becomes two swords, and the level of 7 set on the server has
    // to arrive in their stats.
    EXPECT_EQ(count_of("sword"), 2);
    EXPECT_EQ(game::item_db::get_stats_level(eng::dict_of(p->inventory[0].as_dict(), "stats")), 7);
    r = claim(all[3].as_dict());
    EXPECT_NE(msg(r).find("建造背包"), std::string::npos);
    EXPECT_EQ(bag().bag_count("wall_stone"), 2);
    // One row for the swords and one for the stones: a withdrawal is counted by entry and not by
    // piece.
    EXPECT_EQ(server_count("SELECT COUNT(*) FROM items WHERE place='withdrawn'"), 2);

    // Nothing is left open, and a purse the game lacks is refused before the claim.
    EXPECT_TRUE(game::server_outbox::entries().empty());
    // The mail names a currency other than gold and diamond; the one after it has an item that
    // lacks the data needed to withdraw it.
    EXPECT_FALSE(eng::flag(claim(eng::Dict{{"id", "m3"}, {"kind", "CURRENCY"}, {"currency", "ruby"}}), "ok"));
    EXPECT_EQ(msg(claim(eng::Dict{{"id", "m7"}, {"item", eng::Dict{{"type", "sword"}}}})), "物品数据异常");
    // A claimed item mail shown again (a stale list) brings nothing twice.
    EXPECT_EQ(msg(claim(all[2].as_dict())), "该条记录已被领取");
    EXPECT_EQ(count_of("sword"), 2);
}

TEST_F(Mailbox, AFullBagStopsBeforeTheWithdrawalAndABagThatFillsMeanwhileLosesNothing) {
    ASSERT_TRUE(local.server->grant_item(id, "sword", 3, 1));
    fill_backpack("potion");
    EXPECT_EQ(msg(claim(newest_mail())), "背包已满，先清理出空格再领取");
    // The room check must come before any request that claims the mail, or the goods would leave
    // the server with nowhere to go.
    EXPECT_EQ(server_count("SELECT COUNT(*) FROM mails WHERE claimed=1"), 0) << "the mail stays on the server";

    // The last slot is taken while the withdrawal is under way.
    empty_backpack();
    fill_backpack("potion");
    // One free slot lets the room check pass; the hook then fills that slot once the request is
    // out, so the delivery itself finds no room.
    p->inventory[5] = eng::Var();
    game::transfer_steps::set_hook([this](std::string_view step) {
        if (step == "withdraw_sent") put(5, "potion");
    });
    const eng::Dict r = claim(newest_mail());
    EXPECT_FALSE(eng::flag(r, "ok"));
    EXPECT_EQ(count_of("sword"), 0);
    // The sword has left the server by now, so the pending file is what keeps it from being lost.
    ASSERT_TRUE(pending_exists());
    game::transfer_steps::set_hook({});
    empty_backpack();
    EXPECT_TRUE(eng::flag(p->recover_tapgift_pending(), "ok"));
    EXPECT_EQ(count_of("sword"), 1);
    // The pending file settled it: the journal has nothing left to resend.
    EXPECT_EQ(eng::whole(wait(p->settle_server_outbox()), "settled"), 0);
    EXPECT_EQ(count_of("sword"), 1);
}

TEST_F(Mailbox, WithoutAServerTheClaimSaysSoAndKeepsItsJournal) {
    ASSERT_TRUE(local.server->grant_mail(id, "gold", 40));
    // The mail is read while the server still runs, because the claim needs its id afterwards.
    const eng::Dict mail = newest_mail();
    local.stop();
    EXPECT_EQ(msg(claim(mail)), "网络异常，请稍后再试");
    EXPECT_EQ(p->gold, 0);
    // Whether the claim reached the server is unknown: the journal resends it later.
    EXPECT_EQ(game::server_outbox::entries().size(), 1);
    local.serve();
    // The restarted server may listen on another port, so the address is built again from the
    // current one.
    api->base_url = "http://127.0.0.1:" + std::to_string(local.port);
    // The journal resends the claim, and the gold must be paid by this pass, since the first
    // attempt paid none.
    EXPECT_TRUE(eng::flag(wait(p->settle_server_outbox()), "ok"));
    EXPECT_EQ(p->gold, 40);
    EXPECT_TRUE(game::server_outbox::entries().empty());
}

// Only a refusal says the claim did nothing: an answer the game cannot read, a 204 with
// nothing in it among them, may come from a server that acted, so the journal keeps it.
TEST_F(Mailbox, OnlyARefusalLetsAClaimsJournalGo) {
    ASSERT_TRUE(local.server->grant_mail(id, "gold", 40));
    const eng::Dict mail = newest_mail();
    const std::string refusal = R"({"ok":false,"error":"mail_not_found"})";
    // Each raw reply is paired with the journal entries it must leave: one for the empty 204 and
    // for a body that is a list, none for the refusal that names an error.
    const std::pair<std::string, size_t> cases[] = {
        {"HTTP/1.1 204 No Content\r\n\r\n", 1},
        {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n[1]", 1},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: " + std::to_string(refusal.size()) + "\r\n\r\n" + refusal, 0},
    };
    for (const auto& [reply, journal] : cases) {
        SCOPED_TRACE(reply.substr(0, 24));
        // Takes the whole request, its body too, before it answers.
        testing_support::RawServer odd(
            [reply](int c, const std::atomic<bool>&) {
                std::string got;
                char buf[4096];
                for (;;) {
                    const size_t end = got.find("\r\n\r\n");
                    if (end != std::string::npos) {
                        const size_t at = got.find("Content-Length: ");
                        // The header name with its colon and space is 16 characters long, so the
                        // number starts at at + 16. Without the header the body length is taken as
                        // 0.
                        const size_t length = at == std::string::npos ? 0 : std::stoul(got.substr(at + 16));
                        // The head ends with a blank line of four characters, so the request is
                        // complete at end + 4 + length bytes; stopping earlier could answer while
                        // the body is still on its way.
                        if (got.size() >= end + 4 + length) break;
                    }
                    const ssize_t n = recv(c, buf, sizeof buf, 0);
                    if (n <= 0) return;
                    got.append(buf, size_t(n));
                }
                // MSG_NOSIGNAL turns a connection the client has closed into an error return; a
                // SIGPIPE would end the whole test process.
                send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            },
            false);
        const std::string url = odd.url();
        // The API gets the address without its last two characters, so this cut depends on how
        // RawServer ends its url.
        api->base_url = url.substr(0, url.size() - 2);
        EXPECT_FALSE(eng::flag(claim(mail), "ok"));
        EXPECT_EQ(p->gold, 0);
        EXPECT_EQ(game::server_outbox::entries().size(), journal);
        // The journal is emptied so that the next reply is judged by its own entry alone.
        for (const eng::Var& e : game::server_outbox::entries()) game::server_outbox::remove(eng::text(e.as_dict(), "key"));
    }
}

TEST_F(Mailbox, ADepositTheSaveNeverHeldComesBackOutOfTheStash) {
    // A run handed a sword to the auctioneer and died before its save: the save still holds
    // the sword, so the stash's copy, whether the server took it or not, goes back out.
    put(0, "sword");
    const std::string reached = "deposit-" + id + "-0-1";
    const std::string lost = "deposit-" + id + "-0-2";
    // Only the first key is really sent to the server. The second exists in the journal alone,
    // like a request lost on its way.
    ASSERT_FALSE(wait(api->deposit("sword", eng::Dict{{"level", 1}}, 1, reached)).empty());
    for (const std::string& key : {reached, lost})
        ASSERT_TRUE(game::server_outbox::record(eng::Dict{{"key", key}, {"op", "deposit"}, {"type", "sword"},
                                                          {"stats", eng::Dict{{"level", 1}}}, {"qty", 1}}));
    // Both entries count as settled, the one the server took and the one it had not seen. The
    // stash is cleared, and nothing is added to the backpack, which still has its sword.
    const eng::Dict r = wait(p->settle_server_outbox());
    EXPECT_TRUE(eng::flag(r, "ok"));
    EXPECT_EQ(eng::whole(r, "settled"), 2);
    EXPECT_EQ(eng::array_of(wait(api->inventory()), "items").size(), 0) << "nothing left in the stash";
    EXPECT_EQ(count_of("sword"), 1) << "the save's sword, once";
    EXPECT_TRUE(game::server_outbox::entries().empty());
}

// A reused key turned down says nothing of the first attempt under that key, which may have
// acted: what the attempt carried stays owed, through the settling pass too, and is never
// handed back as refused nor dropped.
TEST_F(Mailbox, AKeyReusedForOtherContentLeavesTheGoodsOwed) {
    ASSERT_TRUE(local.server->grant_mail(id, "gold", 40));
    const eng::Dict mail = newest_mail();
    const std::string deposit_key = "deposit-" + id + "-0-1";
    // This must match the key server_claim forms for the mail, or the claim below would not
    // collide with the bow deposited under it.
    const std::string claim_key = "claim-" + id + "-" + eng::text(mail, "id");
    // Under both keys the server already holds an attempt with other content.
    for (const std::string& key : {deposit_key, claim_key})
        ASSERT_TRUE(eng::text(wait(api->deposit("bow", eng::Dict{{"level", 1}}, 1, key)), "error").empty());

    put(0, "sword");
    // The sword leaves the backpack with this attempt and is not returned on the error, because an
    // earlier attempt under the key may have taken effect.
    const eng::Dict deposited = wait(p->deposit_to_stash(0, deposit_key));
    EXPECT_EQ(eng::text(deposited, "error"), "idempotency_key_reused");
    EXPECT_FALSE(eng::flag(claim(mail), "ok"));
    // The first pass checks the state right after the two answers and then runs the settling; the
    // second repeats the same checks to show that settling changed nothing.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "answered" : "after the settling pass");
        EXPECT_EQ(count_of("sword"), 0) << "not handed back";
        EXPECT_EQ(p->gold, 0);
        EXPECT_EQ(game::server_outbox::entries().size(), 2) << "both still owed";
        if (pass == 0) EXPECT_FALSE(eng::flag(wait(p->settle_server_outbox()), "ok"));
    }
    // No sword row exists on the server either, so the journal entry is the one remaining record
    // of the sword.
    EXPECT_EQ(server_count("SELECT COUNT(*) FROM items WHERE type='sword'"), 0);
}

// ---- the game killed mid-claim, then a fresh run ----------------------------------------------------

class MailboxKilled : public Mailbox, public testing::WithParamInterface<const char*> {};

// As in the store gift test, a child claims and exits at the given step, but here the server is a
// third party that may already have acted when the child dies.
TEST_P(MailboxKilled, TheGoodsArriveOnceAfterARestart) {
    ASSERT_TRUE(local.server->grant_mail(id, "gold", 40));
    ASSERT_TRUE(local.server->grant_item(id, "sword", 3, 1));
    const eng::Array all = mails();  // logs in here, before the fork
    ASSERT_EQ(all.size(), 2);
    p->save_now();
    const std::string stop_at = GetParam();
    const std::string db = local.db_path;
    // Only the calling thread is copied into the child, so the parent's server keeps answering the
    // requests of both.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        game::transfer_steps::set_hook([&](std::string_view step) {
            if (step != stop_at) return;
            // Killed with the withdrawal on the wire: wait until the server has acted on it.
            if (step == "withdraw_sent") {
                test_support::LocalGameServer look;  // its own connection to the same file
                look.db_path = db;
                look.open();
                // Polls for up to 300 times 10 milliseconds, about three seconds, so a server that
                // does not act cannot hang the child.
                for (int i = 0; i < 300 && look.server->count("SELECT COUNT(*) FROM items WHERE place='withdrawn'") == 0; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            _exit(0);
        });
        // The gold mail was granted first and is claimed first, so a stop in its claim leaves the
        // sword mail untouched.
        claim(all[0].as_dict());
        claim(all[1].as_dict());
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));

    // The first run must bring the goods, and the second shows that they were saved and are not
    // paid again.
    for (int run = 0; run < 2; ++run) {
        fresh_run();
        p->recover_tapgift_pending();
        // The pending file is recovered before the journal is settled, so a claim that left its
        // goods in the file must not be paid a second time by the journal.
        wait(p->settle_server_outbox());
        EXPECT_EQ(p->gold, 40) << "stopped at " << stop_at << ", run " << run;
        // At claim_replied the child ends during the gold claim, so the sword was never withdrawn
        // and none is expected. At the other steps the sword must be there once.
        EXPECT_EQ(count_of("sword"), std::string(stop_at) == "claim_replied" ? 0 : 1) << stop_at << ", run " << run;
        EXPECT_TRUE(game::server_outbox::entries().empty()) << stop_at;
    }
}

// The steps run from the server's answer to the gold claim, over the withdrawal on the wire, to
// the pending file, the delivery and the save.
INSTANTIATE_TEST_SUITE_P(EachStep, MailboxKilled,
                         testing::Values("claim_replied", "withdraw_sent", "pending_written", "delivered", "saved"));

}  // namespace
