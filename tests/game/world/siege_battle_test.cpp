// The live siege battle in a running city: real citizen bodies at their doors, a lord
// manor in the town record and wave monsters dropped around it at 60 frames a second.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/clock.h"
#include "engine/scene/script_registry.h"
#include "game/citizens/citizen_system.h"
#include "game/citizens/citizen_team.h"
#include "game/npc/npc.h"
#include "game/siege/siege_roster.h"
#include "game/siege/siege_state.h"
#include "game/siege/siege_system.h"
#include "game/world/siege_battle.h"
#include "support/player_fixture.h"
#include "tests/game/citizens/citizen_fixture.h"

namespace {

using game::BuildState;
using game::Npc;
using game::SiegeBattle;
using game::SiegeSystem;

// Border cells come row by row without repeats: a 4 by 4 grid has 16 cells less the 4 inner ones,
// and a 3 by 3 grid has 9 less 1.
TEST(SiegeBattleGrid, BorderCellsAndBatchSizes) {
    const auto four = SiegeBattle::edge_cell_coords(4);
    EXPECT_EQ(four, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 3}, {2, 0}, {2, 3}, {3, 0}, {3, 1}, {3, 2}, {3, 3}}));
    EXPECT_EQ(SiegeBattle::edge_cell_coords(3).size(), 8u);
    struct Case {
        // The expected sizes fit total / 30 rounded up, with a floor of 1: 40 gives 2, 200 gives
        // 7, and even an empty wave gives 1, so a division by the batch size is never by zero.
        int64_t total, batch;
    } cases[] = {{40, 2}, {20, 1}, {1, 1}, {200, 7}, {0, 1}};
    for (const Case& c : cases) EXPECT_EQ(SiegeBattle::drop_batch_for(c.total), c.batch) << c.total;
    // Adding 6 before dividing by 7 rounds up: 206 / 7 is 29, the last batch holding the 4
    // monsters left over from 28 full ones.
    const int64_t batches = (200 + 6) / 7;
    EXPECT_EQ(batches, 29);
    // The first batch lands without a wait, so 29 batches are separated by 28 intervals.
    EXPECT_LE((batches - 1) * SiegeBattle::DROP_INTERVAL, 150.0) << "the last batch lands within 150 s";
}

// Gives each test a city with a hall, one house and a player. Citizens are added by the tests and
// must exist before start(), which reads the roster once and hands it to the battle.
class SiegeBattleTest : public testing_support::PlayerTest {
protected:
    // Owned by the world node; this is only a pointer to it, set anew in SetUp.
    CitizenPlayerFake* player = nullptr;
    std::string hall, house;

    void SetUp() override {
        PlayerTest::SetUp();
        // The town record has to be in the tree before town() is first called for the hall and the
        // house further down.
        tree.add_shared_node(std::make_unique<BuildState>());
        game::siege_state::get_system(&tree);
        // The registry is not part of the tree and would outlast it, which is why TearDown takes
        // the entry out again.
        eng::scripts::register_script(SiegeBattle::SCRIPT_PATH, [](const eng::Dict&) { return std::make_unique<SiegeBattle>(); });
        player = world->add_child(std::make_unique<CitizenPlayerFake>());
        player->add_to_group("player");
        // The hall at (0, 0) and the house at (12, 12) put the middle of the city at (6, 6), the
        // centre the landing test measures from.
        hall = eng::text(town().add_placed("lord_manor", WORLD_SCENE, {0, 0, 0}, 0.0), "uid");
        house = place_house(town(), WORLD_SCENE, {12.0f, 0.0f, 12.0f}, 0.0, "house_medium");
        town().reconcile_city(nullptr);
    }
    void TearDown() override {
        eng::scripts::unregister_script(SiegeBattle::SCRIPT_PATH);
        PlayerTest::TearDown();
    }
    BuildState& town() { return game::build_state_ref::get_state(&tree); }

    /// A citizen with a bed in the house and its body at its door.
    Npc* citizen(const char* name, const char* profession) {
        eng::Dict c = town().add_citizen(eng::Dict{{"name", name}, {"template", "refugee_grocer"}, {"level", 3},
                                                   {"profession", profession}, {"is_guard", std::string(profession) == "guard"},
                                                   {"scene", WORLD_SCENE}});
        const std::string uid = eng::text(c, "uid");
        // The bed's house and index are written to the citizen's record before the rebuild,
        // because the rebuild is what puts a body at that house's door.
        const eng::Dict bed = town().occupy_bed(uid, house);
        c.set("house_uid", eng::text(bed, "house_uid"));
        c.set("bed_index", eng::whole(bed, "bed_index"));
        // Runs for the whole scene on each call. Tests hold the first citizen's pointer while they
        // add a second, so bodies already standing must survive it.
        game::citizen_system::rebuild_for_scene(world, player, WORLD_SCENE);
        // Null when the citizen has no live body, so callers assert the result before using it.
        return dynamic_cast<Npc*>(game::citizen_team::live_citizen(&tree, uid));
    }
    /// The battle the scheduler would start now, with the town's roster.
    SiegeBattle* start(const eng::Array& wave) {
        // The scheduler is put into its battle phase by hand, since this helper bypasses the tick
        // that would otherwise do it.
        SiegeSystem::set_phase("battle", WORLD_SCENE);
        // The scheduler's own wall-clock limit is kept out of the way of the battle's.
        SiegeSystem::state().set("battle_start", eng::clock::unix_time() + 1e6);
        // The world owns the node and it is removed once the battle is over, so the returned
        // pointer must not be used after that; take a NodeRef to find out whether it is still
        // there.
        SiegeBattle* battle = world->add_child(std::make_unique<SiegeBattle>());
        EXPECT_TRUE(battle->start(game::siege_roster::citizen_units(&town(), WORLD_SCENE), wave, WORLD_SCENE, 0.0));
        return battle;
    }
    static eng::Array wave_of(int n, const char* type = "green_blob", int level = 3) {
        eng::Array w;
        for (int i = 0; i < n; ++i) w.push_back(eng::Dict{{"type", type}, {"level", level}});
        return w;
    }
    // Bodies waiting for deletion are left out, but a dead monster that has not been queued yet
    // still counts.
    std::vector<Npc*> wave_bodies() {
        std::vector<Npc*> out;
        for (eng::Node* n : tree.get_nodes_in_group("npc"))
            if (n->has_meta("siege_wave") && !n->is_queued_for_deletion()) out.push_back(dynamic_cast<Npc*>(n));
        return out;
    }
};

TEST_F(SiegeBattleTest, ABattleStartsOnlyInItsCityAndAnEmptyWaveIsWonAtTheFirstTick) {
    // Never added to the tree: the scene name alone must be enough for it to refuse.
    SiegeBattle elsewhere;
    EXPECT_FALSE(elsewhere.start(eng::Array(), eng::Array(), "scenes/MapleCity", 0.0));

    start(eng::Array());
    // The battle checks its state about twice a second, as the turn count in the timeout test
    // shows, so 0.6 s covers one check.
    run_for(0.6);
    EXPECT_EQ(SiegeSystem::phase(), "idle");
    const eng::Dict report = SiegeSystem::last_report();
    EXPECT_EQ(eng::text(report, "mode"), "live");
    EXPECT_EQ(eng::text(report, "reason"), "monsters_wiped");
    EXPECT_TRUE(eng::flag(report, "victory"));
    // Once no battle runs the count is -1, which keeps it apart from a battle with 0 monsters
    // left.
    EXPECT_EQ(SiegeSystem::live_monsters(), -1);
}

TEST_F(SiegeBattleTest, MonstersLandOnTheRingInBatchesAndTheGuardsFightFirst) {
    Npc* guard = citizen("老王", "guard");
    Npc* civilian = citizen("小李", "grocer");
    ASSERT_TRUE(guard && civilian);
    SiegeBattle* battle = start(wave_of(40, "green_blob", 1));
    // Phase 1 holds while a guard stands. Guards attack and patrol, while civilians stay put with
    // a radius of 0.
    EXPECT_EQ(battle->phase(), 1);
    EXPECT_TRUE(guard->is_aggressive);
    EXPECT_DOUBLE_EQ(guard->patrol_radius, SiegeBattle::GUARD_PATROL);
    EXPECT_FALSE(civilian->is_aggressive);
    EXPECT_DOUBLE_EQ(civilian->patrol_radius, 0.0);

    // A single step is enough for the first batch, which does not wait for the drop interval.
    step(1);
    std::vector<Npc*> first = wave_bodies();
    ASSERT_EQ(first.size(), 2u) << "40 monsters drop two at a time";
    std::set<int64_t> indices;
    for (Npc* m : first) {
        indices.insert(m->get_meta("siege_idx").as_int());
        EXPECT_EQ(m->get_meta("siege_phase").as_int(), 1);
        EXPECT_EQ(m->level, 1);
        // The square is 56 wide, so each cell of a 4 by 4 grid measures 14, and a point in a
        // border cell is at least 14 from the centre on one axis or the other.
        const glm::vec3 p = m->global_position();
        // Outside the middle four cells of the square (half side 28 around the centre (6, 0, 6)).
        EXPECT_TRUE(std::abs(p.x - 6.0f) >= 14.0f - 0.01f || std::abs(p.z - 6.0f) >= 14.0f - 0.01f) << p.x << " " << p.z;
        EXPECT_TRUE(m->_can_engage(guard)) << "a guard may be engaged in phase 1";
        EXPECT_FALSE(m->_can_engage(civilian)) << "a civilian may not";
    }
    EXPECT_EQ(indices, (std::set<int64_t>{0, 1}));
    run_for(5.1);
    EXPECT_GE(wave_bodies().size() + (40 - int(battle->spawned_monsters().size())), 4u);
    // The total includes monsters that have not landed yet, so it is 40 from the start.
    EXPECT_EQ(SiegeSystem::live_monsters_total(), 40);

    // The last guard falls: everyone takes up arms, once.
    guard->take_damage(1e12);
    // The fall is noticed at one of the battle's own checks and not inside take_damage, so some
    // time has to pass.
    run_for(1.0);
    EXPECT_EQ(battle->phase(), 2);
    EXPECT_TRUE(civilian->is_aggressive);
    EXPECT_DOUBLE_EQ(civilian->patrol_radius, SiegeBattle::GUARD_PATROL);
    // Monsters already on the ground must be moved to phase 2 as well, or they would go on
    // refusing to engage civilians.
    for (Npc* m : wave_bodies()) EXPECT_EQ(m->get_meta("siege_phase").as_int(), 2);
    // Several more checks go by with the guards still dead, which would repeat the notice if the
    // change of phase were not made once only.
    run_for(1.0);
    EXPECT_EQ(std::count(player->notices.begin(), player->notices.end(), SiegeBattle::PHASE_TWO_NOTICE), 1);
    for (Npc* m : wave_bodies()) EXPECT_TRUE(m->_can_engage(civilian));
}

TEST_F(SiegeBattleTest, WhileTheGuardsHoldOnlyTheyEarnTheKillsExperience) {
    Npc* guard = citizen("老王", "guard");
    Npc* civilian = citizen("小李", "grocer");
    ASSERT_TRUE(guard && civilian);
    const eng::Dict guard_before = town().citizen_by_uid(guard->citizen_uid).duplicate(true);
    start(wave_of(1));
    step(1);
    ASSERT_EQ(wave_bodies().size(), 1u);
    wave_bodies()[0]->take_damage(1e12);
    run_for(3.0);
    ASSERT_EQ(SiegeSystem::phase(), "idle");
    const eng::Dict report = SiegeSystem::last_report();
    EXPECT_EQ(eng::text(report, "reason"), "monsters_wiped");
    EXPECT_EQ(eng::whole(report, "killed"), 1);
    // Two citizens are in the roster but only one line appears. The civilian never took up arms,
    // because the wave was wiped out while the guard stood.
    const eng::Array exp = eng::array_of(report, "exp_lines");
    ASSERT_EQ(exp.size(), 1);
    EXPECT_TRUE(exp[0].as_text().starts_with("老王 +")) << exp[0];
    EXPECT_FALSE(guard->is_aggressive) << "sent home";
    EXPECT_DOUBLE_EQ(guard->patrol_radius, 0.0);
}

TEST_F(SiegeBattleTest, TheBattleEndsWhenTheHallFallsOrTheTimeRunsOut) {
    // No citizens and a hall that holds: the wave withdraws at 180 s, uncounted.
    SiegeBattle* battle = start(wave_of(3));
    // Goes empty when the node is deleted, so the end of the battle can be checked without
    // touching the old pointer.
    eng::NodeRef<SiegeBattle> ref(battle);
    step(1);
    // Three monsters give a batch size of 1, so only one of them is down after the first step.
    ASSERT_EQ(battle->spawned_monsters().size(), 1u);
    // One second beyond the limit of 180 s, so that the check which notices it has run.
    run_for(181.0);
    ASSERT_EQ(SiegeSystem::phase(), "idle");
    eng::Dict report = SiegeSystem::last_report();
    EXPECT_EQ(eng::text(report, "reason"), "timeout") << eng::text(report, "mode") << eng::text(report, "text") << SiegeSystem::phase();
    // Holding out until the time is up counts as a win even with no monster killed.
    EXPECT_TRUE(eng::flag(report, "victory"));
    EXPECT_EQ(eng::whole(report, "killed"), 0);
    // Two turns a second over 180 s make 360; the upper bound allows a couple more for the check
    // that ends it.
    EXPECT_GE(eng::whole(report, "turns"), 360);
    EXPECT_LE(eng::whole(report, "turns"), 362);
    step(1);
    EXPECT_TRUE(wave_bodies().empty());
    EXPECT_FALSE(ref) << "the battle node is gone";

    // A hall at 0 hit points has fallen.
    town().get_placed(hall).set("hp", 0.0);
    start(wave_of(1));
    run_for(0.6);
    report = SiegeSystem::last_report();
    EXPECT_EQ(eng::text(report, "reason"), "hall_razed");
    EXPECT_FALSE(eng::flag(report, "victory"));
    EXPECT_TRUE(town().get_placed(hall).empty()) << "razed by the settlement";
}

TEST_F(SiegeBattleTest, TheSchedulersTimeoutEndsARunningBattleWithoutItsReport) {
    Npc* civilian = citizen("小李", "grocer");
    ASSERT_TRUE(civilian);
    // The scheduler's own road: a due siege with the player in the city.
    SiegeSystem::set_phase("warn", WORLD_SCENE);
    eng::Dict state = SiegeSystem::state();
    // The wave goes into the scheduler's own state, where the tick finds it when it starts the
    // battle.
    state.set("wave", wave_of(2));
    const double now = eng::clock::unix_time();
    // The tick takes its time as an argument, so the warning runs out without any waiting.
    SiegeSystem::tick(now + 180);
    ASSERT_EQ(SiegeSystem::phase(), "battle");
    // Two monsters land one at a time, the second after one drop interval, so 5.5 s brings both
    // down.
    run_for(5.5);
    ASSERT_EQ(wave_bodies().size(), 2u);
    EXPECT_TRUE(civilian->is_aggressive) << "no guard: everyone fights";

    // This is 180 s after the battle began by the scheduler's time, while the battle node itself
    // has lived through only 5.5 s. Its own limit is far off, so the end can only come from the
    // scheduler.
    SiegeSystem::tick(now + 360);
    EXPECT_EQ(SiegeSystem::phase(), "idle");
    EXPECT_EQ(eng::text(SiegeSystem::last_report(), "mode"), "timeout_fallback");
    step(1);
    EXPECT_TRUE(wave_bodies().empty()) << "the battle's monsters leave with it";
    EXPECT_FALSE(civilian->is_aggressive);
    // Long enough for several of the battle's checks; one still running would replace the last
    // report.
    run_for(2.0);
    EXPECT_EQ(eng::text(SiegeSystem::last_report(), "mode"), "timeout_fallback") << "nothing reported after";
}

}  // namespace
