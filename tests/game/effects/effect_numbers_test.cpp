// What each effect object does to the bodies it reaches: the damage, the stun, where it
// lands or blinks to, how far it reaches and how long it stands.

#include <cmath>

#include "effect_fixture.h"
#include "game/effects/close_strikes.h"
#include "game/effects/falling_strikes.h"
#include "game/effects/laser.h"
#include "game/effects/lightning.h"
#include "game/effects/rift.h"
#include "game/effects/slash_waves.h"
#include "game/effects/strike_squares.h"

namespace {

using testing_support::EffectTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// The helpers place units by x and z on the ground, so with the player at the origin a foe's x is
// its distance ahead and its z is how far it stands to the side. The numbers in the casts and the
// checks below rest on that layout.
class EffectNumbers : public EffectTest {
protected:
    TestUnit* player(float x = 0, float z = 0) {
        TestUnit* p = body(UnitKind::Player, x, z, "Player");
        return p;
    }
    /// A target that is a bare body with a 0.5 m sphere, on the characters' layer.
    TestUnit* ball(float x, float y, float z) {
        // enemy() takes only x and z and gives the unit its usual body, so the capsule and the
        // height are both replaced afterwards.
        TestUnit* u = enemy(x, z);
        // A height of 1.0 is twice the radius of 0.5, so the capsule has no straight part and is a
        // sphere. The zero offset centres it on the unit's own position, which lets a test set its
        // exact height.
        u->set_capsule(0.5f, 1.0f, {0.0f, 0.0f, 0.0f});
        u->set_global_position({x, y, z});
        return u;
    }
};

TEST_F(EffectNumbers, TheArrowHitsAsABasicAttackThroughDefence) {
    EXPECT_NE(dynamic_cast<game::Arrow*>(tree.load_scene(game::Arrow::SCENE_PATH).get()), nullptr) << "the bow's scene";
    TestUnit* p = player();
    // The losses fit 100 * 500 / (500 + defence): a defence of 20 gives 100 * 500 / 520 = 96.15,
    // and 50 gives 100 * 500 / 550 = 90.91.
    struct Case {
        double defense, lost;
    } cases[] = {{0, 100.0}, {20, 96.15}, {50, 90.91}};
    for (const Case& c : cases) {
        TestUnit* foe = enemy(3);
        foe->stats.set("defense", c.defense);
        // The arrow frees itself when it is spent, so it is held through a reference that can be
        // asked whether the node still lives.
        eng::NodeRef<> arrow(fire_arrow(p, 100, 10));
        seconds(0.3);
        EXPECT_NEAR(lost(foe), c.lost, 0.01) << "defence " << c.defense;
        EXPECT_FALSE(alive(arrow)) << "spent on its one victim";
        // The size is tested first, so the list is not indexed when nothing was received.
        EXPECT_TRUE(foe->skill_ids_received.size() == 1 && foe->skill_ids_received[0].empty()) << "no skill id";
        // A queued unit goes away with the next step. Without the pair, this foe would still stand
        // at x = 3 and take the next case's arrow.
        foe->queue_free();
        step();
    }
}

TEST_F(EffectNumbers, TheArrowFliesItsRangeAndAPiercingOneStrikesEveryFoeOnItsLineOnce) {
    use_skills(R"({"bow_silver_pierce": {"name": "银弓", "passive": true, "arrow_only": true, "pierce": true,
                                         "pierce_attack_percent": 0.0}})");
    TestUnit* p = player();
    TestUnit* line[3] = {enemy(3), enemy(5), enemy(7)};

    // Without the silver set only the first is struck.
    game::Arrow* plain = fire_arrow(p, 50, 13);
    // Taken before time runs, because the plain arrow is gone by the time it is asked about.
    eng::NodeRef<> plain_ref(plain);
    seconds(1.0);
    EXPECT_FALSE(alive(plain_ref));
    EXPECT_NEAR(lost(line[0]), 50, 1e-6);
    EXPECT_EQ(lost(line[1]), 0);

    // The passive takes effect through the player's repo when an arrow is fired: the arrow above
    // flew without it and stopped at its first victim.
    p->repo = eng::Array{eng::Var("bow_silver_pierce")};
    game::Arrow* pierce = fire_arrow(p, 50, 13);
    eng::NodeRef<> ref(pierce);
    // Holds the distance read before each step. The step that ends the flight also frees the
    // arrow, so the distance cannot be read after the loop.
    double last = 0;
    while (alive(ref)) {
        last = pierce->travelled();
        step();
    }
    // Losses add up over both arrows: the first foe took 50 from the plain one and 50 from the
    // piercing one, the other two only the second 50.
    EXPECT_NEAR(lost(line[0]), 100, 1e-6);
    EXPECT_NEAR(lost(line[1]), 50, 1e-6);
    EXPECT_NEAR(lost(line[2]), 50, 1e-6);
    // The last reading is up to one step old. Adding one step of flight, SPEED / 60, must
    // therefore reach 13 m, while the reading itself must still be below it.
    EXPECT_GE(last + game::Arrow::SPEED / 60.0, 13.0 - 1e-6) << "a range stat of 3 carries the arrow 13 m";
    EXPECT_LT(last, 13.0);
}

TEST_F(EffectNumbers, LightningStrikesTheFirstFoeInFullAndEachJumpForLess) {
    TestUnit* p = player();
    TestUnit* friend_in_line = ally_of(p, 1.5f);
    TestUnit* first = enemy(3);
    // The pet stands 1.12 m from the first foe and the second foe 2.24 m, both within the 5 m
    // jump. A chain that took the nearest body whatever its side would strike the pet.
    TestUnit* pet = pet_of(p, 4.0f, 0.5f);
    TestUnit* second = enemy(5, 1.0f);
    // After the direction come the bounces: one jump, 0.7 of the damage kept on each, and 5 m to
    // look for the next victim. So the second foe loses 100 * 0.7 = 70.
    auto* bolt = dynamic_cast<game::Lightning*>(cast(p, "scripts/lightning", "lightning_chain", 0, 100, 6, 6, {1, 0, 0}, 1, 0.7, 5));
    // No step runs before the checks, so the strike and its jump must both be settled inside the
    // cast.
    ASSERT_NE(bolt, nullptr);
    EXPECT_NEAR(lost(first), 100, 1e-6) << "the friend in the line does not stop the strike";
    EXPECT_NEAR(lost(second), 70, 1e-6) << "the chain jumps past the pet";
    EXPECT_EQ(lost(friend_in_line), 0);
    EXPECT_EQ(lost(pet), 0);
    EXPECT_EQ(bolt->struck().size(), 2u);
    // One bolt runs from the caster to the first foe and one from there to the second.
    EXPECT_EQ(bolt->bolt_count(), 2);

    // Nothing on the line: one bolt the whole way, no damage and no jumps.
    first->queue_free();
    second->queue_free();
    step();
    // Two jumps are allowed here, but a jump starts from a struck foe, and along -z there is none.
    auto* empty = dynamic_cast<game::Lightning*>(cast(p, "scripts/lightning", "lightning_chain", 0, 100, 6, 6, {0, 0, -1}, 2, 0.7, 5));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->struck().empty());
    EXPECT_EQ(empty->bolt_count(), 1);
    // The bolt removes itself within the 0.45 s below, so its node is watched through a reference.
    eng::NodeRef<> ref(empty->effect_node());
    seconds(0.45);
    EXPECT_FALSE(alive(ref));
}

TEST_F(EffectNumbers, TheLaserStrikesEveryFoeInItsBeamOnceAtLeastAMetreLong) {
    TestUnit* p = player();
    TestUnit* near = enemy(2);
    TestUnit* far = enemy(4);
    // This sphere hangs 4 m up and 0.5 m to the side, so it is struck only if the beam's test
    // volume is tall as well as long.
    TestUnit* above = ball(2, 4, 0.5f);
    TestUnit* aside = enemy(3, 1.5f);
    ASSERT_NE(cast(p, "scripts/laser", "laser", 0, 80, 6), nullptr);
    EXPECT_NEAR(lost(near), 80, 1e-6);
    EXPECT_NEAR(lost(far), 80, 1e-6);
    EXPECT_NEAR(lost(above), 80, 1e-6) << "a body 4 m above the ground is in the beam";
    EXPECT_EQ(lost(aside), 0);

    // A distance of 0.2 m is raised to the floor of 1 m.
    auto* stub = dynamic_cast<game::Laser*>(cast(p, "scripts/laser", "laser", 0, 80, 0.2));
    ASSERT_NE(stub, nullptr);
    EXPECT_DOUBLE_EQ(stub->reach(), 1.0);
}

TEST_F(EffectNumbers, SapClubsTheNearestFoeAndStunsIt) {
    TestUnit* p = player();
    // This foe is 1.58 m away and the other 2.5 m, both inside the 3 m reach. Only the choice of
    // the nearest spares the far one, though it stands straight on the x axis.
    TestUnit* near = enemy(1.5f, 0.5f);
    TestUnit* far = enemy(2.5f);
    ASSERT_NE(cast(p, "scripts/sap", "mugging", 100, 0, 3), nullptr);
    EXPECT_NEAR(lost(near), 100, 1e-6);
    EXPECT_NEAR(near->stun, 2.0, 1e-9);
    EXPECT_EQ(lost(far), 0);
    EXPECT_EQ(far->stun, 0);
}

TEST_F(EffectNumbers, TheBackstabScalesByWhichWayItsVictimFaces) {
    TestUnit* p = player();
    // The strike measures its reach by this stat. The casts in the loop carry a distance of only 1
    // m, short of the foe at 1.5 m, and still land.
    p->stats.set("melee_range", 2.0);
    TestUnit* foe = enemy(1.5f);
    struct Case {
        float face_x;
        double lost;
    } cases[] = {{1.0f, 250.0}, {-1.0f, 60.0}};  // back turned, then facing the caster
    // With the caster at the origin and the foe at +x, facing +x turns its back for 2.5 times the
    // damage, and facing -x looks at the caster for 0.6 times.
    for (const Case& c : cases) {
        // lost() counts everything missing from full health, so the first case's 250 has to be
        // healed before the second is measured.
        foe->hp_now = foe->max_hp;
        foe->face(c.face_x, 0);
        auto* stab = dynamic_cast<game::Backstab*>(cast(p, "scripts/backstab", "backstab", 100, 0, 1));
        ASSERT_NE(stab, nullptr);
        EXPECT_NEAR(lost(foe), c.lost, 1e-6);
        EXPECT_EQ(stab->victim(), foe);
    }
    // The caster's melee reach decides, not the cast's: a foe beyond it is safe.
    foe->set_global_position({2.5f, 0, 0});
    foe->hp_now = foe->max_hp;
    ASSERT_NE(cast(p, "scripts/backstab", "backstab", 100, 0, 6), nullptr);
    EXPECT_EQ(lost(foe), 0);
}

TEST_F(EffectNumbers, TheSneakAttackBlinksBehindAFoeAheadAndStopsShortOfAWall) {
    TestUnit* p = player();
    TestUnit* foe = enemy(2);
    foe->face(-1, 0);  // facing the caster
    ASSERT_NE(cast(p, "scripts/sneak_attack", "sneak_attack", 150, 0, 6), nullptr);
    EXPECT_NEAR(lost(foe), 150, 1e-6);
    // The bearing from the foe to the caster is flattened on the next line, so a difference in
    // height cannot spoil the angle.
    const glm::vec3 from_foe = p->global_position() - foe->global_position();
    const glm::vec3 away = glm::normalize(glm::vec3(from_foe.x, 0, from_foe.z));
    // A dot product below -0.9 puts the caster within about 26 degrees of straight behind the
    // foe's back.
    EXPECT_LT(glm::dot(away, game::skill_fx::unit_forward(foe)), -0.9f) << "behind the foe";
    // The negated bearing points from the caster to the foe, so this checks that the blink also
    // turned the caster round to face its victim.
    EXPECT_GT(glm::dot(game::skill_fx::unit_forward(p), -away), 0.9f) << "facing it";

    // Only a foe behind the caster: nothing happens.
    p->set_global_position({0, 0, 0});
    // The foe still stands near x = 2, so turning the caster to -x leaves it behind.
    p->face(-1, 0);
    foe->hp_now = foe->max_hp;
    ASSERT_NE(cast(p, "scripts/sneak_attack", "sneak_attack", 150, 0, 6), nullptr);
    EXPECT_EQ(lost(foe), 0);
    // The caster must not have blinked either, so its distance from the origin is still zero.
    EXPECT_NEAR(glm::length(p->global_position()), 0.0f, 1e-5f);

    // A wall right behind the foe: the caster lands short of it.
    p->face(1, 0);
    // The wall is 0.2 m thick and centred on x = 2.6, so its near face is at 2.5, where the
    // landing check below draws its line.
    wall({2.6f, 1.0f, 0}, {0.2f, 2.0f, 4.0f});
    // The attack is settled inside the cast, so the wall gets its step before it.
    step();
    ASSERT_NE(cast(p, "scripts/sneak_attack", "sneak_attack", 150, 0, 6), nullptr);
    EXPECT_NEAR(lost(foe), 150, 1e-6);
    EXPECT_LT(p->global_position().x, 2.6f - 0.1f) << "stopped at the wall, not past it";
}

TEST_F(EffectNumbers, TheArcSlashCutsAheadButNotAsideOrBehind) {
    TestUnit* p = player();
    TestUnit* ahead = enemy(2.5f);
    TestUnit* aside = enemy(2.5f, 3.0f);
    TestUnit* behind = enemy(-0.8f);
    // The budget is passed in already scaled, as 100 * 1.2 = 120 physical damage.
    ASSERT_NE(cast(p, "scripts/arc_slash", "arc_slash", 100 * 1.2, 0, 3), nullptr);
    EXPECT_EQ(lost(ahead), 0) << "nothing is struck inside the cast";
    // Unlike the sap or the laser, the slash finds its victims in the steps after the cast, so the
    // damage shows only now.
    step(2);
    EXPECT_NEAR(lost(ahead), 120, 1.5);
    EXPECT_EQ(lost(aside), 0);
    EXPECT_EQ(lost(behind), 0);

    // At 6.5 m this foe is out of the first cast's 3 m but inside the 7 m of the next one.
    TestUnit* far = enemy(6.5f);
    ASSERT_NE(cast(p, "scripts/arc_slash", "arc_slash", 120, 0, 7), nullptr);
    step(2);
    EXPECT_NEAR(lost(far), 120, 1e-6) << "a longer reach lengthens the slash";
}

TEST_F(EffectNumbers, EveryArcWaveStrikesEveryFoeInItsPathStrongerEachTime) {
    TestUnit* p = player();
    TestUnit* near = enemy(1.2f);
    TestUnit* mid = enemy(2.5f);
    TestUnit* aside = enemy(2.0f, 3.0f);
    auto* waves = dynamic_cast<game::ArcWave*>(cast(p, "scripts/arc_wave", "triple_slash", 100 * 0.8, 0, 6));
    ASSERT_NE(waves, nullptr);
    // 180 steps are three seconds, long enough for the waves to set off one after another and pass
    // both foes.
    step(180);
    // Three waves, each 1.25 times as strong as the one before: 80 + 100 + 125 = 305.
    const double total = 80 * (1 + 1.25 + 1.25 * 1.25);
    EXPECT_NEAR(lost(near), total, 1e-6);
    EXPECT_NEAR(lost(mid), total, 1e-6);
    EXPECT_EQ(lost(aside), 0);
}

TEST_F(EffectNumbers, WaveCountsAndReachesBelowTheirFloorsTakeTheFloor) {
    // An increment of 1.0 keeps all waves equally strong, so the loss counts them: 10 means one
    // wave, 20 would mean two.
    use_skills(R"({"s": {"slash_width": 2, "wave_count": -3, "wave_increment": 1.0}})");
    TestUnit* p = player();
    TestUnit* foe = enemy(1.5f);
    auto* slash = dynamic_cast<game::ArcSlash*>(cast(p, "scripts/arc_slash", "s", 10, 0, 0.2));
    ASSERT_NE(slash, nullptr);
    EXPECT_DOUBLE_EQ(slash->range(), 1.0);
    seconds(1.0);
    EXPECT_NEAR(lost(foe), 10, 1e-6) << "one wave";
}

TEST_F(EffectNumbers, AMeteorLandsWhereItWasAimedAndStrikesOnceWithAStun) {
    TestUnit* p = player();
    // Its centre is 0.4 m beside the point aimed at, 5 m ahead, while the other sphere is 7 m
    // beyond that point.
    TestUnit* in = ball(5, 0, 0.4f);
    TestUnit* out = ball(12, 0, 0);
    auto* meteor = dynamic_cast<game::Meteor*>(cast(p, "scripts/meteor", "meteor", 0, 30, 5));
    ASSERT_NE(meteor, nullptr);
    // Counts the steps of the fall. The loop gives up at 90, so a meteor that did not land would
    // fail the test and not hang it.
    int steps = 0;
    while (!meteor->impacted() && steps < 90) step(), ++steps;
    EXPECT_TRUE(meteor->impacted());
    // 40 steps are two thirds of a second.
    EXPECT_LE(steps, 40);
    EXPECT_NEAR(lost(in), 30, 1e-6);
    EXPECT_EQ(in->hits.size(), 1u);
    EXPECT_NEAR(in->stun, 2.0, 1e-9);
    EXPECT_EQ(lost(out), 0);
    EXPECT_EQ(out->stun, 0);
    // The meteor itself is not read after this wait, since it may have ended; the victim's list of
    // hits tells whether a second strike came.
    seconds(1.0);
    EXPECT_EQ(in->hits.size(), 1u) << "one strike in all";
}

TEST_F(EffectNumbers, AStrikeOnTheCastersOwnSpotSparesTheCasterAlone) {
    TestUnit* p = player();
    // A pet of the caster is struck here, while the lightning chain passes one by. Only the
    // caster's own body is exempt.
    TestUnit* pet = pet_of(p, 0.8f);
    auto* meteor = dynamic_cast<game::Meteor*>(cast(p, "scripts/meteor", "meteor", 0, 30, 0));
    ASSERT_NE(meteor, nullptr);
    seconds(1.0);
    EXPECT_EQ(lost(p), 0);
    EXPECT_NEAR(lost(pet), 30, 1e-6);
}

TEST_F(EffectNumbers, TheGreatswordFallsTipDownAtFiveTimesItsSizeAndLandsEvenWithoutAModel) {
    use_skills(R"({"with_model": {"model": "asserts/models/items/sword.glb", "stun_duration": 1},
                   "no_model": {"model": ""},
                   "bad_model": {"model": "asserts/models/items/broken.glb"}})");
    // The file exists but cannot be parsed, so this case goes through a failed load and not
    // through a missing path.
    write_data("asserts/models/items/broken.glb", "not a model");
    TestUnit* p = player();
    for (const char* id : {"with_model", "no_model", "bad_model"}) {
        SCOPED_TRACE(id);
        TestUnit* foe = enemy(4);
        // Both budgets are given, 100 physical and 50 magic. A loss of exactly 100 shows that the
        // magic part is left out.
        auto* drop = dynamic_cast<game::GreatswordDrop*>(cast(p, "scripts/greatsword_drop", id, 100, 50, 4));
        ASSERT_NE(drop, nullptr);
        EXPECT_LT(drop->tip_direction().y, -0.9f);
        // Comparing through string_view compares the text; two const char* would compare
        // addresses.
        EXPECT_EQ(drop->stand_in_blade(), std::string_view(id) != "with_model");
        ASSERT_NE(drop->sword(), nullptr);
        EXPECT_LT(glm::length(drop->sword()->scale() - glm::vec3(5.0f)), 1e-4f);
        // The drop is read directly only up to its impact. After the further 0.7 s it has freed
        // itself and only the reference may be asked.
        eng::NodeRef<> ref(drop->effect_node());
        seconds(0.6);
        EXPECT_TRUE(drop->impacted());
        EXPECT_NEAR(lost(foe), 100, 1e-6) << "physical damage only";
        seconds(0.7);
        EXPECT_FALSE(alive(ref)) << "the object always ends";
        // All three cases aim at the same spot, so the old foe has to leave before the next one is
        // placed.
        foe->queue_free();
        step();
    }
}

TEST_F(EffectNumbers, TheEarthquakeStrikesAroundTheCasterInsideTheCast) {
    TestUnit* p = player();
    p->face(0, 1);  // aim elsewhere: the circle stays on the caster
    // The foe stands along +x while the cast aims along +z, so a circle that moved with the aim
    // would lose it.
    TestUnit* near = enemy(2);
    TestUnit* far = enemy(12);
    ASSERT_NE(cast(p, "scripts/earthquake", "earthquake", 120, 0, 0, 6, {0, 0, 1}), nullptr);
    EXPECT_NEAR(lost(near), 120, 1.5);
    EXPECT_NEAR(near->stun, 1.5, 0.05);
    EXPECT_EQ(lost(far), 0);
}

TEST_F(EffectNumbers, StrikeSquaresLandAtTheirDistancePlusTheRangeBonus) {
    TestUnit* p = player();
    TestUnit* in = ball(6, 0, 1);
    TestUnit* out = ball(6, 0, 3.5f);
    auto* thunder = dynamic_cast<game::ThunderField*>(cast(p, "scripts/thunder_field", "thunder_strike", 0, 100, 6));
    ASSERT_NE(thunder, nullptr);
    // No step has run since the cast, so the square strikes at once. The foe in it is 1 m beside
    // the centre, the one spared 3.5 m.
    EXPECT_NEAR(lost(in), 100, 1e-6);
    EXPECT_EQ(in->hits.size(), 1u);
    EXPECT_NEAR(in->stun, 1.0, 1e-9);
    EXPECT_EQ(lost(out), 0);
    EXPECT_EQ(thunder->bolt_count(), 9);
    eng::NodeRef<> ref(thunder->effect_node());
    seconds(0.95);
    EXPECT_FALSE(alive(ref));

    // A range stat of 4 on top of the entry's 6: the square moves out 4 m and keeps its size.
    in->queue_free();
    out->queue_free();
    step();
    p->face(0, 1);
    for (const char* script : {"scripts/thunder_field", "scripts/spike_field"}) {
        SCOPED_TRACE(script);
        TestUnit* there = ball(0, 0, 10);
        TestUnit* old_spot = ball(0, 0, 6);
        const char* id = std::string_view(script) == "scripts/spike_field" ? "spike_field" : "thunder_strike";
        // The two skills start from different ranges, so the same bonus of 4 puts the spikes at 5
        // + 4 = 9 m and the thunder at 6 + 4 = 10 m.
        const double entry_range = std::string_view(id) == "spike_field" ? 5 : 6;
        auto* square = dynamic_cast<game::StrikeSquare*>(cast(p, script, id, 0, 100, entry_range + 4, 6, {0, 0, 1}));
        ASSERT_NE(square, nullptr);
        const float expect_z = float(entry_range + 4);
        EXPECT_NEAR(square->global_position().z, expect_z, 1e-4f);
        // The ball stands at z = 10, which is 1 m from the spikes' centre and 0 m from the
        // thunder's, so a strike is expected both times.
        EXPECT_EQ(lost(there) > 0, std::abs(expect_z - 10.0f) < 2.0f);
        EXPECT_EQ(lost(old_spot), 0) << "the square moved out of its old place";
        // Lets this square run its course before the next script is cast on nearly the same
        // ground.
        seconds(1.3);
        there->queue_free();
        old_spot->queue_free();
        step();
    }
}

TEST_F(EffectNumbers, ARiftBlocksUntilItCrumblesThenLetsThrough) {
    use_skills(R"({"rift": {"rift_length": 6, "rift_width": 1, "rift_duration": 2, "stun_duration": 1},
                   "long_rift": {"rift_length": 10}})");
    TestUnit* p = player();
    TestUnit* on_strip = enemy(3);
    auto* rift = dynamic_cast<game::Rift*>(cast(p, "scripts/rift", "rift", 50, 0, 0));
    ASSERT_NE(rift, nullptr);
    EXPECT_NEAR(lost(on_strip), 50, 1e-6);
    EXPECT_NEAR(on_strip->stun, 1.0, 1e-9);
    // The struck foe stands at (3, 0), right in the walker's path, and would block it in place of
    // the rift.
    on_strip->queue_free();

    // A walker crossing the strip from the side.
    TestUnit* walker = body(UnitKind::Character, 3, -2, "Walker");
    // Moves the walker s seconds at 3 m/s, 60 steps a second. The velocity is set again on every
    // step because sliding along an obstacle can change it.
    auto walk = [&](double s) {
        for (int i = 0; i < int(s * 60); ++i) {
            walker->velocity = {0, 0, 3};
            walker->move_and_slide();
            step();
        }
    };
    walk(0.8);
    // Unhindered, 0.8 s would carry the walker 2.4 m, from z = -2 to 0.4. The strip is 1 m wide,
    // so its near edge lies at -0.5.
    EXPECT_LT(walker->global_position().z, -0.5f) << "the standing rift blocks";
    // With the 0.8 s already walked this makes 2.1 s, so the rift is crumbling but has not yet
    // been freed and can still be read.
    seconds(1.3);  // past its 2 s
    EXPECT_TRUE(rift->crumbled());
    eng::NodeRef<> ref(rift->effect_node());
    walk(1.0);
    EXPECT_GT(walker->global_position().z, 0.6f) << "a crumbling rift lets bodies through";
    EXPECT_FALSE(alive(ref));

    // No damage: the strip stands and nobody is struck or stunned; a longer one is two copies.
    TestUnit* foe = enemy(3, 0);
    // The entry has a stun of 1 s, so the zero loss and zero stun below come from the cast having
    // no damage and not from the skill data.
    auto* harmless = dynamic_cast<game::Rift*>(cast(p, "scripts/rift", "rift", 0, 0, 0));
    ASSERT_NE(harmless, nullptr);
    EXPECT_NE(harmless->strip(), nullptr);
    EXPECT_EQ(lost(foe), 0);
    EXPECT_EQ(foe->stun, 0);
    auto* long_one = dynamic_cast<game::Rift*>(cast(p, "scripts/rift", "long_rift", 0, 0, 0));
    ASSERT_NE(long_one, nullptr);
    EXPECT_EQ(long_one->model_copies(), 2);
}

TEST_F(EffectNumbers, TheIceConeStunsTheFoeItHitsAndMissesOneBeside) {
    TestUnit* p = player();
    // This foe is nearer to the caster than the victim, 3.2 m against 4 m, so it is spared for
    // standing off the line and not for being out of reach.
    TestUnit* aside = enemy(2, 2.5f);
    TestUnit* foe = enemy(4);
    ASSERT_NE(cast(p, "scripts/ice_cone", "ice_cone", 0, 40, 6), nullptr);
    seconds(0.5);
    EXPECT_NEAR(lost(foe), 40, 1e-6);
    EXPECT_NEAR(foe->stun, 1.0, 1e-9);
    EXPECT_EQ(lost(aside), 0);
}

}  // namespace
