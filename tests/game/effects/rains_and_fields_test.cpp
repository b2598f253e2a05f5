// Effects that keep striking an area: the sword rain's volleys, the arrow rain's ticks
// and the two ground fields, with their floors, victims and endings.

#include <algorithm>
#include <cmath>
#include <set>

#include "effect_fixture.h"
#include "engine/render/mesh_instance.h"
#include "game/base/mesh_pool.h"
#include "game/combat/burn.h"
#include "game/combat/passive_skills.h"
#include "game/combat/poison.h"
#include "game/effects/ground_fields.h"
#include "game/effects/projectile_rains.h"

namespace {

using testing_support::EffectTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

class RainsAndFields : public EffectTest {
protected:
    TestUnit* player(float x = 0, float z = 0) { return body(UnitKind::Player, x, z, "Player"); }
};

/// A flame as it stands in the world, read from the mesh it draws with under its transform.
struct FlameShape {
    float bottom = 0.0f, top = 0.0f, height = 0.0f;  ///< radii of its two ends and its height, metres
    float base = 0.0f;                              ///< the height of its lowest point
    const eng::Mesh* mesh = nullptr;
};

// Measures a flame in world space in two passes. The first finds the lowest and highest points;
// the second takes, among the points within 1e-4 of either end, the largest horizontal distance
// from the node's origin as that end's radius. This needs an upright flame whose axis runs through
// its origin, and it includes the node's scale, so flames sharing a mesh can still differ.
FlameShape shape_of(const eng::MeshInstance3D& flame) {
    const eng::SurfaceArrays& a = flame.mesh->surface_arrays(0);
    const glm::mat4 world = flame.global_transform().to_mat4();
    const glm::vec3 axis(world[3]);
    std::vector<glm::vec3> points;
    for (const glm::vec3& p : a.positions) points.push_back(glm::vec3(world * glm::vec4(p, 1.0f)));
    float lo = 1e9f, hi = -1e9f;
    for (const glm::vec3& p : points) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
    FlameShape s{0.0f, 0.0f, hi - lo, lo, flame.mesh.get()};
    for (const glm::vec3& p : points) {
        const float out = glm::length(glm::vec2(p.x - axis.x, p.z - axis.z));
        if (std::abs(p.y - lo) < 1e-4f) s.bottom = std::max(s.bottom, out);
        if (std::abs(p.y - hi) < 1e-4f) s.top = std::max(s.top, out);
    }
    return s;
}

std::vector<FlameShape> flames_of(const game::FireField& field) {
    std::vector<FlameShape> out;
    // rfind with position 0 matches only at the start of the name, so this takes the field's mesh
    // children named Flame... and leaves out its other meshes, such as the ground.
    for (const eng::Node* child : field.children())
        if (auto* flame = dynamic_cast<const eng::MeshInstance3D*>(child); flame && flame->name().rfind("Flame", 0) == 0)
            out.push_back(shape_of(*flame));
    return out;
}

TEST_F(RainsAndFields, SwordsFlyAlongTheFacingTipFirstAndStrikeEachFoeOncePerSword) {
    // Equal rain_min and rain_max take the chance out of a volley: it is 3 swords each time.
    use_skills(R"({"swords": {"model": "asserts/models/items/sword.glb", "rain_half": 4, "rain_interval": 0.5,
                              "rain_duration": 2, "rain_min": 3, "rain_max": 3}})");
    TestUnit* p = player();
    TestUnit* foe = enemy(0, 3);
    auto* rain = dynamic_cast<game::SwordRain*>(cast(p, "scripts/sword_rain", "swords", 10, 99, 4, 6, {0, 0, 1}));
    ASSERT_NE(rain, nullptr);
    EXPECT_LT(glm::length(rain->center() - glm::vec3(0)), 1e-4f) << "centred on the caster, not ahead";
    seconds(0.5);
    ASSERT_EQ(rain->volleys(), 1) << "the first volley after one interval";
    ASSERT_EQ(rain->swords().size(), 3u);
    // Refers into the rain's own list, so it is used up before the next steps, which can change
    // that list.
    const game::SwordRain::Sword& first = rain->swords().front();
    EXPECT_LT(glm::length(first.dir - glm::vec3(0, 0, 1)), 1e-3f);
    const glm::vec3 tip = rain->tip_direction(first);
    EXPECT_LT(std::abs(tip.y), 0.2f);
    // The model's tip must follow the flight: 0.9 allows about 26 degrees between the two.
    EXPECT_GT(glm::dot(tip, glm::vec3(0, 0, 1)), 0.9f);

    eng::NodeRef<> ref(rain);
    seconds(4.0);
    EXPECT_FALSE(alive(ref)) << "ended once its time was up and the last sword was gone";
    // Every sword passes the foe standing 3 m ahead inside the band; each strikes it once, physically.
    const double swords = 3.0 * 4.0;
    EXPECT_GT(lost(foe), 0.0);
    EXPECT_LE(lost(foe), swords * 10.0 + 1e-6);
    // The cast carries 10 physical and 99 magic. A loss that is a multiple of 10 shows that the 99
    // was not added: one strike with both would cost 109.
    EXPECT_NEAR(std::fmod(lost(foe), 10.0), 0.0, 1e-6) << "whole strikes of the physical amount, no magic";
}

TEST_F(RainsAndFields, ASwordRainRunsItsCourseEndsAtTheCastersDeathAndLaunchesNothingWithoutAModel) {
    use_skills(R"({"swords": {"model": "asserts/models/items/sword.glb", "rain_duration": 8},
                   "bare": {"model": "", "rain_duration": 1},
                   "broken": {"model": "asserts/models/items/broken.glb", "rain_duration": 1}})");
    // Puts a file at the path that holds plain text, which is a different failure from a path with
    // nothing there.
    write_data("asserts/models/items/broken.glb", "not a model");
    TestUnit* p = player();
    enemy(2, 1);
    auto* rain = dynamic_cast<game::SwordRain*>(cast(p, "scripts/sword_rain", "swords", 10, 0, 4));
    eng::NodeRef<> ref(rain);
    for (int i = 0; i < 520 && alive(ref); ++i) step();
    ASSERT_TRUE(alive(ref)) << "520 steps are under the 8 s of volleys";
    EXPECT_GT(rain->swords().size(), 0u);
    p->dead = true;
    step(2);
    EXPECT_FALSE(alive(ref)) << "gone with every sword the step after the caster died";

    // Alive again for the next casts, since a dead caster would end them early and hide what the
    // model's absence does.
    p->dead = false;
    for (const char* id : {"bare", "broken"}) {
        SCOPED_TRACE(id);
        TestUnit* foe = enemy(1, 0);
        auto* idle = dynamic_cast<game::SwordRain*>(cast(p, "scripts/sword_rain", id, 10, 0, 4));
        eng::NodeRef<> idle_ref(idle);
        // The entry lasts 1 s: at 0.9 s the rain must still be there, and at 1.2 s it is gone at
        // once, having no swords in flight to wait for.
        seconds(0.9);
        EXPECT_TRUE(alive(idle_ref));
        EXPECT_TRUE(idle->swords().empty());
        seconds(0.3);
        EXPECT_FALSE(alive(idle_ref)) << "harmless until its time was up";
        EXPECT_EQ(lost(foe), 0.0);
    }
    // With no caster at all the rain ends in its first step.
    auto* orphan = game::effect_registry::spawn("scripts/sword_rain", scene, glm::vec3(0));
    orphan->skill_id = "swords";
    orphan->shoot_with_defaults({1, 0, 0}, 10);
    // Taken before the step, because the object may not be touched after it.
    eng::NodeRef<> orphan_ref(orphan->effect_node());
    step();
    EXPECT_FALSE(alive(orphan_ref));
}

TEST_F(RainsAndFields, TheArrowRainTicksAtOnceThenEverySecondAndTheLastTickEndsIt) {
    use_skills(R"({"rain": {"rain_size": 5, "rain_duration": 5, "rain_tick": 1}})");
    TestUnit* p = player();
    // Half of rain_size 5 is 2.5 m: this foe is 1.5 m from the centre line and the next one 4 m,
    // while the ally stands inside and is spared for its side alone.
    TestUnit* foe = enemy(6, 1.5f);
    TestUnit* outside = enemy(6, 4.0f);
    TestUnit* friend_ = ally_of(p, 6.5f, 0);
    auto* made = game::effect_registry::spawn("scripts/rocket_rain", scene, {6, 1.2f, 0});
    made->skill_id = "rain";
    made->shoot({1, 0, 0}, 10, 50, 0, p, 0, 1, 0);
    auto* rain = dynamic_cast<game::RocketRain*>(made);
    ASSERT_NE(rain, nullptr);
    // The object was spawned at y = 1.2, yet the rain lies at the shooter's feet, so its height is
    // not that of the spawn point.
    EXPECT_FLOAT_EQ(rain->center().y, 0.0f) << "at the shooter's height";
    step();
    EXPECT_EQ(rain->ticks(), 1);
    EXPECT_NEAR(lost(foe), 10, 1e-6) << "physical only";
    eng::NodeRef<> ref(made->effect_node());
    // With the step above this makes 300 steps, or 5 s. The tick on step 1 does not shift the
    // others, which stay on whole seconds, so 1 + 5 = 6 ticks of 10 make 60.
    step(299);
    EXPECT_EQ(rain->ticks(), 6) << "steps 1, 60, 120, 180, 240 and 300";
    EXPECT_TRUE(rain->ending());
    EXPECT_NEAR(lost(foe), 60, 1e-6);
    EXPECT_EQ(lost(outside), 0);
    EXPECT_EQ(lost(friend_), 0);
    seconds(0.7);
    EXPECT_FALSE(alive(ref)) << "gone after its fade";
}

TEST_F(RainsAndFields, RainsAndFieldsTakeTheirFloorsAndAZeroRainIgnitesWithoutStriking) {
    // Each value lies under its floor, so size 0.2 becomes 1 and the 0.01 times become 0.2. A burn
    // chance of 1.0 makes the single tick sure to ignite.
    use_skills(R"({"tiny": {"rain_size": 0.2, "rain_duration": 0.01, "rain_tick": 0.01, "rain_burn_chance": 1.0},
                   "tiny_field": {"field_tick": 0.01, "field_duration": 3}})");
    TestUnit* p = player();
    TestUnit* foe = enemy(3, 0);
    auto* rain = dynamic_cast<game::RocketRain*>(game::effect_registry::spawn("scripts/rocket_rain", scene, {3, 0, 0}));
    rain->skill_id = "tiny";
    rain->shoot({1, 0, 0}, 0, 0, 0, p, 0, 1, 0);
    // The floors are already in place before any step, as shoot() settles these values.
    EXPECT_DOUBLE_EQ(rain->size(), 1.0);
    EXPECT_DOUBLE_EQ(rain->duration(), 0.2);
    EXPECT_DOUBLE_EQ(rain->tick(), 0.2);
    step();
    EXPECT_EQ(lost(foe), 0.0) << "no damage at 0";
    EXPECT_EQ(game::burn::stacks_of(foe), 1) << "but the entry's burn";

    auto* field = dynamic_cast<game::FireField*>(cast(p, "scripts/fire_field", "tiny_field", 0, 5, 0));
    EXPECT_DOUBLE_EQ(field->tick(), 0.2);
    // An id with no entry falls back to the defaults: a tick each second for 10 s at a chance of
    // 0.3.
    auto* mist = dynamic_cast<game::PoisonMist*>(cast(p, "scripts/poison_mist", "no_such_skill", 0, 0, 0));
    EXPECT_DOUBLE_EQ(mist->tick(), 1.0);
    EXPECT_DOUBLE_EQ(mist->duration(), 10.0);
    EXPECT_DOUBLE_EQ(mist->chance(), 0.3);
}

TEST_F(RainsAndFields, AFireFieldHandsEachFoeInsideTheCastsMagicOnTheFirstStepAndEverySecondNeverCritical) {
    use_skills(R"({"fire": {"field_size": 5, "field_duration": 3, "field_tick": 1, "elements": ["fire"]}})");
    TestUnit* p = player();
    // A certain critical for whatever can be critical, so a plain hit below means the field does
    // not roll for one.
    p->stats.set("crit", 1.0);
    TestUnit* foe = enemy(5, 0);
    // Both offsets of 2.3 are under the half side of 2.5, so a square field holds this foe's
    // centre, while a circle of radius 2.5 would not.
    TestUnit* corner = enemy(5 + 2.3f, 2.3f);  // 3.25 m from the centre, its body across the square's corner
    // This one and the corpse stand well inside the square, so only being stealthed or dead can
    // spare them.
    TestUnit* hidden = enemy(4, 1);
    hidden->stealthed = true;
    TestUnit* corpse = enemy(6, -1);
    corpse->dead = true;
    auto* field = dynamic_cast<game::FireField*>(cast(p, "scripts/fire_field", "fire", 0, 40, 5));
    ASSERT_NE(field, nullptr);
    EXPECT_LT(glm::length(field->center() - glm::vec3(5, 0, 0)), 1e-4f);
    step();
    EXPECT_NEAR(lost(foe), 40, 1e-6) << "exactly the cast's magic";
    // The empty test comes first so that back() is not called on an empty list; the check passes
    // only if a hit was recorded and the last one was not critical.
    EXPECT_FALSE(foe->hits.empty() || foe->hits.back().is_crit);
    EXPECT_NEAR(lost(corner), 40, 1e-6);
    EXPECT_EQ(lost(hidden), 0);
    EXPECT_EQ(lost(corpse), 0);
    seconds(1.0);
    EXPECT_NEAR(lost(foe), 80, 1e-6);
    // Taken while the field still exists. The 3 s that follow run past its end, and the total of
    // 160 is four ticks of 40, with none after the ending one.
    eng::NodeRef<> ref(field);
    seconds(3.0);
    EXPECT_NEAR(lost(foe), 160, 1e-6) << "at once and at 1, 2 and 3 s: the step that ends it still ticks";
    EXPECT_FALSE(alive(ref));
}

TEST_F(RainsAndFields, FireFieldFlamesKeepTheirOwnSizesWhileEveryCastSharesAFewMeshes) {
    use_skills(R"({"fire": {"field_size": 5, "field_duration": 30}})");
    TestUnit* p = player();
    // The pool may already hold meshes from elsewhere, so only its growth from here on is judged.
    const int pooled = game::mesh_pool::size();
    std::set<const eng::Mesh*> meshes;
    std::vector<game::FireField*> fields;
    // Each cast lands at another spot, 4 to 19 m out and with a slightly turned direction, and the
    // 30 s duration keeps all six fields standing together.
    for (int i = 0; i < 6; ++i) {
        auto* field = dynamic_cast<game::FireField*>(
            cast(p, "scripts/fire_field", "fire", 0, 0, 4.0 + 3.0 * i, 6, {1, 0, 0.1f * float(i)}));
        ASSERT_NE(field, nullptr);
        fields.push_back(field);
        const std::vector<FlameShape> flames = flames_of(*field);
        ASSERT_EQ(int(flames.size()), game::FireField::FLAME_COUNT);
        float least = 1e9f, most = 0.0f;
        for (const FlameShape& f : flames) {
            SCOPED_TRACE(i);
            EXPECT_GE(f.bottom, 0.18f - 1e-4f);
            EXPECT_LE(f.bottom, 0.30f + 1e-4f);
            EXPECT_GE(f.height, 0.70f - 1e-4f);
            EXPECT_LE(f.height, 1.20f + 1e-4f);
            // One shape scaled to bottoms from 0.18 to 0.30 would widen its tip by the same factor
            // of 1.67. A tip held within 0.0026 of 0.03 therefore needs several shapes, each used
            // for a narrow span of widths.
            EXPECT_NEAR(f.top, 0.03f, 0.0026f) << "a thin tip whatever the flame's width";
            EXPECT_NEAR(f.base, field->center().y + 0.05f, 1e-4f) << "standing on the field";
            least = std::min(least, f.bottom), most = std::max(most, f.bottom);
            // Kept by address, so the set's size is the number of distinct mesh objects and not of
            // flames.
            meshes.insert(f.mesh);
        }
        EXPECT_GT(most - least, 0.01f) << "flames of their own sizes, not one shape";
    }
    EXPECT_LE(meshes.size(), 5u) << "six casts draw their 48 flames with a few shared meshes";
    EXPECT_LE(game::mesh_pool::size() - pooled, 6) << "the flames' shapes and the ground";

    // A field cast again at the same spot looks the same; the flicker scales a flame as a whole.
    const std::vector<FlameShape> first = flames_of(*fields[0]);
    // Repeats the distance and direction of pass i = 0, so flame k of this field must match flame
    // k of the first one.
    auto* again = dynamic_cast<game::FireField*>(cast(p, "scripts/fire_field", "fire", 0, 0, 4.0, 6, {1, 0, 0}));
    ASSERT_NE(again, nullptr);
    const std::vector<FlameShape> same = flames_of(*again);
    step(7);
    const std::vector<FlameShape> flickered = flames_of(*fields[0]);
    ASSERT_EQ(same.size(), first.size());
    ASSERT_EQ(flickered.size(), first.size());
    for (size_t k = 0; k < first.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(same[k].bottom, first[k].bottom);
        EXPECT_FLOAT_EQ(same[k].height, first[k].height);
        // Height and bottom radius must change by the same ratio, which is what scaling as a whole
        // means; the flicker may take it between about 0.82 and 1.18.
        const float grown = flickered[k].height / first[k].height;
        EXPECT_NEAR(flickered[k].bottom / first[k].bottom, grown, 1e-3f);
        EXPECT_NEAR(grown, 1.0f, 0.181f);
    }
}

TEST_F(RainsAndFields, ACharactersFireFieldSparesItsFellowsAndBurnsThePlayerBesideThem) {
    use_skills(R"({"fire": {"field_size": 5, "field_duration": 2}})");
    TestUnit* caster = body(UnitKind::Character, 0, 0, "Caster");
    // The fellow and the hero both stand half a metre from the field's centre line, so which of
    // them burns is decided by the kind of unit and not by place.
    TestUnit* fellow = body(UnitKind::Character, 5, 0.5f, "Fellow");
    TestUnit* hero = player(5, -0.5f);
    cast(caster, "scripts/fire_field", "fire", 0, 30, 5, 7);
    step();
    EXPECT_EQ(lost(fellow), 0);
    EXPECT_NEAR(lost(hero), 30, 1e-6);
}

TEST_F(RainsAndFields, ThePoisonMistLiesAtItsPlaceWidenedByTheRangeStatAndPoisonsButNeverHurts) {
    // The cast passes a range of 10 against the entry's 6. The 4 m surplus is added to
    // field_distance, 6 + 4 = 10, which is where the foes wait.
    use_skills(R"({"mist": {"range": 6, "field_distance": 6, "field_size": 5, "field_duration": 10, "poison_chance": 0.3},
                   "poison_ward": {"passive": true, "poison_immune": true}})");
    TestUnit* p = player();
    TestUnit* foe = enemy(0, 10);
    TestUnit* immune = enemy(1, 10);
    // The unit's whole skill list is this one passive, whose poison_immune flag is what must keep
    // the poison off while it stands beside the other foe.
    immune->repo = eng::Array{eng::Var("poison_ward")};
    auto* mist = dynamic_cast<game::PoisonMist*>(cast(p, "scripts/poison_mist", "mist", 100, 100, 10, 6, {0, 0, 1}));
    ASSERT_NE(mist, nullptr);
    EXPECT_LT(glm::length(mist->center() - glm::vec3(0, 0, 10)), 1e-4f) << "6 m plus the 4 m range bonus";
    // The entry sets no field_tick, so the default of 1 s applies and the foe faces a new 0.3
    // chance at each tick.
    seconds(6.0);
    EXPECT_TRUE(game::poison::is_poisoned(foe));
    EXPECT_FALSE(game::poison::is_poisoned(immune));
    // The cast carried 100 physical and 100 magic, so an empty hit list shows that the mist passes
    // neither on.
    EXPECT_EQ(foe->hits.size(), 0u) << "the mist deals no hit itself";

    // A zero direction puts either field at the caster's feet.
    for (const char* script : {"scripts/poison_mist", "scripts/fire_field"}) {
        auto* f = dynamic_cast<game::GroundField*>(game::effect_registry::spawn(script, scene, {0, 1.2f, 0}));
        ASSERT_NE(f, nullptr);
        f->skill_id = "mist";
        // The range of 10 would push the centre away if a zero direction were given a fallback.
        // Spawned at y = 1.2, the field must still end at the origin, so its height comes from the
        // caster too.
        f->shoot({0, 0, 0}, 0, 0, 10, p, 0, 1, 0);
        EXPECT_LT(glm::length(f->center()), 1e-4f) << script;
    }
}

}  // namespace
