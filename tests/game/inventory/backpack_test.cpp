// The backpack: adding with stacking (and single-item types kept one per slot), the
// capacity ceiling, tidying, locks, dropping into the world and swapping.

#include <gtest/gtest.h>

#include <numbers>

#include "game/items/pickup.h"
#include "support/inventory_fixture.h"

namespace {

using game::Player;

class Backpack : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        p = spawn();
    }
    /// Sets the two capacity fields and lays the slot list out to match.
    void set_capacity(int64_t usable, int64_t ad_unlocked) {
        p->inventory_capacity = usable;
        p->ad_slots_unlocked = ad_unlocked;
        // The slot list must stay as long as inventory_capacity, a rule the capacity tests check
        // after growth.
        p->inventory.resize(usable);
    }
};

TEST_F(Backpack, ItemsStackByTypeAndSingleItemTypesTakeOneSlotEach) {
    // The result is the index of the slot that took the item, or -1 when nothing was added. New
    // records go to the lowest empty slot.
    EXPECT_EQ(p->_inventory_add("bow", game::item_db::gen_item_stats("bow")), 0);
    EXPECT_EQ(p->_inventory_add("sword", game::item_db::gen_item_stats("sword")), 1);
    EXPECT_EQ(p->_inventory_add("arrows", eng::Dict(), 5), 2);
    EXPECT_EQ(p->_inventory_add("arrows", eng::Dict(), 3), 2);
    EXPECT_EQ(count_at(2), 8);
    EXPECT_EQ(p->_count_arrows(), 8);
    EXPECT_EQ(p->_find_first_arrows_slot(), 2);

    // Two books of one type share a slot, another type takes a new one.
    EXPECT_EQ(p->_inventory_add("skill_book_fireball", eng::Dict()), 3);
    EXPECT_EQ(p->_inventory_add("skill_book_fireball", eng::Dict()), 3);
    EXPECT_EQ(count_at(3), 2);
    EXPECT_EQ(p->_inventory_add("skill_book_meteor", eng::Dict()), 4);

    // Three swords are three records of one each, each with stats of its own.
    const eng::Dict stats = game::item_db::gen_item_stats("sword", 5);
    // For several copies the first slot used is returned, here 5 for slots 5, 6 and 7.
    EXPECT_EQ(p->_inventory_add("sword", stats, 3), 5);
    for (int64_t slot : {5, 6, 7}) {
        EXPECT_EQ(type_at(slot), "sword") << slot;
        EXPECT_EQ(count_at(slot), 1) << slot;
    }
    // An eng::Dict copy shares its contents, so this writes into the stats held in slot 6. If the
    // three swords had been given one common stats map, the key would show up in slot 5 as well.
    eng::Dict(p->inventory[6].as_dict().get("stats").as_dict()).set("enh", 3);
    EXPECT_FALSE(eng::dict_of(p->inventory[5].as_dict(), "stats").has("enh"));

    // Without room for all of them nothing is added; neither is a count of nothing.
    const int64_t used = p->_inventory_used_count();
    // Fills slots 8 to 21, which is 14 hats, and leaves only 22 and 23 free. Three swords need
    // three slots, so the whole add is refused and the used count rises by the hats alone.
    for (int64_t i = 8; i < 22; ++i) put(i, "hat");
    EXPECT_EQ(p->_inventory_add("sword", stats, 3), -1);
    EXPECT_EQ(p->_inventory_used_count(), used + 14);
    // The count is refused even though an open stack of arrows and free slots are there to take
    // it.
    EXPECT_EQ(p->_inventory_add("arrows", eng::Dict(), 0), -1);
    EXPECT_EQ(p->_inventory_add("potion", eng::Dict(), -5), -1);
    EXPECT_EQ(p->_count_arrows(), 8);
}

TEST_F(Backpack, AFullBackpackStillTakesAStackableTypeIntoAnOpenStack) {
    // Every slot holds a sword except slot 4, which is then overwritten with arrows. Another sword
    // fails although its type is present, since single items don't stack, and a potion fails for
    // want of a stack to join.
    fill_backpack("sword");
    put(4, "arrows", 10);
    EXPECT_EQ(p->_inventory_add("sword", eng::Dict()), -1);
    EXPECT_EQ(p->_inventory_add("potion", eng::Dict()), -1);
    EXPECT_EQ(p->_inventory_add("arrows", eng::Dict(), 5), 4);
    EXPECT_EQ(count_at(4), 15);
}

TEST_F(Backpack, ALockedStackTakesNothingAndTidiesOnlyWithItsLikes) {
    put(0, "arrows", 10);
    ASSERT_TRUE(p->set_item_locked(0, true));
    // The locked stack in slot 0 is passed over, so the five arrows start a new stack in slot 1.
    EXPECT_EQ(p->_inventory_add("arrows", eng::Dict(), 5), 1);
    EXPECT_EQ(count_at(0), 10);
    EXPECT_EQ(count_at(1), 5);
    // Tidying returns the number of slots it freed. A locked and an unlocked stack of one type
    // don't merge, so that is 0 here; once unlocked, 10 and 5 become 15 and one slot is freed.
    EXPECT_EQ(p->inventory_tidy(), 0);
    EXPECT_EQ(count_at(0), 10);

    ASSERT_TRUE(p->set_item_locked(0, false));
    EXPECT_EQ(p->inventory_tidy(), 1);
    EXPECT_EQ(count_at(0), 15);
    EXPECT_TRUE(p->inventory[1].is_null());
}

TEST_F(Backpack, TidyingMergesAndCompactsInOrderOfFirstAppearance) {
    put(1, "potion", 3);
    put(3, "hat");
    put(4, "potion", 5);
    put(6, "arrows", 10);
    put(8, "arrows", 20);
    int notices = 0;
    p->inventory_changed.connect([&] { ++notices; });

    // Five records become three: potions 3 + 5, the hat, and arrows 10 + 20. The order follows the
    // first slot of each type, 1, 3 and 6, and two slots are freed.
    EXPECT_EQ(p->inventory_tidy(), 2);
    EXPECT_EQ(type_at(0), "potion");
    EXPECT_EQ(count_at(0), 8);
    EXPECT_EQ(type_at(1), "hat");
    EXPECT_EQ(type_at(2), "arrows");
    EXPECT_EQ(count_at(2), 30);
    for (int64_t i = 3; i < p->inventory.size(); ++i) EXPECT_TRUE(p->inventory[i].is_null()) << i;
    EXPECT_EQ(toast(), "整理完成，腾出 2 格");
    EXPECT_EQ(notices, 1);

    // Moving records alone frees nothing: no notice, no toast.
    p->inventory_swap(0, 5);
    // Reset after the swap, so that only what tidying itself sends is counted. The potions now
    // stand in slot 5, behind the hat and the arrows, and therefore come last.
    notices = 0;
    p->_show_toast("");
    EXPECT_EQ(p->inventory_tidy(), 0);
    EXPECT_EQ(type_at(0), "hat");
    EXPECT_EQ(type_at(2), "potion");
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(toast(), "");
}

TEST_F(Backpack, LocksAreSetOnTheRecordAndItsStatsAndRefusedOnNothing) {
    put(0, "potion", 2);
    EXPECT_FALSE(p->is_item_locked(0));
    EXPECT_TRUE(p->set_item_locked(0, true));
    EXPECT_TRUE(p->is_item_locked(0));
    EXPECT_TRUE(game::item_db::is_stats_locked(p->inventory[0].as_dict().get("stats")));
    EXPECT_EQ(toast(), "红药水 已加锁（不会被商店回收）");
    // Locking an item that is already locked counts as success, not as a refusal.
    EXPECT_TRUE(p->set_item_locked(0, true));
    EXPECT_TRUE(p->set_item_locked(0, false));
    EXPECT_FALSE(p->is_item_locked(0));
    // Unlocking removes the key from the stats instead of storing false.
    EXPECT_FALSE(eng::dict_of(p->inventory[0].as_dict(), "stats").has("locked"));
    EXPECT_EQ(toast(), "红药水 已解锁");

    // An empty slot, a negative index and one past the end are all refused without touching the
    // list.
    for (int64_t slot : {int64_t(1), int64_t(-1), int64_t(999)}) {
        EXPECT_FALSE(p->is_item_locked(slot)) << slot;
        EXPECT_FALSE(p->set_item_locked(slot, true)) << slot;
    }

    // A lock on the record alone counts, and equipping brings it onto the stats.
    eng::Dict bare = put(2, "sword");
    // Sets the flag on the record in slot 2 itself, because the returned map shares its contents
    // with it. The stats stay without the flag until the sync below.
    bare.set("locked", true);
    EXPECT_TRUE(p->is_item_locked(2));
    const eng::Dict stats = Player::_sync_lock_to_stats(bare);
    EXPECT_TRUE(game::item_db::is_stats_locked(stats));
    EXPECT_EQ(eng::text(stats, "type"), "sword");
}

TEST_F(Backpack, ADroppedItemLiesInFrontOfThePlayerWithoutItsLock) {
    p->set_global_position({3.0f, 0.0f, 1.0f});
    p->set_facing_yaw(0.0);
    put(0, "sword");
    put(1, "arrows", 12);
    ASSERT_TRUE(p->set_item_locked(0, true));

    // A lock doesn't stop the drop; it is taken off on the way, and the toast says so.
    EXPECT_TRUE(p->drop_item(0));
    EXPECT_TRUE(p->inventory[0].is_null());
    EXPECT_EQ(toast(), "铁剑 已解锁并丢弃");
    // ASSERT rather than EXPECT, because the next line indexes the list and would read past its
    // end if no pickup had appeared.
    ASSERT_EQ(pickups().size(), 1u);
    game::Pickup* sword = pickups()[0];
    EXPECT_EQ(sword->pickup_type, "sword");
    EXPECT_EQ(sword->amount, 1);
    EXPECT_FALSE(game::item_db::is_stats_locked(sword->equip_stats));
    // Facing yaw 0 looks down -z.
    EXPECT_NEAR(glm::distance(sword->global_position(), glm::vec3(3.0f, 0.5f, -0.5f)), 0.0f, 1e-4f);

    // A stack goes down whole; facing a quarter turn left it lies to the -x side.
    p->set_facing_yaw(std::numbers::pi / 2.0);
    EXPECT_TRUE(p->drop_item(1));
    ASSERT_EQ(pickups().size(), 2u);
    EXPECT_EQ(pickups()[1]->amount, 12);
    EXPECT_NEAR(glm::distance(pickups()[1]->global_position(), glm::vec3(1.5f, 0.5f, 1.0f)), 0.0f, 1e-4f);

    // Slot 0 was emptied by the first drop, and 24 is one past the last slot of a new backpack.
    for (int64_t slot : {int64_t(0), int64_t(-1), int64_t(24)}) EXPECT_FALSE(p->drop_item(slot)) << slot;
}

TEST_F(Backpack, SwappingExchangesTwoSlotsAndIgnoresSlotsOutside) {
    put(2, "sword");
    put(3, "potion", 4);
    p->inventory_swap(2, 3);
    EXPECT_EQ(type_at(2), "potion");
    EXPECT_EQ(count_at(2), 4);
    EXPECT_EQ(type_at(3), "sword");
    // When either index is outside, the whole swap is dropped, so the valid slot keeps its item
    // too.
    p->inventory_swap(3, 24);
    p->inventory_swap(-1, 2);
    EXPECT_EQ(type_at(3), "sword");
    EXPECT_EQ(type_at(2), "potion");
}

struct CapacityCase {
    const char* what;
    int64_t usable, ad_unlocked, bonus;
    bool accepted;
};

TEST_F(Backpack, ABackpackItemGrowsTheBackpackOnlyUpToTheCeilingAndAdSlotsMakeNoRoom) {
    EXPECT_EQ(p->inventory_capacity, 24);
    EXPECT_EQ(p->locked_ad_slot_count(), 21);
    EXPECT_EQ(p->backpack_total_slots(), 45);

    // The ceiling of 216 counts usable slots, ad slots still locked and the bonus together. With
    // 198 usable and 3 of 21 opened, 198 + 18 + 5 = 221 is refused, while 200 + 0 + 16 = 216 just
    // fits.
    const std::vector<CapacityCase> cases = {
        {"exactly the bonus below the ceiling", 211, 21, 5, true},
        {"at the ceiling", 216, 21, 5, false},
        {"one past the ceiling", 212, 21, 5, false},
        {"the locked slots fill the ceiling", 195, 0, 5, false},
        {"some locked slots opened", 198, 3, 5, false},
        {"a bigger item", 200, 21, 16, true},
    };
    for (const CapacityCase& c : cases) {
        SCOPED_TRACE(c.what);
        empty_backpack();
        set_capacity(c.usable, c.ad_unlocked);
        put(0, "backpack", 1, eng::Dict{{"capacity_bonus", double(c.bonus)}});
        // The rows share one player, so a cooldown left by the previous use must not decide the
        // next row.
        p->_item_cooldowns.clear();
        EXPECT_EQ(p->use_potion(0), c.accepted);
        EXPECT_EQ(p->inventory_capacity, c.accepted ? c.usable + c.bonus : c.usable);
        EXPECT_EQ(p->inventory.size(), p->inventory_capacity);
        // The item is used up only when the backpack grows; a refused one stays in its slot.
        EXPECT_EQ(p->inventory[0].is_null(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(toast(), "背包容量已满（上限 216 格），无法继续扩容");
        }
    }
}

TEST_F(Backpack, AdSlotsOpenOneByOneUntilTheUsableSlotsReachTheCeiling) {
    // Opening an ad slot moves it from locked to usable, so 195 + 21 reaches 216 without the sum
    // ever changing.
    set_capacity(195, 0);
    for (int i = 0; i < 21; ++i) ASSERT_TRUE(p->unlock_ad_slot()) << i;
    EXPECT_EQ(p->inventory_capacity, 216);
    EXPECT_EQ(p->locked_ad_slot_count(), 0);
    EXPECT_EQ(p->inventory.size(), 216);
    EXPECT_FALSE(p->unlock_ad_slot());

    // Here one ad slot is still locked, yet the usable slots alone have reached the ceiling. The
    // refusal must leave both counters as they were.
    set_capacity(216, 20);
    EXPECT_FALSE(p->unlock_ad_slot());
    EXPECT_EQ(p->inventory_capacity, 216);
    EXPECT_EQ(p->ad_slots_unlocked, 20);
    EXPECT_EQ(toast(), "背包容量已满（上限 216 格），无法继续解锁");
}

}  // namespace

namespace {

// A single-item type that an older save (or a tampered one) holds as a stack comes back one
// record per copy, so wearing, dropping or depositing one never takes the others along; the
// copies that find no empty slot stay on their record rather than vanish.
TEST_F(Backpack, ASavedStackOfSingleItemsComesBackOneRecordPerCopy) {
    struct Case {
        const char* what;
        // The sword and potion records take two slots ahead of the filler. INVENTORY_SIZE - 3
        // fillers thus leave one slot empty: one copy moves there and two stay together. With
        // INVENTORY_SIZE - 2 none is empty and all three stay on one record.
        int64_t filler;  // slots taken by other items in the save
        int64_t records, most_on_one;
    } cases[] = {
        {"room for every copy", 0, 3, 1},
        {"room for one more", Player::INVENTORY_SIZE - 3, 2, 2},
        {"no room at all", Player::INVENTORY_SIZE - 2, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Array saved;
        saved.push_back(eng::Dict{{"type", "sword"}, {"stats", game::item_db::gen_item_stats("sword", 1)}, {"count", 3}});
        saved.push_back(eng::Dict{{"type", "potion"}, {"stats", eng::Dict()}, {"count", 4}});
        for (int64_t i = 0; i < c.filler; ++i) saved.push_back(eng::Dict{{"type", "bow"}, {"count", 1}});
        // The same player loads each row, so loading has to replace the earlier inventory;
        // leftover swords would push the total above 3.
        p->apply_saved_state(eng::Dict{{"player", eng::Dict{{"inventory", saved}}}}, false);

        int64_t swords = 0, records = 0, most = 0;
        for (int64_t i = 0; i < p->inventory.size(); ++i) {
            if (type_at(i) != "sword") continue;
            ++records;
            swords += count_at(i);
            most = std::max(most, count_at(i));
        }
        EXPECT_EQ(swords, 3) << "no copy is lost";
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(most, c.most_on_one);
        // The potions also keep slot 1: split-off swords go to empty slots and don't push other
        // records along.
        EXPECT_EQ(count_at(1), 4) << "a stackable stays one stack";
    }
}

}  // namespace
