// Effects that move units by force: the black hole's drag and ticks, the repel wave's
// throw, and the tornado's carry; walls stop them all and fixed bodies stay put.

#include <cmath>

#include "effect_fixture.h"
#include "game/effects/force_fields.h"
#include "game/effects/ice_wall.h"
#include "game/effects/tornado.h"

namespace {

using testing_support::EffectTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

class ForcedMoves : public EffectTest {
protected:
    TestUnit* player(float x = 0, float z = 0) { return body(UnitKind::Player, x, z, "Player"); }
    // Distance along the ground only. The black hole's centre hovers above it, and counting the
    // height would make the edge distances wrong.
    static float flat_to(const eng::Node3D* unit, glm::vec3 point) {
        const glm::vec3 d = unit->global_position() - point;
        return std::sqrt(d.x * d.x + d.z * d.z);
    }
    // The distance is the entry's range plus any bonus: with a range of 5, passing 5 means no
    // bonus and 9 means 4 m more.
    game::BlackHole* hole(TestUnit* caster, double magic, double dist, const char* id = "hole") {
        return dynamic_cast<game::BlackHole*>(cast(caster, "scripts/black_hole", id, 0, magic, dist));
    }
};

// The first entry spells out its numbers for the tick and drag sums below. The second changes only
// the pull speed and takes the defaults for the rest.
constexpr const char* HOLE = R"({"hole": {"range": 5, "black_hole_radius": 1.5, "pull_radius": 4, "pull_speed": 3,
                                          "black_hole_duration": 10, "field_tick": 1},
                                 "still": {"range": 5, "pull_speed": 0}})";

TEST_F(ForcedMoves, ABlackHoleDragsWhatItCatchesToItsEdgeAndTicksFromTheFirstStep) {
    use_skills(HOLE);
    TestUnit* p = player();
    // 3 m from the hole's centre at (5, 0) and so inside the pull radius of 4, while the next foe
    // is 7 m away. The stealthed foe and the ally are well inside and are spared for what they
    // are.
    TestUnit* caught = enemy(5, 3);
    TestUnit* far = enemy(5, 7);
    TestUnit* hidden = enemy(4, -1);
    hidden->stealthed = true;
    TestUnit* friend_ = ally_of(p, 6, 1);
    game::BlackHole* bh = hole(p, 20, 5);
    ASSERT_NE(bh, nullptr);
    EXPECT_LT(glm::length(bh->center() - glm::vec3(5, game::BlackHole::HOVER_Y, 0)), 1e-4f);
    // The tick of 1 s is 60 steps, counted from the first one, so ticks fall on steps 1, 61, 121
    // and 181.
    step();
    EXPECT_NEAR(lost(caught), 20, 1e-6) << "the first tick on the first step";
    step(29);
    // At 3 m/s the 30 steps so far draw the foe in by about 1.5 m, from z = 3 to 1.5.
    EXPECT_LT(caught->global_position().z, 2.0f) << "dragged within half a second";
    step(35);
    // 1 + 29 + 35 = 65 steps have run, which takes in steps 1 and 61: two ticks of 20.
    EXPECT_NEAR(lost(caught), 40, 1e-6) << "two ticks within 65 steps";
    seconds(2.0);
    EXPECT_NEAR(flat_to(caught, {5, 0, 0}), game::BlackHole::STOP_DIST, 0.02) << "held at 0.9 m";
    // The 2 s bring it to 185 steps and so to four ticks: 4 * 20 = 80. Being held at the edge does
    // not stop them.
    EXPECT_NEAR(lost(caught), 80, 1e-6) << "and still ticking";
    for (TestUnit* spared : {far, hidden, friend_}) {
        EXPECT_EQ(lost(spared), 0) << spared->name();
    }
    // Exact equality: those spared must not be moved at all, not even slightly.
    EXPECT_FLOAT_EQ(far->global_position().z, 7.0f);
    EXPECT_FLOAT_EQ(hidden->global_position().x, 4.0f);

    // No drag at all at a pull speed of 0, but the ticks go on.
    TestUnit* other = enemy(15, 2);
    // The second hole opens at x = 10 + 5 = 15. The first still stands at x = 5, 10 m away, so it
    // cannot reach the new foe or add to its loss.
    p->set_global_position({10, 0, 0});
    game::BlackHole* still = hole(p, 5, 5, "still");
    seconds(1.1);
    EXPECT_FLOAT_EQ(other->global_position().z, 2.0f);
    // 1.1 s are 66 steps and hold two ticks of 5.
    EXPECT_NEAR(lost(other), 10, 1e-6);
    (void)still;
}

TEST_F(ForcedMoves, TheRangeStatMovesTheBlackHoleOutAndWallsStopTheDrag) {
    use_skills(HOLE);
    TestUnit* p = player();
    TestUnit* out = enemy(9, 0.5f);
    game::BlackHole* bh = hole(p, 1, 9);
    EXPECT_NEAR(bh->center().x, 9.0f, 1e-4f) << "4 m of range bonus";
    step();
    EXPECT_GT(lost(out), 0);

    // A wall across x = 6 between a hole at x = 5 and a unit at x = 8.
    TestUnit* p2 = player(0, 20);
    TestUnit* behind = enemy(8, 20);
    wall({6, 1, 20}, {0.4f, 3, 6});
    hole(p2, 1, 5);
    seconds(3.0);
    // Three ticks of 1 fall within the 180 steps, so a loss above 2.5 means that the wall hid the
    // foe from none of them.
    EXPECT_GT(lost(behind), 2.5) << "caught through the wall and ticked";
    // The wall is 0.4 m thick about x = 6, so the face on the foe's side lies at 6.2.
    EXPECT_GT(behind->global_position().x, 6.2f) << "never across the wall";
    EXPECT_LT(behind->global_position().x, 8.0f) << "but dragged up to it";
}

TEST_F(ForcedMoves, TheBlackBowsHoleLiesOnItsTargetAndBadKeysTakeTheirBounds) {
    use_skills(R"({"bow_hole": {"range": 0, "pull_radius": 3.5, "black_hole_radius": 1.2},
                   "broken": {"black_hole_radius": -4, "pull_radius": 0, "pull_speed": -2, "black_hole_duration": 0,
                              "field_tick": 0}})");
    TestUnit* p = player();
    // Spawned over a target 7 m from the caster and then shot with a distance of 7. The centre has
    // to stay at x = 7: the distance must not be added on top and give 14.
    auto* bh = dynamic_cast<game::BlackHole*>(game::effect_registry::spawn("scripts/black_hole", scene, {7, 0, 0}));
    bh->skill_id = "bow_hole";
    bh->shoot({1, 0, 0}, 10, 0, 7, p, 0, 1, 0);
    EXPECT_NEAR(bh->center().x, 7.0f, 1e-4f) << "range 0: over the struck target";

    auto* broken = hole(p, 1, 5, "broken");
    // Values at or below zero are raised to a floor for each key, so a broken entry still gives a
    // small, short hole. A tick of 0 becomes 0.2 s.
    EXPECT_DOUBLE_EQ(broken->radius(), 0.3);
    EXPECT_DOUBLE_EQ(broken->pull_radius(), 0.8);
    EXPECT_DOUBLE_EQ(broken->pull_speed(), 0.0);
    EXPECT_DOUBLE_EQ(broken->duration(), 0.1);
    EXPECT_DOUBLE_EQ(broken->tick(), 0.2);
}

TEST_F(ForcedMoves, TheRepelWaveStrikesOnceAndThrowsPastItsRadiusShortOfWallsAndOnRaisedGround) {
    use_skills(R"({"repel": {"aoe_radius": 6, "wave_expand": 0.6}})");
    TestUnit* p = player();
    TestUnit* near = enemy(3, 0);
    // This foe stands exactly on the centre, where no direction leads away from it, so the throw
    // has to choose one.
    TestUnit* on_top = enemy(0, 0);
    TestUnit* friend_ = ally_of(p, 0, 3);
    auto* wave = dynamic_cast<game::RepelWave*>(cast(p, "scripts/repel_wave", "repel", 0, 25, 0));
    ASSERT_NE(wave, nullptr);
    eng::NodeRef<> ref(wave);
    // Just past the 0.6 s that the wave takes to grow, so it has ended by now.
    seconds(0.7);
    EXPECT_FALSE(alive(ref)) << "gone once full grown";
    EXPECT_NEAR(lost(near), 25, 1e-6) << "once";
    EXPECT_GT(flat_to(near, {0, 0, 0}), 6.0f);
    EXPECT_NEAR(on_top->global_position().x, 6.5f, 1e-3f) << "one on the centre goes along +x";
    EXPECT_EQ(lost(friend_), 0);
    EXPECT_FLOAT_EQ(friend_->global_position().z, 3.0f);

    // A wall 4 m out stops the push on its near side; a character 5 m out on the line does not.
    TestUnit* p2 = player(0, 30);
    TestUnit* pushed = enemy(2, 30);
    // Centred on 4.2 and 0.4 m thick, so the near face is at x = 4.0, well short of the 6.5 m at
    // which a free throw ends.
    wall({4.2f, 1, 30}, {0.4f, 3, 4});
    TestUnit* p3 = player(0, 50);
    TestUnit* through = enemy(2, 50);
    // Put in the caster's own group, the bystander is not thrown itself and stays at x = 5 as an
    // obstacle in the path.
    body(UnitKind::Character, 5, 50, "Bystander")->faction = game::skill_fx::_own_group(p3);
    cast(p2, "scripts/repel_wave", "repel", 0, 1, 0);
    cast(p3, "scripts/repel_wave", "repel", 0, 1, 0);
    seconds(0.7);
    EXPECT_GT(pushed->global_position().x, 2.0f);
    EXPECT_LT(pushed->global_position().x, 4.0f) << "the near side of the wall";
    // The free throw ends half a metre past the radius: 6 + 0.5 = 6.5.
    EXPECT_NEAR(through->global_position().x, 6.5f, 1e-3f);

    // Raised ground: the wave lies at the caster's height and reaches a foe standing up there with it.
    TestUnit* high = player(0, 70);
    // player() places on the ground, so the height is set afterwards, and the same is done for the
    // foe.
    high->set_global_position({0, 7, 70});
    TestUnit* up = enemy(2, 70);
    up->set_global_position({2, 7, 70});
    cast(high, "scripts/repel_wave", "repel", 0, 5, 0);
    seconds(0.7);
    EXPECT_NEAR(lost(up), 5, 1e-6);
    EXPECT_NEAR(up->global_position().x, 6.5f, 1e-3f);
}

TEST_F(ForcedMoves, BuildingsAndDummiesTakeTheDamageButStayPut) {
    use_skills(R"({"repel": {"aoe_radius": 6}, "hole": {"range": 5, "pull_radius": 4}, "twister": {"tornado_radius": 2}})");
    // The caster here is a plain character, and the casts of this test pass a mask of 7 to reach
    // the building and the dummy.
    TestUnit* caster = body(UnitKind::Character, 0, 0, "Caster");
    TestUnit* building = spawn(UnitKind::Building, 2, 0, "Building");
    building->set_capsule(0.5f, 2.0f);
    building->hp_now = building->max_hp = 1000;
    game::TrainingTarget* target = dummy(0, 2);
    cast(caster, "scripts/repel_wave", "repel", 0, 10, 0, 7);
    seconds(0.7);
    EXPECT_GT(lost(building), 0);
    // Exact, since even a small shift would mean that the force was applied to a fixed body.
    EXPECT_FLOAT_EQ(building->global_position().x, 2.0f);
    EXPECT_FLOAT_EQ(target->global_position().z, 2.0f);
    EXPECT_LT(target->hp(), 1000.0);

    for (const char* script : {"scripts/black_hole", "scripts/tornado"}) {
        // The losses add up over the effects, so each one is compared with what the building had
        // already lost before it.
        const double before = lost(building);
        cast(caster, script, script == std::string("scripts/black_hole") ? "hole" : "twister", 0, 10, 2, 7);
        seconds(1.2);
        EXPECT_GT(lost(building), before) << script;
        EXPECT_FLOAT_EQ(building->global_position().x, 2.0f) << script;
        EXPECT_FLOAT_EQ(building->global_position().z, 0.0f) << script;
    }
}

TEST_F(ForcedMoves, ATornadoCarriesWhatItCatchesRoundItsEdgeAsItTravels) {
    use_skills(R"({"twister": {"tornado_radius": 2, "tornado_duration": 10, "magic_percent": 0.5, "range": 8}})");
    TestUnit* p = player();
    TestUnit* foe = enemy(4, 0);
    TestUnit* at_start = enemy(1.5f, 0.2f);
    auto* t = dynamic_cast<game::Tornado*>(cast(p, "scripts/tornado", "twister", 0, 30, 14));
    ASSERT_NE(t, nullptr);
    EXPECT_LT(glm::length(t->center() - glm::vec3(1.5f, 0, 0)), 1e-4f) << "1.5 m ahead; range plays no part";
    // The centre is at x = 1.5, so the foe at x = 4 is 2.5 m away, and it is caught although the
    // radius is 2.
    EXPECT_EQ(t->captured().size(), 2u) << "caught at the cast";
    step(72);
    // 72 steps are 1.2 s, so 3.6 m of travel means the default speed of 3 m/s.
    EXPECT_NEAR(t->center().x, 1.5f + 3.6f, 1e-3f);
    for (TestUnit* u : {foe, at_start}) {
        // The distance is taken to the centre as it is now. The catch must have moved along with
        // it and not circle the starting place.
        EXPECT_NEAR(flat_to(u, t->center()), 2.0f, 0.8f) << u->name();
        EXPECT_GT(lost(u), 0) << u->name();
    }
    // One freed: the other circles on.
    at_start->queue_free();
    // Some steps have to run for the tornado to notice the freed unit and drop it from its list.
    step(3);
    EXPECT_EQ(t->captured().size(), 1u);
    EXPECT_NEAR(flat_to(foe, t->center()), 2.0f, 0.8f);

    // A stealthed catch keeps circling and takes no ticks.
    foe->stealthed = true;
    const double before = lost(foe);
    seconds(2.0);
    EXPECT_EQ(lost(foe), before);
    EXPECT_NEAR(flat_to(foe, t->center()), 2.0f, 0.8f);
}

TEST_F(ForcedMoves, AWallOrAnIceWallAheadEndsTheTornadoEarlyAndItKeepsItsHeight) {
    use_skills(R"({"twister": {"tornado_radius": 2, "tornado_duration": 10}, "wall": {"wall_distance": 6, "wall_length": 8}})");
    TestUnit* p = player();
    // 3 m thick about x = 3.5, so its near face is at x = 2, half a metre ahead of where the
    // tornado starts.
    wall({3.5f, 2, 0}, {3, 4, 3});
    // The tornado frees itself once its fade is over, so it is watched through a reference.
    eng::NodeRef<game::Tornado> t(dynamic_cast<game::Tornado*>(cast(p, "scripts/tornado", "twister", 0, 1, 0)));
    ASSERT_TRUE(t.get());
    // Stops at the first sign of fading and tests the reference before each use. The limit of 45
    // steps is 0.75 s, far below the duration of 10 s.
    for (int i = 0; i < 45 && t.get() && !t->ending(); ++i) step();
    ASSERT_TRUE(t.get()) << "seen fading before it is gone";
    EXPECT_TRUE(t->ending()) << "its fade begun long before its 10 s";

    TestUnit* p2 = player(0, 30);
    // Cast before the tornado, so that the ice already stands 6 m ahead when the tornado sets out.
    cast(p2, "scripts/ice_wall", "wall", 0, 0, 0);
    eng::NodeRef<game::Tornado> t2(dynamic_cast<game::Tornado*>(cast(p2, "scripts/tornado", "twister", 0, 1, 0)));
    for (int steps = 0; steps < 600 && t2.get() && !t2->ending(); ++steps) step();
    ASSERT_TRUE(t2.get());
    EXPECT_TRUE(t2->ending());
    // The ice is centred 6 m out and its near face is 0.25 m closer. Less the radius of 2 and the
    // 0.6 m, the centre stops at 6 - 0.25 - 2.6 = 3.15.
    EXPECT_NEAR(t2->center().x, 6.0f - 0.25f - 2.6f, 0.2f) << "once the ice is within its radius + 0.6 m";

    // Zero direction: along (0, 0, -1); raised ground: at the caster's height all the way.
    TestUnit* high = player(0, 60);
    high->set_global_position({0, 3, 60});
    // Spawned at a height of 4 while the caster stands at 3, so the checks below can tell that the
    // tornado takes the caster's height and not the spawn point's.
    auto* t3 = dynamic_cast<game::Tornado*>(game::effect_registry::spawn("scripts/tornado", scene, {0, 4, 60}));
    t3->skill_id = "twister";
    // A zero vector has no direction to normalise, so the tornado must fall back on a fixed one.
    t3->shoot({0, 0, 0}, 0, 1, 0, high, 0, 1, 0);
    EXPECT_LT(glm::length(t3->forward() - glm::vec3(0, 0, -1)), 1e-5f);
    seconds(1.0);
    EXPECT_FLOAT_EQ(t3->center().y, 3.0f);
    EXPECT_FLOAT_EQ(t3->effect_node()->global_position().y, 3.0f);
}

TEST_F(ForcedMoves, ATornadosBadKeysTakeTheirBounds) {
    use_skills(R"({"broken": {"tornado_radius": 0.1, "tornado_speed": 0, "tornado_duration": -1, "field_tick": 0.05}})");
    TestUnit* p = player();
    // Read straight after the cast, before any step runs, as a tornado with a duration of 0.1 s
    // does not last long.
    auto* t = dynamic_cast<game::Tornado*>(cast(p, "scripts/tornado", "broken", 0, 1, 0));
    EXPECT_DOUBLE_EQ(t->radius(), 0.5);
    EXPECT_DOUBLE_EQ(t->speed(), 0.5);
    EXPECT_DOUBLE_EQ(t->duration(), 0.1);
    // The tick of 0.05 s is positive but still below the floor, so it too is raised to 0.2.
    EXPECT_DOUBLE_EQ(t->tick(), 0.2);
}

}  // namespace
