// The cave driver with real character bodies: the quotas each cave starts with, the
// refill that tops up the row falling shortest, the sweep of what has left the room,
// where monsters may stand, and the label.

#include <cmath>
#include <numeric>
#include <set>

#include "engine/scene/scene_files.h"
#include "engine/render/camera3d.h"
#include "engine/ui/label.h"
#include "game/base/game_state.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"
#include "game/world/cave_layout.h"
#include "game/world/cave_scene.h"
#include "game/world/scene_bodies.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

// The tests build a bare cave in the fixture's tree and then drive it in one of two ways: by
// calling the cave's own refill and spawn methods, where only their result matters, or by stepping
// the tree, where the timing matters too.
class CaveSceneTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        // Chosen before a cave starts, because the cave brings in its player as it starts.
        game_state::set_character("male_a");
    }

    /// A cave with nothing but its floor, its spawn marker at (−12, 0, 12) and its exports.
    CaveScene* start_cave(int index, bool mezzanine, const std::string& title = "矿洞") {
        // The title goes into the JSON as it is, so it must hold no quote or backslash. The ground
        // box is one thick and centred at −0.5, which puts the floor at y 0, and its 64 across
        // matches room_half 32.
        const std::string json = std::string(R"({"format": 1, "root": {"name": ")") + cave_layout::cave_id(index) +
                                 R"(", "kind": "Node3D", "script": "scripts/cave_scene", "exports": {"title": ")" + title +
                                 R"(", "room_half": 32, "cave_index": )" + std::to_string(index) +
                                 (mezzanine ? R"(, "mezzanine": true)" : "") + R"(}, "children": [
            {"name": "PlayerSpawn", "kind": "Marker3D", "position": [-12, 0, 12]},
            {"name": "Ground", "kind": "StaticBody3D", "children": [{"name": "Col", "kind": "CollisionShape3D",
              "position": [0, -0.5, 0], "properties": {"shape": {"type": "box", "size": [64, 1, 64]}}}]}]}})";
        std::string error;
        std::unique_ptr<eng::Node> scene = eng::scene_files::load_text(json, cave_layout::cave_path(index), &error);
        EXPECT_TRUE(scene) << error;
        tree.change_scene_to_node(std::move(scene), cave_layout::cave_path(index));
        // A step of no time carries the scene change and the cave's start through while the refill
        // clock still stands at zero.
        tree.step(0.0);
        return dynamic_cast<CaveScene*>(tree.current_scene());
    }

    // Gives −1 for a type without a row, to tell it from a row that is empty.
    static int size_of(const CaveScene& cave, std::string_view type) {
        auto it = cave._cave_monsters.find(type);
        return it == cave._cave_monsters.end() ? -1 : int(it->second->size());
    }
    // Sets the state directly, so nothing that a blow or a real death would bring with it takes
    // part in the test.
    static void kill(eng::Node3D* body) { dynamic_cast<Npc*>(body)->_state = Npc::S::DEAD; }
    // Dead bodies can still be in the group, so a caller who wants the living has to look at the
    // state.
    std::vector<Npc*> npcs() {
        std::vector<Npc*> out;
        for (eng::Node* n : tree.get_nodes_in_group("npc"))
            if (auto* npc = dynamic_cast<Npc*>(n)) out.push_back(npc);
        return out;
    }
};

TEST(CaveTable, EveryCaveButTheBossCaveHoldsSixteenOfKnownTypesAndOnlyCaveThirteenABoss) {
    const eng::Dict types = eng::dict_of(npc::load_npc_config(), "types");
    ASSERT_EQ(CaveScene::CAVE_MONSTERS.size(), 20u);
    for (int index = 1; index <= 20; ++index) {
        const CaveScene::Monsters* m = CaveScene::monsters_of(index);
        ASSERT_TRUE(m) << index;
        int sum = 0;
        // The cave keeps its monsters by type, so two rows of one type could not have separate
        // counts.
        std::set<std::string_view> seen;
        for (const CaveScene::Row& row : m->m()) {
            sum += row.count;
            EXPECT_TRUE(types.has(std::string(row.type))) << index << " " << row.type;
            EXPECT_TRUE(seen.insert(row.type).second) << index << ": " << row.type << " twice";
        }
        // For example, cave 7 holds 5 + 5 + 6 = 16. The boss is not part of any row, hence the 0
        // for cave 13.
        EXPECT_EQ(sum, index == 13 ? 0 : CaveScene::CAVE_MONSTER_MAX) << index;
        EXPECT_EQ(m->has_boss, index == 13) << index;
    }
    const CaveScene::Monsters& boss_cave = *CaveScene::monsters_of(13);
    EXPECT_EQ(boss_cave.boss.type, "green_spiky_blob_boss");
    EXPECT_EQ(boss_cave.boss.lv_min, 35);
    EXPECT_EQ(boss_cave.boss.lv_max, 35);
    EXPECT_FALSE(CaveScene::monsters_of(21));
}

TEST_F(CaveSceneTest, AStartFillsEveryRowToItsCountInLevelAndOutsideTheKeptClearZones) {
    // Made before the cave starts, or the warnings of the start would be missed.
    eng::log::Capture log;
    CaveScene* cave = start_cave(7, true);
    ASSERT_TRUE(cave && cave->_player.get());
    EXPECT_EQ(size_of(*cave, "demon"), 5);
    EXPECT_EQ(size_of(*cave, "demon_elite"), 5);
    EXPECT_EQ(size_of(*cave, "green_spiky_blob_elite"), 6);
    const std::vector<Npc*> all = npcs();
    ASSERT_EQ(all.size(), 16u);
    for (Npc* n : all) {
        EXPECT_GE(n->level, 22);
        EXPECT_LE(n->level, 27);
        const glm::vec3 p = n->global_position();
        // Monsters stay four in from the walls at 32.
        EXPECT_LE(std::max(std::abs(p.x), std::abs(p.z)), 28.0f);
        EXPECT_FALSE(cave->in_kept_clear_zone(p.x, p.z)) << p.x << ", " << p.z;
    }
    EXPECT_FALSE(log.contains("普通+精英怪合计", eng::log::Level::Warning));
    EXPECT_EQ(cave->refill_timer_count(), 2);
}

TEST_F(CaveSceneTest, SpawnPointsKeepTenFromThePlayerAndOutOfTheZonesThePlatformOnlyInTwoLevelCaves) {
    struct Case {
        bool mezzanine;
        bool platform_used;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        CaveScene* cave = start_cave(c.mezzanine ? 3 : 1, c.mezzanine);
        ASSERT_TRUE(cave && cave->_player.get());
        const glm::vec3 player = cave->_player->global_position();
        bool on_platform = false;
        // The platform's area is about two fifths of the square that points are drawn from, so 400
        // draws are practically certain to hit it where it is allowed.
        for (int i = 0; i < 400; ++i) {
            const glm::vec3 p = cave->_random_cave_pos();
            EXPECT_EQ(p.y, 0.0f);
            EXPECT_LE(std::max(std::abs(p.x), std::abs(p.z)), 28.0f);
            EXPECT_GE(std::hypot(p.x - player.x, p.z - player.z), CaveScene::CAVE_SPAWN_PLAYER_CLEAR);
            EXPECT_GE(std::hypot(p.x, p.z), CaveScene::CENTRE_CLEAR);
            // The strip of the stairs is kept clear in one-level caves as well.
            EXPECT_FALSE(p.x >= -7 && p.x <= 2.5f && p.z >= -4 && p.z <= 4) << p.x << ", " << p.z;
            // The platform zone and the stair strip overlap between x 2 and 2.5; that part is left
            // out, as it is barred in both kinds of cave.
            on_platform = on_platform || (p.x >= 2 && p.x <= 26 && std::abs(p.z) <= 26 && !(p.x <= 2.5f && std::abs(p.z) <= 4));
        }
        EXPECT_EQ(on_platform, c.platform_used) << (c.mezzanine ? "two-level" : "one-level");
    }
}

TEST_F(CaveSceneTest, EachTickRefillsOneMonsterOfTheRowFallingShortestTheEarlierRowOnATie) {
    CaveScene* cave = start_cave(1, false);
    ASSERT_TRUE(cave);
    for (std::string_view type : {"pink_blob", "green_blob"}) {
        std::vector<eng::Node3D*> alive = cave->_alive_cave_of(type);
        ASSERT_EQ(alive.size(), 8u);
        for (int i = 0; i < 3; ++i) kill(alive[size_t(i)]);
    }
    // Both three short: the first row; then the second, three against two; and so on.
    const std::vector<std::pair<int, int>> after_each_tick = {{6, 5}, {6, 6}, {7, 6}, {7, 7}, {8, 7}, {8, 8}, {8, 8}};
    // Each row has 8 − 3 = 5 living. The first tick leaves 6 and 5, so it also drops the dead of
    // the row it does not refill. At 6 and 6 the tie goes to the first row again, and the last
    // tick finds both full and adds nothing.
    for (size_t tick = 0; tick < after_each_tick.size(); ++tick) {
        cave->_replenish_cave_monsters();
        EXPECT_EQ(size_of(*cave, "pink_blob"), after_each_tick[tick].first) << "tick " << tick;
        EXPECT_EQ(size_of(*cave, "green_blob"), after_each_tick[tick].second) << "tick " << tick;
    }
}

TEST_F(CaveSceneTest, TheRefillTimerTopsUpOneMonsterEveryTwentySeconds) {
    CaveScene* cave = start_cave(12, false);
    ASSERT_TRUE(cave);
    std::vector<eng::Node3D*> alive = cave->_alive_cave_of("pink_blob_elite");
    for (int i = 0; i < 3; ++i) kill(alive[size_t(i)]);
    // Just short of the first refill, so only the five survivors are there; the next step carries
    // the clock to 20.1 and brings the sixth.
    tree.step(19.9);
    EXPECT_EQ(cave->_alive_cave_of("pink_blob_elite").size(), 5u);
    tree.step(0.2);
    EXPECT_EQ(cave->_alive_cave_of("pink_blob_elite").size(), 6u);
    // The refills at 40 and 60 seconds fill the row to 8; the one at 80 shows that it goes no
    // higher.
    tree.step(20.0);
    tree.step(20.0);
    tree.step(20.0);
    EXPECT_EQ(cave->_alive_cave_of("pink_blob_elite").size(), 8u);
    EXPECT_EQ(cave->_alive_cave_of("green_blob_elite").size(), 8u);
}

TEST_F(CaveSceneTest, WhateverLeavesTheSquareOfThirtyEightIsRemovedWithinHalfASecondAndRefilledLater) {
    CaveScene* cave = start_cave(1, false);
    ASSERT_TRUE(cave && cave->_player.get());
    std::vector<eng::Node3D*> pinks = cave->_alive_cave_of("pink_blob");
    ASSERT_EQ(pinks.size(), 8u);
    struct Case {
        glm::vec3 at;
        bool lost;
    };
    // The limit holds for x and z separately: (37.9, 37.9) stays although it is more than 53 from
    // the centre, while 38.2 along one axis is enough to be lost.
    const std::vector<Case> cases = {{{38.5f, 0, 0}, true}, {{0, 0, -38.2f}, true}, {{37.9f, 0, 37.9f}, false}, {{-39, 0, 10}, true}};
    // These references read null once a body is gone, where the plain pointers in pinks would
    // dangle.
    std::vector<eng::NodeRef<eng::Node3D>> refs;
    for (size_t i = 0; i < cases.size(); ++i) {
        pinks[i]->set_global_position(cases[i].at);
        refs.emplace_back(pinks[i]);
    }
    // The player is never swept, wherever it stands.
    cave->_player->set_global_position({40.0f, 0.0f, 0.0f});
    eng::log::Capture log;
    // Long enough for one sweep; the step of no time after it lets the removal finish before the
    // references are read.
    tree.step(0.55);
    tree.step(0.0);
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(refs[i].get() == nullptr, cases[i].lost) << i;
    EXPECT_TRUE(cave->_player.get());
    EXPECT_EQ(size_of(*cave, "pink_blob"), 5);
    // A swept monster is no kill, so no message about experience may appear.
    EXPECT_FALSE(log.contains("经验", eng::log::Level::Info));
    // Back at the spawn marker, so that the refills choose their points with the player inside the
    // room.
    cave->_player->set_global_position({-12.0f, 0.0f, 12.0f});
    for (int i = 0; i < 3; ++i) cave->_replenish_cave_monsters();
    EXPECT_EQ(size_of(*cave, "pink_blob"), 8);
}

TEST_F(CaveSceneTest, TheBossCaveHoldsOneBossThatNoTickBringsBackButANewEntryDoes) {
    CaveScene* cave = start_cave(13, false);
    ASSERT_TRUE(cave);
    // The boss stands outside the rows that the refill counts, which is why no tick replaces it.
    EXPECT_TRUE(cave->_cave_monsters.empty());
    ASSERT_EQ(npcs().size(), 1u);
    Npc* boss = npcs()[0];
    EXPECT_EQ(boss->self_type_id(), "green_spiky_blob_boss");
    EXPECT_EQ(boss->level, 35);
    kill(boss);
    for (int i = 0; i < 3; ++i) cave->_replenish_cave_monsters();
    size_t living = 0;
    // Counts by state, since the killed boss may still be in the tree.
    for (Npc* n : npcs()) living += n->_state != Npc::S::DEAD;
    EXPECT_EQ(living, 0u);
    // Starting the cave again replaces the whole scene, so the old boss goes with it and the one
    // found now is new.
    start_cave(13, false);
    ASSERT_EQ(npcs().size(), 1u);
    EXPECT_NE(npcs()[0]->_state, Npc::S::DEAD);
}

TEST_F(CaveSceneTest, AnIndexWithoutAnEntryHoldsNothingAndAnUnknownTypeIsWarnedWithTheCaveWord) {
    CaveScene* cave = start_cave(42, false);
    ASSERT_TRUE(cave);
    EXPECT_TRUE(npcs().empty());
    // Past the first refill time, to show that a cave without a table entry stays empty then too.
    tree.step(20.5);
    EXPECT_TRUE(npcs().empty());
    eng::log::Capture log;
    EXPECT_FALSE(cave->_spawn_npc_at("no_such_type", 1, 1, {0, 0, 0}));
    EXPECT_TRUE(log.contains("生成矿洞怪物失败：未知类型 no_such_type", eng::log::Level::Warning));
}

TEST_F(CaveSceneTest, TheLabelShowsTheTitleAloneEvenWhenEmpty) {
    for (const std::string& title : {std::string("废弃矿洞 5"), std::string()}) {
        CaveScene* cave = start_cave(5, false, title);
        ASSERT_TRUE(cave);
        auto* label = dynamic_cast<eng::ui::Label*>(cave->find_child(ForestCamp::SCENE_NAME_LABEL, true));
        ASSERT_TRUE(label);
        // An empty title must stay empty, with no cave name or number put in its place.
        EXPECT_EQ(label->get_text(), title);
    }
}

TEST_F(CaveSceneTest, ACameraShakeMovesTheCaveCamera) {
    CaveScene* cave = start_cave(2, false);
    ASSERT_TRUE(cave && cave->_camera.get());
    // Lets the camera settle behind the player first, so that the movement measured below comes
    // from the shake.
    frames(30);
    const glm::vec3 still = cave->_camera->global_position();
    cave->shake_camera(0.5, 1.0);
    frames(2);
    EXPECT_GT(glm::distance(cave->_camera->global_position(), still), 0.001f);
}

}  // namespace
}  // namespace game::testing
