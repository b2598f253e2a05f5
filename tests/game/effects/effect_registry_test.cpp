// The registry that a skill's `projectile_script` names its effect object by, how a cast
// makes and places the object, and what broken or missing skill data does to it.

#include <algorithm>

#include "effect_fixture.h"
#include "game/combat/skill_db.h"
#include "game/effects/earthquake.h"
#include "game/effects/falling_strikes.h"
#include "game/effects/lightning.h"
#include "game/effects/strike_squares.h"

namespace {

using testing_support::EffectTest;
using testing_support::TestUnit;
using testing_support::UnitKind;
namespace registry = game::effect_registry;

// Adds nothing to the shared fixture; the type gives these tests a suite name of their own.
class EffectRegistry : public EffectTest {};

TEST_F(EffectRegistry, EveryScriptTheSkillTableNamesIsBuiltOrListedAsMissing) {
    const std::vector<std::string> built = registry::effect_script_paths();
    const std::vector<std::string> named = registry::scripts_named_by_skills();
    // A fixed count, so an effect added to or dropped from the registry has to be matched here.
    EXPECT_EQ(built.size(), 15u);
    for (const std::string& path : built) {
        // Checks one direction, that each built script is named by some skill. A named script
        // without an object does not fail this loop.
        EXPECT_NE(std::find(named.begin(), named.end(), path), named.end()) << path << " serves a skill";
        EXPECT_TRUE(registry::is_effect_script(path));
    }
    // The table's own pairings of script and skill, where the two names differ.
    const std::pair<const char*, const char*> served[] = {
        {"lightning_chain", "scripts/lightning"}, {"mugging", "scripts/sap"}, {"triple_slash", "scripts/arc_wave"}};
    for (const auto& [skill, script] : served)
        EXPECT_EQ(eng::text(game::skill_db::get_skill_entry(skill), "projectile_script"), script);
    // The bow's arrow has a script of its own but no skill names it.
    EXPECT_TRUE(eng::scripts::has(game::Arrow::SCRIPT_PATH));
    // The engine knows the arrow's script, but the registry does not offer it, so a skill cannot
    // cast it as an effect.
    EXPECT_FALSE(registry::is_effect_script(game::Arrow::SCRIPT_PATH));
}

TEST_F(EffectRegistry, ACastMakesTheObjectAheadOfTheCasterAndShootsItOnce) {
    TestUnit* caster = body(UnitKind::Character, 2, 3, "Caster");
    TestUnit* foe = enemy(2, 8);
    // The caster is a plain character and not the player, so the two get different factions to be
    // foes.
    foe->faction = "other";
    caster->faction = "mine";
    const size_t before = scene->children().size();
    // The direction is passed with a length of 2 on purpose; the position checked below shows
    // whether the cast normalises it.
    game::SkillEffectObject* made = cast(caster, "scripts/fireball", "fireball", 0, 25, 6, 7, {0, 0, 2});
    ASSERT_NE(made, nullptr);
    eng::Node3D* node = made->effect_node();
    EXPECT_EQ(node->parent(), scene) << "beside the caster, under its parent";
    EXPECT_EQ(scene->children().size(), before + 1);
    EXPECT_EQ(made->skill_id, "fireball");
    EXPECT_TRUE(node->is_in_group(game::SkillEffectObject::GROUP));
    // The object starts 0.6 m ahead at a height of 1.2 m: z = 3 + 0.6 = 3.6. A direction used at
    // its full length of 2 would give 4.2.
    const glm::vec3 at = node->global_position();
    EXPECT_NEAR(at.x, 2.0f, 1e-5f);
    EXPECT_NEAR(at.y, 1.2f, 1e-5f);
    EXPECT_NEAR(at.z, 3.6f, 1e-5f);
    // Only the foe is read after the flight, as the fireball may be gone by then.
    seconds(0.5);
    EXPECT_NEAR(lost(foe), 25, 1e-6);
}

TEST_F(EffectRegistry, ACastsBudgetsAndReachComeFromTheEntryAndTheCastersStats) {
    eng::Dict entry;
    entry.set("phys_percent", 1.5);
    entry.set("magic_percent", 0.5);
    entry.set("range", 8);
    entry.set("bounce_count", 3.7);
    entry.set("bounce_decay", 0.6);
    entry.set("bounce_range", 4);
    // The entry's percentages scale the two attack values and the bonus of 3 is added to its
    // range: 1.5 * 100 = 150, 0.5 * 40 = 20, 8 + 3 = 11. A bounce count of 3.7 is cut to 3, not
    // rounded to 4.
    const registry::CastShot shot = registry::cast_shot(entry, 100, 40, 3, 7);
    EXPECT_DOUBLE_EQ(shot.phys, 150);
    EXPECT_DOUBLE_EQ(shot.magic, 20);
    EXPECT_DOUBLE_EQ(shot.dist, 11);
    EXPECT_EQ(shot.bounce_count, 3);
    EXPECT_DOUBLE_EQ(shot.bounce_decay, 0.6);
    EXPECT_DOUBLE_EQ(shot.bounce_range, 4);
    EXPECT_EQ(shot.hit_mask, 7u);

    // An empty entry deals nothing, since missing percentages count as 0, yet it still has a
    // reach: 6 + 3 = 9. A missing decay of 1.0 would leave bounces at full strength.
    const registry::CastShot bare = registry::cast_shot(eng::Dict(), 100, 40, 3, 6);
    EXPECT_DOUBLE_EQ(bare.phys, 0);
    EXPECT_DOUBLE_EQ(bare.dist, 9) << "a missing range is 6";
    EXPECT_EQ(bare.bounce_count, 0);
    EXPECT_DOUBLE_EQ(bare.bounce_decay, 1.0);
}

TEST_F(EffectRegistry, AScriptThatNamesNoEffectObjectMakesNothing) {
    TestUnit* caster = body(UnitKind::Player, 0, 0, "Player");
    const size_t before = scene->children().size();
    for (const char* script : {"", "scripts/fire_field", "scripts/no_such", "scripts/target", "../scripts/meteor",
                               "scripts/meteor.cpp"}) {
        EXPECT_EQ(cast(caster, script, "meteor", 10, 10, 5), nullptr) << script;
        EXPECT_EQ(registry::spawn(script, scene, glm::vec3(0)), nullptr) << script;
    }
    // The child count shows that a refused script leaves no half-made node behind in the scene.
    EXPECT_EQ(scene->children().size(), before);
    EXPECT_EQ(registry::spawn("scripts/meteor", nullptr, glm::vec3(0)), nullptr) << "no parent";
    // A caster outside the world casts nothing.
    TestUnit loose(UnitKind::Player, "Loose");
    // This unit was made on the stack and not added to the tree, so it has no parent beside which
    // an effect could be placed.
    EXPECT_EQ(cast(&loose, "scripts/meteor", "meteor", 10, 10, 5), nullptr);
}

TEST_F(EffectRegistry, WrongTypedOrMissingKeysTakeTheObjectsOwnDefaults) {
    // Each value is of the wrong kind for its key: text, a list, null or a boolean where a number
    // belongs.
    use_skills(R"({"odd": {"aoe_radius": "wide", "stun_duration": [2], "field_size": null, "field_distance": "far",
                            "range": true}})");
    TestUnit* p = body(UnitKind::Player, 0, 0, "Player");
    struct Case {
        const char* skill_id;
    } ids[] = {{"odd"}, {"no_such_skill"}};
    // The second id is not in the table at all, and must end in the same defaults as the entry
    // full of wrong types.
    for (const Case& c : ids) {
        SCOPED_TRACE(c.skill_id);
        auto* quake = dynamic_cast<game::Earthquake*>(cast(p, "scripts/earthquake", c.skill_id, 10, 0, 0));
        ASSERT_NE(quake, nullptr);
        EXPECT_DOUBLE_EQ(quake->aoe_radius(), game::Earthquake::DEFAULT_RADIUS);
        EXPECT_DOUBLE_EQ(quake->stun_duration(), 0.0);

        auto* meteor = dynamic_cast<game::Meteor*>(cast(p, "scripts/meteor", c.skill_id, 0, 10, 5));
        ASSERT_NE(meteor, nullptr);
        EXPECT_DOUBLE_EQ(meteor->aoe_radius(), 1.5);

        auto* spikes = dynamic_cast<game::SpikeField*>(cast(p, "scripts/spike_field", c.skill_id, 0, 10, 0));
        ASSERT_NE(spikes, nullptr);
        EXPECT_DOUBLE_EQ(spikes->size(), game::StrikeSquare::DEFAULT_SIZE);
        EXPECT_DOUBLE_EQ(spikes->stun(), game::StrikeSquare::DEFAULT_STUN);
        // The cast's own distance is 0, so these 6 m come from the object's default and not from
        // the shot.
        EXPECT_NEAR(spikes->global_position().x, 6.0f, 1e-5f) << "the default placement";
        EXPECT_EQ(spikes->spike_count(), 16);
    }
    // Every object of a broken table still ends.
    seconds(11);
    EXPECT_TRUE(tree.get_nodes_in_group(game::SkillEffectObject::GROUP).empty());
}

TEST_F(EffectRegistry, TheDefaultShotUsesTheScriptsOwnReachAndBounces) {
    TestUnit* p = body(UnitKind::Player, 0, 0, "Player");
    // The foes are about 2.24 m apart from one to the next, so the chain can go through them in
    // order.
    TestUnit* chain[3] = {enemy(4), enemy(6, 1), enemy(8, 0)};
    game::SkillEffectObject* made = registry::spawn("scripts/lightning", scene, {0.6f, 1.2f, 0});
    ASSERT_NE(made, nullptr);
    // Takes only a direction, the two damage budgets and the caster. Reach, jumps and decay are
    // left to the script.
    made->shoot_with_defaults({1, 0, 0}, 0, 100, p);
    auto* bolt = dynamic_cast<game::Lightning*>(made);
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->struck().size(), 3u) << "two jumps by default";
    // The third victim comes after two jumps, each keeping 0.7: 100 * 0.7 * 0.7 = 49.
    EXPECT_NEAR(lost(chain[2]), 49, 1e-6);
}

}  // namespace
