// The ice wall that blocks and melts, and the guards that circle their caster: where
// they stand, whom they stop or strike, how often, and when they are gone.

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "effect_fixture.h"
#include "engine/physics/character_body_3d.h"
#include "engine/physics/static_body_3d.h"
#include "game/combat/poison.h"
#include "game/effects/ice_wall.h"
#include "game/effects/orbiting_guards.h"

namespace {

using testing_support::EffectTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// Casts the ice wall and the circling guards into a scene, steps time forward and reads back where
// they stand, what health the bodies lost and whether the nodes still exist. A test loads its own
// skill records first where it depends on their values, then places the bodies and casts, so the
// effect starts from a known state. Later groups within one test stand tens of metres from the
// earlier ones, which keeps their guards from striking each other's foes. Where an effect may end
// during a test, a NodeRef is taken beforehand and asked instead of the raw pointer.
class WallsAndGuards : public EffectTest {
protected:
    TestUnit* player(float x = 0, float z = 0) { return body(UnitKind::Player, x, z, "Player"); }
    // The result is null if the cast yields anything but an orbiting guard. The cast distance is
    // fixed at 3.
    game::OrbitingGuard* guard(TestUnit* caster, const char* script, const char* id, double phys, double magic) {
        return dynamic_cast<game::OrbitingGuard*>(cast(caster, script, id, phys, magic, 3));
    }
};

TEST_F(WallsAndGuards, TheIceWallStandsAcrossTheCastAtTheFeetBlocksWalkersAndMeltsOnTime) {
    use_skills(R"({"ice": {"wall_length": 10, "wall_distance": 3, "wall_duration": 30}})");
    TestUnit* p = player();
    p->set_global_position({0, 0, 0});
    // A diagonal cast puts the wall near (2.12, 0, 2.12), so a wall that ignored the direction
    // would fail the checks below.
    const glm::vec3 forward = glm::normalize(glm::vec3(1, 0, 1));
    // The cast distance is 9 but the record's wall_distance is 3; the position check shows that
    // the record decides.
    auto* wall = dynamic_cast<game::IceWall*>(cast(p, "scripts/ice_wall", "ice", 50, 50, 9, 6, forward));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->name(), "IceWall");
    EXPECT_EQ(wall->parent(), p->parent());
    EXPECT_LT(glm::length(wall->global_position() - forward * 3.0f), 0.3f) << "3 m ahead, at the caster's feet";
    const glm::vec3 x_axis = wall->global_basis()[0];
    // Both vectors have unit length, so the dot product is the cosine of their angle: 0.01 allows
    // about half a degree off square.
    EXPECT_LT(std::abs(glm::dot(glm::normalize(x_axis), forward)), 0.01f);
    EXPECT_EQ(wall->wall_body()->collision_layer(), 1u);

    // A walker of radius 0.3 pushed at it from 1 m ahead of the caster stops in front of it.
    auto* walker = scene->make_child<eng::CharacterBody3D>("Walker");
    // The mask has to include the wall's layer 1, or the walker would pass straight through.
    walker->set_collision_mask(1);
    walker->set_capsule(0.3f, 1.8f);
    walker->set_global_position(forward * 1.0f);
    for (int i = 0; i < 90; ++i) {
        // Set anew in each round, so the push goes on whatever the slide did to the velocity.
        // Unhindered, 1.5 s at 4 m/s would carry the walker from 1 m to 7 m.
        walker->velocity = forward * 4.0f;
        walker->move_and_slide();
        step();
    }
    // Only progress along the cast counts, so sliding sideways along the wall does not. The lower
    // bound proves that the walker moved at all.
    const float reached = glm::dot(walker->global_position(), forward);
    EXPECT_LT(reached, 2.9f);
    EXPECT_GT(reached, 1.5f);

    // The caster's death does not bring it down; its time does.
    p->dead = true;
    eng::NodeRef<> ref(wall);
    seconds(29.9 - 1.5);  // the walk took 1.5 s of its time
    ASSERT_TRUE(alive(ref));
    EXPECT_EQ(wall->wall_body()->collision_layer(), 1u);
    // This brings the total to 30 s, the record's wall_duration. The node outlives that moment, so
    // it can still be asked about its state.
    seconds(0.1);
    EXPECT_TRUE(wall->crumbled());
    EXPECT_EQ(wall->wall_body()->collision_layer(), 0u) << "passable from the step it melts";
    seconds(0.5);
    EXPECT_FALSE(alive(ref)) << "gone after its short melt";
}

TEST_F(WallsAndGuards, FireBallsStrikeAFoeOnTheirCircleOncePerPassAndTwoBallsTogetherStrikeOnce) {
    use_skills(R"({"fire": {"orb_element": "fire", "elements": ["fire"]},
                   "crowded": {"orb_count": 12}})");
    TestUnit* p = player();
    TestUnit* foe = enemy(0, 4);
    auto* balls = guard(p, "scripts/orbiting_balls", "fire", 0, 50);
    ASSERT_NE(balls, nullptr);
    // The "fire" record names neither count nor radius, so these are the values used without them.
    // The foe at z = 4 therefore stands right on the circle.
    EXPECT_EQ(balls->count(), 3);
    EXPECT_DOUBLE_EQ(balls->orbit_radius(), 4.0);
    int first = -1;
    for (int i = 1; i <= 180 && first < 0; ++i) {
        step();
        if (lost(foe) > 0) first = i;
    }
    ASSERT_GT(first, 0) << "struck within 180 steps";
    EXPECT_NEAR(lost(foe), 50, 1e-6);
    // From then on one hit per pass: every π/3 s by three balls.
    const double since = lost(foe);
    // Three passes fit in π seconds, hence 150. Counting from the first hit makes the result
    // independent of where the balls started.
    seconds(glm::pi<double>());
    EXPECT_NEAR(lost(foe) - since, 3 * 50, 1e-6);

    // Twelve balls crowd the circle: many touch the foe at once, but the gate lets one hit through per interval.
    TestUnit* p2 = player(0, 40);
    TestUnit* foe2 = enemy(0, 44);
    auto* crowd = guard(p2, "scripts/orbiting_balls", "crowded", 0, 10);
    seconds(3.0);
    // In 3 s there are five intervals of 0.6 s, plus one hit at the start: at most six hits, or 60
    // health.
    EXPECT_LE(lost(foe2), 10.0 * (3.0 / 0.6 + 1) + 1e-6);
    EXPECT_EQ(crowd->hits(), int(std::lround(lost(foe2) / 10.0)));
}

TEST_F(WallsAndGuards, GuardsFollowTheCasterAndAreGoneTheStepAfterItDies) {
    TestUnit* p = player();
    auto* balls = guard(p, "scripts/orbiting_balls", "guard_thunder_ball", 0, 10);
    step();
    p->set_global_position({20, 0, 0});
    // A single step must be enough to bring the whole circle to the caster's new place.
    step();
    for (const glm::vec3& at : balls->orbiter_positions()) {
        EXPECT_NEAR(std::hypot(at.x - 20.0f, at.z), balls->orbit_radius(), 1e-3);
        EXPECT_NEAR(at.y, game::OrbitingGuard::ORBIT_LIFT, 1e-4f);
    }
    eng::NodeRef<> ref(balls);
    p->dead = true;
    step();
    EXPECT_FALSE(alive(ref));

    // A plain node as caster never dies: it runs out its time.
    auto* post = scene->make_child<eng::Node3D>("Post");
    // Spawned and shot by hand, because the guard helper accepts only a TestUnit as caster.
    auto* plain = game::effect_registry::spawn("scripts/orbiting_swords", scene, glm::vec3(0));
    plain->skill_id = "gold_sword_guard";
    plain->shoot({1, 0, 0}, 10, 0, 0, post, 0, 1, 0);
    eng::NodeRef<> plain_ref(plain->effect_node());
    seconds(5.0);
    EXPECT_TRUE(alive(plain_ref));
}

TEST_F(WallsAndGuards, PoisonBallsPoisonButNeverHurtAndSwordsWithoutAModelDoNothing) {
    use_skills(R"({"venom": {"orb_element": "poison", "orb_poison_chance": 0.5},
                   "swords": {"orb_model": "asserts/models/items/sword.glb"},
                   "bare": {"orb_model": ""},
                   "pommel": {"orb_element": "earth", "orb_phys_percent": 0.5}})");
    TestUnit* p = player();
    TestUnit* foe = enemy(0, 4);
    guard(p, "scripts/orbiting_balls", "venom", 500, 500);
    // At a chance of 0.5 a single touch may not poison, so the balls get time for several passes.
    seconds(8.0);
    EXPECT_TRUE(game::poison::is_poisoned(foe));
    EXPECT_LE(game::poison::stacks_of(foe), 3);
    // Recorded hits are checked, not lost health, so health drained by the poison itself would not
    // count against the balls.
    EXPECT_EQ(foe->hits.size(), 0u) << "poison balls deal no hit";

    for (const char* id : {"swords", "bare"}) {
        SCOPED_TRACE(id);
        // The casters stand at z = 30 and z = 60, out of reach of each other's guards.
        TestUnit* caster = player(0, 30 + (id[0] == 'b' ? 30 : 0));
        TestUnit* target = enemy(caster->global_position().x, caster->global_position().z + 3);
        auto* g = guard(caster, "scripts/orbiting_swords", id, 40, 90);
        seconds(3.0);
        if (std::string(id) == "swords") {
            EXPECT_EQ(g->orbiter_positions().size(), 2u);
            EXPECT_GT(lost(target), 0.0);
            // Adding the magic amount would make a hit 130, which leaves a remainder of 10 when
            // divided by 40.
            EXPECT_NEAR(std::fmod(lost(target), 40.0), 0.0, 1e-6) << "the physical amount, no magic";
        } else {
            EXPECT_TRUE(g->orbiter_positions().empty());
            EXPECT_EQ(lost(target), 0.0);
        }
    }

    // A physical ball hit: the share of the caster's attack at the cast, later gains not counted.
    TestUnit* brute = player(0, 100);
    // Must be set before the cast, which fixes the hit at 0.5 × 200 = 100.
    brute->stats.set("attack", 200.0);
    auto* pommel = dynamic_cast<game::OrbitingBalls*>(guard(brute, "scripts/orbiting_balls", "pommel", 0, 999));
    EXPECT_DOUBLE_EQ(pommel->phys_hit(), 100.0);
    brute->stats.set("attack", 1000.0);
    TestUnit* target = enemy(0, 104);
    // Without defense each hit takes its full amount, so the loss stays a multiple of 100. The 999
    // magic passed to the cast would break that.
    target->stats.set("defense", 0.0);
    seconds(3.0);
    EXPECT_GT(lost(target), 0.0);
    EXPECT_NEAR(std::fmod(lost(target), 100.0), 0.0, 1e-6);
}

TEST_F(WallsAndGuards, GuardsPassOverFriendsAndWhatLiesOutsideTheirReach) {
    TestUnit* p = player();
    // Pet and ally stand 3 m away, where swords struck a foe in the test above, so only friendship
    // spares them. The enemy at 7 m is spared by distance alone.
    TestUnit* pet = pet_of(p, 0, 3);
    TestUnit* friend_ = ally_of(p, 3, 0);
    TestUnit* far = enemy(0, 7);
    guard(p, "scripts/orbiting_swords", "gold_sword_guard", 50, 0);
    seconds(4.0);
    EXPECT_EQ(lost(pet), 0);
    EXPECT_EQ(lost(friend_), 0);
    EXPECT_EQ(lost(far), 0);
}

}  // namespace
