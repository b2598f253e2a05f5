// The town record through the save file's own JSON text: a rich town comes back equal
// key by key, older saves come back with what they lack, and tampered saves lose
// only what is broken and save cleanly again.
#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/json.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"

namespace {

using game::BuildState;

// Fills town states, either by playing them through the BuildState methods or by loading
// hand-written JSON, and checks what a load makes of them. The main path is collect_save_state,
// printed text, parsed record, apply_saved_state on a fresh BuildState, and then a second
// collect_save_state to compare with the first. Comparing the two saved records covers whatever
// the save holds without a check per field. Direct checks beside it pin counts, limits and uids,
// so that a load which loses the same thing twice still shows.
constexpr const char* GREEN = "scenes/GreenCity";
constexpr const char* CAMP = "scenes/ForestCamp";

// The save writes the record as tab-indented JSON with sorted keys, and reads every number back as a real.
eng::Dict through_save_text(const eng::Dict& record) {
    // Going through real text matters because a Dict handed over directly would keep its number
    // types and so hide a loader that cannot take reals.
    const std::string text = eng::json::print(record, {.indent = "\t", .sort_keys = true});
    return eng::json::parse_or_null(text).as_dict();
}

eng::Dict parse(const char* json) { return eng::json::parse_or_null(json).as_dict(); }

// The key lists are compared first because the loop walks only a, so a key found only in b would
// go unnoticed. Comparing value by value then names the key that differs, where one comparison of
// whole records would print both.
void expect_equal_key_by_key(const eng::Dict& a, const eng::Dict& b) {
    EXPECT_EQ(a.keys(), b.keys());
    for (const auto& [key, value] : a) EXPECT_EQ(value, b.get(key)) << key.as_text();
}

class TownSave : public ::testing::Test {
protected:
    // The wall clock is pinned because loading fills a missing last_produce with the current time.
    // The older-save test can then expect exactly 1,750,000,000.
    void SetUp() override { eng::clock::set_fake_unix_time(1'750'000'000.0); }
    void TearDown() override { eng::clock::use_real_clock(); }
};

// Gives as many parts of the record as it can a value that differs from a fresh town's, since a
// field left at its default would compare equal even if the save dropped it.
TEST_F(TownSave, ARichTownComesBackEqualKeyByKey) {
    BuildState town;
    town.add_to_bag("lord_manor");
    // Adding the hall and taking it out again must leave no empty stack behind, or the bag count
    // of 61 below would be 62.
    town.remove_from_bag("lord_manor");
    town.add_placed("lord_manor", GREEN, {-12.5f, 0.2f, 30}, 0.785);
    town.set_city(GREEN);
    const std::string house = eng::text(town.add_placed("house_medium", GREEN, {3, 0, 4}, 1.57), "uid");
    town.set_placed_name(house, "铁匠之家");
    town.add_placed("lamp_post", CAMP, {1, 0, 1}, 0);
    // 333.25 has an exact binary form, so the remaining hit points are a fraction that can be
    // compared for equality after the text.
    town.damage_placed(eng::text(town.add_placed("wall_stone", GREEN, {5, 0, 5}, 0), "uid"), 333.25);
    for (int i = 0; i < 60; ++i) town.add_to_bag("kind_" + std::to_string(i), i + 1);
    // The sixty kinds already fill a bag of the default capacity of 60. A refund goes in all the
    // same, so the save has to carry a bag that is over its capacity.
    town.refund_to_bag("wall_wood", 2);  // the 61st stack
    ASSERT_EQ(town.bag.size(), 61);

    eng::Dict smith = town.add_citizen(eng::Dict{{"name", "老铁"}, {"profession", "blacksmith"}, {"level", 12}, {"scene", GREEN},
                                                 {"gear_pool", eng::Array{eng::Dict{{"type", "sword"}, {"attack", 31.5}}}},
                                                 {"birth_set", eng::Dict()}});
    // occupy_bed marks the house's side and returns which bed it gave. The citizen's own side,
    // house_uid and bed_index, is written by the caller, and both sides have to agree before
    // saving.
    const eng::Dict bed = town.occupy_bed("c_1", house);
    smith.set("house_uid", bed.get("house_uid"));
    smith.set("bed_index", bed.get("bed_index"));
    town.add_citizen(eng::Dict{{"name", "阿药"}, {"profession", "alchemist"}, {"level", 40}, {"scene", GREEN}, {"exp", 12.5}});
    town.store_add("sword", eng::Dict{{"type", "sword"}, {"attack", 33}}, 1, "c_1");
    town.store_add("potion", {}, 4, "c_2");
    town.store_add("return_scroll", {}, 1);
    town.expand_store_ad();
    town.expand_store_ad();
    town.set_teamed_uid("c_2");
    town.refugee_pool.set("refugee_GreenCity#0", eng::Dict{{"type", "refugee_smith"}, {"level", 3}, {"recruited", false}});
    // A fresh town has this on, so only false shows that the setting is really saved and read.
    town.continuous_place = false;

    const eng::Dict saved = through_save_text(town.collect_save_state());
    BuildState restored;
    restored.apply_saved_state(saved);
    expect_equal_key_by_key(restored.collect_save_state(), town.collect_save_state());
    EXPECT_EQ(restored.placed_name(house), "铁匠之家");
    // One sword, four potions and one scroll make 6 pieces. The count is of pieces and not of the
    // three stacks.
    EXPECT_EQ(restored.store_count(), 6);
    EXPECT_EQ(restored.store_capacity(), 17);
    // The uid counters have to go on after a load. Hall, house, lamp and wall took b_1 to b_4, so
    // the next building is b_5, and with two citizens known the next is c_3.
    EXPECT_EQ(eng::text(restored.add_placed("lamp_post", CAMP, {}, 0), "uid"), "b_5");
    EXPECT_EQ(eng::text(restored.add_citizen({}), "uid"), "c_3");
}

// The two buildings differ on purpose: b_1 has no hit points at all and b_2 has 0. Both come back
// at their type's full value, 1200 for the stone wall and 800 for the small house.
TEST_F(TownSave, OlderSavesComeBackWithWhatTheyLack) {
    BuildState town;
    town.apply_saved_state(parse(R"({"placed": [{"uid": "b_1", "type": "wall_stone", "scene": "scenes/GreenCity"},
                                                {"uid": "b_2", "type": "house_small", "scene": "scenes/GreenCity", "hp": 0}],
                                     "citizens": [{"uid": "c_1", "profession": "grocer", "level": 3}],
                                     "city_scene": "scenes/GreenCity"})"));
    EXPECT_EQ(eng::num(town.get_placed("b_1"), "hp"), 1200.0);
    EXPECT_EQ(eng::num(town.get_placed("b_2"), "hp"), 800.0) << "spent hit points come back whole";
    // A missing bed list is rebuilt with one null, meaning a free bed, for the single place a
    // small house offers.
    EXPECT_EQ(eng::array_of(town.get_placed("b_2"), "beds"), eng::Array({nullptr}));
    const eng::Dict citizen = town.citizen_by_uid("c_1");
    EXPECT_EQ(citizen.get("gear_pool"), eng::Var(eng::Array()));
    EXPECT_EQ(eng::whole(citizen, "last_produce"), 1'750'000'000);
    EXPECT_EQ(town.team_slot, "");
    EXPECT_TRUE(town.town_store.empty());
    EXPECT_EQ(town.town_store_ad_extra, 0);
    // Absent must load as on here, so a plain reading of a missing key as false would change how
    // placing behaves for an older save.
    EXPECT_TRUE(town.continuous_place);
    EXPECT_EQ(town.bag_capacity, 60);
    EXPECT_TRUE(town.refugee_pool.empty());
}

// Whatever a hand-edited save holds: no crash, the sound entries kept, and the next
// save is one that restores to itself.
TEST_F(TownSave, TamperedSavesKeepTheirSoundEntriesAndSaveCleanlyAgain) {
    // One broken save and the number of entries expected to survive in each of the five lists. The
    // numbers stand in the order placed, bag, citizens, store, pool.
    struct Case {
        const char* what;
        const char* build;
        int64_t placed, bag, citizens, store, pool;
    };
    // In the first case the placed list holds [1], a house and 5, and just the house is an object,
    // so placed is 1. In "odd counts" the bag and the store part ways: of six bag stacks only
    // lamp_post with 1e30 stays, since the others have a negative or text count or no usable type,
    // while the store keeps all three of its stacks.
    const Case cases[] = {
        {"lists for objects",
         R"({"placed": [[1], {"uid": "b_1", "type": "house_small"}, 5], "bag": [[], {"type": "wall_wood", "count": 1}],
             "citizens": [["c_1"], {"uid": "c_1"}], "town_store": [[2], null, {"type": "potion"}],
             "refugee_pool": {"refugee_GreenCity#0": [1], "refugee_GreenCity#1": {"level": 2}}})",
         1, 1, 1, 1, 1},
        {"objects for lists", R"({"placed": {"b_1": {}}, "bag": {"a": 1}, "citizens": {"c_1": {}}, "town_store": {}, "refugee_pool": [{}]})",
         0, 0, 0, 0, 0},
        {"texts for numbers",
         R"({"bag_capacity": "80", "town_store_ad_extra": "5", "continuous_place": "yes", "team_slot": 5,
             "placed": [{"uid": "b_1", "type": "wall_stone", "hp": "lots", "yaw": "north"}],
             "citizens": [{"uid": "c_1", "level": "9", "last_produce": "yesterday", "bed_index": "x"}],
             "town_store": [{"type": "potion", "count": "7"}]})",
         1, 0, 1, 1, 0},
        {"odd counts",
         R"({"bag": [{"type": "wall_wood", "count": -5}, {"type": "lamp_post", "count": 1e30}, {"type": "house_small", "count": "7"},
                     {"count": 3}, {"type": "", "count": 3}, {"type": 7, "count": 3}],
             "town_store": [{"type": "potion", "count": -5}, {"type": "potion_blue", "count": 1e30}, {"type": "moon_shard", "count": "7"}]})",
         0, 1, 0, 3, 0},
        {"far positions and long uids",
         R"({"placed": [{"uid": "b_123456789012345678901234567890", "type": "wall_stone", "pos": [1e300, 0, -1e300], "yaw": 1e300},
                        {"uid": "b_4", "type": "lamp_post", "pos": "here"}],
             "citizens": [{"uid": "c_999999999999999999999999", "last_produce": 1e300, "level": -1e30}]})",
         2, 0, 1, 0, 0},
        {"beds that are no list", R"({"placed": [{"uid": "b_1", "type": "house_medium", "beds": 5}, {"uid": "b_2", "type": "house_large"}]})",
         2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new town for each case, so nothing kept from one broken save can count towards the
        // next.
        BuildState town;
        town.apply_saved_state(parse(c.build));
        EXPECT_EQ(town.placed.size(), c.placed);
        EXPECT_EQ(town.bag.size(), c.bag);
        EXPECT_EQ(town.citizens.size(), c.citizens);
        EXPECT_EQ(town.town_store.size(), c.store);
        EXPECT_EQ(town.refugee_pool.size(), c.pool);

        for (const eng::Var& entry : town.placed) {
            const eng::Dict b = entry.as_dict();
            EXPECT_GT(eng::num(b, "hp"), 0.0);
            // The bed list must be as long as the type's capacity whatever the save held, be it
            // the number 5 or nothing. Code that hands out beds by index relies on that length.
            EXPECT_EQ(eng::array_of(b, "beds").size(), game::build_db::get_pop_capacity(eng::text(b, "type")));
        }
        for (const eng::Var& stack : town.bag) EXPECT_GT(eng::whole(stack.as_dict(), "count"), 0);
        EXPECT_GE(town.bag_capacity, 60);

        // Every operation still runs on what was kept.
        town.add_to_bag("lamp_post", 3);
        town.store_add("potion", {}, 1, "c_1");
        town.add_citizen({});
        const std::string next = eng::text(town.add_placed("house_small", GREEN, {}, 0), "uid");
        // The bound stops one short because the last entry is the building just placed, which
        // would equal its own uid. The case with a thirty-digit uid is the hard one, as that
        // number does not fit 64 bits and cannot simply be counted up from.
        for (int64_t i = 0; i + 1 < town.placed.size(); ++i)
            EXPECT_NE(eng::text(town.placed[i].as_dict(), "uid"), next) << "a new uid never repeats a kept one";
        // Index 0 exists even where the case kept no citizen, because add_citizen ran a few lines
        // above. That call has to stay before this one.
        town.occupy_bed(eng::text(town.citizens[0].as_dict(), "uid"));

        const eng::Dict saved = through_save_text(town.collect_save_state());
        BuildState again;
        again.apply_saved_state(saved);
        // Both sides have been through the text once, so a whole number on one side is not set
        // against a real on the other.
        expect_equal_key_by_key(through_save_text(again.collect_save_state()), saved);
    }
}

// Counts, lengths and uids that no play could write come back as play could have: within
// the game's ranges, one stack per type, one uid per building. What a list holds beyond its
// capacity stays, and the capacity rules refuse what would add to it.
TEST_F(TownSave, TamperedCountsCapacitiesAndUidsComeBackAsTheGameWritesThem) {
    // The long lists are built as text, with a comma before every entry but the first, so that
    // they enter through the parser like any other save.
    std::string many_bag = R"({"bag": [)", many_store = R"({"town_store": [)";
    for (int i = 0; i < 100'000; ++i) {
        many_bag += (i ? "," : "") + std::string(R"({"type": "kind_)") + std::to_string(i) + R"(", "count": 1})";
        many_store += (i ? "," : "") + std::string(R"({"type": "sword", "stats": {}, "count": 1})");
    }
    many_bag += "]}";
    many_store += "]}";

    BuildState town;
    // 18446744073709551616 is 2 to the 64th, one more than an unsigned 64-bit number holds, and
    // 1e300 is far beyond that. Both have to be limited while still reals, before they become
    // whole numbers. The later stacks of 3 and 2 join stacks already at the maximum and must not
    // push them over it.
    town.apply_saved_state(parse(R"({"bag": [{"type": "wall_wood", "count": 1e300}, {"type": "lamp_post", "count": 18446744073709551616},
                                             {"type": "wall_wood", "count": 3}, {"type": "lamp_post", "count": 2}],
                                     "bag_capacity": 1e18, "town_store_ad_extra": 4,
                                     "town_store": [{"type": "potion", "count": -7}, {"type": "potion", "count": 2},
                                                    {"type": "potion", "count": 3, "producer_uid": "c_1"},
                                                    {"type": "potion_blue", "count": 1e18}, {"type": "sword", "count": 3}]})"));
    EXPECT_EQ(town.bag.size(), 2) << "one stack per type";
    EXPECT_EQ(town.bag_count("wall_wood"), BuildState::BAG_STACK_MAX);
    EXPECT_EQ(town.bag_count("lamp_post"), BuildState::BAG_STACK_MAX);
    EXPECT_EQ(town.bag_capacity, BuildState::BUILD_CAPACITY_MAX);
    // Potions of no producer join (−7 counts as the one piece a stack holds at least), the
    // producer's stay apart, no stack holds more than the fullest store, a sword keeps its stack.
    std::vector<int64_t> counts;
    for (const eng::Var& stack : town.town_store) counts.push_back(eng::whole(stack.as_dict(), "count"));
    // The order of the stacks is checked too. The first 3 is 1 + 2 potions without a producer, the
    // second 3 belongs to c_1, then come the capped blue potions and the three swords.
    EXPECT_EQ(counts, (std::vector<int64_t>{3, 3, BuildState::TOWN_STORE_CAPACITY_MAX, 3}));

    BuildState crowded;
    crowded.apply_saved_state(parse(many_bag.c_str()));
    EXPECT_EQ(crowded.bag.size(), 100'000) << "what the bag holds stays";
    EXPECT_FALSE(crowded.add_to_bag("wall_stone")) << "a new type finds no room";
    // kind_7 already has a stack, so adding to it needs no new place and works even in a bag far
    // over its capacity.
    EXPECT_TRUE(crowded.add_to_bag("kind_7", 2));
    crowded.apply_saved_state(parse(many_store.c_str()));
    EXPECT_EQ(crowded.town_store.size(), 100'000);
    EXPECT_EQ(crowded.store_add("potion", {}, 1), 0) << "a full store takes nothing";

    // Buildings under one uid: the later ones get their own, and their sleepers follow them.
    BuildState shared;
    // Both houses claim b_2 and both citizens name b_2 as home, so house_uid cannot tell the
    // sleepers apart. Only the bed lists can: the second house holds c_2, so c_2 moves along to
    // b_3. The wall without a uid and the one whose uid is the number 7 then get b_4 and b_5.
    shared.apply_saved_state(parse(R"({"placed": [
            {"uid": "b_2", "type": "house_small", "scene": "scenes/GreenCity", "beds": ["c_1"], "hp": 1e300},
            {"uid": "b_2", "type": "house_small", "scene": "scenes/GreenCity", "beds": ["c_2"]},
            {"type": "wall_stone", "scene": "scenes/GreenCity"}, {"uid": 7, "type": "wall_wood"}],
        "citizens": [{"uid": "c_1", "house_uid": "b_2", "bed_index": 0}, {"uid": "c_2", "house_uid": "b_2", "bed_index": 0}]})"));
    std::vector<std::string> uids;
    for (const eng::Var& b : shared.placed) uids.push_back(eng::text(b.as_dict(), "uid"));
    EXPECT_EQ(uids, (std::vector<std::string>{"b_2", "b_3", "b_4", "b_5"}));
    EXPECT_EQ(eng::num(shared.get_placed("b_2"), "hp"), 800.0) << "no more than the catalogue's hit points";
    EXPECT_EQ(eng::text(shared.citizen_by_uid("c_1"), "house_uid"), "b_2");
    EXPECT_EQ(eng::text(shared.citizen_by_uid("c_2"), "house_uid"), "b_3");
    // Removing c_2 frees the bed its house_uid points to. Had the citizen still pointed to b_2,
    // the bed in b_3 would stay taken.
    shared.remove_citizen("c_2");
    EXPECT_EQ(shared.bed_free("b_3"), 1) << "the second house's sleeper leaves its own bed";

    // Each comes back from its own save unchanged.
    for (BuildState* t : {&town, &crowded, &shared}) {
        const eng::Dict saved = through_save_text(t->collect_save_state());
        BuildState again;
        again.apply_saved_state(saved);
        expect_equal_key_by_key(through_save_text(again.collect_save_state()), saved);
    }
}

}  // namespace
