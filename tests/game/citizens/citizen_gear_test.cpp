// What a citizen wears and the gifts it takes: the greedy choice with its set gains,
// pruning down to the worn pieces, a single give from the backpack with its refusals, a
// batch of gifts with potions, and the gear put on a live body.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "game/citizens/citizen_gear.h"
#include "game/citizens/citizen_system.h"
#include "game/citizens/citizen_team.h"
#include "game/combat/level_system.h"
#include "game/items/item_db.h"
#include "game/npc/npc.h"
#include "support/player_fixture.h"
#include "tests/game/citizens/citizen_fixture.h"

namespace {

namespace gear = game::citizen_gear;
using game::BuildState;

// Builds the flat stats record that a pool entry is. Extra keys such as `defense`, `hp` or
// `locked` are merged in beside the three basic ones, so a test names just the stats it cares
// about.
eng::Dict piece(const char* type, int64_t level, double attack, eng::Dict more = {}) {
    eng::Dict d{{"type", type}, {"level", level}, {"attack", attack}};
    d.merge(more, true);
    return d;
}

// The town's state lives outside the fixture and outlasts a single test, so it is reset on both
// sides: no citizen leaks in from an earlier test or out to a later one.
class CitizenGearTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        // A fixed seed keeps anything drawn at random the same from run to run.
        eng::random::seed(49);
        town().reset();
    }
    void TearDown() override {
        town().reset();
        GameDataTest::TearDown();
    }
    static BuildState& town() { return game::build_state_ref::get_state(nullptr); }
    // Returns the record that the town itself holds, not a snapshot: tests hand the uid to the
    // gear functions and then read the new level or pool straight from this Dict.
    static eng::Dict citizen(int64_t level, eng::Array pool, eng::Dict birth = {}) {
        return town().add_citizen(eng::Dict{{"name", "阿桂"}, {"level", level}, {"gear_pool", pool}, {"birth_set", birth}});
    }
};

// Follows one pool through choosing, scoring and pruning. The first checks pin the set gain: a
// wood sword alone completes no tier and gains 0, a wood shield beside it makes two pieces and
// gains something, and a piece of no set gains 0.
TEST_F(CitizenGearTest, TheChoiceWearsOnePiecePerSlotAtItsLevelAndASetPieceGainsOnlyWhenItCompletesATier) {
    const eng::Dict sword = piece("wood_sword", 1, 1), shield = piece("shield_wood", 1, 0);
    EXPECT_EQ(gear::set_gain(eng::Array(), sword), 0.0);
    EXPECT_GT(gear::set_gain(eng::Array{sword}, shield), 0.0);
    EXPECT_EQ(gear::set_gain(eng::Array{sword}, piece("sword", 1, 3)), 0.0) << "a piece of no set";

    // Eight wearables for a level-30 citizen, two of a set, and one out of reach.
    eng::Array pool{piece("wood_sword", 1, 1), piece("shield_wood", 1, 0), piece("sword", 1, 5), piece("spear", 1, 4),
                    piece("armor_wood", 1, 0, {{"defense", 3}}), piece("hat", 1, 0, {{"defense", 1}}),
                    piece("helmet_wood", 1, 0, {{"defense", 2}}), piece("boots_wood", 1, 0), piece("staff", 99, 9999),
                    eng::Dict{{"type", ""}}, 5};
    // The pool also holds an entry with a blank type and a bare number, so choosing and pruning
    // must get past malformed entries as well as the level 99 staff.
    eng::Dict c = citizen(30, pool);
    // A deep copy is needed, because the pool is shared with the record: compared with itself, a
    // changed pool would still look equal.
    const eng::Array before = eng::array_of(c, "gear_pool").duplicate(true);
    const eng::Array worn = gear::select(c);
    EXPECT_EQ(eng::array_of(c, "gear_pool"), before) << "choosing changes nothing";
    EXPECT_LE(worn.size(), 6);
    std::set<std::string> slots;
    for (const eng::Var& w : worn) {
        // `insert` reports false in `second` when the slot is already in the set, so a second
        // piece for one slot fails here.
        EXPECT_TRUE(slots.insert(game::item_db::get_equip_slot(eng::text(w.as_dict(), "type"))).second) << "one per slot";
        EXPECT_NE(eng::text(w.as_dict(), "type"), "staff");
    }
    int64_t wood = 0;
    for (const eng::Var& w : worn) wood += game::item_db::get_equip_set_id(eng::text(w.as_dict(), "type")) == "wood_set";
    EXPECT_GE(wood, 3) << "the set's tiers outweigh the plain pieces' stats";
    // With the attack 5 sword in the main hand, the wood sword is left out, and the three or more
    // wood pieces counted above have to come from the other slots.
    EXPECT_TRUE(gear::_in_worn(worn, piece("sword", 1, 5))) << "the main hand goes to the stronger sword, the set completes elsewhere";

    // Taken before pruning, as the value to hold: dropping pieces that nobody wears must leave the
    // score where it was. The second prune must then find nothing left to remove.
    const double score = gear::total_score(c);
    EXPECT_GT(gear::prune_to_worn(c), 0);
    EXPECT_EQ(gear::all_gear(c).size(), worn.size());
    EXPECT_EQ(gear::prune_to_worn(c), 0);
    EXPECT_DOUBLE_EQ(gear::total_score(c), score);
    EXPECT_EQ(eng::whole(gear::summary(c), "unworn_count"), 0);

    // Out of reach alone: nothing worn.
    EXPECT_TRUE(gear::select(citizen(1, eng::Array{piece("staff", 99, 9999)})).empty());
    // Three equal pieces of one slot: one worn.
    EXPECT_EQ(gear::select(citizen(5, eng::Array{piece("sword", 1, 5), piece("sword", 1, 5), piece("sword", 1, 5)})).size(), 1);
}

// The birth set starts with the wood sword and the pool with a shield of the same set. Pruning
// moves the worn shield across, so the pieces go from 1 to 2 and the pool ends empty, with nothing
// lost.
TEST_F(CitizenGearTest, AWornGiftOfTheBirthSetsOwnSetMovesIntoTheBirthSet) {
    eng::Dict c = citizen(10, eng::Array{piece("shield_wood", 1, 0)},
                          eng::Dict{{"set_id", "wood_set"}, {"pieces", eng::Array{eng::Dict{{"type", "wood_sword"}, {"stats", piece("wood_sword", 1, 1)}}}}});
    gear::prune_to_worn(c);
    EXPECT_EQ(eng::array_of(eng::dict_of(c, "birth_set"), "pieces").size(), 2);
    EXPECT_TRUE(eng::array_of(c, "gear_pool").empty());
    const eng::Array lines = eng::array_of(gear::summary(c), "set_lines");
    ASSERT_EQ(lines.size(), 1);
    // The line reads: 2 pieces, the 2-piece tier is active, the next tier is at 3. It counts the
    // born piece and the gifted one together.
    EXPECT_NE(lines[0].as_text().find("2 件 → 已激活 2 件档（下一档 3 件）"), std::string::npos) << lines[0].as_text();
}

// The batch mixes a strong spear, weak spears, both kinds of potion, a building and two malformed
// entries. The last two must add nothing to any tally.
TEST_F(CitizenGearTest, ABatchDrinksPotionsKeepsOnlyWhatRaisesTheScoreAndDiscardsTheRest) {
    eng::Dict c = citizen(5, eng::Array{piece("sword", 1, 5)});
    const std::string uid = eng::text(c, "uid");
    const eng::Array batch{
        eng::Dict{{"type", "spear"}, {"stats", piece("spear", 1, 500)}, {"count", 1}},
        eng::Dict{{"type", "spear"}, {"stats", piece("spear", 1, 1)}, {"count", 3}},
        eng::Dict{{"type", "potion_exp"}, {"stats", eng::Dict()}, {"count", 1}},
        eng::Dict{{"type", "potion"}, {"stats", eng::Dict()}, {"count", 2}},
        eng::Dict{{"type", "lord_manor"}, {"count", 1}},
        eng::Dict{{"type", ""}}, 7,
    };
    const eng::Dict r = gear::accept_gift_items(nullptr, uid, batch);
    EXPECT_EQ(eng::whole(r, "equipped"), 1);
    // The attack 500 spear pushes out the attack 5 sword that the citizen came with, and the sword
    // then leaves the pool, which is why at least one piece is pruned below.
    EXPECT_EQ(eng::whole(r, "replaced"), 1);
    // Discards are counted in units, not entries: the stack of three spears counts 3.
    EXPECT_EQ(eng::whole(r, "discarded"), 3 + 2 + 1) << "the three weak spears, two potions, a building";
    EXPECT_EQ(eng::whole(r, "exp"), 5000);
    EXPECT_GE(eng::whole(r, "pruned"), 1);
    EXPECT_GT(eng::num(r, "score_after"), eng::num(r, "score_before"));
    EXPECT_GT(eng::whole(c, "level"), 5);
    ASSERT_EQ(gear::all_gear(c).size(), 1);
    EXPECT_EQ(eng::num(gear::all_gear(c)[0].as_dict(), "attack"), 500);

    // A potion before a piece above the level lets it be worn.
    eng::Dict low = citizen(1, eng::Array());
    // The sword needs level 8 and the citizen is level 1, so it can be worn only if the potion's
    // experience is applied first. The entries also show that `stats` may be absent on a potion
    // and `count` on a single piece.
    const eng::Dict lifted = gear::accept_gift_items(
        nullptr, eng::text(low, "uid"),
        eng::Array{eng::Dict{{"type", "potion_exp"}, {"count", 1}}, eng::Dict{{"type", "sword"}, {"stats", piece("sword", 8, 10)}}});
    EXPECT_EQ(eng::whole(lifted, "equipped"), 1);

    // A thousand million potions settle at once: the cap, no experience kept there.
    const eng::Dict flood = gear::accept_gift_items(nullptr, uid, eng::Array{eng::Dict{{"type", "potion_exp"}, {"count", 1'000'000'000}}});
    EXPECT_EQ(eng::whole(c, "level"), game::level_system::max_level());
    EXPECT_EQ(eng::whole(c, "exp"), 0);
    // The report gives the full amount, 5000 × 1,000,000,000 = 5 × 10^12, even though the level
    // stopped at the cap. The `int64_t` is needed because the product does not fit in 32 bits.
    EXPECT_EQ(eng::whole(flood, "exp"), int64_t(5000) * 1'000'000'000);

    // For an unknown citizen a full batch and an empty one give equal results, so nothing in the
    // batch is tallied.
    EXPECT_EQ(gear::accept_gift_items(nullptr, "c_404", batch), gear::accept_gift_items(nullptr, "c_405", eng::Array()));
}

TEST_F(CitizenGearTest, AGiveTakesOneUnitOfAWearableAndRefusesEverythingElseUnchanged) {
    eng::Dict c = citizen(5, eng::Array());
    const std::string uid = eng::text(c, "uid");
    // With six slots the valid indexes are 0 to 5, which makes 6 and -1 the nearest bad ones on
    // either side.
    CitizenPlayerFake player(6);
    player.backpack = eng::Array{eng::Dict{{"type", "potion"}, {"stats", eng::Dict()}, {"count", 3}},
                                 eng::Dict{{"type", "sword"}, {"stats", piece("sword", 1, 5)}, {"count", 1}},
                                 eng::Dict{{"type", "spear"}, {"stats", piece("spear", 1, 4, {{"locked", true}})}, {"count", 1}},
                                 eng::Dict{{"type", "spear"}, {"stats", 3}, {"count", 1}}, eng::Var(),
                                 eng::Dict{{"type", "lord_manor"}, {"stats", eng::Dict()}, {"count", 1}}};
    const eng::Array untouched = player.backpack.duplicate(true);
    // Each row breaks one condition and keeps the rest valid, so the reason returned can be tied
    // to that condition. The unknown citizen and the missing giver both point at slot 1, the one
    // slot that would be accepted.
    const struct {
        const char* uid;
        eng::Node* who;
        int64_t index;
        const char* reason;
    } refusals[] = {
        {"c_404", &player, 1, gear::GIVE_GONE},        {uid.c_str(), nullptr, 1, gear::GIVE_NO_BACKPACK},
        {uid.c_str(), &player, 6, gear::GIVE_BAD_SLOT}, {uid.c_str(), &player, -1, gear::GIVE_BAD_SLOT},
        {uid.c_str(), &player, 4, gear::GIVE_EMPTY_SLOT}, {uid.c_str(), &player, 0, gear::GIVE_NOT_WEARABLE},
        {uid.c_str(), &player, 5, gear::GIVE_NOT_WEARABLE}, {uid.c_str(), &player, 3, gear::GIVE_BAD_STATS},
        {uid.c_str(), &player, 2, gear::GIVE_LOCKED},
    };
    for (const auto& r : refusals) {
        const eng::Dict got = gear::give(r.who, r.uid, r.index);
        EXPECT_FALSE(eng::flag(got, "ok"));
        EXPECT_EQ(eng::text(got, "reason"), r.reason) << r.index;
    }
    EXPECT_EQ(player.backpack, untouched);
    EXPECT_TRUE(eng::array_of(c, "gear_pool").empty());

    const eng::Dict given = gear::give(&player, uid, 1);
    EXPECT_TRUE(eng::flag(given, "ok"));
    EXPECT_TRUE(eng::flag(given, "worn"));
    EXPECT_GE(eng::num(given, "score_after"), eng::num(given, "score_before"));
    // Giving the last unit leaves a null slot, not a stack with count 0, and the other slots keep
    // their indexes.
    EXPECT_TRUE(player.backpack[1].is_null());
    // One refresh in total, so the refusals before this give triggered none.
    EXPECT_EQ(player.refreshes, 1);
    ASSERT_EQ(eng::array_of(c, "gear_pool").size(), 1);
    EXPECT_EQ(eng::text(eng::array_of(c, "gear_pool")[0].as_dict(), "type"), "sword");

    // A piece too high to wear: the give is done, the piece is gone, `worn` says so.
    player.backpack[1] = eng::Dict{{"type", "sword"}, {"stats", piece("sword", 50, 99)}, {"count", 2}};
    // Level 50 is beyond this level 5 citizen. One of the two swords is still spent, 2 down to 1,
    // while the pool stays at the single sword given earlier.
    const eng::Dict lost = gear::give(&player, uid, 1);
    EXPECT_TRUE(eng::flag(lost, "ok"));
    EXPECT_FALSE(eng::flag(lost, "worn"));
    EXPECT_EQ(eng::whole(player.backpack[1].as_dict(), "count"), 1);
    EXPECT_EQ(eng::array_of(c, "gear_pool").size(), 1);
}

class CitizenBodyGearTest : public testing_support::PlayerTest {};

TEST_F(CitizenBodyGearTest, GearOnALiveBodyRaisesItsMaximumWithoutHealingIt) {
    BuildState& town = game::build_state_ref::get_state(&tree);
    // The citizen's scene has to match the one rebuilt below, or no body would be made for it.
    eng::Dict c = town.add_citizen(eng::Dict{{"name", "阿桂"}, {"template", "refugee_guard"}, {"level", 5}, {"scene", WORLD_SCENE}});
    const std::string uid = eng::text(c, "uid");
    auto* player = world->add_child(std::make_unique<CitizenPlayerFake>());
    ASSERT_EQ(game::citizen_system::rebuild_for_scene(world, player, WORLD_SCENE).size(), 1u);
    // The cast gives null both for a missing body and for a node of another type, and the assert
    // stops the test before the pointer is used.
    auto* body = dynamic_cast<game::Npc*>(game::citizen_team::live_citizen(&tree, uid));
    ASSERT_NE(body, nullptr);
    const double max_before = body->_total_max_hp();
    const double regen_before = body->_total_hp_regen();
    EXPECT_DOUBLE_EQ(body->hp(), max_before) << "a fresh citizen starts full";
    // Well below the maximum, so that any healing would show: the armour adds 20 to the maximum,
    // yet health must stay at 20 and not rise with it.
    body->set_hp(20.0);

    c.set("gear_pool", eng::Array{piece("armor_wood", 1, 0, {{"hp", 20}, {"hp_regen", 3}})});
    gear::apply_to_live(&tree, uid, c);
    EXPECT_NEAR(body->_total_max_hp(), max_before + 20.0, 1e-6);
    EXPECT_DOUBLE_EQ(body->hp(), 20.0);
    EXPECT_NEAR(body->_total_hp_regen(), regen_before + 3.0, 1e-6);

    // Without the keep flag the body fills up; with it and less gear, it is clamped.
    gear::apply_to_node(body, c);
    EXPECT_DOUBLE_EQ(body->hp(), body->_total_max_hp());
    // Health now stands at the raised maximum. Taking the armour away lowers that maximum by 20,
    // so even with the keep flag health must come down to the new limit.
    c.set("gear_pool", eng::Array());
    gear::apply_to_node(body, c, true);
    EXPECT_DOUBLE_EQ(body->hp(), body->_total_max_hp());
    EXPECT_NEAR(body->_total_max_hp(), max_before, 1e-6);
}

}  // namespace
