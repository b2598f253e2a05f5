// Whole saves tampered in what a save holds (the town, the pets, the quests, the dungeon),
// continued as the main menu continues them and saved again: the second save reads back
// to itself, and what was out of bounds comes back as the game could have written it.

#include <gtest/gtest.h>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "game/base/game_state.h"
#include "game/base/save_system.h"
#include "game/startup/menu_flow.h"
#include "game/town/build_state.h"
#include "support/inventory_fixture.h"

namespace {

using game::BuildState;
using game::Player;
namespace gs = game::game_state;

// Builds one good save per test, from which each case makes its own altered copy. Every copy takes
// the full way through file, menu and body, not a shortcut through single loaders.
class TamperedSave : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        p = spawn("male_a");
        p->gold = 500;
        // The case with a pet in both lists takes its cat from the first warehouse entry, so there
        // has to be one.
        ASSERT_TRUE(p->add_pet_to_warehouse("cat"));
        ASSERT_TRUE(p->save_now());
        // A deep copy of what was read from disk, so it has the shape of a real save and later
        // loads cannot change it.
        base = game::save_system::load_raw().duplicate(true);
        ASSERT_FALSE(base.empty());
    }

    /// The record written as the save file, then continued and saved again: the new save.
    eng::Dict continue_and_save(const eng::Dict& record) {
        // Written straight to the file, past the game's own saving, so that the altered values
        // reach the loader unchanged.
        EXPECT_TRUE(eng::files::write_atomic(game::save_system::file_path(), eng::json::print(record, {.indent = "\t"})));
        // The step completes the queued deletion, so the old body is gone before the run is reset
        // and a new one is spawned.
        p->queue_free();
        step();
        testing_support::reset_run(&tree);
        game::save_system::set_alternative_save_path(game::save_system::file_path());
        open_world();
        // Ready is required: out-of-bounds members must be mended while loading, not make the menu
        // turn down the whole save.
        EXPECT_EQ(game::menu_flow::restore_saved_game(&tree).kind, game::menu_flow::ContinueResult::Kind::Ready);
        // Order matters: the menu's restore fills in the character id and the pending save, and
        // both are read only after it.
        p = spawn(gs::get_character_id());
        p->apply_saved_state(gs::take_pending_save(), false);
        step();
        EXPECT_TRUE(p->save_now());
        eng::Dict saved = game::save_system::load_raw().duplicate(true);
        // The time of saving differs from run to run and would spoil the comparison of two saves.
        // The result is also fed back in without it.
        saved.erase("saved_at");
        return saved;
    }

    // Changes a deep copy, so base stays intact for the other cases.
    static eng::Dict with(const eng::Dict& record, const char* key, const eng::Var& value) {
        eng::Dict out = record.duplicate(true);
        out.set(key, value);
        return out;
    }

    eng::Dict base;
};

// Each case is continued and saved twice. The first save is checked against the bounds, and the
// second must equal the first, so mending a record is complete after one pass.
TEST_F(TamperedSave, ReadSaveAndReadAgainGivesTheSameRecordWithinTheGamesBounds) {
    eng::Dict unknown_quests;
    for (int i = 0; i < 2000; ++i) unknown_quests.set("no_such_quest_" + std::to_string(i), eng::Dict{{"state", 1}});
    // One real quest goes in among the 2000 invented ones, to show that the filter drops the
    // unknown ids and not the whole list.
    const eng::Var known = game::quest_system::all_ids()[0];
    unknown_quests.set(known, eng::Dict{{"state", 1}, {"progress", 0}});

    eng::Dict pets = base.get("player").duplicate(true).as_dict();
    const eng::Dict cat = eng::array_of(pets, "pet_warehouse")[0].as_dict();
    // The cat's copy carries the same uid as the warehouse entry, so it is a duplicate. The dog
    // has a uid of its own and must survive.
    pets.set("pet_storage", eng::Array{cat.duplicate(true), eng::Dict{{"uid", "pet_x"}, {"type", "dog"}}});

    // Counts beyond int64_t (1e300 and 2 to the power of 64), a negative count, huge capacities,
    // and two buildings sharing one uid.
    const eng::Dict town = eng::json::parse_or_null(R"({
        "bag": [{"type": "wall_wood", "count": 1e300}, {"type": "wall_wood", "count": 18446744073709551616}],
        "bag_capacity": 1e18,
        "town_store": [{"type": "potion", "count": -7}, {"type": "potion_blue", "count": 1e18}],
        "placed": [{"uid": "b_1", "type": "wall_stone", "scene": "scenes/GreenCity"},
                   {"uid": "b_1", "type": "wall_stone", "scene": "scenes/GreenCity"}]})").as_dict();

    // A case pairs the altered record with a function that checks the bounds of the first save
    // made from it.
    const struct {
        const char* what;
        eng::Dict record;
        std::function<void(const eng::Dict&)> bounded;
    } cases[] = {
        {"the town", with(base, "build", town),
         [](const eng::Dict& r) {
             const eng::Dict b = eng::dict_of(r, "build");
             // Two entries of the same type come back as one, with its count held at the stack
             // limit instead of a wrapped sum.
             EXPECT_EQ(eng::array_of(b, "bag").size(), 1);
             EXPECT_EQ(eng::whole(eng::array_of(b, "bag")[0].as_dict(), "count"), BuildState::BAG_STACK_MAX);
             EXPECT_EQ(eng::whole(b, "bag_capacity"), BuildState::BUILD_CAPACITY_MAX);
             // The stack of -7 is kept and raised to 1, while the one of 1e18 is lowered to the
             // store's limit.
             EXPECT_EQ(eng::whole(eng::array_of(b, "town_store")[0].as_dict(), "count"), 1);
             EXPECT_EQ(eng::whole(eng::array_of(b, "town_store")[1].as_dict(), "count"), BuildState::TOWN_STORE_CAPACITY_MAX);
             const eng::Array placed = eng::array_of(b, "placed");
             // Both buildings stay, but with different uids, since a building is looked up and
             // destroyed by its uid.
             EXPECT_NE(eng::text(placed[0].as_dict(), "uid"), eng::text(placed[1].as_dict(), "uid"));
         }},
        {"a pet in both lists", with(base, "player", pets),
         [&](const eng::Dict& r) {
             const eng::Dict player = eng::dict_of(r, "player");
             EXPECT_EQ(eng::array_of(player, "pet_warehouse").size(), 1);
             EXPECT_EQ(eng::array_of(player, "pet_storage").size(), 1) << "the cat once, the dog kept";
         }},
        {"unknown quests", with(base, "quests", unknown_quests),
         [&](const eng::Dict& r) {
             const eng::Dict q = eng::dict_of(r, "quests");
             EXPECT_TRUE(q.has(known));
             for (const eng::Var& id : q.keys()) EXPECT_FALSE(id.as_text().starts_with("no_such_quest_")) << id.as_text();
         }},
        {"the dungeon",
         with(base, "dungeon", eng::json::parse_or_null(R"({"floor": 1e18, "record": 9223372036854775807, "left": -1e300,
                                                           "left_floor": 5, "claimed": 1e300})")),
         [](const eng::Dict& r) {
             const eng::Dict d = eng::dict_of(r, "dungeon");
             EXPECT_EQ(eng::whole(d, "record"), gs::DUNGEON_MAX_FLOOR);
             EXPECT_EQ(eng::whole(d, "floor"), gs::DUNGEON_MAX_FLOOR);
             // A hugely negative value comes back as -1, and the left_floor of 5 falls to 0 along
             // with it.
             EXPECT_EQ(eng::whole(d, "left"), -1);
             EXPECT_EQ(eng::whole(d, "left_floor"), 0);
             EXPECT_EQ(eng::whole(d, "claimed"), gs::DUNGEON_MAX_FLOOR);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        eng::log::Capture log;
        eng::Dict first = continue_and_save(c.record);
        c.bounded(first);
        eng::Dict second = continue_and_save(first);
        // Each new body rolls its hero's birth skills before the save replaces them, and the
        // codex records whatever the body's skill list held: not a member the tampering reaches.
        for (eng::Dict* r : {&first, &second}) eng::dict_of(*r, "codex").erase("skills");
        // The loop below walks the keys of the first save only, so a member that appeared just in
        // the second would go unnoticed without this check.
        EXPECT_EQ(first.keys(), second.keys());
        for (const eng::Var& key : first.keys()) EXPECT_EQ(first.get(key), second.get(key)) << key.as_text();
    }
}

}  // namespace
