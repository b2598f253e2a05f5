// What a character wears and carries: birth gear rolled at its level, the slot rules,
// set tiers and the skills they bring, and the gifts the apprentice knight takes.

#include <algorithm>

#include "engine/core/random.h"
#include "game/items/item_db.h"
#include "npc_fixture.h"

namespace {

using game::Npc;
using testing_support::NpcTest;

// Fixture for gear rules. Most tests build a body through bare(), which wears only what the test
// lists, so nothing random can fill a slot a check depends on.
class NpcGear : public NpcTest {
protected:
    /// A plain body with a skeleton and its hands, no birth roll: the items and skills given.
    Npc* bare(int64_t level, eng::Array items = {}, eng::Array skills = {}) {
        // The fields must be set before add_child: callers read slots, backpack and skills as soon
        // as this returns, without a step in between. An empty random_items keeps chance items
        // out.
        auto npc = std::make_unique<Npc>();
        npc->level = level;
        npc->birth_items = std::move(items);
        npc->random_items = eng::Array();
        npc->birth_skills = std::move(skills);
        Npc* placed = scene->add_child(std::move(npc));
        // The count already includes the new body, so each one lands 3 units further along x than
        // the last and they don't overlap.
        placed->set_global_position({float(scene->child_count()) * 3.0f, 0, 0});
        return placed;
    }
    // The level is passed twice and the tests rely on the item having exactly it: at level 5,
    // item("sword", 6) is refused while item("sword", 5) is worn.
    static eng::Dict item(const char* type, int64_t level) { return game::item_db::gen_item_stats(type, level, level); }
    // Each name becomes its own record with a count of 1. A name listed twice gives two records,
    // which is how a test makes the second one stack on the first.
    static eng::Array entries(std::initializer_list<const char*> types) {
        eng::Array out;
        for (const char* t : types) out.push_back(eng::Dict{{"type", t}, {"count", 1}});
        return out;
    }
    // Returns the skill ids in repository order, so comparing with a list checks the order and
    // catches duplicates too.
    static std::vector<std::string> repo(const Npc* npc) {
        std::vector<std::string> out;
        for (const eng::Var& id : npc->_skill_repo) out.push_back(id.as_text());
        return out;
    }
};

TEST_F(NpcGear, BirthGearIsRolledBetweenSeventyPercentOfTheLevelAndTheLevel) {
    // A fixed seed makes the rolls, and so any failure, repeatable.
    eng::random::seed(19);
    for (int64_t level : {1, 3, 10, 37}) {
        SCOPED_TRACE(level);
        // Whole-number division rounds the bound down: level 37 gives 259 / 10 = 25, level 3 gives
        // 21 / 10 = 2, and level 1 gives 0, which is raised to 1.
        const int64_t lowest = std::max<int64_t>(1, level * 7 / 10);
        // Several bodies are rolled at each level, because a single roll could fall inside the
        // range by luck.
        for (int i = 0; i < 8; ++i) {
            Npc* npc = bare(level, entries({"sword", "hat", "armor_golden", "boots_golden"}));
            for (std::string_view slot : Npc::GIFT_SLOTS) {
                const eng::Dict stats = *npc->_slot_stats(slot);
                // Four items are given, so other slots stay empty and have no level to check. The
                // count of 4 after the loop guards this skip: without it, a body that wore nothing
                // would pass.
                if (stats.empty()) continue;
                const int64_t got = game::item_db::get_stats_level(stats);
                EXPECT_GE(got, lowest) << slot;
                EXPECT_LE(got, level) << slot;
            }
            EXPECT_EQ(npc->_equipped_types().size(), 4u);
        }
    }
}

// The calls form one sequence on one body and each relies on the slots left by those before it.
// The result is 1 when the item is put on, 0 when it joins a stack and -1 when it is refused.
TEST_F(NpcGear, TheSlotRulesPutRefuseOrStack) {
    Npc* npc = bare(5);
    EXPECT_EQ(npc->_try_equip_type("sword", item("sword", 6)), -1) << "an item above the level";
    EXPECT_EQ(npc->_try_equip_type("sword", item("sword", 5)), 1);
    EXPECT_EQ(npc->_try_equip_type("spear", item("spear", 1)), -1) << "never two main weapons";
    // The refused spear must not have slipped into the free left hand either.
    EXPECT_FALSE(game::item_db::is_main_weapon(npc->_equip_left_stats));
    EXPECT_EQ(npc->_try_equip_type("arrows", item("arrows", 1)), 1);
    EXPECT_EQ(eng::text(npc->_equip_left_stats, "type"), "arrows");
    EXPECT_EQ(npc->_try_equip_type("arrows", item("arrows", 1)), 0) << "more of the same ammunition stacks";
    EXPECT_EQ(npc->_equip_left_count, 2);
    // The left hand holds arrows, so the shield has to be refused outright. Count and type are
    // read again to show that the refusal changed neither.
    EXPECT_EQ(npc->_try_equip_type("shield_round", item("shield_round", 1)), -1) << "a shield is never one more arrow";
    EXPECT_EQ(npc->_equip_left_count, 2);
    EXPECT_EQ(eng::text(npc->_equip_left_stats, "type"), "arrows");
    EXPECT_EQ(npc->_try_equip_type("hat", item("hat", 1)), 1);
    EXPECT_EQ(npc->_try_equip_type("hat", item("hat", 1)), -1) << "the head is taken";
    EXPECT_EQ(npc->_try_equip_type("potion", item("potion", 1)), -1) << "a consumable is never worn";
}

// The records are taken in order: the first arrows fill the left hand, the second raise the count
// to 2, and the shield then finds the hand taken. An item refused at birth is kept in the
// backpack, not lost.
TEST_F(NpcGear, ABirthShieldBesideArrowsGoesToTheBackpack) {
    Npc* npc = bare(5, entries({"arrows", "arrows", "shield_round"}));
    EXPECT_EQ(eng::text(npc->_equip_left_stats, "type"), "arrows");
    EXPECT_EQ(npc->_equip_left_count, 2);
    ASSERT_EQ(npc->_inventory.size(), 1);
    EXPECT_EQ(eng::text(npc->_inventory[0].as_dict(), "type"), "shield_round");
}

TEST_F(NpcGear, ShippedTypesWearWhatTheyAreBornWith) {
    Npc* raider = spawn_npc("orc_raider", {0, 0, 0});
    ASSERT_TRUE(raider);
    EXPECT_EQ(eng::text(raider->_equip_right_stats, "type"), "sword");
    EXPECT_EQ(eng::text(raider->_equip_hat_stats, "type"), "hat");
    ASSERT_TRUE(raider->_attach_right.get());
    // Wearing an item and showing it are separate: the slot holds the stats, the attach point
    // holds the visible node. Both are checked.
    EXPECT_EQ(raider->_attach_right->child_count(), 1) << "the sword is shown";

    Npc* wizard = spawn_npc("ghost_wizard", {5, 0, 0});
    ASSERT_TRUE(wizard);
    EXPECT_EQ(eng::text(wizard->_equip_armor_stats, "type"), "cape_black");
    EXPECT_EQ(eng::text(wizard->_equip_hat_stats, "type"), "mage_hat_black");
    EXPECT_EQ(eng::text(wizard->_equip_left_stats, "type"), "mage_glove_black");
    EXPECT_EQ(eng::text(wizard->_equip_accessory_stats, "type"), "mage_necklace_black");
    // One child at each point means that every worn piece is shown, and shown once.
    for (eng::Node3D* point : {wizard->_attach_torso.get(), wizard->_attach_head.get(), wizard->_attach_left.get(),
                               wizard->_attach_neck.get()}) {
        ASSERT_TRUE(point);
        EXPECT_EQ(point->child_count(), 1) << point->name();
    }
}

TEST_F(NpcGear, UnknownItemIdsInATypeAreSkipped) {
    Npc* npc = bare(5, entries({"no_such_item", "sword"}));
    // The sword after the unknown id must still be worn, so a bad entry is passed over without
    // ending the birth roll. It leaves nothing in the backpack.
    EXPECT_EQ(npc->_equipped_types(), std::vector<std::string>{"sword"});
    EXPECT_TRUE(npc->_inventory.empty());
}

TEST_F(NpcGear, TheGoldenSetsTiersAddUpAndItsSkillFollowsThePieces) {
    // A body without gear gives the baseline: no pieces, no active tier and an empty bonus cache.
    Npc* bare_npc = bare(30);
    EXPECT_EQ(bare_npc->get_set_count("golden_set"), 0);
    EXPECT_EQ(bare_npc->get_set_active("golden_set"), 0);
    EXPECT_TRUE(bare_npc->_set_bonus_stats_cache.empty());
    EXPECT_EQ(bare_npc->get_set_count(""), 0);

    Npc* npc = bare(30, entries({"gold_sword", "armor_golden", "helmet_golden"}), eng::Array{"holy_light"});
    EXPECT_EQ(npc->get_set_count("golden_set"), 3);
    EXPECT_EQ(npc->get_set_active("golden_set"), 3);
    EXPECT_NEAR(eng::num(npc->_set_bonus_stats_cache, "hp_regen", 0), 4.0, 1e-9) << "tier 2 stays at tier 3";
    EXPECT_NEAR(eng::num(npc->_set_bonus_stats_cache, "speed", 0), 0.7, 1e-9);
    // The birth skill comes first and the set's skill is added after it; the order is part of the
    // check.
    EXPECT_EQ(repo(npc), (std::vector<std::string>{"holy_light", "full_armament"}));
    // Kept so that the loss of the third piece can be measured as a difference, whatever else adds
    // to the speed.
    const double speed_with_three = npc->_total_stat("speed");

    // Writing to the slot directly goes round the equip path, so the refresh has to be called by
    // hand before the tier, the bonus cache and the skills are read.
    npc->_equip_hat_stats = eng::Dict();
    npc->_refresh_skill_repo();
    EXPECT_EQ(npc->get_set_active("golden_set"), 2);
    EXPECT_NEAR(eng::num(npc->_set_bonus_stats_cache, "hp_regen", 0), 4.0, 1e-9);
    // The total falls by 0.35, half of the 0.7 the cache held with three pieces, while hp_regen
    // stays at 4.0 with two.
    EXPECT_NEAR(npc->_total_stat("speed"), speed_with_three - 0.35, 1e-9);
    EXPECT_EQ(repo(npc), std::vector<std::string>{"holy_light"});

    // With the helmet back the list must match the first one exactly, so the set's skill returns
    // once and not as a duplicate.
    npc->_equip_hat_stats = item("helmet_golden", 30);
    npc->_refresh_skill_repo();
    EXPECT_EQ(repo(npc), (std::vector<std::string>{"holy_light", "full_armament"}));
}

TEST_F(NpcGear, GiftsAreWornWhenBetterAndDiscardedOtherwise) {
    // One knight goes through all cases, so their order counts. The strong hat of the first case
    // is what the weaker one is measured against, and the level 20 hat is offered while he is
    // still below that level, before the experience potion raises him.
    Npc* knight = bare(10);
    const eng::Dict strong_hat{{"type", "hat"}, {"level", 1}, {"defense", 30.0}};
    const eng::Dict weak_hat{{"type", "hat"}, {"level", 1}, {"defense", 5.0}};
    // By defense alone this hat would win, 99 against 30; only its level keeps it off a level 10
    // body.
    const eng::Dict high_hat{{"type", "hat"}, {"level", 20}, {"defense", 99.0}};
    struct Case {
        const char* what;
        eng::Array records;
        int64_t equipped, replaced, discarded, exp;
    } cases[] = {
        {"a hat onto an empty head", {eng::Dict{{"type", "hat"}, {"stats", strong_hat}, {"count", 1}}}, 1, 0, 0, 0},
        {"a weaker hat", {eng::Dict{{"type", "hat"}, {"stats", weak_hat}, {"count", 1}}}, 0, 0, 1, 0},
        {"a hat above the level", {eng::Dict{{"type", "hat"}, {"stats", high_hat}}}, 0, 0, 1, 0},
        {"three healing potions", {eng::Dict{{"type", "potion"}, {"stats", eng::Dict()}, {"count", 3}}}, 0, 0, 3, 0},
        {"an experience potion without stats of its own",
         {eng::Dict{{"type", "potion_exp"}, {"stats", eng::Dict()}, {"count", 1}}}, 0, 0, 0, 5000},
        {"records without a type", {eng::Var(3), eng::Dict{{"count", 2}}}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A deep copy, so that an item altered in place would show up as well as one added.
        const eng::Array inventory_before = knight->_inventory.duplicate(true);
        const int64_t level_before = knight->level;
        const eng::Dict r = knight->accept_gift_items(c.records);
        // The default of -1 makes a missing key fail, where a default of 0 would pass for most of
        // the cases.
        EXPECT_EQ(eng::whole(r, "equipped", -1), c.equipped);
        EXPECT_EQ(eng::whole(r, "replaced", -1), c.replaced);
        EXPECT_EQ(eng::whole(r, "discarded", -1), c.discarded);
        EXPECT_EQ(eng::whole(r, "exp", -1), c.exp);
        EXPECT_EQ(eng::whole(r, "other", -1), 0);
        EXPECT_EQ(knight->_inventory, inventory_before) << "gifts never land in the backpack";
        if (c.exp > 0) {
            EXPECT_GT(knight->level, level_before);
        }
    }
    EXPECT_DOUBLE_EQ(eng::num(knight->_equip_hat_stats, "defense", 0), 30.0) << "the strong hat stays";

    // A better hat replaces the worn one.
    const eng::Dict better{{"type", "hat"}, {"level", 1}, {"defense", 40.0}};
    // The record has no count and still counts as one item. Replacing adds to both numbers: the
    // hat is equipped and the old one replaced.
    const eng::Dict r = knight->accept_gift_items({eng::Dict{{"type", "hat"}, {"stats", better}}});
    EXPECT_EQ(eng::whole(r, "equipped", 0), 1);
    EXPECT_EQ(eng::whole(r, "replaced", 0), 1);
    EXPECT_DOUBLE_EQ(eng::num(knight->_equip_hat_stats, "defense", 0), 40.0);
}

TEST_F(NpcGear, TwoPiecesOfASetScoreAtLeastTheirSumAndAGiftHandFollowsTheWeapons) {
    const eng::Dict armor = item("armor_golden", 10), helmet = item("helmet_golden", 10);
    // Six slots, with the helmet at index 2, the armour at index 4 and the others empty.
    const std::array<eng::Dict, 6> both{eng::Dict(), eng::Dict(), helmet, eng::Dict(), armor, eng::Dict()};
    // The pair must beat the sum of its pieces by at least 1.0, so a gift that completes a pair
    // can be worth more than its own stats.
    EXPECT_GE(Npc::_gift_total_score(both), Npc::_gift_stats_score(armor) + Npc::_gift_stats_score(helmet) + 1.0);

    Npc* npc = bare(10);
    EXPECT_EQ(npc->_gift_target_slot("sword"), "right");
    EXPECT_EQ(npc->_gift_target_slot("shield_round"), "left");
    npc->_try_equip_type("sword", item("sword", 5));
    EXPECT_EQ(npc->_gift_target_slot("spear"), "right") << "a main weapon replaces the main weapon";
    // Both hands are now full, so the answer for the arrows can't come from a free hand. It has to
    // come from which hand holds the main weapon.
    npc->_equip_left_stats = item("shield_round", 5);
    EXPECT_EQ(npc->_gift_target_slot("arrows"), "left") << "the hand without the main weapon";
    EXPECT_EQ(npc->_gift_target_slot("potion"), "");
}

}  // namespace
