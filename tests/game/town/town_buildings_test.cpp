// The building side of the town record as the placer, edit mode and sieges use it:
// uids, the city-hall rules, hit points, names, the bag with continuous placing, and
// the city following its hall.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "game/town/build_state.h"
#include "game/town_bodies/build_placer.h"
#include "support/town_player_fake.h"

namespace {

using game::BuildState;

// Scenes are told apart by this text: a placed building stores it, and the rules of placing
// compare it with the city's.
constexpr const char* GREEN = "scenes/GreenCity";
constexpr const char* MAPLE = "scenes/MapleCity";

TEST(TownBuildings, UidsFollowTheHighestNumberAndIgnoreOthers) {
    BuildState town;
    // The first building of an empty town gets number 1.
    EXPECT_EQ(eng::text(town.add_placed("wall_stone", GREEN, {}, 0.0), "uid"), "b_1");

    town.reset();
    // Only b_1 and b_7 count. x_99 has another prefix, b_x and b_ have no number, the long one
    // does not fit 64 bits, and the last is the largest signed 64-bit value, where adding one
    // would overflow. So the highest is 7 and the next uid is b_8.
    for (const char* uid : {"b_1", "b_7", "x_99", "b_x", "b_", "b_123456789012345678901234567890", "b_9223372036854775807"})
        town.placed.push_back(eng::Dict{{"uid", uid}, {"type", "wall_stone"}, {"scene", GREEN}});
    const eng::Dict eighth = town.add_placed("house_small", GREEN, {1, 2, 3}, 0.5);
    EXPECT_EQ(eng::text(eighth, "uid"), "b_8") << "foreign, odd and oversized suffixes count as 0";
    // The full shape of a new entry: the position is stored as floating-point numbers, the hit
    // points start at the type's maximum, and there is one null per bed, here one for house_small.
    EXPECT_EQ(eighth, eng::Dict({{"uid", "b_8"}, {"type", "house_small"}, {"scene", GREEN}, {"pos", eng::Array{1.0, 2.0, 3.0}},
                                 {"yaw", 0.5}, {"hp", 800.0}, {"beds", eng::Array{nullptr}}, {"ever_occupied", false}}));

    town.remove_placed("b_8");
    town.remove_placed("b_7");
    // With b_8 and b_7 gone the highest number left is 1. A uid is thus unique among the standing
    // buildings but not over time, and one kept after a removal may later name another building.
    EXPECT_EQ(eng::text(town.add_placed("lamp_post", GREEN, {}, 0.0), "uid"), "b_2") << "the highest number is given again";
}

TEST(TownBuildings, CityHallRulesOfPlacing) {
    BuildState town;
    // exclude is the uid of a building to leave out of the hall check; reason is empty when
    // placing is allowed.
    struct Case {
        const char* type;
        const char* scene;
        const char* exclude;
        bool ok;
        const char* reason;
    };
    // Before there is a hall, the hall itself may go into any scene and other types have to wait
    // for it.
    const Case without_hall[] = {
        {"lord_manor", MAPLE, "", true, ""},
        {"house_small", GREEN, "", false, BuildState::NEED_HALL},
    };
    for (const Case& c : without_hall) {
        const eng::Dict r = town.can_place(c.type, c.scene, true, c.exclude);
        EXPECT_EQ(eng::flag(r, "ok"), c.ok) << c.type;
        EXPECT_EQ(eng::text(r, "reason"), c.reason) << c.type;
    }

    const std::string hall = eng::text(town.add_placed("lord_manor", GREEN, {}, 0.0), "uid");
    // Set by hand to keep this case to the rules of placing; reconcile_city, which derives the
    // city from the halls, has a test of its own.
    town.set_city(GREEN);
    // Excluding b_99, which does not exist, changes nothing, while excluding b_1 lets the hall
    // move even to another scene. An empty scene name counts as outside the city.
    const Case with_hall[] = {
        {"lord_manor", GREEN, "", false, BuildState::HALL_EXISTS},
        {"lord_manor", MAPLE, "b_99", false, BuildState::HALL_EXISTS},
        {"lord_manor", MAPLE, "b_1", true, ""},  // the hall being moved does not count against itself
        {"house_small", GREEN, "", true, ""},
        {"house_small", MAPLE, "", false, BuildState::OUTSIDE_CITY},
        {"wall_stone", "", "", false, BuildState::OUTSIDE_CITY},
    };
    // The table names b_1 outright, so its rows mean nothing if the hall got another uid.
    ASSERT_EQ(hall, "b_1");
    for (const Case& c : with_hall) {
        // Both values of the third argument must give the same answer and the same reason in these
        // cases.
        for (const bool buildable : {true, false}) {
            const eng::Dict r = town.can_place(c.type, c.scene, buildable, c.exclude);
            EXPECT_EQ(eng::flag(r, "ok"), c.ok) << c.type << " in " << c.scene << " excluding " << c.exclude;
            EXPECT_EQ(eng::text(r, "reason"), c.reason) << c.type << " in " << c.scene;
        }
    }
}

TEST(TownBuildings, ContinuousPlacingFollowsTheBagAndTheHall) {
    BuildState town;
    EXPECT_TRUE(town.continuous_place);
    EXPECT_EQ(town.bag_capacity, 60);
    EXPECT_FALSE(town.has_city());
    EXPECT_FALSE(town.should_continue_placing("wall_stone"));

    town.add_to_bag("wall_stone", 2);
    town.add_to_bag("wall_stone", 1);
    town.add_to_bag("wall_wood");
    ASSERT_EQ(town.bag.size(), 2);
    // Taking is all or nothing: asking for 4 of 3 fails and leaves the 3 in place.
    EXPECT_FALSE(town.remove_from_bag("wall_stone", 4)) << "too few pieces";
    EXPECT_EQ(town.bag_count("wall_stone"), 3);
    EXPECT_TRUE(town.remove_from_bag("wall_stone", 0));
    EXPECT_TRUE(town.remove_from_bag("wall_stone", -5)) << "a negative count takes nothing and adds nothing";
    EXPECT_EQ(town.bag_count("wall_stone"), 3);
    // Counts the stack of three down to 2 and then 1; placing goes on as long as a piece of that
    // type is left.
    for (int left : {2, 1}) {
        ASSERT_TRUE(town.remove_from_bag("wall_stone"));
        EXPECT_EQ(town.bag_count("wall_stone"), left);
        EXPECT_TRUE(town.should_continue_placing("wall_stone"));
    }
    ASSERT_TRUE(town.remove_from_bag("wall_stone"));
    EXPECT_FALSE(town.should_continue_placing("wall_stone")) << "a wall_wood in the bag is no wall_stone";
    EXPECT_EQ(town.bag, eng::Array({eng::Dict{{"type", "wall_wood"}, {"count", 1}}})) << "the emptied stack is gone";
    // The player's switch outranks the stock: one wall_wood is still in the bag.
    town.continuous_place = false;
    EXPECT_FALSE(town.should_continue_placing("wall_wood"));

    town.continuous_place = true;
    // Stock alone does not decide for the hall. Two go into the bag, yet the first one placed ends
    // the run, because a town has room for one.
    town.add_to_bag("lord_manor", 2);
    EXPECT_TRUE(town.should_continue_placing("lord_manor"));
    town.add_placed("lord_manor", GREEN, {}, 0.0);
    EXPECT_TRUE(town.has_city());
    EXPECT_FALSE(town.should_continue_placing("lord_manor"));
}

TEST(TownBuildings, AFullBagTakesHeldTypesAndRefundsButNoNewType) {
    BuildState town;
    // Fills the bag to its last place with one piece of each type.
    for (int i = 0; i < BuildState::BUILD_CAPACITY_BASE; ++i) ASSERT_TRUE(town.add_to_bag("type_" + std::to_string(i)));
    EXPECT_TRUE(town.add_to_bag("type_3", 2));
    EXPECT_EQ(town.bag_count("type_3"), 3);
    EXPECT_FALSE(town.add_to_bag("wall_wood"));

    const std::string uid = eng::text(town.add_placed("wall_wood", GREEN, {}, 0.0), "uid");
    EXPECT_FALSE(town.recycle(uid).empty());
    // Here the capacity of 60 is exceeded on purpose: refusing the 61st stack would destroy the
    // building the player took down.
    EXPECT_EQ(town.bag.size(), 61) << "a recycled building always returns to the bag";
    EXPECT_EQ(town.bag_count("wall_wood"), 1);
    town.refund_to_bag("wall_wood", 2);
    // A refund of nothing adds no stack, so the bag stays at 61, while wall_wood grows to 1 + 2 =
    // 3.
    town.refund_to_bag("lamp_post", 0);
    EXPECT_EQ(town.bag.size(), 61);
    EXPECT_EQ(town.bag_count("wall_wood"), 3);
}

TEST(TownBuildings, DamageDestroyAndRecycle) {
    BuildState town;
    const std::string wall = eng::text(town.add_placed("wall_stone", GREEN, {}, 0.0), "uid");
    // wall_stone starts with 1200, so a hit of 200 leaves 1000.
    EXPECT_EQ(town.damage_placed(wall, 200), eng::Dict({{"hp", 1000.0}, {"dead", false}}));
    EXPECT_EQ(town.damage_placed(wall, -50), eng::Dict({{"hp", 1000.0}, {"dead", false}})) << "no healing by a negative hit";
    // Hit points stop at 0 instead of going negative. The entry itself stays until destroy_placed
    // or a like call takes it out.
    EXPECT_EQ(town.damage_placed(wall, 99999), eng::Dict({{"hp", 0.0}, {"dead", true}}));
    EXPECT_FALSE(town.get_placed(wall).empty()) << "the caller removes a destroyed building";
    // get_placed hands out the stored entry, so this erases the field in the town itself.
    town.get_placed(wall).erase("hp");
    // 1200 - 1 = 1199: an entry from which the field is missing is treated as undamaged, not as
    // destroyed.
    EXPECT_EQ(eng::num(town.damage_placed(wall, 1), "hp"), 1199.0) << "missing hit points read as the maximum";
    // An unknown uid gives 0 hit points with dead false, so callers must go by dead and not by a
    // value of 0.
    EXPECT_EQ(town.damage_placed("b_404", 10), eng::Dict({{"hp", 0.0}, {"dead", false}}));

    EXPECT_EQ(eng::text(town.destroy_placed(wall), "uid"), wall);
    EXPECT_EQ(town.bag_count("wall_stone"), 0) << "destroyed is gone, not refunded";
    EXPECT_TRUE(town.destroy_placed(wall).empty());

    const std::string palisade = eng::text(town.add_placed("wall_wood", GREEN, {}, 0.0), "uid");
    town.relocate(palisade, {4, 0, 5}, 1.5);
    // Turning replaces the yaw of 1.5 given by relocate and leaves the position alone.
    town.rotate_entry(palisade, 2.25);
    EXPECT_EQ(town.get_placed(palisade).get("pos"), eng::Var(eng::Array{4.0, 0.0, 5.0}));
    EXPECT_EQ(eng::num(town.get_placed(palisade), "yaw"), 2.25);
    town.relocate("b_404", {1, 1, 1}, 0);  // nothing to move: no change, no entry made
    EXPECT_EQ(town.placed.size(), 1);
    town.recycle(palisade);
    EXPECT_EQ(town.bag_count("wall_wood"), 1);
}

TEST(TownBuildings, NamesAreTrimmedAndCutInCharacters) {
    BuildState town;
    const std::string house = eng::text(town.add_placed("house_small", GREEN, {}, 0.0), "uid");
    EXPECT_EQ(town.placed_name(house), "小屋");

    // Sixteen characters between pairs of spaces. The trim has to come before the cut, or the
    // leading spaces would use up two of the twelve places. In UTF-8 each of these characters
    // takes three bytes, so twelve bytes would hold just four.
    EXPECT_TRUE(town.set_placed_name(house, "  一二三四五六七八九十甲乙丙丁戊己  "));
    EXPECT_EQ(town.placed_name(house), "一二三四五六七八九十甲乙") << "twelve characters, not twelve bytes";
    // A name of nothing but spaces removes the field instead of storing an empty text, and the
    // type's own name shows again.
    EXPECT_TRUE(town.set_placed_name(house, "   "));
    EXPECT_FALSE(town.get_placed(house).has("name"));
    EXPECT_EQ(town.placed_name(house), "小屋");
    EXPECT_FALSE(town.set_placed_name("b_404", "家"));

    // The given name belongs to the placed entry and goes with it, so recycled houses can share
    // one stack.
    town.set_placed_name(house, "老宅");
    town.recycle(house);
    EXPECT_EQ(town.placed_name(house), "");
    EXPECT_EQ(town.bag, eng::Array({eng::Dict{{"type", "house_small"}, {"count", 1}}})) << "a bag stack carries no name";
}

TEST(TownBuildings, TheCityFollowsTheFirstHallAndItsLossIsReportedOnce) {
    BuildState town;
    TownPlayerFake player;
    // The halls get b_1 and b_2 in this order, and the first in the list decides the city,
    // whatever scene the second stands in.
    town.add_placed("lord_manor", MAPLE, {}, 0.0);
    town.add_placed("lord_manor", GREEN, {}, 0.0);
    town.reconcile_city(&player);
    EXPECT_EQ(town.city_scene, MAPLE);
    EXPECT_EQ(town.lord_manor_placed_count(), 2);

    town.destroy_placed("b_1");
    town.reconcile_city(&player);
    // With b_1 gone, the remaining hall takes over and the city moves to its scene.
    EXPECT_EQ(town.city_scene, GREEN);
    town.recycle("b_2");
    // A hall in the bag counts as owned but founds no city, so the next call has to clear the
    // scene.
    EXPECT_TRUE(town.has_lord_manor()) << "the recycled hall is in the bag";
    town.reconcile_city(&player);
    town.reconcile_city(&player);
    town.reconcile_city(nullptr);
    EXPECT_EQ(town.city_scene, "");
    // One report for all the calls above: neither the move from one city to the other nor the
    // repeated calls without a city clear the return point again.
    EXPECT_EQ(player.cleared_return_points, 1);

    // Sets a city with no hall standing, so the next call has a loss to handle with a node that
    // cannot take the report.
    town.set_city(GREEN);
    eng::Node not_a_player("Crate");
    town.reconcile_city(&not_a_player);  // a node without the role is not called
    EXPECT_EQ(town.city_scene, "");
}

TEST(BuildPlacerRef, FindsOnlyThePlacerOfTheCurrentScene) {
    eng::SceneTree tree;
    EXPECT_EQ(game::build_placer_ref::get_placer(nullptr), nullptr);
    EXPECT_EQ(game::build_placer_ref::get_placer(&tree), nullptr) << "no current scene";

    auto scene = std::make_unique<eng::Node>("GreenCity");
    eng::Node* holder = scene->make_child<eng::Node>("Holder");
    // Placed one level too deep on purpose: the lookup has to look at the scene's direct children
    // and no further.
    holder->make_child<game::BuildPlacer>();  // deeper than a direct child
    tree.change_scene_to_node(std::move(scene), GREEN);
    tree.step(0.0);
    EXPECT_EQ(game::build_placer_ref::get_placer(&tree), nullptr);

    auto* placer = tree.current_scene()->make_child<game::BuildPlacer>();
    // The deeper placer is still in the tree, so comparing pointers shows that the direct child
    // was the one found.
    EXPECT_EQ(game::build_placer_ref::get_placer(&tree), placer);
}

}  // namespace
