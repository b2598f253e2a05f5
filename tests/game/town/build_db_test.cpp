// The building catalogue as the town reads it: the shipped types and their fixed values,
// the defaults an unknown id gets, the ids a broken or mismatched file loses, and the
// values it mends so that a bad number never reaches the placement arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "game/town/build_db.h"
#include "support/game_data_fixture.h"

namespace {

namespace build_db = game::build_db;

// Shared base for the catalogue cases. Two of the groups below read the shipped data, while a case
// that calls use_items works on files it writes itself and has to do so before its first catalogue
// lookup.
class BuildDbTest : public GameDataTest {
protected:
    // A small item catalogue of our own next to the building file under test.
    void use_items(const char* equipment_json) {
        use_own_data_root();
        // Items only: the caller writes data/build_items.json itself, because the cross-check
        // between the two files is what those cases vary.
        write_data("data/equipment.json", equipment_json);
    }

    // Compares the whole line, so the expected text must be the complete message. A count rather
    // than a yes or no lets a test tell "reported once" from "reported on each call".
    static int lines_with(const eng::log::Capture& log, const std::string& text) {
        int n = 0;
        for (const eng::log::Line& line : log.lines())
            if (line.text == text) ++n;
        return n;
    }
};

TEST_F(BuildDbTest, TheShippedTypesCarryTheValuesTheTownRestsOn) {
    const std::vector<std::string> ids = build_db::valid_ids();
    // A vector comparison checks the order as well as the set, so a type added to or moved in the
    // shipped file has to be changed here too.
    EXPECT_EQ(ids, (std::vector<std::string>{"lord_manor", "wall_stone", "wall_wood", "gate_stone", "house_small",
                                             "house_medium", "house_large", "lamp_post"}));
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(game::item_db::get_equip_slot(id), "build");
        // get_build_name falls back to the id when the item has no name, so a result that differs
        // from the id proves a real name was found.
        EXPECT_NE(build_db::get_build_name(id), id) << "the item catalogue names it";
        EXPECT_FALSE(build_db::get_build_model(id).empty());
        EXPECT_FALSE(build_db::get_build_icon(id).empty());
    }

    EXPECT_TRUE(build_db::is_city_hall("lord_manor"));
    EXPECT_TRUE(build_db::is_unique("lord_manor"));
    EXPECT_EQ(build_db::get_build_hp("lord_manor"), 60000.0);
    // Compared with the wall instead of a fixed number: both values may be tuned as long as the
    // hall stays the harder one.
    EXPECT_GT(build_db::get_build_defense("lord_manor"), build_db::get_build_defense("wall_stone"));
    EXPECT_EQ(build_db::get_build_hp("wall_stone"), 1200.0);
    EXPECT_EQ(build_db::get_build_hp("wall_wood"), 600.0);
    EXPECT_EQ(build_db::get_category("wall_stone"), "wall");
    EXPECT_EQ(build_db::get_category("wall_wood"), "wall");
    EXPECT_TRUE(build_db::is_gate("gate_stone"));
    EXPECT_EQ(build_db::get_pop_capacity("house_small"), 1);
    EXPECT_EQ(build_db::get_door_offset("house_small"), std::make_pair(0.0, 2.2));
    EXPECT_EQ(build_db::get_pop_capacity("house_medium"), 2);
    EXPECT_EQ(build_db::get_category("lamp_post"), "decor");
    EXPECT_FALSE(build_db::is_blocking("lamp_post"));

    for (const char* id : {"wall_stone", "wall_wood", "gate_stone"}) EXPECT_TRUE(build_db::is_connectable_barrier(id)) << id;
    // The empty id is in the list because an unknown id gets the category "decor" and must not
    // join up with walls.
    for (const char* id : {"house_small", "lord_manor", "lamp_post", ""}) EXPECT_FALSE(build_db::is_connectable_barrier(id)) << id;
}

// The geometry the world side relies on: a citizen waiting at a door stands outside
// the house, and the hall's return point (door + 1.5 m) lies outside the town-panel
// trigger (footprint + 5 m, not turned with the hall) at every 45-degree turn.
TEST_F(BuildDbTest, DoorsAndTheReturnPointLieOutsideWhatTheyMustNotTouch) {
    for (const std::string& id : build_db::valid_ids()) {
        if (build_db::get_category(id) != "house") continue;
        const auto [w, d] = build_db::get_footprint(id);
        const auto [dx, dz] = build_db::get_door_offset(id);
        // The footprint is centred on the building, hence the halves, and being outside on one
        // axis is enough. For house_small the door is (0, 2.2): the x test cannot hold, so the
        // depth has to stay below 4.4.
        EXPECT_TRUE(std::abs(dx) > w / 2 || std::abs(dz) > d / 2) << id;
    }

    const auto [w, d] = build_db::get_footprint("lord_manor");
    const auto [dx, dz] = build_db::get_door_offset("lord_manor");
    // Turning the hall keeps the distance from its centre, so one length serves all the turns
    // below.
    const double reach = std::hypot(dx, dz) + 1.5;
    for (int turn = 0; turn < 8; ++turn) {
        const double yaw = turn * std::numbers::pi / 4;
        // Yaw 0 points along z. At turn 1 both x and z are about 0.707 of the reach, so a door
        // that clears the trigger straight ahead can still fall inside its corner on the diagonal.
        const double x = reach * std::sin(yaw), z = reach * std::cos(yaw);
        EXPECT_TRUE(std::abs(x) > (w + 5) / 2 || std::abs(z) > (d + 5) / 2) << "turn " << turn;
    }
}

TEST_F(BuildDbTest, AnUnknownIdGetsTheDefaults) {
    for (const char* id : {"__no_such_id__", ""}) {
        SCOPED_TRACE(id);
        // The defaults are chosen values, not zeros: a footprint of 1 by 1 and a grid step of 1
        // keep later sizes and divisions usable.
        EXPECT_EQ(build_db::get_build_hp(id), 1000.0);
        EXPECT_EQ(build_db::get_build_defense(id), 0.0);
        EXPECT_EQ(build_db::get_pop_capacity(id), 0);
        EXPECT_EQ(build_db::get_footprint(id), std::make_pair(1.0, 1.0));
        EXPECT_EQ(build_db::get_height(id), 1.0);
        EXPECT_EQ(build_db::get_grid_step(id), 1.0);
        EXPECT_EQ(build_db::get_door_offset(id), std::make_pair(0.0, 0.0));
        EXPECT_TRUE(build_db::is_rotatable(id));
        // Blocking does not follow from the category: an unknown id is "decor" and blocks, while
        // the shipped lamp_post is "decor" and does not.
        EXPECT_TRUE(build_db::is_blocking(id));
        EXPECT_FALSE(build_db::is_gate(id));
        EXPECT_EQ(build_db::get_category(id), "decor");
        EXPECT_FALSE(build_db::is_city_hall(id));
        EXPECT_FALSE(build_db::is_connectable_barrier(id));
        // The empty entry is how a caller can tell an unknown id from a known one that happens to
        // carry the default values.
        EXPECT_TRUE(build_db::get_build_entry(id).empty());
    }
}

TEST_F(BuildDbTest, IdsWithoutABuildItemAreLeftOutOnceAndTheRestLoadInFileOrder) {
    use_items(R"({
        "hut": {"name": "茅屋", "slot": "build", "model": "item/hut.glb", "icon": "item/hut.png"},
        "nameless": {"slot": "build"},
        "sword_build": {"name": "剑", "slot": "main"},
        "fence": {"name": "篱笆", "slot": "build"}
    })");
    // One entry for each path: hut has a text where a number belongs, ghost has no item,
    // sword_build has an item for another slot, odd is no object, and nameless has an item without
    // a name.
    write_data("data/build_items.json", R"({
        "hut": {"model": "own/hut.glb", "icon": "own/hut.png", "pop_capacity": 3.9, "hp": "tough"},
        "ghost": {"hp": 5},
        "sword_build": {"hp": 5},
        "odd": 7,
        "fence": {"category": "wall", "rotatable": false},
        "nameless": {"model": "own/nameless.glb"}
    })");
    // The capture has to exist before the first lookup, since that lookup loads the files and
    // writes the messages counted below.
    eng::log::Capture log;
    // The order is that of the building file; the item file lists nameless before fence.
    EXPECT_EQ(build_db::valid_ids(), (std::vector<std::string>{"hut", "fence", "nameless"}));
    // A second load on purpose: the counts of 1 below show that it does not repeat the messages.
    build_db::load_build_config();
    EXPECT_EQ(lines_with(log, eng::format(build_db::MISSING_ITEM_ERROR, "ghost")), 1);
    EXPECT_EQ(lines_with(log, eng::format(build_db::WRONG_SLOT_ERROR, "sword_build")), 1);
    EXPECT_EQ(log.count(eng::log::Level::Error), 2) << "a value that is no object is skipped silently";

    EXPECT_EQ(build_db::get_build_hp("ghost"), 1000.0) << "a refused id answers the defaults";
    EXPECT_EQ(build_db::get_build_name("sword_build"), "剑") << "its name still comes from the item";
    EXPECT_EQ(build_db::get_pop_capacity("hut"), 3) << "whole numbers truncate";
    EXPECT_EQ(build_db::get_build_hp("hut"), 1000.0) << "a text is no number";
    EXPECT_TRUE(build_db::is_connectable_barrier("fence"));
    EXPECT_FALSE(build_db::is_rotatable("fence"));

    // Model and icon have opposite precedence. hut has both in both files, so swapping the two
    // rules fails here; nameless shows the building's model stepping in when the item has none.
    EXPECT_EQ(build_db::get_build_model("hut"), "item/hut.glb") << "the item's model wins";
    EXPECT_EQ(build_db::get_build_model("nameless"), "own/nameless.glb");
    EXPECT_EQ(build_db::get_build_icon("hut"), "own/hut.png") << "the building's icon wins";
    // With no icon in either file the answer is empty, unlike the name, which falls back to the
    // id.
    EXPECT_EQ(build_db::get_build_icon("fence"), "");
    EXPECT_EQ(build_db::get_build_name("nameless"), "nameless");
}

TEST_F(BuildDbTest, AFileThatGivesNoObjectIsReportedOnceAndNotReadAgain) {
    use_items(R"({"hut": {"name": "茅屋", "slot": "build"}})");
    // The outer closing brace is missing, so the text does not parse to an object.
    write_data("data/build_items.json", R"({"hut": {"hp": 5)");
    eng::log::Capture log;
    for (int call = 0; call < 3; ++call) {
        EXPECT_TRUE(build_db::load_build_config().empty());
        EXPECT_EQ(build_db::get_build_hp("hut"), 1000.0);
    }
    // Six lookups ran above, two in each of three rounds, and they leave a single message between
    // them.
    EXPECT_EQ(lines_with(log, std::string(build_db::LOAD_ERROR) + "data/build_items.json"), 1);

    write_data("data/build_items.json", R"({"hut": {"hp": 5}})");
    // Dropping the loader's cache makes the repaired file readable, so the default of 1000 instead
    // of 5 shows that build_db itself remembers the failed load.
    game::DataLoader::clear_cache_for_tests();
    EXPECT_EQ(build_db::get_build_hp("hut"), 1000.0) << "a failed load is not retried within the run";
}

// Shapes the placement arithmetic cannot use take the default instead: the snap
// divides by the grid step, and the footprint sizes the collision box.
TEST_F(BuildDbTest, UnusableShapesTakeTheDefaults) {
    // The JSON fields of one building and what the getters must answer for them.
    struct Case {
        const char* values;
        std::pair<double, double> footprint, door;
        double height, grid_step;
    };
    // The first row is valid throughout. The next ones have wrong lengths with zero or negative
    // sizes, then wrong kinds of value. A footprint of [0, 2] becomes 1 by 1, not 1 by 2: one bad
    // half discards the pair. Door offsets may be negative, so [-1, -1] stays.
    const Case cases[] = {
        {R"({"footprint": [3, 2], "door_offset": [0.5, -1], "height": 4, "grid_step": 0.5})", {3, 2}, {0.5, -1}, 4, 0.5},
        {R"({"footprint": [3], "door_offset": [1], "height": 0, "grid_step": 0})", {1, 1}, {0, 0}, 1, 1},
        {R"({"footprint": [3, 2, 1], "door_offset": [1, 2, 3], "height": -2, "grid_step": -0.5})", {1, 1}, {0, 0}, 1, 1},
        {R"({"footprint": ["3", 2], "door_offset": {"x": 1}, "height": "4", "grid_step": "2"})", {1, 1}, {0, 0}, 1, 1},
        {R"({"footprint": [0, 2], "door_offset": [-1, -1]})", {1, 1}, {-1, -1}, 1, 1},
        {R"({"footprint": [2, -1]})", {1, 1}, {0, 0}, 1, 1},
    };
    use_items(R"({"hut": {"slot": "build"}})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        write_data("data/build_items.json", std::string(R"({"hut": )") + c.values + "}");
        // Both memories have to go before each row: the loader's copy of the file and the table
        // build_db made from it. With either left, a row could be answered with the values of the
        // row before.
        game::DataLoader::clear_cache_for_tests();
        build_db::reset();
        EXPECT_EQ(build_db::get_footprint("hut"), c.footprint);
        EXPECT_EQ(build_db::get_door_offset("hut"), c.door);
        EXPECT_EQ(build_db::get_height("hut"), c.height);
        EXPECT_EQ(build_db::get_grid_step("hut"), c.grid_step);
    }
}

}  // namespace
