// The whole player record at its richest comes back equal to itself, key by key; a record
// tampered in its items loses none of the items that are valid, and the next save is sound.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "engine/core/json.h"
#include "game/items/forge_system.h"
#include "support/inventory_fixture.h"

namespace {

using game::Player;

class RecordRoundTrip : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        // A fixed seed makes the rolled stats the same on each run, so a failure can be repeated.
        eng::random::seed(21);
        p = spawn("male_a", {3.0f, 0.0f, -2.0f});
    }
    /// Rolled stats of the type, enhanced, socketed, with a gem and a forge skill, maybe locked.
    static eng::Dict forged(const char* type, int seed) {
        eng::Dict s = game::item_db::gen_item_stats(type, 12);
        // The enhancement runs from 4 to 12 and wraps every nine seeds: seed 1 gives 5, seed 8
        // gives 12, seed 9 gives 4 again.
        s.set(game::forge_system::STAT_ENHANCE_KEY, 4 + seed % 9);
        s.set(game::forge_system::STAT_SOCKETS_KEY, 3);
        s.set(game::forge_system::STAT_GEMS_KEY, eng::Array{eng::Dict{{"key", "crit"}, {"value", 0.07}}});
        s.set(game::forge_system::STAT_FORGE_SKILLS_KEY, eng::Array{"whirlwind"});
        // Seeds divisible by three are locked, so the record holds locked and unlocked gear side
        // by side.
        if (seed % 3 == 0) s.set("locked", true);
        return s;
    }
    /// Every key of the record, each compared on its own so a failure names the key.
    static void expect_same_record(const eng::Dict& a, const eng::Dict& b) {
        // The key lists are compared first because the loop walks the keys of a alone and would
        // pass over a key found only in b.
        EXPECT_EQ(a.keys(), b.keys());
        for (const eng::Var& key : a.keys()) EXPECT_EQ(a.get(key), b.get(key)) << key.as_text();
    }
};

TEST_F(RecordRoundTrip, TheRichestRecordComesBackEqualKeyByKey) {
    p->equip_right = Player::W::GOLD_SWORD;
    p->equip_right_stats = forged("gold_sword", 1);
    p->equip_left = Player::W::SHIELD;
    p->equip_left_stats = forged("shield_golden", 2);
    p->equip_boots_stats = forged("boots_golden", 3);
    p->equip_hat_stats = forged("helmet_golden", 4);
    p->equip_armor_stats = forged("armor_golden", 5);
    p->equip_accessory_stats = forged("necklace", 6);
    p->inventory_capacity = Player::MAX_INVENTORY_CAPACITY;
    p->ad_slots_unlocked = Player::AD_LOCKED_SLOTS;
    p->inventory.resize(Player::MAX_INVENTORY_CAPACITY);
    const char* kinds[] = {"sword", "bow", "helmet_golden", "armor_golden", "boots_golden", "necklace"};
    for (int i = 0; i < Player::MAX_INVENTORY_CAPACITY; ++i) {
        // Slots 9, 19, 29 and so on hold potion stacks of 10, 20, 30 and so on, which mixes counts
        // above one with the single pieces of gear.
        if (i % 10 == 9) {
            put(i, "potion", 1 + i, game::item_db::gen_item_stats("potion"));
            continue;
        }
        const eng::Dict stats = forged(kinds[i % 6], i);
        // The lock is written both in the stats and on the slot itself, and the two have to agree;
        // slot 3, for example, carries it in both places.
        p->inventory[i] = eng::Dict{{"type", kinds[i % 6]}, {"stats", stats}, {"count", 1}, {"locked", eng::flag(stats, "locked")}};
    }
    // The binding points at slot 9, which the loop above filled with potions, so it names an item
    // that is really there.
    p->quick_bindings[0] = eng::Dict{{"kind", "item"}, {"slot", 9}, {"type", "potion"}};
    p->quick_bindings[4] = eng::Dict{{"kind", "skill"}, {"id", "triple_slash"}};
    eng::Array warehouse, storage;
    // Thirty pets, w0 to w29, with dogs at even and cats at odd numbers. Only w3 is a favorite,
    // and w5 is the pet that pet_slots names below.
    for (int i = 0; i < 30; ++i)
        warehouse.push_back(eng::Dict{{"uid", "w" + std::to_string(i)}, {"type", i % 2 ? "cat" : "dog"}, {"level", 1 + i},
                                      {"name", "宠物" + std::to_string(i)}, {"aptitude", 50}, {"favorite", i == 3}});
    for (int i = 0; i < 12; ++i) storage.push_back(eng::Dict{{"uid", "s" + std::to_string(i)}, {"type", "cat"}, {"level", 2}});
    p->_pet_warehouse = warehouse;
    p->pet_storage = storage;
    // Both capacities lie above the number of pets stored, 40 for 30 and 30 for 12, so nothing has
    // to be cut on loading.
    p->pet_capacity = 40;
    p->pet_storage_capacity = 30;
    p->pet_slot_count = 2;
    // Three entries stand beside a slot count of 2, and the middle one is both filled and
    // recalled, so the lists must come back with their positions kept.
    p->pet_slots = eng::Array{"", "w5", ""};
    p->pet_recalled = eng::Array{false, true, false};
    p->_item_cooldowns = eng::Dict{{"potion", 1.5}, {"return_scroll", 40.0}};
    p->_skill_cooldowns = eng::Dict{{"triple_slash", 2.5}};
    p->bound_return_scene = "scenes/GreenCity";
    p->bound_return_pos = {4.0f, 0.0f, -3.0f};
    p->_city_registered = eng::Array{"scenes/GreenCity"};
    p->gold = 123456;
    p->shop_bought = eng::Dict{{"smith#0", 3}};
    p->add_shop_bought_weekly("smith", 1, 2);
    p->set_facing_yaw(0.75);
    // The fields above were written directly, so the change hook is called by hand before the
    // record is collected.
    p->_on_inventory_changed();
    const eng::Dict saved = p->collect_save_state();
    // A shortened inventory would make the comparison below weaker without failing it, so the full
    // length is required first.
    ASSERT_EQ(eng::array_of(saved, "inventory").size(), Player::MAX_INVENTORY_CAPACITY);

    // Through the JSON text, as the save file carries it.
    const eng::Var record = eng::json::parse_or_null(eng::json::print(eng::Dict{{"player", saved}}));
    ASSERT_TRUE(record.is_dict());
    // A second body receives the record, so nothing in the result can be left over from the one
    // that was saved.
    Player* body = spawn("male_a");
    body->apply_saved_state(record.as_dict());
    expect_same_record(body->collect_save_state(), saved);
}

TEST_F(RecordRoundTrip, TamperedItemsLoseNoValidItemAndTheNextSaveIsSound) {
    // Far beyond the range of int64_t, so the count has to be clamped to the largest value instead
    // of converted as it stands.
    const double huge = 1e30;
    const double nan = std::nan("");
    struct Case {
        const char* what;
        eng::Var count;
        int64_t kept;  // 0: the slot comes back empty
    } cases[] = {
        {"minus five", -5, 0},   {"zero", 0, 0},          {"huge", huge, std::numeric_limits<int64_t>::max()},
        {"a text", "7", 1},      {"not a number", nan, 1}, {"a list", eng::Array{3}, 1},
        {"missing", eng::Var(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the backpack and the worn gear: every other key is missing.
        eng::Dict potion{{"type", "potion"}, {"stats", eng::Dict{{"type", "potion"}, {"heal", 30.0}}}};
        // A null count stands for the missing key: the entry is then stored without any count at
        // all.
        if (!c.count.is_null()) potion.set("count", c.count);
        // Of the five inventory entries the first three name a type. The unknown type must survive
        // with its count of 2, the bow without stats or count becomes one bow, and the list and
        // the entry without a type are dropped.
        const eng::Dict record{
            {"inventory", eng::Array{potion, eng::Dict{{"type", "no_such_item"}, {"count", 2}}, eng::Dict{{"type", "bow"}},
                                     eng::Array{"sword"}, eng::Dict{{"stats", eng::Dict{{"attack", 3}}}}}},
            {"equip", eng::Dict{{"right", eng::Dict{{"w", 42}, {"type", "sword"}, {"stats", eng::Dict()}}},
                                {"left", eng::Array{"shield"}},
                                {"hat", eng::Dict{{"type", "helmet_golden"}, {"stats", eng::Dict{{"type", "helmet_golden"}}}}}}},
            {"quick_bindings", eng::Dict{{"0", 1}}},
            {"pet_warehouse", eng::Dict{{"type", "cat"}}},
            {"return_scene", "scenes/GreenCity"},
            {"return_pos", eng::Dict{{"x", 1}}},
        };
        // Each case gets its own body, so items of one case cannot be counted in the next.
        Player* body = spawn("male_a");
        body->apply_saved_state(eng::Dict{{"player", record}});
        step();

        const std::map<std::string, int64_t> wanted = {{"no_such_item", 2}, {"bow", 1}};
        // Reading an absent type through the brackets yields 0, which is how a dropped potion
        // matches a kept value of 0. The sword is asked for with count instead, which adds no
        // entry.
        std::map<std::string, int64_t> held;
        for (const eng::Var& slot : body->inventory)
            if (slot.is_dict()) held[eng::text(slot.as_dict(), "type")] += eng::whole(slot.as_dict(), "count", 1);
        for (const auto& [type, count] : wanted) EXPECT_EQ(held[type], count) << type;
        // Counts of -5 and 0 empty the slot, 1e30 becomes the largest int64_t, and a text, a list,
        // a NaN or no count at all leaves one potion.
        EXPECT_EQ(held["potion"], c.kept);
        EXPECT_EQ(held.count("sword"), 0u) << "the sword is worn, not copied";
        EXPECT_EQ(body->equip_right, Player::W::SWORD) << "a hand kind no hand has is looked up by the type";
        EXPECT_EQ(eng::text(body->equip_hat_stats, "type"), "helmet_golden");
        // The saved position has x alone, and such a partial position is read as the origin.
        EXPECT_EQ(body->bound_return_pos, glm::vec3(0.0f));
        EXPECT_TRUE(body->_pet_warehouse.empty());

        const eng::Dict next = body->collect_save_state();
        // Only six keys went in, yet the next save has its full set of 40. A key added to or
        // removed from the player record changes this number.
        EXPECT_EQ(next.size(), 40);
        const std::string text = eng::json::print(next);
        // JSON has no notation for NaN, so a NaN count must not reach the printed text.
        EXPECT_EQ(text.find("nan"), std::string::npos);
        EXPECT_TRUE(eng::json::parse_or_null(text).is_dict());
        // The body is freed and a step is run before the next case spawns its own.
        body->queue_free();
        step();
    }
}

}  // namespace
