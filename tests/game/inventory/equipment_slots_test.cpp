// The equipment slots: the weapon table, the pairing rules, the level rule with a
// level-reducing passive, the hands and the armour family moving items to and from the
// backpack, locks that travel with the stats, and what a change of gear recounts.

#include <gtest/gtest.h>

#include "engine/render/skeleton3d.h"
#include "game/items/pickup.h"
#include "support/inventory_fixture.h"

namespace {

using game::Player;
using W = Player::W;

// Fixture for the gear tests. A worn item is kept as a hand kind and as a stats dictionary; the
// helpers read the type from the stats, so the tests can check the two against each other.
class EquipmentSlots : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        p = spawn();
    }
    /// An item record of the type at an item level.
    eng::Dict put_level(int64_t slot, const std::string& type, int64_t item_level) {
        return put(slot, type, 1, game::item_db::gen_item_stats(type, item_level, item_level));
    }
    std::string right_type() const { return eng::text(p->equip_right_stats, "type"); }
    std::string left_type() const { return eng::text(p->equip_left_stats, "type"); }
};

// Walks the whole catalogue, so a new held item without an entry in the weapon table fails here by
// its id.
TEST_F(EquipmentSlots, EveryHeldTypeOfTheCatalogueHasAHandKind) {
    for (const auto& [id, entry] : game::item_db::load_equip_config()) {
        const std::string slot = eng::text(entry.as_dict(), "slot");
        // Main, sub and ammo are the slots held in a hand. Armour, hats, boots and accessories
        // have no hand kind and are passed over.
        if (slot != "main" && slot != "sub" && slot != "ammo") continue;
        EXPECT_NE(Player::_type_to_weapon_enum(id.as_text()), W::NONE) << id;
    }
    // A shield variant shares the kind of the plain shield, while worn types and the empty type
    // give NONE.
    EXPECT_EQ(Player::_type_to_weapon_enum("shield_fangtian"), W::SHIELD);
    EXPECT_EQ(Player::_type_to_weapon_enum("necklace"), W::NONE);
    EXPECT_EQ(Player::_type_to_weapon_enum(""), W::NONE);
}

// A right and left type with the message expected for them; an empty message means the pair is
// allowed.
struct PairCase {
    const char* right;
    const char* left;
    const char* message;
};

// Bow with sword breaks two rules, since the off hand holds no arrows either, and the main weapon
// rule is the one reported. The arrow rule goes by the exact type: a bow refuses wood_arrow, while
// wood_bow may stand beside a shield. An empty hand fits with anything.
TEST_F(EquipmentSlots, ThePairingRulesNameTheFirstRuleBroken) {
    const std::vector<PairCase> cases = {
        {"sword", "spear", "只能装备一件主武器"},   {"bow", "sword", "只能装备一件主武器"},
        {"bow", "arrows", ""},                      {"arrows", "bow", ""},
        {"bow", "shield_round", "弓箭副手必须是箭矢"}, {"shield_round", "bow", "弓箭副手必须是箭矢"},
        {"bow", "wood_arrow", "弓箭副手必须是箭矢"},   {"wood_bow", "shield_round", ""},
        {"bow", "", ""},                            {"", "bow", ""},
        {"staff", "glove", ""},                     {"sword", "shield_round", ""},
    };
    for (const PairCase& c : cases) EXPECT_EQ(Player::_pair_error(c.right, c.left), c.message) << c.right << " | " << c.left;
}

TEST_F(EquipmentSlots, HandsTradeItemsWithTheBackpackSlotTheyCameFrom) {
    put(0, "bow");
    put(1, "sword");
    ASSERT_TRUE(p->equip_from_inventory(0, "right"));
    EXPECT_EQ(p->equip_right, W::BOW);
    EXPECT_TRUE(p->inventory[0].is_null());
    EXPECT_EQ(p->_attach_right->child_count(), 1);

    // The bow goes to slot 1, which the sword has just left, although slot 0 is lower and also
    // empty.
    ASSERT_TRUE(p->equip_from_inventory(1, "right"));
    EXPECT_EQ(right_type(), "sword");
    EXPECT_EQ(type_at(1), "bow");

    // Without a chosen slot the item goes to the lowest empty one, which is slot 0 here.
    ASSERT_TRUE(p->unequip_to_inventory("right"));
    EXPECT_EQ(type_at(0), "sword");
    EXPECT_EQ(p->equip_right, W::NONE);
    step();  // models leave at the end of the frame
    EXPECT_EQ(p->_attach_right->child_count(), 0);
    // The bow now fits the left hand because the right one is empty.
    EXPECT_TRUE(p->equip_from_inventory(1, "left"));
    EXPECT_EQ(p->equip_left, W::BOW);
    EXPECT_FALSE(p->unequip_to_inventory("right"));  // nothing in it
}

TEST_F(EquipmentSlots, TwoMainWeaponsAreRefusedAndTheBowRuleTakesTheOtherHandOff) {
    put(0, "sword");
    put(1, "spear");
    ASSERT_TRUE(p->equip_from_inventory(0, "right"));
    // Here the rule refuses, because the item in the way is a main weapon; only the shield case
    // below clears the other hand.
    EXPECT_FALSE(p->equip_from_inventory(1, "left"));
    EXPECT_EQ(toast(), "只能装备一件主武器");
    EXPECT_EQ(p->equip_left, W::NONE);
    EXPECT_EQ(type_at(1), "spear");

    // A bow into the right hand beside a shield: the shield makes way, the sword goes back.
    put(2, "shield_round");
    put(3, "bow");
    ASSERT_TRUE(p->equip_from_inventory(2, "left"));
    // Slots 0 and 2 are empty at this point. The shield goes to slot 0, and the sword takes slot
    // 3, which the bow leaves.
    ASSERT_TRUE(p->equip_from_inventory(3, "right"));
    EXPECT_EQ(right_type(), "bow");
    EXPECT_EQ(p->equip_left, W::NONE);
    EXPECT_EQ(type_at(3), "sword");
    EXPECT_EQ(slots_of("shield_round"), 1);
    EXPECT_EQ(type_at(0), "shield_round");  // the lowest empty slot when it was taken off
    EXPECT_EQ(toast(), "已卸下圆盾");

    // With no slot for the shield, the bow stays where it is.
    ASSERT_TRUE(p->unequip_to_inventory("right"));
    ASSERT_TRUE(p->equip_from_inventory(0, "left"));
    // The shield, the spear and the sword held slots 0, 1 and 3 when the bow was taken off, so it
    // went to slot 2.
    const int64_t bow_slot = 2;
    ASSERT_EQ(type_at(bow_slot), "bow");
    for (int64_t i = 0; i < p->inventory.size(); ++i)
        if (p->inventory[i].is_null()) put(i, "hat");
    // The bow's own slot does not count as room for the shield. The right hand is empty and
    // nothing would return to slot 2, yet the change is refused.
    EXPECT_FALSE(p->equip_from_inventory(bow_slot, "right"));
    EXPECT_EQ(toast(), "背包已满，无法卸下冲突装备");
    EXPECT_EQ(left_type(), "shield_round");
    EXPECT_EQ(type_at(bow_slot), "bow");
}

TEST_F(EquipmentSlots, SwappingHandsThatWouldBreakARuleChangesNothing) {
    put(0, "bow");
    // An odd count makes it visible that the number of arrows moves to the other hand along with
    // the type.
    put(1, "arrows", 37);
    ASSERT_TRUE(p->equip_from_inventory(0, "right"));
    ASSERT_TRUE(p->equip_from_inventory(1, "left"));
    p->swap_equipment_slots("right", "left");
    EXPECT_EQ(p->equip_right, W::ARROWS);
    EXPECT_EQ(p->equip_right_count, 37);
    EXPECT_EQ(p->equip_left, W::BOW);
    // The arrows are found in whichever hand holds them.
    EXPECT_EQ(p->_held_arrows(), 37);

    // A bow beside a sword cannot be swapped: the toast of the rule, and both stay.
    p->equip_right = W::BOW;
    // The fields are set directly because equipping would refuse this pair. The kind and the stats
    // of a hand have to be set together.
    p->equip_right_stats = game::item_db::gen_item_stats("bow");
    p->equip_left = W::SWORD;
    p->equip_left_stats = game::item_db::gen_item_stats("sword");
    // The rules are checked on the hands as they would be after the swap, and nothing moves until
    // they pass.
    p->swap_equipment_slots("right", "left");
    EXPECT_EQ(toast(), "只能装备一件主武器");
    EXPECT_EQ(right_type(), "bow");
    EXPECT_EQ(left_type(), "sword");
}

// One attempt to wear an item: its level, the player's level, whether the passive is in the
// loadout, and whether the item should end up worn.
struct LevelCase {
    const char* type;
    int64_t item_level;
    int player_level;
    bool passive;
    bool worn;
};

// The passive takes 2 off the required level. At player level 7 a level 9 sword needs 7 and is
// worn, a level 11 sword needs 9 and is refused, and without the passive the level 9 sword is
// refused too.
TEST_F(EquipmentSlots, TheLevelRuleCountsTheLevelReducingPassiveOfTheLoadout) {
    const std::vector<LevelCase> cases = {
        {"sword", 10, 1, false, false},     {"sword", 10, 10, false, true},
        {"boots", 12, 1, false, false},     {"boots", 12, 12, false, true},
        {"hat", 12, 1, false, false},       {"hat", 12, 12, false, true},
        {"armor_leather", 12, 1, false, false}, {"armor_leather", 12, 12, false, true},
        {"necklace", 12, 1, false, false},  {"necklace", 12, 12, false, true},
        {"sword", 9, 7, true, true},        {"sword", 11, 7, true, false},
        {"sword", 9, 7, false, false},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.item_level) + " at " + std::to_string(c.player_level) +
                     (c.passive ? " with the passive" : ""));
        // A new body for each case, so no skill or item carries over. The fixture's p has to
        // follow it, because the helpers work on p.
        Player* body = p = spawn();
        body->level = c.player_level;
        if (c.passive) {
            body->_learned_skills.push_back("dexterous_hands");
            body->_refresh_skill_repo();
            // Once a loadout is set only the passives in it act, so learning the skill is not
            // enough here.
            body->set_passive_equipped(eng::Array{"dexterous_hands", "", "", "", "", "", "", "", "", "", "", ""});
        }
        put_level(0, c.type, c.item_level);
        // The catalogue slot decides which equip method is called, as each kind of gear has its
        // own.
        const std::string slot = game::item_db::get_equip_slot(c.type);
        bool worn = false;
        if (slot == "main") worn = body->equip_from_inventory(0, "right");
        else if (slot == "boots") worn = body->equip_boots_from_inventory(0);
        else if (slot == "hat") worn = body->equip_hat_from_inventory(0);
        else if (slot == "armor") worn = body->equip_armor_from_inventory(0);
        else worn = body->equip_accessory_from_inventory(0);
        EXPECT_EQ(worn, c.worn);
        // The item leaves the backpack exactly when it is worn; a refusal keeps it in slot 0.
        EXPECT_EQ(body->inventory[0].is_null(), c.worn);
        if (!c.worn) {
            // The message names the reduced level and not the item's own: 9 for the level 11 sword
            // with the passive, 10 for the level 10 sword without it.
            EXPECT_EQ(toast(), "等级不足，需要 " + std::to_string(body->effective_required_level(
                                                     eng::dict_of(body->inventory[0].as_dict(), "stats"))) +
                                   " 级");
        }
        // The body is removed at the end of the frame, so the step clears it away before the next
        // case spawns its own.
        body->queue_free();
        step();
    }

    // The reduction: a level-4 item needs level 2 with the passive, and never less than 1.
    p = spawn();
    const eng::Dict level4 = game::item_db::gen_item_stats("sword", 4, 4);
    EXPECT_EQ(p->effective_required_level(level4), 4);
    p->_learned_skills.push_back("dexterous_hands");
    p->_refresh_skill_repo();  // without a loadout the whole repository acts
    EXPECT_EQ(p->effective_required_level(level4), 2);
    // 1 minus 2 would be below the lowest level, so the result is held at 1.
    EXPECT_EQ(p->effective_required_level(game::item_db::gen_item_stats("sword", 1, 1)), 1);
}

TEST_F(EquipmentSlots, EachWornSlotTakesOnlyItsOwnKind) {
    put(0, "necklace");
    // A refusal by kind leaves the necklace in slot 0, so the accessory call two lines down can
    // still use it.
    EXPECT_FALSE(p->equip_from_inventory(0, "right"));
    EXPECT_FALSE(p->equip_hat_from_inventory(0));
    EXPECT_TRUE(p->equip_accessory_from_inventory(0));
    EXPECT_EQ(eng::text(p->equip_accessory_stats, "type"), "necklace");
    EXPECT_EQ(p->_attach_neck->child_count(), 1);

    // A new hat pushes the old one into the slot it came from; boots have no model.
    put(1, "hat");
    put(2, "helmet_golden");
    ASSERT_TRUE(p->equip_hat_from_inventory(1));
    ASSERT_TRUE(p->equip_hat_from_inventory(2));
    EXPECT_EQ(eng::text(p->equip_hat_stats, "type"), "helmet_golden");
    EXPECT_EQ(type_at(2), "hat");
    // The old hat's model is removed at the end of the frame; counted before the step it could
    // still be there beside the new one.
    step();
    EXPECT_EQ(p->_attach_head->child_count(), 1);
    put(3, "boots");
    ASSERT_TRUE(p->equip_boots_from_inventory(3));

    // Taking off: to the chosen empty slot, else the lowest; nowhere to go leaves it worn.
    EXPECT_TRUE(p->unequip_hat_to_slot(10));
    EXPECT_EQ(type_at(10), "helmet_golden");
    step();
    EXPECT_EQ(p->_attach_head->child_count(), 0);
    EXPECT_TRUE(p->unequip_boots_to_slot(2));  // taken: the lowest empty slot instead
    // Slot 0 has been free since the necklace was put on.
    EXPECT_EQ(type_at(0), "boots");
    EXPECT_EQ(type_at(2), "hat");
    fill_backpack("potion");
    // With no slot chosen and none empty, the necklace and its model stay on.
    EXPECT_FALSE(p->unequip_accessory_to_slot());
    EXPECT_EQ(eng::text(p->equip_accessory_stats, "type"), "necklace");
    EXPECT_EQ(p->_attach_neck->child_count(), 1);
    EXPECT_FALSE(p->unequip_armor_to_slot());  // nothing worn
}

TEST_F(EquipmentSlots, AHandItemGoesBackToItsSlotOrTheLowestEmptyOneOrStays) {
    put(0, "sword");
    put(5, "potion");
    ASSERT_TRUE(p->equip_from_inventory(0, "right"));
    p->unequip_to_inventory_slot("right", 5);  // occupied: the lowest empty slot takes it
    EXPECT_EQ(type_at(0), "sword");
    EXPECT_EQ(type_at(5), "potion");
    ASSERT_TRUE(p->equip_from_inventory(0, "right"));
    // Slot 0 is empty too and lower, so landing in slot 7 shows that a free chosen slot wins.
    p->unequip_to_inventory_slot("right", 7);
    EXPECT_EQ(type_at(7), "sword");
    ASSERT_TRUE(p->equip_from_inventory(7, "right"));
    fill_backpack("potion");
    p->unequip_to_inventory_slot("right", 7);
    EXPECT_EQ(right_type(), "sword");
    // A model marked for removal would be gone after this step, so a count of 1 proves that the
    // refused call never touched it.
    step();
    EXPECT_EQ(p->_attach_right->child_count(), 1);
    // A slot number beyond the backpack does no harm: there is no empty slot to fall back on, and
    // the sword stays in the hand.
    p->unequip_to_inventory_slot("right", 99);
    EXPECT_EQ(right_type(), "sword");
}

TEST_F(EquipmentSlots, ALockTravelsWithTheStatsUntilTheItemIsDropped) {
    put(0, "sword");
    // The temporary Dict refers to the same record, so setting the flag on it changes the item in
    // the slot.
    eng::Dict(p->inventory[0].as_dict()).set("locked", true);  // a lock on the record alone
    ASSERT_TRUE(p->equip_from_inventory(0, "right"));
    EXPECT_TRUE(p->is_equip_locked("right"));
    // Equipping moves the lock into the stats. They go along to the hand and back, while the
    // backpack record is made anew.
    EXPECT_TRUE(game::item_db::is_stats_locked(p->equip_right_stats));

    ASSERT_TRUE(p->unequip_to_inventory("right"));
    EXPECT_TRUE(p->is_item_locked(0));
    EXPECT_FALSE(p->inventory[0].as_dict().has("locked"));  // the record's own flag stays away
    ASSERT_TRUE(p->equip_from_inventory(0, "right"));
    EXPECT_TRUE(p->is_equip_locked("right"));

    // The return value tells whether there was an item to act on: an empty hand and an unknown
    // slot name both give false.
    EXPECT_TRUE(p->set_equip_locked("right", false));
    EXPECT_FALSE(p->is_equip_locked("right"));
    EXPECT_EQ(toast(), "铁剑 已解锁");
    EXPECT_TRUE(p->set_equip_locked("right", true));
    EXPECT_FALSE(p->set_equip_locked("left", true));
    EXPECT_FALSE(p->is_equip_locked("left"));
    EXPECT_FALSE(p->set_equip_locked("belt", true));

    // Dropping works on a locked item and clears the lock, so the pickup on the ground carries
    // none.
    EXPECT_TRUE(p->drop_equipment("right"));
    EXPECT_EQ(p->equip_right, W::NONE);
    EXPECT_EQ(toast(), "铁剑 已解锁并丢弃");
    ASSERT_EQ(pickups().size(), 1u);
    EXPECT_FALSE(game::item_db::is_stats_locked(pickups()[0]->equip_stats));
    EXPECT_FALSE(p->drop_equipment("right"));

    // The armour family drops the same way; a worn piece without a type falls back.
    p->equip_armor_stats = eng::Dict{{"defense", 3.0}, {"locked", true}};
    EXPECT_TRUE(p->drop_armor());
    EXPECT_TRUE(p->equip_armor_stats.empty());
    ASSERT_EQ(pickups().size(), 2u);
    // The stats hold no type, so the pickup gets the golden armour's.
    EXPECT_EQ(pickups()[1]->pickup_type, "armor_golden");
    EXPECT_FALSE(p->drop_hat());
}

TEST_F(EquipmentSlots, ChangingASetTierCutsTheShieldAndTheHitPointsFollowTheMaximum) {
    put(0, "gold_sword");
    put(1, "armor_golden");
    put(2, "helmet_golden");
    ASSERT_TRUE(p->equip_from_inventory(0, "right"));
    ASSERT_TRUE(p->equip_armor_from_inventory(1));
    // Full hit points make the later check meaningful, because a lower maximum then has to pull
    // them down.
    p->_hp = p->_total_max_hp();
    // Far above any allowed shield, so the new tier must cut it. The limit is 0.3 of the maximum
    // hit points as they are after the hat is on.
    p->_shield = 10000.0;
    ASSERT_TRUE(p->equip_hat_from_inventory(2));  // a third piece: a new tier
    EXPECT_EQ(p->get_set_active("golden_set"), 3);
    EXPECT_DOUBLE_EQ(p->_shield, 0.3 * p->_total_max_hp());
    // The skill comes with the third piece and goes when the set drops back to two.
    EXPECT_TRUE(p->skill_repo().has("full_armament"));

    const double shield = p->_shield;
    const double before = p->_total_max_hp();
    ASSERT_TRUE(p->unequip_armor_to_slot());  // back to two pieces
    EXPECT_LT(p->_total_max_hp(), before);
    EXPECT_DOUBLE_EQ(p->_hp, p->_total_max_hp());
    // Losing a tier may cut the shield again but must never raise it.
    EXPECT_LE(p->_shield, shield);
    EXPECT_FALSE(p->skill_repo().has("full_armament"));
}

}  // namespace
