// The pet roster with real pet bodies: battle slots and their moves, recall and fallen
// pets, unlocking, capacities, revival, storage, locks, release, recycling, names,
// synthesis, hatching, gear, learning and experience potions; and a long seeded run of
// random operations that checks the roster's invariants after every step.

#include <gtest/gtest.h>

#include <set>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "game/base/save_system.h"
#include "game/pets/pet.h"
#include "support/inventory_fixture.h"

namespace {

using game::Player;

// Gives each test a player with an empty backpack and short ways to look at one pet from four
// sides: its warehouse entry, its slot, its body in the world and the saved file. The tests act
// through the player's methods and check that these sides agree.
class PetRoster : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        p = spawn();
        step();
        empty_backpack();
    }

    /// A new level-`level` pet of the type in the warehouse; its uid.
    std::string add(const std::string& type = "cat", int64_t level = 1) {
        EXPECT_TRUE(p->add_pet_to_warehouse(type, level));
        // A new pet goes to the end of the list, so the last entry is the one just added.
        return eng::text(p->_pet_warehouse[p->_pet_warehouse.size() - 1].as_dict(), "uid");
    }
    // Returns a handle on the warehouse entry, so set() on the result changes the pet itself. The
    // result is empty for a uid that is not in the warehouse, stored pets included.
    eng::Dict entry(const std::string& uid) const { return p->pet_entry_by_uid(uid); }
    // Null when the slot has no body, as for an empty slot, a recalled pet or a fallen one.
    game::Pet* body(int slot) const { return dynamic_cast<game::Pet*>(p->_active_pets[size_t(slot)].get()); }
    std::string slot_uid(int slot) const { return p->pet_slots[slot].as_text(); }
    /// The living pet bodies standing in the world (not yet freed), by uid; a fallen pet's
    /// body lies there a while after its death.
    std::multiset<std::string> on_field() const {
        // A multiset keeps two bodies with the same uid apart, which a plain set would merge and
        // so hide.
        std::multiset<std::string> out;
        for (eng::Node* child : world->children())
            if (auto* pet = dynamic_cast<game::Pet*>(child); pet && !pet->is_queued_for_deletion() && !pet->is_dead())
                out.insert(pet->pet_uid());
        return out;
    }
    eng::Dict last_saved_player() const {
        // Reads the file and not the live player, so it shows what was really written. A missing
        // file is read as empty text.
        return eng::dict_of(
            eng::json::parse_or_null(eng::files::read_file(game::save_system::save_path()).value_or("")).as_dict(),
            "player");
    }
    /// Gives the pet aptitude 100 or 1 and a known skill layout: four open empty, five locked.
    void set_layout(const std::string& uid, int64_t aptitude) {
        // Writes to the entry only. The tests call it while the pet has no body, and the body
        // takes over this layout when it is summoned.
        eng::Dict e = entry(uid);
        e.set("aptitude", aptitude);
        e.set("skill_slots", eng::Array{"", "", "", "", "", "", "", "", ""});
        e.set("skill_slot_locked", eng::Array{false, false, false, false, true, true, true, true, true});
    }
};

// Two pets are moved through three slots. A move must empty the old slot, take the body along and
// leave the warehouse at two entries.
TEST_F(PetRoster, SlotMovesKeepOneBodyPerPetAndWriteBackNeverAddsAnEntry) {
    p->pet_slot_count = 3;
    const std::string a = add(), b = add("dog");
    ASSERT_TRUE(p->set_pet_slot(0, a));
    // Slot 1 is left empty on purpose: slots need not be filled in order.
    ASSERT_TRUE(p->set_pet_slot(2, b));
    EXPECT_EQ(slot_uid(1), "");
    EXPECT_EQ(body(1), nullptr);

    // Pet a moves from slot 0 to slot 1. The body's own slot index has to follow, not just the
    // player's list.
    ASSERT_TRUE(p->set_pet_slot(1, a));
    EXPECT_EQ(slot_uid(0), "");
    EXPECT_EQ(body(0), nullptr);
    ASSERT_NE(body(1), nullptr);
    EXPECT_EQ(body(1)->pet_uid(), a);
    EXPECT_EQ(body(1)->follow_slot_index, 1);

    // Pet b comes from slot 2, so the row goes from "", a, b to b, a, "".
    ASSERT_TRUE(p->set_pet_slot(0, b));
    EXPECT_EQ((std::vector<std::string>{slot_uid(0), slot_uid(1), slot_uid(2)}), (std::vector<std::string>{b, a, ""}));
    EXPECT_EQ(p->_pet_warehouse.size(), 2);
    EXPECT_EQ(on_field(), (std::multiset<std::string>{a, b}));
    EXPECT_EQ(toast(), "出战栏 1：狗");

    // The same pet into the slot it fights in: refused, still one body.
    EXPECT_FALSE(p->set_pet_slot(0, b));
    EXPECT_EQ(toast(), "狗 已经在出战栏 1 了");
    EXPECT_EQ(on_field().count(b), 1u);
    // Recalled twice: the second is refused; put into its own slot it comes back.
    EXPECT_TRUE(p->set_pet_recalled(0, true));
    EXPECT_EQ(toast(), "狗 已召回（仍在出战栏 1）");
    EXPECT_FALSE(p->set_pet_recalled(0, true));
    EXPECT_EQ(slot_uid(0), b);
    EXPECT_EQ(body(0), nullptr);
    EXPECT_TRUE(p->set_pet_slot(0, b));
    EXPECT_FALSE(p->is_pet_recalled(0));
    EXPECT_EQ(on_field().count(b), 1u);
    // Locked and out-of-range slots.
    p->pet_slot_count = 1;
    // Only one slot is open now, so index 1 is locked. The message counts from one and calls it
    // the second. Index 3 does not exist at all, and the last call names an unknown pet.
    EXPECT_FALSE(p->set_pet_slot(1, a));
    EXPECT_EQ(toast(), "第 2 出战栏尚未解锁");
    EXPECT_FALSE(p->set_pet_slot(3, a));
    EXPECT_FALSE(p->set_pet_slot(0, "nobody"));
}

// A fallen pet is brought back first with a potion and then with gold. Its slot is kept all the
// while, so reviving puts the body back without another call to set_pet_slot.
TEST_F(PetRoster, AFallenPetKeepsItsSlotWithoutABodyAndIsRevivedInPlace) {
    const std::string a = add();
    p->gold = 100;
    // The cost is 50 + 20 × level, which is 70 for a level 1 pet.
    EXPECT_EQ(p->pet_revive_cost(a), 70);
    ASSERT_TRUE(p->set_pet_slot(0, a));
    body(0)->take_damage(1e9);
    step();
    EXPECT_EQ(slot_uid(0), a);
    EXPECT_EQ(body(0), nullptr);
    EXPECT_TRUE(eng::flag(entry(a), "dead"));
    // Putting the pet into its slot again brings back a recalled pet, but not a dead one.
    EXPECT_FALSE(p->set_pet_slot(0, a));
    EXPECT_EQ(toast(), "宠物已阵亡，需先复活");

    // By potion: none held is refused; with one it is spent and the pet stands again.
    EXPECT_FALSE(p->revive_pet(a));
    EXPECT_EQ(toast(), "需要「宠物复活药水」");
    put(0, "pet_revive_potion");
    ASSERT_TRUE(p->revive_pet(a));
    EXPECT_EQ(type_at(0), "");
    EXPECT_FALSE(eng::flag(entry(a), "dead"));
    EXPECT_GT(eng::num(entry(a), "hp"), 0.0);
    ASSERT_NE(body(0), nullptr);
    EXPECT_FALSE(p->revive_pet(a));
    EXPECT_EQ(toast(), "这只宠物没有阵亡");

    // By gold: exactly 50 + 20 × level, refused when short.
    entry(a).set("dead", true);
    // The death is made by hand: the flag is set in the entry and the body taken away, which is
    // the state a fallen pet leaves.
    p->_release_active_pet_at(0);
    // 69 is one short of the price, and 75 leaves 5 after paying, so both the limit and the amount
    // taken are checked.
    p->gold = 69;
    EXPECT_FALSE(p->revive_pet(a, true));
    EXPECT_EQ(toast(), "金币不足（需要 70）");
    p->gold = 75;
    EXPECT_TRUE(p->revive_pet(a, true));
    EXPECT_EQ(p->gold, 5);
}

// Slots open one after another, each for its own token. The refusals are asked for first with an
// empty bag, then again while a token is held.
TEST_F(PetRoster, BattleSlotsUnlockInOrderForTheirTokens) {
    // No token is held either, but the missing second slot is what gets reported: the order is
    // checked before the token.
    EXPECT_EQ(eng::text(p->unlock_battle_slot(3), "reason"), "请先解锁出战栏二");
    EXPECT_EQ(eng::text(p->unlock_battle_slot(2), "reason"), "需要「第二出战栏令牌」");
    EXPECT_EQ(p->pet_slot_count, 1);
    // Two tokens are put in so that one is left over, which a wrong second unlock would take.
    put(0, "battle_slot_token_2", 2);
    put(1, "battle_slot_token_3");
    // The argument counts slots from one and the result's "slot" from zero, so unlocking 2 returns
    // 1.
    EXPECT_EQ(p->unlock_battle_slot(2), (eng::Dict{{"ok", true}, {"slot", 1}}));
    EXPECT_EQ(count_at(0), 1);
    EXPECT_TRUE(eng::flag(p->unlock_battle_slot(3), "ok"));
    EXPECT_EQ(type_at(1), "");
    EXPECT_EQ(eng::text(p->unlock_battle_slot(2), "reason"), "第 2 出战栏已解锁");
    EXPECT_EQ(count_at(0), 1) << "a refusal takes no token";
    EXPECT_EQ(eng::text(p->unlock_battle_slot(4), "reason"), "无效的槽位");
}

TEST_F(PetRoster, CapacitiesGrowByThreeUpToNinetySixAndEachScrollGrowsItsOwnList) {
    EXPECT_FALSE(p->expand_pet_capacity("warehouse"));
    EXPECT_EQ(toast(), "需要「宠物栏扩展卷轴」");
    put(0, "pet_storage_scroll", 1);
    // A scroll is in the bag now, but of the other kind.
    EXPECT_FALSE(p->expand_pet_capacity("warehouse")) << "a storage scroll does not grow the warehouse";
    put(1, "pet_slot_scroll", 30);
    const int64_t saves = game::save_system::save_write_count();
    // From 24 to 96 in steps of 3 takes 24 scrolls, which leaves 6 of the 30.
    for (int64_t want = 27; want <= 96; want += 3) {
        ASSERT_TRUE(p->expand_pet_capacity("warehouse"));
        EXPECT_EQ(p->pet_capacity, want);
    }
    EXPECT_EQ(toast(), "宠物栏容量 +3（当前 96 只）");
    // One write for each scroll: the capacity and the spent scroll are saved every time, not once
    // at the end.
    EXPECT_EQ(game::save_system::save_write_count(), saves + 24);
    EXPECT_EQ(eng::whole(last_saved_player(), "pet_capacity"), 96);
    EXPECT_FALSE(p->expand_pet_capacity("warehouse"));
    EXPECT_EQ(toast(), "容量已达上限 96");
    // Still 6, so the refusal at the limit took no scroll.
    EXPECT_EQ(count_at(1), 6);
    EXPECT_TRUE(p->expand_pet_capacity("storage"));
    EXPECT_EQ(p->pet_storage_capacity, 27);
    EXPECT_EQ(toast(), "寄存仓库容量 +3（当前 27 只）");
    // A capacity of 95 is cut to 96 but the text still says +3.
    p->pet_storage_capacity = 95;
    // The only storage scroll was spent above, so with false the list grows without one. 95 + 3
    // would be 98 and is cut to 96.
    EXPECT_TRUE(p->expand_pet_capacity("storage", false));
    EXPECT_EQ(p->pet_storage_capacity, 96);
    EXPECT_FALSE(p->expand_pet_capacity("garden"));
    // With a capacity of 2 a third pet is refused.
    p->pet_capacity = 2;
    // These two fill the list exactly. The next one must be turned away before it is added.
    add();
    add();
    EXPECT_FALSE(p->add_pet_to_warehouse("cat"));
    EXPECT_EQ(toast(), "宠物栏已满（2/2）：用扩展卷轴或去宠物之家寄存");
}

// Pets move between warehouse and storage, with refusals for a full storage and for a lock, and
// then a uid is made to clash.
TEST_F(PetRoster, StorageLocksAndRelease) {
    const std::string a = add(), b = add(), c = add();
    ASSERT_TRUE(p->set_pet_slot(0, a));
    // A fighting pet is taken out of its slot when it is stored.
    ASSERT_TRUE(p->store_pet(a));
    // Storing clears the slot and removes the body, so no slot is left naming a pet outside the
    // warehouse.
    EXPECT_EQ(slot_uid(0), "");
    EXPECT_TRUE(on_field().empty());
    EXPECT_TRUE(entry(a).empty()) << "the storage is not searched";
    EXPECT_FALSE(p->set_pet_slot(0, a));
    ASSERT_TRUE(p->store_pet(b));
    // Pet b stays behind in storage, and the capacity test below counts on that.
    ASSERT_TRUE(p->retrieve_pet(a));
    EXPECT_EQ(p->pet_storage.size(), 1);
    EXPECT_FALSE(entry(a).empty());
    EXPECT_FALSE(p->retrieve_pet(a));

    // With b stored, a capacity of 1 is already full.
    p->pet_storage_capacity = 1;
    EXPECT_FALSE(p->store_pet(c));
    EXPECT_EQ(toast(), "寄存仓库已满（1/1）");

    ASSERT_TRUE(p->pet_set_locked(c, true));
    EXPECT_EQ(toast(), "猫 已锁定");
    EXPECT_TRUE(p->pet_is_locked(c));
    // Room is made again, so that the next refusal can come only from the lock.
    p->pet_storage_capacity = 24;
    EXPECT_FALSE(p->store_pet(c));
    EXPECT_EQ(toast(), "猫 已锁定，先解锁才能寄存");
    EXPECT_FALSE(p->pet_release(c));
    EXPECT_EQ(toast(), "猫 已锁定，无法放生（先解锁）");
    ASSERT_TRUE(p->pet_toggle_locked(c));
    EXPECT_FALSE(p->pet_is_locked(c));
    const int64_t before = p->_pet_warehouse.size();
    ASSERT_TRUE(p->pet_release(c));
    EXPECT_EQ(toast(), "已放生 猫");
    EXPECT_EQ(p->_pet_warehouse.size(), before - 1);

    // A stored pet whose uid the warehouse already has comes back under a fresh one.
    eng::Dict twin = entry(a).duplicate(true);
    // The twin goes straight into the list, past store_pet, so the same uid now stands in both
    // places.
    p->pet_storage.push_back(twin);
    ASSERT_TRUE(p->retrieve_pet(a));
    std::set<std::string> uids;
    for (const eng::Var& e : p->_pet_warehouse) uids.insert(eng::text(e.as_dict(), "uid"));
    // The set drops repeated uids, so equal sizes mean that each entry has its own.
    EXPECT_EQ(int64_t(uids.size()), p->_pet_warehouse.size());
}

// The return is the synthesis count halved and rounded down: 5 gives 2 eggs, and 0 or 1 gives none
// and is refused. A locked pet and a full bag are refused even at a count of 2.
TEST_F(PetRoster, RecyclingGivesAnEggPerTwoSynthesesAndRefusesTheRest) {
    struct Case {
        int64_t synth;
        bool locked;
        bool full_bag;
        int64_t eggs;  // -1: refused
        const char* reason_has;
    };
    const Case cases[] = {
        {0, false, false, -1, "回收"}, {1, false, false, -1, "回收"}, {2, false, false, 1, ""},
        {3, false, false, 1, ""},      {4, false, false, 2, ""},      {5, false, false, 2, ""},
        {6, false, false, 3, ""},      {2, true, false, -1, "锁定"},  {2, false, true, -1, "背包已满"},
    };
    for (const Case& c : cases) {
        // The trace shows only the synthesis count, which the last two cases share with an earlier
        // one.
        SCOPED_TRACE(c.synth);
        empty_backpack();
        // The bag is filled before the pet is recycled, so the eggs have nowhere to go.
        if (c.full_bag) fill_backpack();
        const std::string uid = add();
        entry(uid).set("synth_count", c.synth);
        entry(uid).set("locked", c.locked);
        const int64_t before = p->_pet_warehouse.size();
        const eng::Dict result = p->pet_recycle(uid);
        if (c.eggs < 0) {
            EXPECT_FALSE(eng::flag(result, "ok"));
            EXPECT_NE(eng::text(result, "reason").find(c.reason_has), std::string::npos) << eng::text(result, "reason");
            EXPECT_EQ(p->_pet_warehouse.size(), before);
            // A refused pet is still in the roster and may be locked, so it is taken out of the
            // list directly for the next case.
            p->_pet_warehouse.remove_at(p->_pet_warehouse.size() - 1);
            continue;
        }
        EXPECT_EQ(eng::whole(result, "eggs"), c.eggs);
        EXPECT_EQ(p->_pet_warehouse.size(), before - 1);
        // The eggs arrive as one stack in the first slot, not one to a slot.
        EXPECT_EQ(count_at(0), c.eggs);
        EXPECT_EQ(type_at(0), "pet_egg");
    }
    // A +2 pet fighting in slot 0 is recycled out of its slot.
    empty_backpack();
    const std::string fighter = add();
    entry(fighter).set("synth_count", 2);
    ASSERT_TRUE(p->set_pet_slot(0, fighter));
    // Recycling needs no dismissal first: the slot is emptied along with the entry.
    EXPECT_TRUE(eng::flag(p->pet_recycle(fighter), "ok"));
    EXPECT_EQ(slot_uid(0), "");
    EXPECT_EQ(toast(), "回收了 猫+2，返还 1 个宠物蛋");
    EXPECT_EQ(eng::text(p->pet_recycle(""), "reason"), "没有指定要回收的宠物");
}

// Names are trimmed first and then counted in characters. The third name has 12 characters with
// its spaces and passes with 10. In UTF-8 those 10 take 30 bytes, so a count of bytes would refuse
// it.
TEST_F(PetRoster, NamesAreTrimmedCountedInCharactersAndReachTheSummonedBody) {
    const std::string a = add();
    ASSERT_TRUE(p->set_pet_slot(0, a));
    struct Case {
        const char* name;
        bool ok;
        const char* toast;
    };
    const Case cases[] = {
        {"   ", false, "名字不能为空"},
        {"一二三四五六七八九十拾", false, "名字最多 10 个字（当前 11）"},
        {" 一二三四五六七八九十 ", true, ""},
        {"小花", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused name must leave the old one in place, so it is kept here for the comparison.
        const std::string before = eng::text(entry(a), "name");
        EXPECT_EQ(p->pet_rename(a, c.name), c.ok);
        if (!c.ok) {
            EXPECT_EQ(toast(), c.toast);
            EXPECT_EQ(eng::text(entry(a), "name"), before);
        }
    }
    EXPECT_EQ(eng::text(entry(a), "name"), "小花");
    // The pet was summoned before the renaming, so the body has to take the new name at once.
    EXPECT_EQ(body(0)->npc_name, "小花");
    EXPECT_FALSE(p->pet_rename("nobody", "小花"));
}

// Every refused pair is followed by a check of its exact reason. In the end the whole warehouse
// must be equal to a copy taken before the first try.
TEST_F(PetRoster, SynthesisRefusalsComeInOrderAndChangeNothing) {
    const std::string cat = add(), cat2 = add(), bee = add("bee"), slime = add("slime");
    const std::string dead = add(), geared = add(), locked = add();
    entry(dead).set("dead", true);
    entry(geared).set("equip", eng::Dict{{"hat", eng::Dict{{"type", "hat"}, {"stats", eng::Dict()}, {"count", 1}}}});
    entry(locked).set("locked", true);
    struct Case {
        std::string main, sub, reason;
    };
    // The pair of bee and slime shows that the free choice of type belongs to a slime as the main
    // pet, not as the one fed to it.
    const Case cases[] = {
        {cat, "", "主宠和副宠都要放入合成栏"},       {cat, cat, "主宠和副宠不能是同一只"},
        {cat, "gone", "找不到这只宠物"},             {cat, bee, "主宠和副宠必须是同一类型"},
        {bee, slime, "主宠和副宠必须是同一类型"},    {cat, dead, "阵亡的宠物不能参与合成"},
        {dead, cat, "阵亡的宠物不能参与合成"},       {cat, geared, "副宠穿戴着装备：先脱下装备再合成"},
        {cat, locked, "副宠已锁定：先解锁再合成"},
    };
    // The copy must be deep. Entries are shared handles, so a shallow one would change along with
    // the roster and the comparison would prove nothing.
    const eng::Array before = p->_pet_warehouse.duplicate(true);
    for (const Case& c : cases) {
        const eng::Dict result = p->pet_synthesize(c.main, c.sub);
        EXPECT_FALSE(eng::flag(result, "ok"));
        EXPECT_EQ(eng::text(result, "reason"), c.reason) << c.main << " + " << c.sub;
    }
    EXPECT_EQ(p->_pet_warehouse, before);
    const eng::Array subs = p->pet_synth_eligible_subs(cat);
    EXPECT_EQ(subs, (eng::Array{cat2})) << "no main, dead, other type, geared or locked pet";
    // The three are cat, cat2 and bee. The dead, the geared and the locked cat stay out for a
    // slime too.
    EXPECT_EQ(p->pet_synth_eligible_subs(slime).size(), 3) << "a slime takes any type";
    EXPECT_TRUE(eng::flag(p->pet_synthesize(slime, bee), "ok"));
}

// The inherited key is drawn at random, so the test repeats with new pairs and checks rules that
// hold for whichever key comes up.
TEST_F(PetRoster, ASynthesisInheritsOneToThreePercentIntoTheRightBonus) {
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const std::string main = add(), sub = add();
        // A successful synthesis removes the second pet, so its values are copied first. The copy
        // is deep, because the entry is only a handle.
        const eng::Dict sub_entry = entry(sub).duplicate(true);
        const int64_t power = game::pet_db::pet_power(entry(main));
        const eng::Dict result = p->pet_synthesize(main, sub);
        ASSERT_TRUE(eng::flag(result, "ok"));
        const std::string key = eng::text(result, "key");
        EXPECT_NE(key, "aptitude");
        const double from = game::pet_db::synth_base_value(sub_entry, key);
        // A value near zero would give the main pet nothing, so such a key must not be drawn.
        ASSERT_GT(from, 0.0001);
        // The share lies between 1 and 3 percent: a value of 50 gives 0.5 to 1.5. The small margin
        // allows for rounding in the multiplication.
        EXPECT_GE(eng::num(result, "amount"), from * 0.01 - 1e-9);
        EXPECT_LE(eng::num(result, "amount"), from * 0.03 + 1e-9);
        const eng::Dict m = entry(main);
        const bool growth = game::pet_db::is_synth_growth_key(key);
        EXPECT_EQ(eng::flag(result, "is_growth"), growth);
        if (growth) {
            // Growth bonuses are kept under the name without the suffix, so it has to be taken off
            // before the lookup.
            EXPECT_NEAR(eng::num(eng::dict_of(m, "growth_bonus"), game::pet_db::strip_growth_suffix(key)),
                        eng::num(result, "amount"), 1e-9);
        }
        EXPECT_EQ(eng::whole(m, "synth_count"), 1);
        EXPECT_TRUE(game::pet_db::display_name(m).ends_with("+1"));
        EXPECT_GE(game::pet_db::pet_power(m), power);
        EXPECT_TRUE(entry(sub).empty());
        // Each round leaves its main pet behind. Without this the warehouse would be full before
        // the 40 rounds are done.
        p->_pet_warehouse = eng::Array();
    }
}

// The main pet is fed while it is summoned, so entry and body must both change. The dismissal then
// shows that the body does not write older values back over the entry.
TEST_F(PetRoster, SynthesisIntoASummonedPetChangesItsBodyAtOnceAndSurvivesDismissal) {
    const std::string main = add();
    ASSERT_TRUE(p->set_pet_slot(0, main));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(eng::flag(p->pet_synthesize(main, add()), "ok"));
    EXPECT_EQ(body(0)->synth_count, 3);
    // A deep copy, so that the later comparison is not of the bonus with itself.
    const eng::Dict bonus = eng::dict_of(entry(main), "base_bonus").duplicate(true);
    p->dismiss_pet_slot(0);
    EXPECT_EQ(eng::whole(entry(main), "synth_count"), 3);
    EXPECT_EQ(eng::dict_of(entry(main), "base_bonus"), bonus);

    // A batch feeds every eligible pet once and reports them in order.
    for (int i = 0; i < 4; ++i) add();
    // The dog is another type than the main cat, so the batch has to pass over it: it is neither
    // fed nor counted as failed.
    entry(add("dog")).set("name", "小狗");
    const eng::Dict summary = p->batch_synthesize_into_main(main);
    EXPECT_EQ(eng::whole(summary, "count"), 4);
    EXPECT_EQ(eng::whole(summary, "failed"), 0);
    EXPECT_EQ(eng::array_of(summary, "subs").size(), 4);
    // Three from before and four from the batch.
    EXPECT_EQ(eng::whole(entry(main), "synth_count"), 7);
    // The main pet and the dog are left.
    EXPECT_EQ(p->_pet_warehouse.size(), 2);
    EXPECT_EQ(eng::whole(p->batch_synthesize_into_main("gone"), "count"), 0);
}

// Each egg costs 10 hit points, but the cost never takes the player below 1. The batch ends when
// the eggs run out, the hit points are down to 1 or the warehouse is full, and the result tells
// which limit was met.
TEST_F(PetRoster, BatchHatchingCostsHitPointsPerEggAndStopsLowOrFull) {
    struct Case {
        double hp;
        int64_t eggs, capacity, hatched;
        bool low_hp, full;
    };
    const Case cases[] = {
        {100, 5, 24, 5, false, false},  // 10 each, all eggs
        {25, 5, 24, 3, true, false},    // 25 → 15 → 5 → 1, then too low
        {100, 5, 0, 0, false, true},    // a full warehouse hatches nothing
        {100, 0, 24, 0, false, false},  // no egg, nothing happens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hp);
        p->_pet_warehouse = eng::Array();
        empty_backpack();
        // The stack lies in slot 3, so the batch has to find the eggs and cannot count on the
        // first slot.
        if (c.eggs) put(3, "pet_egg", c.eggs);
        p->max_hp = 1000;
        p->_hp = c.hp;
        // A capacity of 0 in the table stands for a full warehouse: the real capacity becomes 1
        // and the next line fills it with one pet.
        p->pet_capacity = std::max<int64_t>(1, c.capacity);
        if (c.capacity == 0) add();
        const int64_t saves = game::save_system::save_write_count();
        const eng::Dict r = p->batch_hatch_pet_eggs();
        EXPECT_EQ(eng::whole(r, "total"), c.eggs);
        EXPECT_EQ(eng::whole(r, "hatched"), c.hatched);
        EXPECT_EQ(eng::whole(r, "used"), c.hatched);
        EXPECT_EQ(eng::flag(r, "low_hp"), c.low_hp);
        EXPECT_EQ(eng::flag(r, "full"), c.full);
        EXPECT_EQ(eng::array_of(r, "names").size(), c.hatched);
        EXPECT_EQ(count_at(3), c.eggs - c.hatched);
        // The whole batch is written once, and a batch that hatched nothing is not written at all.
        EXPECT_EQ(game::save_system::save_write_count(), saves + (c.hatched > 0 ? 1 : 0));
        if (c.hp == 25) {
            // 25, 15, 5 and then 1: the third egg takes only 4, and no fourth is hatched.
            EXPECT_DOUBLE_EQ(p->_hp, 1.0);
        }
        if (c.hp == 100 && c.hatched == 5) {
            EXPECT_DOUBLE_EQ(p->_hp, 50.0);
        }
    }
}

// The cases build on each other, because what the pet has put on stays on. The sword is refused on
// the left only since the right hand already holds one, so the order of the table matters.
TEST_F(PetRoster, HandsTakeTheirCategoriesAndOneMainWeapon) {
    const std::string a = add("cat", 5);
    struct Case {
        const char* type;
        const char* hand;
        bool ok;
    };
    const Case cases[] = {
        {"hat", "right", false}, {"hat", "hat", true},    {"sword", "right", true},  {"sword", "left", false},
        {"shield_round", "left", true}, {"potion_exp", "accessory", false}, {"sword", "boots", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " → " + c.hand);
        put(0, c.type);
        EXPECT_EQ(p->pet_equip_from_inventory(a, 0, c.hand), c.ok);
        const eng::Dict held = eng::dict_of(eng::dict_of(entry(a), "equip"), c.hand);
        if (c.ok) {
            EXPECT_EQ(eng::text(held, "type"), c.type);
        } else {
            // A refused item must still be in its bag slot.
            EXPECT_EQ(type_at(0), c.type);
        }
    }
    EXPECT_EQ(toast(), "该装备不能放在这个位置");
    put(0, "sword");
    // The shield on the left does not matter here. The sword in the right hand is what rules out a
    // second main weapon.
    EXPECT_FALSE(p->pet_equip_from_inventory(a, 0, "left"));
    EXPECT_EQ(toast(), "宠物只能装备一件主武器");
    // Swapping the hands moves the sword left; another main weapon is refused on the right.
    p->pet_swap_equip(a, "right", "left");
    EXPECT_EQ(eng::text(eng::dict_of(eng::dict_of(entry(a), "equip"), "left"), "type"), "sword");
    // The rule works both ways: with the sword now on the left, the one still in bag slot 0 is
    // refused on the right.
    EXPECT_FALSE(p->pet_equip_from_inventory(a, 0, "right"));
    // A worn item comes off into the given empty slot, else the first empty one.
    empty_backpack();
    put(0, "sword");
    // Slot 0 was asked for but holds a sword, so the item goes to slot 1, the first empty one.
    ASSERT_TRUE(p->pet_unequip_to_inventory(a, "left", 0));
    EXPECT_EQ(type_at(1), "sword");
    EXPECT_TRUE(eng::dict_of(eng::dict_of(entry(a), "equip"), "left").empty());
    fill_backpack();
    EXPECT_FALSE(p->pet_unequip_to_inventory(a, "hat"));
    EXPECT_EQ(toast(), "背包已满，无法卸下");
}

// The reduction comes from a skill in one of the pet's slots. It is asked for first from the
// stored entry and then from the summoned pet, and both must give the same level.
TEST_F(PetRoster, EquipLevelReductionCountsStoredAndSummoned) {
    const std::string a = add("cat", 2);
    const eng::Dict level3{{"level", 3}};
    // The item gets its own copy of the stats, so nothing done to it can change level3, which is
    // used again below.
    put(0, "sword", 1, level3.duplicate(true));
    EXPECT_FALSE(p->pet_equip_from_inventory(a, 0, "right"));
    EXPECT_EQ(toast(), "宠物等级不足，需要 3 级");
    eng::Dict e = entry(a);
    eng::Array slots = p->pet_skill_slots(a);
    slots[0] = "dexterous_hands";
    // The changed list is put back into the entry, so the test does not rely on the returned array
    // being shared.
    e.set("skill_slots", slots);
    EXPECT_EQ(p->pet_effective_required_level(a, level3), 1);
    ASSERT_TRUE(p->pet_set_locked(a, true));  // a locked pet may still be geared
    EXPECT_TRUE(p->pet_equip_from_inventory(a, 0, "right"));
    ASSERT_TRUE(p->pet_unequip_to_inventory(a, "right", 0));
    ASSERT_TRUE(p->set_pet_slot(0, a));
    // The same question, now that the pet has a body, must not get another answer.
    EXPECT_EQ(p->pet_effective_required_level(a, level3), 1);
    EXPECT_TRUE(p->pet_equip_from_inventory(a, 0, "right"));
    EXPECT_EQ(eng::text(body(0)->get_equip_slot("right"), "type"), "sword");
    // The reduction counts only for the check. The item itself keeps its level 3.
    EXPECT_EQ(eng::whole(eng::dict_of(eng::dict_of(eng::dict_of(entry(a), "equip"), "right"), "stats"), "level"), 3);
}

// Learning is followed with a pet that cannot fail and with one that nearly always does. The book
// is spent in both cases, and only something that is not a book stays in the bag.
TEST_F(PetRoster, LearningFollowsAptitudeAndTheSlotOrder) {
    // Aptitude 100, summoned: ten books all succeed and all are spent, nine slots, no
    // locked slot ever holds a skill, and an opening always takes the first locked slot.
    const std::string a = add();
    set_layout(a, 100);
    ASSERT_TRUE(p->set_pet_slot(0, a));
    std::vector<int64_t> indices;
    int openings = 0;
    for (int i = 0; i < 10; ++i) {
        // The locks are read before the book is used, because an opening changes them and the
        // index has to be compared with the earlier state.
        const eng::Array locks_before = p->pet_skill_slot_locks(a);
        // The loop runs from the last slot down, so the value left is the lowest locked index, or
        // -1 if no slot is locked.
        int first_locked = -1;
        for (int s = 8; s >= 0; --s)
            if (locks_before[s].truthy()) first_locked = s;
        put(0, "skill_book_fireball");
        const eng::Dict r = p->pet_learn_skill(a, 0);
        ASSERT_TRUE(eng::flag(r, "success"));
        EXPECT_EQ(type_at(0), "");
        indices.push_back(eng::whole(r, "index"));
        if (eng::flag(r, "unlocked")) {
            ++openings;
            EXPECT_EQ(eng::whole(r, "index"), first_locked);
        }
        const eng::Array slots = p->pet_skill_slots(a), locks = p->pet_skill_slot_locks(a);
        ASSERT_EQ(slots.size(), 9);
        int locked = 0;
        for (int s = 0; s < 9; ++s) {
            if (!locks[s].truthy()) continue;
            ++locked;
            // A locked slot must stay empty, otherwise the pet would hold a skill in a slot it has
            // not opened.
            EXPECT_EQ(slots[s].as_text(), "");
            EXPECT_TRUE(locks_before[s].truthy()) << "an opened slot never locks again";
        }
        // Five slots were locked at the start, so each opening must leave one fewer and nothing
        // else may change the count.
        EXPECT_EQ(locked, 5 - openings);
    }
    // Only the first four indices are fixed: the open empty slots fill from the left. What later
    // books do depends on chance.
    EXPECT_EQ(std::vector<int64_t>(indices.begin(), indices.begin() + 4), (std::vector<int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(eng::array_of(entry(a), "skill_slots"), p->pet_skill_slots(a)) << "written back";
    // An empty bag slot is saved as a null value. The file already shows the last book gone.
    EXPECT_EQ(eng::array_of(last_saved_player(), "inventory")[0], eng::Var());

    // Aptitude 1, stored: failures occur, the book is spent anyway, the gear never changes.
    const std::string b = add();
    set_layout(b, 1);
    int failures = 0;
    for (int i = 0; i < 10; ++i) {
        put(0, "skill_book_fireball");
        // Adds one for each try that did not succeed.
        failures += !eng::flag(p->pet_learn_skill(b, 0), "success");
        EXPECT_EQ(type_at(0), "");
    }
    // The number of failures depends on chance, so the test asks only for more than half of the
    // ten.
    EXPECT_GT(failures, 5);
    EXPECT_NE(toast().find("学习失败（悟性 1）"), std::string::npos);
    // Offline learning at 100 lands in the entry and comes with the pet when it is summoned.
    set_layout(b, 100);
    put(0, "skill_book_fireball");
    ASSERT_TRUE(eng::flag(p->pet_learn_skill(b, 0), "success"));
    EXPECT_EQ(eng::array_of(entry(b), "skill_slots")[0].as_text(), "fireball");
    ASSERT_TRUE(p->set_pet_slot(0, b));
    // The skill was learned while the pet had no body, so it can reach this one only through the
    // entry.
    EXPECT_EQ(body(0)->get_skill_slots()[0].as_text(), "fireball");
    // Not a book: nothing is spent.
    put(0, "sword");
    EXPECT_FALSE(eng::flag(p->pet_learn_skill(b, 0), "success"));
    EXPECT_EQ(toast(), "这不是技能书");
    EXPECT_EQ(type_at(0), "sword");
}

// The same potion goes to a stored and to a summoned pet. Both must take the experience in the
// same way, the second in its entry and in its body at once.
TEST_F(PetRoster, ExperiencePotionsLevelStoredAndSummonedPetsAlike) {
    const std::string stored = add(), summoned = add();
    put(0, "potion_exp", 1, eng::Dict{{"exp", 300}});
    const eng::Dict r = p->pet_use_exp_potion(stored, 0);
    ASSERT_TRUE(eng::flag(r, "success"));
    // The expected result is worked out from the level table: as long as the experience covers the
    // current level's need, that need is taken off and the level goes up by one. What remains is
    // the experience within the new level.
    int64_t level = 1, exp = 300;
    while (exp >= game::level_system::exp_to_next(int(level))) exp -= game::level_system::exp_to_next(int(level++));
    EXPECT_EQ(eng::whole(entry(stored), "level"), level);
    EXPECT_EQ(eng::whole(entry(stored), "exp"), exp);
    EXPECT_EQ(eng::whole(r, "level"), level);
    EXPECT_EQ(type_at(0), "");

    ASSERT_TRUE(p->set_pet_slot(0, summoned));
    put(0, "potion_exp", 2, eng::Dict{{"exp", 300}});
    ASSERT_TRUE(eng::flag(p->pet_use_exp_potion(summoned, 0), "success"));
    // One of the two is used, not the whole stack.
    EXPECT_EQ(count_at(0), 1);
    // The entry has to follow the body at once, without waiting for a dismissal.
    EXPECT_EQ(eng::whole(entry(summoned), "level"), body(0)->get_level());
    EXPECT_EQ(eng::whole(entry(summoned), "exp"), body(0)->get_exp());
    EXPECT_GT(body(0)->get_level(), 1);

    entry(stored).set("level", game::level_system::max_level());
    EXPECT_FALSE(eng::flag(p->pet_use_exp_potion(stored, 0), "success"));
    EXPECT_EQ(toast(), "猫 已满级，无法再获得经验");
    // The refusal at the highest level keeps the potion.
    EXPECT_EQ(count_at(0), 1);
    put(1, "sword");
    EXPECT_FALSE(eng::flag(p->pet_use_exp_potion(stored, 1), "success"));
    EXPECT_EQ(toast(), "这不是经验药水");
}

// The function is called on entries built by hand, with no player involved. Hands are named and
// bag items are given by index.
TEST_F(PetRoster, DroppedGearLeavesTheEntry) {
    struct Case {
        std::vector<std::string> hands;
        std::vector<int64_t> indices;
        std::vector<std::string> hands_left;
        eng::Array bag_left;
    };
    // The indices count in the bag as it was before anything is removed: 0 and 2 leave "b". Were 0
    // taken out first and 2 looked up afterwards, it would point past the end. Indices outside the
    // bag, such as 5 and -1, are ignored.
    const Case cases[] = {
        {{"right"}, {}, {"hat"}, eng::Array{"a", "b", "c"}},
        {{}, {0, 2}, {"right", "hat"}, eng::Array{"b"}},
        {{}, {}, {"right", "hat"}, eng::Array{"a", "b", "c"}},
        {{}, {5, -1}, {"right", "hat"}, eng::Array{"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        eng::Dict e{{"equip", eng::Dict{{"right", eng::Dict{{"type", "sword"}}}, {"hat", eng::Dict{{"type", "hat"}}}}},
                    {"inventory", eng::Array{"a", "b", "c"}}};
        Player::_clear_dropped_pet_gear(e, c.hands, c.indices);
        std::vector<std::string> left;
        for (const auto& [hand, held] : eng::dict_of(e, "equip"))
            if (!eng::text(held.as_dict(), "type").empty()) left.push_back(hand.as_text());
        EXPECT_EQ(left, c.hands_left);
        EXPECT_EQ(eng::array_of(e, "inventory"), c.bag_left);
    }
    eng::Dict none;
    Player::_clear_dropped_pet_gear(none, {"right"}, {0});
    // An entry without gear or bag must not gain empty ones from the call.
    EXPECT_TRUE(none.empty());
}

// A few thousand seeded random operations; after each: uids unique, a uid in one slot at
// most, every body matching its slot, and pets leaving only through the removing operations.
TEST_F(PetRoster, RandomOperationsKeepTheRosterSound) {
    // With a fixed seed the generator gives the same numbers on every run.
    eng::Rng rng(77);
    p->pet_slot_count = 3;
    p->gold = 1'000'000;
    p->max_hp = 1e9;
    p->_hp = 1e9;
    const char* types[] = {"cat", "dog", "slime"};
    // Gives an empty uid when the warehouse is empty. Most operations below are handed it as it is
    // and have to refuse it.
    const auto pick_uid = [&]() -> std::string {
        if (p->_pet_warehouse.size() == 0) return "";
        return eng::text(p->_pet_warehouse[rng.randi_range(0, p->_pet_warehouse.size() - 1)].as_dict(), "uid");
    };
    for (int step_no = 0; step_no < 2500; ++step_no) {
        // The uids before the operation, to be compared with those after it.
        const std::set<std::string> before = [&] {
            std::set<std::string> s;
            for (const eng::Var& e : p->_pet_warehouse) s.insert(eng::text(e.as_dict(), "uid"));
            return s;
        }();
        // Both ends are included, so 13 falls to the default case, which only lets a frame pass.
        const int64_t op = rng.randi_range(0, 13);
        const std::string uid = pick_uid();
        const int slot = int(rng.randi_range(0, 2));
        // Turns true only when a removing operation reports success, so one that was refused but
        // still lost a pet is caught.
        bool may_remove = false;
        switch (op) {
            case 0: p->add_pet_to_warehouse(types[rng.randi_range(0, 2)]); break;
            case 1: p->set_pet_slot(slot, uid); break;
            case 2: p->set_pet_recalled(slot, rng.randi_range(0, 1) == 1); break;
            case 3: p->dismiss_pet_slot(slot); break;
            case 4:
                if (game::Pet* b = body(slot)) b->take_damage(1e12);
                break;
            case 5:
                if (!uid.empty()) {
                    // The potion is there for the draws that revive by potion; the others pay from
                    // the gold given at the start.
                    put(0, "pet_revive_potion");
                    p->revive_pet(uid, rng.randi_range(0, 1) == 1);
                }
                break;
            // A stored pet still exists but leaves the warehouse, and the loss is counted there.
            case 6: may_remove = p->store_pet(uid); break;
            case 7:
                if (p->pet_storage.size() > 0)
                    p->retrieve_pet(eng::text(p->pet_storage[rng.randi_range(0, p->pet_storage.size() - 1)].as_dict(), "uid"));
                break;
            case 8: may_remove = p->pet_release(uid); break;
            case 9:
                // Counts from 0 to 4 lead to both outcomes, since recycling needs at least 2. The
                // bag is emptied so that a lack of room is never the reason.
                if (!uid.empty()) entry(uid).set("synth_count", rng.randi_range(0, 4));
                empty_backpack();
                may_remove = eng::flag(p->pet_recycle(uid), "ok");
                break;
            // The second pick may be the same pet, which must be refused.
            case 10: may_remove = eng::flag(p->pet_synthesize(uid, pick_uid()), "ok"); break;
            case 11: p->pet_toggle_locked(uid); break;
            case 12: {
                // The live state is collected and applied to the same player, so the pets standing
                // in the world have to be replaced and not doubled.
                const eng::Dict record = p->collect_save_state();
                p->apply_saved_state(eng::Dict{{"player", record}}, false);
                step();
                break;
            }
            default: step(); break;
        }
        // A body marked for deletion goes only at a step, so one is run before the world is looked
        // at.
        step();

        std::set<std::string> uids;
        for (const eng::Var& e : p->_pet_warehouse) {
            const std::string u = eng::text(e.as_dict(), "uid");
            ASSERT_FALSE(u.empty()) << "step " << step_no;
            ASSERT_TRUE(uids.insert(u).second) << "duplicate uid at step " << step_no;
        }
        std::set<std::string> slotted;
        for (int s = 0; s < 3; ++s) {
            const std::string u = slot_uid(s);
            // Several empty slots are fine. Only a uid may not repeat.
            if (!u.empty()) ASSERT_TRUE(slotted.insert(u).second) << "uid in two slots at step " << step_no;
            // A slot may name a pet without a body, as after a recall or a death. A body in a slot
            // must always be the pet named there.
            if (game::Pet* b = body(s)) {
                ASSERT_EQ(b->pet_uid(), u) << "step " << step_no;
                ASSERT_EQ(b->follow_slot_index, s);
            }
        }
        for (const std::string& u : slotted) ASSERT_TRUE(uids.count(u)) << "a slot names a gone pet at step " << step_no;
        std::multiset<std::string> field = on_field();
        for (const std::string& u : field) ASSERT_EQ(field.count(u), 1u) << "two bodies of " << u << " after op " << op << " at step " << step_no;
        size_t lost = 0;
        // Counts the uids that are gone. New ones, from an added or a retrieved pet, do not
        // matter.
        for (const std::string& u : before) lost += !uids.count(u);
        // A restore is left out of this check, though the others above apply to it as well.
        if (!may_remove && op != 12) ASSERT_EQ(lost, 0u) << "a pet left by op " << op << " at step " << step_no;
        // Keeps the list below its capacity so that adding goes on working. It comes after the
        // checks and before the next snapshot, so this release is not counted as a loss.
        if (p->_pet_warehouse.size() > 20) p->pet_release(pick_uid());
    }
}

}  // namespace
