// The wild populations with real character bodies: what each scene holds right after it
// starts, how the buckets are topped up, the bosses, and the characters portals send away.

#include <cmath>
#include <set>

#include "engine/scene/scene_files.h"
#include "game/base/game_state.h"
#include "game/npc/ghost_npc.h"
#include "game/npc/monster_boss.h"
#include "game/npc/npc.h"
#include "game/world/forest_camp.h"
#include "game/world/scene_bodies.h"
#include "game/world/spawn_tables.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

namespace st = spawn_tables;

// Starts scenes under the driver script and looks at the bodies it puts there. Refills are mostly
// called directly, so a test can count ticks without waiting for the timers.
class SpawnsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Set after the base SetUp so that this root is the one in force: the tests use the game's
        // own types and scenes.
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        game_state::set_character("male_a");
    }

    /// A scene that holds nothing but the driver, named as the table's scene it stands for.
    ForestCamp* start_bare(const std::string& name) {
        const std::string json = portal_scene(name, {}, ForestCamp::SCRIPT_PATH);
        std::string error;
        std::unique_ptr<eng::Node> scene = eng::scene_files::load_text(json, "scenes/" + name, &error);
        EXPECT_TRUE(scene) << error;
        tree.change_scene_to_node(std::move(scene), "scenes/" + name);
        // The change is only requested above; this step brings the new scene in and lets it start.
        tree.step(0.0);
        return dynamic_cast<ForestCamp*>(tree.current_scene());
    }

    // Dead bodies are included for as long as the bucket lists them. An entry whose body is gone,
    // or is not an Npc, comes back as null.
    static std::vector<Npc*> members(const ForestCamp::Bucket& bucket) {
        std::vector<Npc*> out;
        for (const auto& m : *bucket) out.push_back(dynamic_cast<Npc*>(m.get()));
        return out;
    }
    // Searches the whole tree and not one bucket, which is how bosses are found, since they belong
    // to none. Dead bodies are returned too.
    std::vector<Npc*> of_type(std::string_view type) {
        std::vector<Npc*> out;
        for (eng::Node* n : tree.get_nodes_in_group("npc"))
            if (auto* npc = dynamic_cast<Npc*>(n); npc && npc->self_type_id() == type) out.push_back(npc);
        return out;
    }
    // Sets the state directly, so nothing that depends on taking damage runs. The body stays in
    // the scene and in its bucket until a refill clears it out.
    static void kill(Npc* npc) { npc->_state = Npc::S::DEAD; }
};

// Both level bounds are inclusive; equal bounds ask for one fixed level.
struct Population {
    std::set<std::string> types;
    int lv_min, lv_max;
};

void expect_population(const std::vector<Npc*>& bodies, size_t count, const Population& p) {
    // A failed ASSERT leaves only this helper and the calling test goes on, but it does keep the
    // loop from running over a list of the wrong size.
    ASSERT_EQ(bodies.size(), count);
    for (Npc* n : bodies) {
        ASSERT_TRUE(n);
        EXPECT_TRUE(p.types.count(n->self_type_id())) << n->self_type_id();
        EXPECT_GE(n->level, p.lv_min) << n->self_type_id();
        EXPECT_LE(n->level, p.lv_max) << n->self_type_id();
    }
}

TEST_F(SpawnsTest, TheCampHoldsFortyChickensAndCatsAwayFromTheFire) {
    ForestCamp* camp = start_bare("ForestCamp");
    ASSERT_TRUE(camp && camp->_player.get());
    const std::vector<Npc*> pets = members(camp->_camp_pets);
    ASSERT_EQ(pets.size(), 40u);
    for (Npc* n : pets) {
        // The level range depends on the kind: 1 to 3 for chickens, 2 to 5 for cats.
        const bool chicken = n->self_type_id() == "chicken";
        EXPECT_TRUE(chicken || n->self_type_id() == "cat");
        EXPECT_GE(n->level, chicken ? 1 : 2);
        EXPECT_LE(n->level, chicken ? 3 : 5);
        const glm::vec3 p = n->global_position();
        // The fire is at the origin; the small allowance covers float rounding for a body placed
        // exactly 30 away.
        EXPECT_GE(std::hypot(p.x, p.z), 30.0f - 1e-4f);
        EXPECT_EQ(n->_player.get(), camp->_player.get()) << "linked to the player";
    }
    EXPECT_EQ(camp->refill_timer_count(), 1);
}

TEST_F(SpawnsTest, TheForestEdgeHoldsSlimesElitesABossAndPigeonsOutsideTheMountainAndTheWayBack) {
    ForestCamp* edge = start_bare("ForestEdge");
    ASSERT_TRUE(edge);
    expect_population(members(edge->_edge_slimes), 20, {{"green_blob", "pink_blob"}, 1, 5});
    expect_population(members(edge->_edge_elites), 4, {{"chicken_elite"}, 6, 10});
    expect_population(members(edge->_edge_pigeons), 8, {{"pigeon"}, 1, 10});
    expect_population(of_type("chicken_boss"), 1, {{"chicken_boss"}, 12, 12});
    // Goes through the group instead of the buckets, so the boss is held to the same three areas.
    // The cast relies on members of this group being 3D nodes.
    for (eng::Node* n : tree.get_nodes_in_group("npc")) {
        const glm::vec3 p = static_cast<eng::Node3D*>(n)->global_position();
        EXPECT_TRUE(st::EDGE_SPAWN_RECT.has_point(p.x, p.z));
        EXPECT_FALSE(st::EDGE_MTN_RECT.has_point(p.x, p.z));
        EXPECT_FALSE(st::EDGE_GATE_CLEAR.has_point(p.x, p.z));
    }
    // Slimes, elites and pigeons have one each. The boss has none, which is why it does not come
    // back below.
    EXPECT_EQ(edge->refill_timer_count(), 3);

    // One elite and the boss fall; the elites' tick puts the bucket right, the boss stays down.
    Npc* fallen = members(edge->_edge_elites)[1];
    kill(fallen);
    kill(of_type("chicken_boss")[0]);
    edge->_replenish_edge_elites();
    EXPECT_EQ(ForestCamp::living(edge->_edge_elites), 4);
    // A size of 4 along with 4 living means the dead entry was dropped; adding a body beside it
    // would have given 5.
    EXPECT_EQ(edge->_edge_elites->size(), 4u);
    // Only the address is compared, because the fallen body may already have been deleted.
    for (Npc* n : members(edge->_edge_elites)) EXPECT_NE(n, fallen);
    int standing_bosses = 0;
    // The dead boss can still be in the tree, so the test counts those standing and not those
    // found.
    for (Npc* b : of_type("chicken_boss")) standing_bosses += !b->is_dead();
    EXPECT_EQ(standing_bosses, 0);
}

TEST_F(SpawnsTest, TheOutskirtsKeepTheirAnimalsAndElitesApartFromEachOtherAndTheObstacles) {
    // The real scene is loaded here because the spacing is checked against obstacles, which a bare
    // scene does not have.
    ASSERT_TRUE(tree.change_scene_to_file("scenes/GreenOutskirts"));
    tree.step(0.0);
    auto* outskirts = dynamic_cast<ForestCamp*>(tree.current_scene());
    ASSERT_TRUE(outskirts);
    const std::vector<Npc*> pets = members(outskirts->_outskirts_pets), elites = members(outskirts->_outskirts_elites);
    expect_population(pets, 40, {{"chicken", "birb", "cat", "pigeon"}, 1, 10});
    expect_population(elites, 4, {{"chicken_elite"}, 6, 12});
    std::vector<glm::vec3> all;
    for (Npc* n : pets) all.push_back(n->global_position());
    for (Npc* n : elites) {
        // A body listed in both buckets would be counted twice and would make each refill short by
        // one.
        EXPECT_EQ(std::count(pets.begin(), pets.end(), n), 0);
        all.push_back(n->global_position());
    }
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_LE(std::abs(all[i].x), 64.0f);
        EXPECT_LE(std::abs(all[i].z), 64.0f);
        // The obstacles are ground points, so the y of the vec2 is a z in the world.
        for (const glm::vec2& o : outskirts->_outskirts_obstacles) EXPECT_GE(std::hypot(o.x - all[i].x, o.y - all[i].z), 2.5f);
        // With j below i each pair is measured once and no body is measured against itself.
        for (size_t j = 0; j < i; ++j) EXPECT_GE(std::hypot(all[i].x - all[j].x, all[i].z - all[j].z), 2.0f);
    }
    EXPECT_EQ(outskirts->refill_timer_count(), 1) << "one timer for both buckets";

    // A tick refills one of each at most.
    kill(pets[0]);
    kill(pets[1]);
    kill(elites[0]);
    // Two pets and one elite are down. One call brings the pets from 38 to 39 and the elites from
    // 3 to 4, so the limit of one applies to each bucket separately.
    outskirts->_replenish_outskirts_pets();
    EXPECT_EQ(ForestCamp::living(outskirts->_outskirts_pets), 39);
    EXPECT_EQ(ForestCamp::living(outskirts->_outskirts_elites), 4);
}

TEST_F(SpawnsTest, AGenericBucketRefillsOnePerTickAndItsBossStandsAtTheScenesLevel) {
    ForestCamp* gobi = start_bare("GobiC");
    ASSERT_TRUE(gobi);
    const ForestCamp::Bucket bucket = gobi->_nw_buckets.at("GobiC");
    expect_population(members(bucket), 24, {{"armabee_elite", "armabee_evolved"}, 90, 90});
    expect_population(of_type("blue_demon_boss"), 1, {{"blue_demon_boss"}, 90, 90});

    // Called with the arguments a tick would use for this scene: its monsters, its area, a level
    // range of 90 to 90 and its own bucket.
    gobi->_replenish_scene_monsters(st::NORTH_WASTE_SCENES[5].m, st::NORTH_WASTE_RECT, 90, 90, bucket);
    EXPECT_EQ(bucket->size(), 24u) << "a tick on a full bucket spawns nothing";
    for (Npc* n : members(bucket)) kill(n);
    for (int tick = 1; tick <= 24; ++tick) {
        // All 24 are dead before the first call, so the number living equals the number of ticks
        // so far.
        gobi->_replenish_scene_monsters(st::NORTH_WASTE_SCENES[5].m, st::NORTH_WASTE_RECT, 90, 90, bucket);
        EXPECT_EQ(ForestCamp::living(bucket), tick);
    }
    // The 24 dead entries have to be gone by now, or the list would have grown to 48.
    EXPECT_EQ(bucket->size(), 24u) << "full again only after 24 ticks";

    // The boss of a slain type stays away; the suburbs and the maple path keep their levels.
    game_state::register_slain("blue_demon_boss");
    start_bare("GobiC");
    EXPECT_TRUE(of_type("blue_demon_boss").empty());
    // The list belongs to the game state and outlasts the scene, so it is cleared before the other
    // scenes start.
    game_state::clear_slain("blue_demon_boss");
    ForestCamp* suburb = start_bare("GreenEastSuburb");
    expect_population(members(suburb->_east_suburb_monsters), 24, {{"bunny", "glub", "yeti"}, 30, 40});
    start_bare("MaplePath");
    expect_population(of_type("orc_raider_boss"), 1, {{"orc_raider_boss"}, 50, 50});
    ForestCamp* city = start_bare("GreenCity");
    EXPECT_EQ(city->refill_timer_count(), 0) << "the city holds residents only";
    int64_t residents = 0;
    // Refugees carry a slot mark and their number is not what is checked here, so they are left
    // out of the count.
    for (eng::Node* n : tree.get_nodes_in_group("npc")) residents += !n->has_meta("refugee_slot");
    EXPECT_EQ(residents, 4) << "the keeper, the auctioneer, the blacksmith and the lord, besides the refugees";
}

TEST_F(SpawnsTest, TheTimerTopsTheCampUpEveryTwentySeconds) {
    ForestCamp* camp = start_bare("ForestCamp");
    ASSERT_TRUE(camp);
    for (Npc* n : members(camp->_camp_pets)) {
        // Out of the way: the animals wander, and a cat near the hero may pick a fight.
        n->set_physics_process(false);
    }
    kill(members(camp->_camp_pets)[0]);
    kill(members(camp->_camp_pets)[1]);
    // At 60 frames a second this is 19 s, one short of the first tick, so both gaps are still
    // open.
    frames(60 * 19);
    EXPECT_EQ(ForestCamp::living(camp->_camp_pets), 38);
    // Now at 21 s, just past the tick at 20 s, which fills one gap only.
    frames(60 * 2);
    EXPECT_EQ(ForestCamp::living(camp->_camp_pets), 39) << "one per tick";
    // At 41 s the tick at 40 s has filled the other.
    frames(60 * 20);
    EXPECT_EQ(ForestCamp::living(camp->_camp_pets), 40);
}

TEST_F(SpawnsTest, TheSpawnRoutineChoosesTheBodyAndRefusesUnknownTypes) {
    ForestCamp* camp = start_bare("Workshop");
    ASSERT_TRUE(camp);
    // Counted before the refused spawn, to show that an unknown type leaves no half-made node
    // behind.
    const int children = camp->child_count();
    eng::log::Capture log;
    EXPECT_FALSE(camp->_spawn_npc_at("no_such_type", 1, 1, {0, 0, 10}));
    EXPECT_TRUE(log.contains("生成 NPC 失败：未知类型 no_such_type", eng::log::Level::Warning));
    EXPECT_EQ(camp->child_count(), children);

    EXPECT_TRUE(dynamic_cast<GhostNpc*>(camp->_spawn_npc_at("ghost_wizard", 1, 1, {0, 0, 10}))) << "the ghost variant";
    EXPECT_TRUE(dynamic_cast<MonsterBoss*>(camp->_spawn_npc_at("orc_boss", 1, 1, {0, 0, 14}))) << "a boss class, a boss body";
    // The two numbers are the lowest and highest level; giving 3 for both takes chance out of the
    // level check.
    auto* slime = dynamic_cast<Npc*>(camp->_spawn_npc_at("green_blob", 3, 3, {5, 0, 10}));
    ASSERT_TRUE(slime);
    EXPECT_EQ(slime->level, 3);
    EXPECT_EQ(slime->scene_file_path, "scenes/Monster");
    EXPECT_NEAR(glm::distance(slime->global_position(), glm::vec3(5, 0, 10)), 0.0f, 1e-4f);
}

TEST_F(SpawnsTest, AGateSendsCharactersAwayButNotThoseWhoRefuse) {
    std::string error;
    // Built here and not through start_bare, which makes scenes without gates.
    std::unique_ptr<eng::Node> scene = eng::scene_files::load_text(
        portal_scene("Gated", {{"PortalEast", 20, 0, "scenes/ForestCamp", -35, -27}}, ForestCamp::SCRIPT_PATH), "scenes/Gated", &error);
    ASSERT_TRUE(scene) << error;
    tree.change_scene_to_node(std::move(scene), "scenes/Gated");
    tree.step(0.0);
    auto* camp = dynamic_cast<ForestCamp*>(tree.current_scene());
    ASSERT_TRUE(camp);
    auto* gate = dynamic_cast<ScenePortal*>(camp->get_node("Portals/PortalEast"));
    auto* slime = dynamic_cast<Npc*>(camp->_spawn_npc_at("green_blob", 1, 1, {10, 0, 0}));
    auto* citizen = dynamic_cast<Npc*>(camp->_spawn_npc_at("chicken", 1, 1, {10, 0, 3}));
    ASSERT_TRUE(slime && citizen);
    citizen->no_despawn = true;
    // The flag limits players to one crossing. Characters are dealt with regardless of it, or a
    // gate already used would let them gather in it.
    gate->_fired = true;  // also after the gate has fired
    gate->_on_body_entered(slime);
    gate->_on_body_entered(citizen);
    EXPECT_TRUE(slime->is_dead());
    EXPECT_FALSE(citizen->is_dead()) << "a character that refuses stays";
    // Taken while the body still exists: the step deletes it, and the plain pointer must not be
    // used after that.
    eng::NodeRef<Npc> gone(slime);
    tree.step(0.0);
    EXPECT_FALSE(gone.get()) << "removed at the end of the frame";
    EXPECT_EQ(tree.current_scene_path(), "scenes/Gated") << "a character changes no scene";
}

}  // namespace
}  // namespace game::testing
