/*
 * Checks the table of save sections, where each part of the saved record has one owner that
 * writes, reads and resets it. One test fills every module, saves the run and compares the result
 * with a stored record; another fills them again, resets the run and looks for leftovers. The last
 * replaces the table with sections that log their calls, to pin order and refusals. The fixture
 * fixes the clock, the command line and the scene so that the record comes out the same each time,
 * and resets the process-wide run state before and after each test.
 */
#include "game/base/save_sections.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/clock.h"
#include "engine/core/command_line.h"
#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "game/base/game_state.h"
#include "game/base/player_record_source.h"
#include "game/base/save_system.h"
#include "game/base/unique_unit.h"
#include "game/codex/codex_state.h"
#include "game/quests/daily_system.h"
#include "game/quests/quest_system.h"
#include "game/town/build_state.h"
#include "game/world/scene_portal.h"
#include "support/game_data_fixture.h"
#include "support/reset_run.h"

namespace gs = game::game_state;
namespace sections = game::save_sections;

namespace {

// The record every run state below gives, as the save system wrote it before the
// modules' parts moved into the section table.
const std::string FULL_RECORD = std::string(GAME_SOURCE_ROOT) + "/tests/game/base/saves/full_record.json";
// The members in the order the record is built (the file itself sorts them).
const eng::Array RECORD_ORDER = {"version", "app_version", "saved_at", "character_id", "scene",   "cell",  "slain",
                                 "unique_npc", "quests",   "codex",    "dungeon",      "daily",   "build", "player"};

// The player body of these tests. Its record is constant apart from the position, so the player's
// part can be compared with the stored file.
class Hero : public eng::Node, public game::PlayerRecordSource {
public:
    Hero() : eng::Node("Player") {}
    eng::Dict collect_save_state(std::optional<glm::vec3> p) override {
        // The fallback differs from the position the record test passes in, so an override that
        // got lost on the way would show up in the comparison.
        const glm::vec3 at = p.value_or(glm::vec3(1, 2, 3));
        return eng::Dict{{"level", 17},
                         {"gold", 12345},
                         {"position", eng::Array{double(at.x), double(at.y), double(at.z)}},
                         {"inventory", eng::Array{eng::Dict{{"type", "sword"}, {"count", 1}, {"locked", false}}}}};
    }
    std::string character_id() const override { return "male_b"; }
};

// Joins the `npc` group and calls itself unique, which is what gets a character into the record's
// `unique_npc` part under its type id.
class UniqueCharacter : public eng::Node, public game::UniqueUnit {
public:
    // The base is initialised before type_, so Node still sees the whole text and the move comes
    // after it.
    explicit UniqueCharacter(std::string type) : eng::Node(type), type_(std::move(type)) { add_to_group("npc"); }
    bool is_unique() const override { return true; }
    std::string self_type_id() const override { return type_; }
    eng::Dict save_unit_state() override { return eng::Dict{{"name", type_}, {"hp", 321.5}, {"level", 9}}; }

private:
    std::string type_;
};

class SaveSectionsTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        testing_support::reset_run();
        // A script marker left on the command line would make the save write nothing.
        eng::cmdline::set(std::vector<std::string>{});
        // The quarter second is exact in binary, so the stored time has one definite spelling in
        // the file.
        eng::clock::set_fake_unix_time(1'700'000'000.25);
        town = tree.add_shared_node(std::make_unique<game::BuildState>());
        tree.change_scene_to_node(std::make_unique<eng::Node>("Scene"), "scenes/ForestDeep");
        tree.step(0.0);
        scene = tree.current_scene();
    }
    void TearDown() override {
        testing_support::reset_run(&tree);
        eng::clock::use_real_clock();
        GameDataTest::TearDown();
    }

    /// A run in which every section has something of its own to save.
    void fill_every_section() {
        // The hunter stands in the scene while the knight below is only remembered, so
        // `unique_npc` has to be put together from both sources.
        scene->make_child<UniqueCharacter>("hunter");
        gs::register_slain("ghost_wizard");
        gs::register_slain("frost_city_lord");
        gs::set_unique_state("apprentice_knight", eng::Dict{{"name", "apprentice_knight"}, {"level", 5}});
        // None of these equals its reset value (0, 0, 0, -1 and 0), so the new-game test can tell
        // a cleared member from an untouched one.
        gs::dungeon_restore(eng::Dict{{"record", 71}, {"floor", 72}, {"claimed", 65}, {"left", 4}, {"left_floor", 72}});
        // Two quests in different states, one of them with sub-progress, so that the nested dict
        // has to be written too.
        game::quest_system::from_save(eng::Dict{
            {"frost_manor_grant", eng::Dict{{"state", 3}, {"progress", 1}, {"stage", 0}, {"sub", eng::Dict()}}},
            {"daily_monster_hunt", eng::Dict{{"state", 1}, {"progress", 4}, {"stage", 2}, {"sub", eng::Dict{{"a", 1}}}}}});
        game::codex_state::restore(eng::Dict{
            {"monsters", eng::Dict{{"green_blob", eng::Dict{{"discovered", true},
                                                             {"scenes", eng::Array{"ForestCamp"}},
                                                             {"drops", eng::Array{"slime_gel"}},
                                                             {"fully_cleared", false},
                                                             {"claimed", true}}}}},
            {"equipment", eng::Dict{{"sword", true}}},
            {"skills", eng::Dict{{"fireball", true}}},
            {"pets", eng::Dict{{"cat", true}}},
            {"world_boss_reward_claimed", true}});
        // The last date is the UTC day of the fake clock, so the daily state describes the day on
        // which the save is made.
        game::daily_system::from_save(eng::Dict{{"last_date", "2023-11-14"}, {"entered", 2}, {"refreshed", true},
                                                {"cleared", true}, {"hunt_id", "green_blob"}, {"hunt_name", "绿史莱姆"},
                                                {"forge_id", "cave_bat"}, {"forge_name", "洞穴蝙蝠"}});
        // The beds hold a null beside an occupant: an empty place must keep its position in the
        // list when written.
        town->apply_saved_state(eng::Dict{
            {"placed", eng::Array{eng::Dict{{"uid", "b1"}, {"type", "lord_manor"}, {"scene", "scenes/ForestCamp"},
                                            {"pos", eng::Array{1, 0, 2}}, {"yaw", 0.5}, {"hp", 100}, {"beds", eng::Array{nullptr, "citizen_c_1"}},
                                            {"ever_occupied", true}}}},
            {"bag", eng::Array{eng::Dict{{"type", "wall"}, {"count", 7}}}},
            {"bag_capacity", 60},
            {"refugee_pool", eng::Dict{{"refugee_smith", eng::Dict{{"level", 1}}}}},
            {"citizens", eng::Array{eng::Dict{{"id", "citizen_c_1"}, {"gear_pool", eng::Array()}, {"last_produce", 1699999000}}}},
            {"team_slot", "citizen_c_1"},
            {"town_store", eng::Array{eng::Dict{{"type", "apple"}}}},
            {"town_store_ad_extra", 3},
            {"city_scene", "scenes/ForestCamp"},
            {"continuous_place", false}});
    }

    // Owns the town and the scene; the two pointers below are borrowed and hold only while the
    // tree keeps those nodes.
    eng::SceneTree tree;
    game::BuildState* town = nullptr;
    eng::Node* scene = nullptr;
};

// ---- the record ------------------------------------------------------------------

TEST_F(SaveSectionsTest, TheRecordIsTheOneWrittenBeforeTheSectionTableKeyByKey) {
    fill_every_section();
    auto* hero = scene->make_child<Hero>();
    ASSERT_TRUE(game::save_system::save(scene, hero, "B2", glm::vec3(4.5f, 0.1f, -2.25f)));
    // The copy kept for the next scene is the only place to see the order of building, because the
    // file has its keys sorted.
    const eng::Dict written = gs::take_transition_save();
    EXPECT_EQ(written.keys(), RECORD_ORDER) << "the record is built in the game's key order";

    const std::optional<std::string> before_text = eng::files::read_file(FULL_RECORD);
    // Stops here when the file is missing, since the optional is dereferenced on the next line.
    ASSERT_TRUE(before_text) << FULL_RECORD;
    eng::Dict before = eng::json::parse_or_null(*before_text).as_dict();
    ASSERT_FALSE(before.empty());
    // The one member that follows the build rather than the run.
    EXPECT_EQ(eng::text(before, "app_version"), "1.1.0");
    // Put in from the running build, so that a new game version does not call for a new stored
    // record.
    before.set("app_version", game::save_system::app_version());

    const std::string after_text = eng::files::read_file(game::save_system::default_path()).value_or("");
    const eng::Dict after = eng::json::parse_or_null(after_text).as_dict();
    EXPECT_EQ(after.keys(), before.keys());
    for (const auto& [key, value] : before) {
        EXPECT_TRUE(after.has(key)) << key.as_text();
        // Comparing member by member names the part that differs. The comparison of the whole text
        // at the end is stricter but would only show two long files.
        EXPECT_EQ(eng::json::print(after.get(key)), eng::json::print(value)) << key.as_text();
    }
    std::string before_file = *before_text;
    const std::string built_version = "\"app_version\": \"1.1.0\"";
    // The version is swapped in the stored text itself instead of printing `before` again, so that
    // the indentation, key order and number format compared below remain those of the stored file.
    before_file.replace(before_file.find(built_version), built_version.size(),
                        "\"app_version\": \"" + game::save_system::app_version() + "\"");
    EXPECT_EQ(after_text, before_file) << "the file, byte for byte";
}

// ---- the new game ----------------------------------------------------------------

TEST_F(SaveSectionsTest, TheNewGameResetClearsEverySectionOfTheRun) {
    fill_every_section();
    // fill_every_section does not set these. The waiting saves and the portal's arrival are not
    // members of the record, yet a new game must not inherit them.
    gs::set_character("male_a");
    gs::set_pending_save(eng::Dict{{"scene", "x"}});
    gs::set_transition_save(eng::Dict{{"scene", "y"}});
    game::scene_portal::set_pending_cell("B2");
    game::scene_portal::set_has_pending_arrival(true);

    // The town lives in a node of the tree, not in a module's own state, so the tree has to be
    // handed in for it to be cleared.
    sections::reset_all(&tree);

    EXPECT_EQ(gs::get_character_id(), "");
    EXPECT_FALSE(gs::has_pending_save());
    EXPECT_FALSE(gs::has_transition_save());
    EXPECT_TRUE(gs::slain_list().empty());
    EXPECT_TRUE(gs::unique_states_snapshot().empty());
    // A cleared dungeon is not all zeros: `left` goes back to -1.
    EXPECT_EQ(gs::dungeon_to_save(),
              eng::Dict({{"record", 0}, {"floor", 0}, {"claimed", 0}, {"left", -1}, {"left_floor", 0}}));
    EXPECT_TRUE(game::quest_system::to_save().empty());
    EXPECT_FALSE(game::codex_state::equipment_discovered("sword"));
    EXPECT_FALSE(town->has_lord_manor()) << "the running tree's town";
    EXPECT_EQ(eng::text(game::daily_system::to_save(), "last_date"), "");
    EXPECT_EQ(eng::whole(game::daily_system::to_save(), "entered"), 0);
    EXPECT_EQ(game::scene_portal::pending_cell(), "");
    EXPECT_FALSE(game::scene_portal::has_pending_arrival());
}

// ---- the table itself ------------------------------------------------------------

TEST_F(SaveSectionsTest, EachMemberHasOneOwnerAndEverySectionIsWalkedInOrder) {
    // Takes out the game's own sections, so that the calls logged below come from this test alone.
    sections::clear();
    std::vector<std::string> calls;
    // Builds a section whose three callbacks log themselves. The key is captured by copy because
    // the parameter is gone once the section is returned; the log is captured by reference so that
    // all sections share it.
    auto section = [&](std::string key) {
        return sections::Section{
            key, [&calls, key](const sections::SaveContext&) -> eng::Var { calls.push_back("write " + key); return key; },
            [&calls, key](const eng::Var& saved, const eng::SceneTree*) {
                calls.push_back("read " + key + "=" + (saved.is_null() ? std::string("null") : saved.as_text()));
            },
            [&calls, key](const eng::SceneTree*) { calls.push_back("reset " + key); }};
    };
    EXPECT_TRUE(sections::add(section("b")));
    // With no key it owns no member: write_all and read_all pass it by, and only reset_all calls
    // it, in its place between b and a.
    EXPECT_TRUE(sections::add(sections::Section{"", nullptr, nullptr, [&](const eng::SceneTree*) { calls.push_back("reset run"); }}));
    EXPECT_TRUE(sections::add(section("a")));
    EXPECT_FALSE(sections::add(section("b"))) << "a second owner of a member is refused";
    // It has no reset either, so reset_all must skip it instead of calling an empty function.
    EXPECT_TRUE(sections::add(sections::Section{"", nullptr, nullptr, nullptr})) << "keyless sections never clash";
    // b, the keyless reset, a and the empty section; the refused second b was not added.
    EXPECT_EQ(sections::all().size(), 4u);

    // The record already has a member, and write_all has to add behind it rather than start
    // afresh.
    eng::Dict record{{"first", 1}};
    sections::write_all(record, {});
    EXPECT_EQ(record.keys(), eng::Array({"first", "b", "a"}));
    // b is missing from this record but is still read, with null, so that a section hears about an
    // older save that lacks its member.
    sections::read_all(eng::Dict{{"a", "saved"}}, nullptr);
    sections::reset_all(nullptr);
    // Sections are walked in the order they were added, b before a, not sorted by key.
    EXPECT_EQ(calls, std::vector<std::string>({"write b", "write a", "read b=null", "read a=saved", "reset b", "reset run",
                                               "reset a"}));
}

}  // namespace
