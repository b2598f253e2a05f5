/*
 * Checks the collection record the codex keeps: which ids it leaves out, how monsters, scenes,
 * drops, equipment, skills and pets are unlocked, and how rewards are claimed. The state is shared
 * by the process, so the tests reset it and then drive it through unlocks, scene registrations or
 * a restored save. They read it back through the queries and to_save. The first tests use the
 * shipped tables, while the CodexRules tests write small tables of their own so that exact lists
 * and totals can be expected. Scenes where a monster was met and scenes where it was killed are
 * separate records, and a full clear compares the two.
 */
#include "game/codex/codex_state.h"

#include <gtest/gtest.h>

#include "engine/core/json.h"
#include "game/base/data_loader.h"

namespace {

namespace codex = game::codex_state;

// "hunter" is left out but "hunter_big" is not, so named characters match by their whole id, while
// refugees, citizens and demon lords go by a part of it. World bosses stay in the codex, and an
// empty id is not counted as excluded.
TEST(CodexState, ExclusionCoversUniquesRefugeesCitizensAndDemonLords) {
    for (const char* id : {"hunter", "auctioneer", "pet_keeper", "blacksmith", "west_gate_guard_aa", "west_gate_guard_bb",
                           "exp_chick", "refugee_guard", "refugee_breeder", "citizen_c_1", "fire_demonlord"})
        EXPECT_TRUE(codex::is_excluded(id)) << id;
    for (const char* id : {"green_blob", "green_blob_worldboss", "hunter_big", ""})
        EXPECT_FALSE(codex::is_excluded(id)) << id;
}

TEST(CodexState, RestoreKeepsWhatTheSaveMeansAndDropsTheRest) {
    codex::reset();
    // Unlocked beforehand so that a restore that merged into the current state, instead of
    // replacing it, would be noticed.
    codex::unlock_equipment("old_sword");
    codex::restore(eng::json::parse_or_null(R"({
        "monsters": {
            "green_blob": {"discovered": true, "scenes": ["ForestEdge", 3], "drops": ["sword"], "fully_cleared": false, "claimed": true},
            "hunter": {"discovered": true},
            "citizen_c_1": {"discovered": true},
            "bat": "not an object",
            "cave_bat": {"scenes": "not a list"}
        },
        "equipment": {"sword": true, "hat": false, "potion": 1},
        "skills": ["fireball"],
        "world_boss_reward_claimed": true
    })"));
    const eng::Dict saved = codex::to_save();
    // "hunter" and "citizen_c_1" go because they are excluded ids, and "bat" because its value is
    // no object. "cave_bat" stays: its scenes are unusable, but the record itself is an object, so
    // only that list comes back empty.
    EXPECT_EQ(eng::dict_of(saved, "monsters").keys(), eng::Array({"green_blob", "cave_bat"}));
    // JSON numbers are read as doubles, so the 3 among the scenes is kept as the text "3.0" and
    // not dropped.
    EXPECT_EQ(eng::dict_of(eng::dict_of(saved, "monsters"), "green_blob"),
              eng::Dict({{"discovered", true}, {"scenes", eng::Array{"ForestEdge", "3.0"}}, {"drops", eng::Array{"sword"}},
                         {"fully_cleared", false}, {"claimed", true}}));
    EXPECT_EQ(eng::array_of(eng::dict_of(eng::dict_of(saved, "monsters"), "cave_bat"), "scenes").size(), 0);
    // Only a true flag counts as unlocked: false and the number 1 are both dropped.
    EXPECT_EQ(eng::dict_of(saved, "equipment"), eng::Dict({{"sword", true}}));
    EXPECT_FALSE(codex::equipment_discovered("old_sword")) << "restore starts from an empty codex";
    EXPECT_TRUE(eng::dict_of(saved, "skills").empty());
    EXPECT_TRUE(eng::flag(saved, "world_boss_reward_claimed"));

    // Round trip through the save form.
    codex::reset();
    // The reset must clear the reward flag as well; otherwise the round trip below could pass
    // without the flag being read.
    EXPECT_FALSE(eng::flag(codex::to_save(), "world_boss_reward_claimed"));
    // Goes through printed text, not just the Dict, so a value that changes its type between print
    // and parse would break the equality.
    codex::restore(eng::json::parse_or_null(eng::json::print(saved)));
    EXPECT_EQ(codex::to_save(), saved);

    // An empty save is valid and leaves an empty codex, with nothing carried over from the restore
    // before it.
    codex::restore(eng::Dict());
    EXPECT_TRUE(eng::dict_of(codex::to_save(), "equipment").empty());
}

TEST(CodexState, AnEditedSaveWithLongListsIsReadOnceKeepingTheNewestOfEachId) {
    // 200,000 drops, each id twice: read in one pass (timed by the readers' benchmark).
    eng::Array drops;
    // i / 2 in whole numbers makes neighbours equal: 0 and 1 give item0, 199,998 and 199,999 give
    // item99999. That is 100,000 different ids, each listed twice in a row.
    for (int i = 0; i < 200000; ++i) drops.push_back("item" + std::to_string(i / 2));
    codex::restore(eng::Dict{{"monsters", eng::Dict{{"green_blob", eng::Dict{{"discovered", true}, {"drops", drops}}}}}});
    const eng::Array kept = codex::monster_discovered_drops("green_blob");
    ASSERT_EQ(kept.size(), 1024);
    // The newest 1024 of 100,000 ids start at 100,000 - 1024 = 98,976 and end at 99,999, still in
    // their old order.
    EXPECT_EQ(kept[0], eng::Var("item98976"));
    EXPECT_EQ(kept[1023], eng::Var("item99999"));
    // item99999 is already recorded and adds nothing. item5 was cut off by the restore, so it
    // counts as new and makes 1025: the limit of 1024 applies when a save is read, not when a drop
    // is unlocked.
    codex::unlock_monster("green_blob", "", eng::Array{"item99999", "item5"});
    EXPECT_EQ(codex::monster_discovered_drops("green_blob").size(), 1025);
    codex::reset();
}

TEST(CodexState, UnlocksIgnoreEmptyIdsAndRepeats) {
    codex::reset();
    codex::unlock_equipment("sword");
    // The repeat must not add a second entry, and the empty ids must not create an entry with an
    // empty key, so each collection ends with a size of 1.
    codex::unlock_equipment("sword");
    codex::unlock_equipment("");
    codex::unlock_skill("fireball");
    codex::unlock_skill("");
    EXPECT_EQ(eng::dict_of(codex::to_save(), "equipment").size(), 1);
    EXPECT_EQ(eng::dict_of(codex::to_save(), "skills").size(), 1);
    EXPECT_TRUE(codex::skill_discovered("fireball"));
    codex::reset();
}

}  // namespace

namespace {

// Registering a scene is separate from discovering the monster. The ignored cases cover an empty
// type, an empty scene, excluded ids, two scenes that never count and a type the table does not
// hold.
TEST(CodexState, AMonsterMetInASceneIsRecordedOnceUnlessTheCodexLeavesItOut) {
    // The shipped character table decides which types exist.
    codex::reset();
    struct Case {
        const char* scene;
        const char* type;
    } ignored[] = {{"ForestEdge", ""},         {"", "green_blob"},         {"ForestEdge", "hunter"},
                   {"ForestEdge", "citizen_7"}, {"DungeonFloor", "green_blob"}, {"JunglePractice", "green_blob"},
                   {"ForestEdge", "no_such_monster"}};
    for (const Case& c : ignored) codex::register_scene_monster(c.scene, c.type);
    for (const char* type : {"green_blob", "hunter", "citizen_7", "no_such_monster"})
        EXPECT_TRUE(codex::registered_scenes(type).empty()) << type;

    codex::register_scene_monster("ForestEdge", "green_blob");
    codex::register_scene_monster("Cave01", "green_blob");
    codex::register_scene_monster("ForestEdge", "green_blob");
    // Scenes are kept in the order of their first meeting, and the second ForestEdge is dropped.
    EXPECT_EQ(codex::registered_scenes("green_blob"), (eng::Array{"ForestEdge", "Cave01"}));
    codex::reset();
    EXPECT_TRUE(codex::registered_scenes("green_blob").empty());
}

TEST(CodexState, PetIconIsTheTypesPictureOrNothing) {
    // The shared table is edited in place for the odd rows and restored afterwards.
    eng::Dict types = eng::dict_of(game::DataLoader::load_json("data/pet_types.json").as_dict(), "types");
    ASSERT_TRUE(types.get("cat").is_dict());
    eng::Dict dog = types.get("dog").as_dict();
    // Saved before the icon is replaced by 5, a value that is not text and must therefore read as
    // no picture.
    const eng::Var dog_icon = dog.get("icon");
    dog.set("icon", 5);
    types.set("no_icon_pet", eng::Dict{{"name", "无图"}});
    types.set("not_a_record", "x");
    const struct {
        const char* type;
        const char* icon;
    } cases[] = {
        {"cat", "asserts/pets/cat.png"}, {"dog", ""}, {"no_icon_pet", ""}, {"not_a_record", ""},
        {"no_such_pet", ""},             {"", ""},
    };
    // EXPECT and not ASSERT: a failed case must not leave the function before the shared table has
    // been put back.
    for (const auto& c : cases) EXPECT_EQ(codex::pet_icon(c.type), c.icon) << c.type;
    dog.set("icon", dog_icon);
    types.erase("no_icon_pet");
    types.erase("not_a_record");
}

}  // namespace

// ---- the collection's rules over a small data root of the test's own -----------------

#include <string>
#include <vector>

#include "engine/core/node.h"
#include "game/base/combat_unit.h"
#include "support/game_data_fixture.h"

namespace {

/// A unit whose backpack takes whole stacks while it has room.
class Backpack : public eng::Node, public game::CombatUnit {
public:
    // It is both a node and a combat unit because the claim functions take a node and pay only one
    // that can pick things up.
    Backpack() : eng::Node("Player") {}
    // Switched by the tests to play a full backpack; got then shows what was really delivered, in
    // order.
    bool room = true;
    std::vector<std::pair<std::string, int64_t>> got;
    double take_damage(double, eng::Node*, bool, std::string_view) override { return 0.0; }
    // All or nothing: a refusal records no part of the stack. The claim relies on this result to
    // decide whether it may mark the reward as paid.
    bool pickup(std::string_view type, int64_t count, const eng::Dict&) override {
        if (!room) return false;
        got.emplace_back(std::string(type), count);
        return true;
    }
};

// Gives each test the same small tables and an empty codex. The expected lists and totals in the
// tests are counted from these rows, so adding a row here changes them.
class CodexRules : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        // Comes before the writes, so that the tables land in the test's own root and the shipped
        // data is left alone.
        use_own_data_root();
        // The rows cover the odd forms: a missing name or level, an empty record, an empty item
        // id, random items given both as records and as plain ids, and a sword that is listed in
        // both item lists.
        write_data("data/npc_types.json", R"({"types": {
            "hunter": {"name": "猎人", "unique": true},
            "green_blob": {"name": "绿史莱姆", "level": 3, "birth_items": ["sword", ""],
                           "random_items": [{"type": "hat"}, "potion", "sword"]},
            "green_blob_big": {"level": 5},
            "green_blob_worldboss": {"name": "绿史莱姆王"},
            "pigeon_worldboss": {},
            "fire_demonlord": {"name": "火魔王"},
            "cave_bat": {}
        }})");
        // green_blob names ForestEdge twice to show that repeats are removed. cave_bat has an
        // empty list, and the other types have none at all.
        write_data("data/monster_scenes.json", R"({"green_blob": ["ForestEdge", "Cave01", "ForestEdge"], "cave_bat": []})");
        write_data("data/equipment.json", R"({"sword": {}, "hat": {}, "potion": {}, "pet_egg": {"stackable": true}})");
        write_data("data/skills.json", R"({"fireball": {}, "heal": {}})");
        write_data("data/pet_types.json", R"({"types": {"cat": {"name": "猫"}, "dog": {}}})");
        codex::reset();
    }
    void TearDown() override {
        // The records must not outlive the small tables they were made from, so the codex is
        // emptied before the base fixture cleans up.
        codex::reset();
        GameDataTest::TearDown();
    }
};

TEST_F(CodexRules, CatalogueQueriesReadTheTablesWithTheirFallbacks) {
    // Table order is kept. "hunter" and "fire_demonlord" are missing because they are excluded,
    // while the world bosses count as monsters and are listed on their own as well.
    EXPECT_EQ(codex::all_monster_ids(), (eng::Array{"green_blob", "green_blob_big", "green_blob_worldboss",
                                                    "pigeon_worldboss", "cave_bat"}));
    EXPECT_EQ(codex::all_world_boss_ids(), (eng::Array{"green_blob_worldboss", "pigeon_worldboss"}));
    EXPECT_EQ(codex::all_demon_lord_ids(), (eng::Array{"fire_demonlord"}));
    EXPECT_EQ(codex::monster_name("green_blob"), "绿史莱姆");
    // A type without a name shows its id, and an unknown type has level 0.
    EXPECT_EQ(codex::monster_name("pigeon_worldboss"), "pigeon_worldboss");
    EXPECT_EQ(codex::monster_level("green_blob"), 3);
    EXPECT_EQ(codex::monster_level("no_such"), 0);
    // Birth items come first, then the random pool, each id once: sword, then hat from its record
    // and potion from its plain id. The empty id and the second sword are dropped.
    EXPECT_EQ(codex::drop_union("green_blob"), (eng::Array{"sword", "hat", "potion"}));
    EXPECT_EQ(codex::all_pet_ids(), (eng::Array{"cat", "dog"}));
    EXPECT_EQ(codex::pet_name("cat"), "猫");
    EXPECT_EQ(codex::pet_name("dog"), "dog");

    // The file's list once, then scenes met while the game runs.
    codex::register_scene_monster("Cave01", "green_blob");
    codex::register_scene_monster("GreenOutskirts", "green_blob");
    EXPECT_EQ(codex::monster_scene_list("green_blob"), (eng::Array{"ForestEdge", "Cave01", "GreenOutskirts"}));
    codex::register_scene_monster("ForestEdge", "green_blob_worldboss");
    // This type has no row in the scene file, so its list is made only of the scenes registered
    // during play.
    EXPECT_EQ(codex::monster_scene_list("green_blob_worldboss"), (eng::Array{"ForestEdge"}));

    // The number follows the id's ending and not the table: green_blob_elite and
    // mushroom_king_boss have no row here and still get 15 and 20. Excluded ids get 0.
    struct Eggs {
        const char* type;
        int64_t eggs;
    } eggs[] = {{"green_blob", 5},           {"green_blob_big", 10},  {"green_blob_elite", 15}, {"mushroom_king_boss", 20},
                {"green_blob_worldboss", 1000}, {"hunter", 0},         {"fire_demonlord", 0},    {"citizen_c_1", 0}};
    for (const Eggs& e : eggs) EXPECT_EQ(codex::egg_reward_count(e.type), e.eggs) << e.type;
}

// The drop list is what a body of the type can be born carrying, so that every entry can
// be completed: its birth items, and its random pool only when a draw can take from it.
TEST_F(CodexRules, TheDropListHoldsWhatABodyOfTheTypeCanCarry) {
    // Each row tests one rule of the random pool: missing, not a list, never drawn from, forced by
    // the least count, holding unknown items, or present but empty.
    write_data("data/npc_types.json", R"({"types": {
        "no_pool": {"birth_items": ["hat"]},
        "pool_not_a_list": {"random_items": "sword"},
        "never_draws": {"birth_items": ["hat"], "random_items": ["sword", "potion"], "random_count_max": 0},
        "least_wins": {"random_items": ["sword"], "random_count_min": 1, "random_count_max": 0},
        "unknown_ids": {"birth_items": ["no_such_item", {"type": "hat"}], "random_items": [{"type": "ghost"}, "potion"]},
        "empty_pool": {"birth_items": ["potion"], "random_items": []}
    }})");
    // The staff is added because it is the fallback pool. Items missing from this table, such as
    // "no_such_item" and "ghost", cannot be carried and must not appear in a drop list.
    write_data("data/equipment.json", R"({"sword": {}, "hat": {}, "potion": {}, "staff": {}})");
    // An empty pool differs from a missing one: empty_pool gives only its potion, without the
    // staff. A pool that is not a list counts as missing, so pool_not_a_list gets the staff and
    // not the sword.
    struct Case {
        const char* type;
        eng::Array drops;
    } cases[] = {
        {"no_pool", {"hat", "staff"}},  // a body without a pool draws from the staff
        {"pool_not_a_list", {"staff"}},
        {"never_draws", {"hat"}},
        {"least_wins", {"sword"}},  // at least one is drawn, whatever the most says
        {"unknown_ids", {"hat", "potion"}},
        {"empty_pool", {"potion"}},
    };
    for (const Case& c : cases) EXPECT_EQ(codex::drop_union(c.type), c.drops) << c.type;

    // An entry can be completed: the drops a body of it can give are all it asks for.
    codex::unlock_monster("never_draws", "", {"hat"});
    EXPECT_TRUE(codex::monster_fully_cleared("never_draws"));
}

TEST_F(CodexRules, AMonsterIsFullyClearedOnceEveryListedSceneAndDropIsRecorded) {
    // One of two listed scenes and one of three drops: enough to be discovered, not enough for the
    // clear or the claim.
    codex::unlock_monster("green_blob", "ForestEdge", {"sword"});
    EXPECT_TRUE(codex::monster_discovered("green_blob"));
    EXPECT_FALSE(codex::monster_fully_cleared("green_blob"));
    EXPECT_FALSE(codex::can_claim("green_blob"));

    // Adds the rest. New scenes and drops are appended to what earlier kills recorded, so the
    // clear can be reached over several kills.
    codex::unlock_monster("green_blob", "Cave01", {"hat", "potion"});
    EXPECT_EQ(codex::monster_discovered_scenes("green_blob"), (eng::Array{"ForestEdge", "Cave01"}));
    EXPECT_EQ(codex::monster_discovered_drops("green_blob"), (eng::Array{"sword", "hat", "potion"}));
    EXPECT_TRUE(codex::monster_fully_cleared("green_blob"));
    EXPECT_TRUE(codex::can_claim("green_blob"));

    // A scene met later takes the flag back at the next kill only, until a kill there.
    codex::register_scene_monster("GreenOutskirts", "green_blob");
    EXPECT_TRUE(codex::monster_fully_cleared("green_blob")) << "evaluated at kills only";
    // A kill in an already recorded scene still evaluates the clear again: three scenes are listed
    // now and two recorded, so the flag falls.
    codex::unlock_monster("green_blob", "ForestEdge", {});
    EXPECT_FALSE(codex::monster_fully_cleared("green_blob"));
    codex::unlock_monster("green_blob", "GreenOutskirts", {});
    EXPECT_TRUE(codex::monster_fully_cleared("green_blob"));

    // A recorded scene the list does not hold breaks the clear as well (both ways).
    codex::unlock_monster("cave_bat", "", {});
    EXPECT_TRUE(codex::monster_fully_cleared("cave_bat")) << "empty list, no drops: two empty sets";
    // Killing there records Cave07 but does not add it to the monster's scene list. One set then
    // holds a scene and the other is empty, so they are no longer equal.
    codex::unlock_monster("cave_bat", "Cave07", {});
    EXPECT_FALSE(codex::monster_fully_cleared("cave_bat"));

    // Kills the codex leaves out record nothing.
    codex::unlock_monster("hunter", "ForestEdge", {});
    // green_blob_big is an ordinary codex monster, so here it is the scene that makes the kill not
    // count, while with the hunter it is the type.
    codex::unlock_monster("green_blob_big", "DungeonFloor", {});
    codex::unlock_monster("green_blob_big", "JunglePractice", {});
    EXPECT_FALSE(codex::monster_discovered("hunter"));
    EXPECT_FALSE(codex::monster_discovered("green_blob_big"));
    // Looks at the save as well, because a leftover empty record would not show in the discovered
    // query.
    EXPECT_FALSE(eng::dict_of(codex::to_save(), "monsters").has("hunter"));
}

TEST_F(CodexRules, AClaimPaysThroughPickupOnceAndOnlyWhenTheEggsArrive) {
    codex::unlock_monster("green_blob", "ForestEdge", {"sword", "hat", "potion"});
    codex::unlock_monster("green_blob", "Cave01", {});
    ASSERT_TRUE(codex::can_claim("green_blob"));

    Backpack player;
    EXPECT_EQ(codex::claim_reward("green_blob", nullptr), 0) << "no player: the eggs would be lost";
    // A plain node is no combat unit and has no backpack to pay into, so the claim returns 0 and
    // stays open.
    eng::Node not_a_unit("Thing");
    EXPECT_EQ(codex::claim_reward("green_blob", &not_a_unit), 0);
    player.room = false;
    EXPECT_EQ(codex::claim_reward("green_blob", &player), 0) << "a full backpack";
    EXPECT_TRUE(codex::can_claim("green_blob")) << "each refusal leaves the claim open";
    EXPECT_FALSE(codex::monster_claimed("green_blob"));

    player.room = true;
    EXPECT_EQ(codex::claim_reward("green_blob", &player), 5);
    // One single stack proves two things: the refused attempts delivered nothing, and the five
    // eggs came in one pickup.
    EXPECT_EQ(player.got, (std::vector<std::pair<std::string, int64_t>>{{"pet_egg", 5}}));
    EXPECT_TRUE(codex::monster_claimed("green_blob"));
    EXPECT_FALSE(codex::can_claim("green_blob"));
    EXPECT_EQ(codex::claim_reward("green_blob", &player), 0);
    EXPECT_EQ(player.got.size(), 1u);

    // Claimed stays claimed when a later kill takes the full clear back.
    codex::register_scene_monster("Cave09", "green_blob");
    codex::unlock_monster("green_blob", "ForestEdge", {});
    EXPECT_TRUE(codex::monster_claimed("green_blob"));
}

TEST_F(CodexRules, TheWorldBossRewardWantsEveryWorldBossDiscovered) {
    Backpack player;
    codex::unlock_monster("green_blob_worldboss", "ForestEdge", {});
    // The table holds two world bosses, so one kill makes 1 of 2. Discovery is enough here; the
    // clear is not asked for.
    EXPECT_EQ(codex::world_boss_progress(), (eng::Dict{{"done", 1}, {"total", 2}}));
    EXPECT_FALSE(codex::can_claim_world_boss_reward());
    EXPECT_EQ(codex::claim_world_boss_reward(&player), 0);

    codex::unlock_monster("pigeon_worldboss", "Cave05", {});
    EXPECT_TRUE(codex::world_boss_all_discovered());
    EXPECT_EQ(codex::claim_world_boss_reward(nullptr), 0);
    player.room = false;
    EXPECT_EQ(codex::claim_world_boss_reward(&player), 0);
    player.room = true;
    // The refusals before, with no player and with a full backpack, left the reward open, so the
    // full 50 arrive now and only once.
    EXPECT_EQ(codex::claim_world_boss_reward(&player), 50);
    EXPECT_EQ(codex::claim_world_boss_reward(&player), 0);
    EXPECT_EQ(player.got, (std::vector<std::pair<std::string, int64_t>>{{"pet_egg", 50}}));

    const eng::Dict saved = codex::to_save();
    codex::reset();
    EXPECT_FALSE(eng::flag(codex::to_save(), "world_boss_reward_claimed"));
    // Discovery and the paid flag are restored together. Without the flag every boss would still
    // be discovered and the 50 eggs could be claimed again after each load.
    codex::restore(saved);
    EXPECT_TRUE(codex::world_boss_all_discovered());
    EXPECT_FALSE(codex::can_claim_world_boss_reward()) << "the paid flag comes back with the save";
    EXPECT_EQ(codex::to_save(), saved);
}

TEST_F(CodexRules, CompletionCountsEachCollectionAgainstItsTable) {
    // The default of -1 makes a missing key fail the check; a default of 0 would let it pass.
    EXPECT_DOUBLE_EQ(eng::num(codex::completion(), "overall_pct", -1), 0.0);
    codex::unlock_monster("green_blob", "ForestEdge", {"sword", "hat", "potion"});
    codex::unlock_monster("green_blob", "Cave01", {});
    // Cave07 is not on cave_bat's empty list, so this monster is discovered but not fully cleared.
    // That keeps the two monster counts below apart.
    codex::unlock_monster("cave_bat", "Cave07", {});
    codex::unlock_equipment("sword");
    codex::unlock_skill("fireball");
    codex::unlock_pet("cat");
    const eng::Dict c = codex::completion();
    // Wrapped in a Var so that it compares directly with what get returns.
    const auto pair = [](int64_t d, int64_t t) { return eng::Var(eng::Dict{{"done", d}, {"total", t}}); };
    EXPECT_EQ(c.get("monster"), pair(2, 5));
    EXPECT_EQ(c.get("equip"), pair(1, 4));
    EXPECT_EQ(c.get("skill"), pair(1, 2));
    EXPECT_EQ(c.get("pet"), pair(1, 2));
    EXPECT_EQ(c.get("monster_full"), pair(1, 5));
    // Full clears and the other collections added up: 1 + 1 + 1 + 1 = 4 of 5 + 4 + 2 + 2 = 13.
    EXPECT_EQ(c.get("full_clear"), pair(4, 13));
    // The overall share counts discovered monsters, not cleared ones: 2 + 1 + 1 + 1 = 5 of 13,
    // about 38.5 percent.
    EXPECT_DOUBLE_EQ(eng::num(c, "overall_pct", -1), 5.0 / 13.0 * 100.0);

    // Without tables every total is 0 and so is the share.
    game::DataLoader::clear_cache_for_tests();
    game::item_db::reset();
    game::skill_db::reset();
    for (const char* path : {"data/npc_types.json", "data/equipment.json", "data/skills.json", "data/pet_types.json"})
        remove_data(path);
    const eng::Dict none = codex::completion();
    // The 4 comes from the codex's records and remains without tables, while the total drops to 0.
    // The share must then be 0 and not a division by zero.
    EXPECT_EQ(none.get("full_clear"), pair(4, 0));
    EXPECT_DOUBLE_EQ(eng::num(none, "overall_pct", -1), 0.0);
}

}  // namespace
