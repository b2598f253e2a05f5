// The hero's casts and arrows with the real effect objects: each skill's object lands
// where the hero aims and hurts the foe there, and a script that names no effect object
// spawns nothing.

#include "engine/core/scene_tree.h"
#include "game/combat/skill_db.h"
#include "game/effects/effect_registry.h"
#include "game/effects/skill_effect_object.h"
#include "game/player/player.h"
#include "support/player_fixture.h"

namespace {

using game::Player;
using testing_support::TestUnit;
using testing_support::UnitKind;

class PlayerCasts : public testing_support::PlayerTest {
protected:
    Player* p = nullptr;
    // The base SetUp has to run first, as it prepares what spawn() uses. The yaw turns the hero to
    // +z, the axis along which orc() places its foes.
    void SetUp() override {
        PlayerTest::SetUp();
        p = spawn();
        p->set_facing_yaw(3.14159265358979);  // facing +z
        step();
        p->max_mana = 1000.0;
        p->_mana = 1000.0;
        p->_base_stats.set("magic_attack", 40.0);
    }
    TestUnit* orc(float z) {
        TestUnit* u = spawn_unit(UnitKind::Character, {0, 0, z}, "Orc");
        u->unit_race = "orc";
        // Both values start equal, so hp_now below max_hp later is proof of a hit.
        u->hp_now = u->max_hp = 5000.0;
        return u;
    }
    // Counts through the group and not by parent, so an effect object is found wherever in the
    // tree it hangs.
    size_t effects() const { return tree.get_nodes_in_group(game::SkillEffectObject::GROUP).size(); }
};

TEST_F(PlayerCasts, EachSkillsObjectReachesTheFoeAheadOfTheHero) {
    // foe_z puts the foe where the skill lands, with the short-reaching earthquake and arc_slash
    // at 2 m; seconds is how long to wait before the foe must have been hurt, from 0.1 s for the
    // laser to 1.0 s for the meteor.
    struct Case {
        const char* skill;
        float foe_z;
        double seconds;
    } cases[] = {
        {"fireball", 5.0f, 0.6},     {"ice_cone", 5.0f, 0.6},  {"lightning_chain", 5.0f, 0.1},
        {"laser", 5.0f, 0.1},        {"meteor", 5.0f, 1.0},    {"thunder_strike", 6.0f, 0.1},
        {"spike_field", 5.0f, 0.1},  {"earthquake", 2.0f, 0.1}, {"arc_slash", 2.0f, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        TestUnit* foe = orc(c.foe_z);
        p->_learned_skills.push_back(c.skill);
        p->_refresh_skill_repo();
        p->_skill_cooldowns.erase(c.skill);
        ASSERT_TRUE(p->cast_skill(c.skill, true));
        EXPECT_GE(effects(), 1u) << "the object is in the world";
        run_for(c.seconds);
        EXPECT_LT(foe->hp_now, foe->max_hp);
        // The wait lets the object finish. The count must be back at 0, or the next pass's check
        // for at least one object could be met by this one's leftover.
        run_for(1.5);
        EXPECT_EQ(effects(), 0u) << "and gone when its work is done";
        // Removed with a step before the next pass, so each skill meets only its own foe.
        foe->queue_free();
        step();
    }
}

TEST_F(PlayerCasts, AScriptThatNamesNoEffectObjectSpawnsNothingButTheCastCounts) {
    // The dummy's script is a registered class, but no effect object: a skill cannot make one.
    eng::Dict table = game::skill_db::load_skills_config();
    table.set("odd_cast", eng::Dict{{"projectile_script", "scripts/target"}, {"magic_percent", 1.0}});
    table.set("lost_cast", eng::Dict{{"projectile_script", "scripts/no_such_effect"}, {"magic_percent", 1.0}});
    for (const char* id : {"odd_cast", "lost_cast"}) {
        SCOPED_TRACE(id);
        p->_learned_skills.push_back(id);
        p->_refresh_skill_repo();
        // Counted before the cast and compared after a step, so an object added late by the cast
        // would show as well.
        const size_t before = world->children().size();
        // The cast still reports success: an unusable script costs the skill its object, not the
        // cast.
        EXPECT_TRUE(p->cast_skill(id, true));
        step();
        EXPECT_EQ(world->children().size(), before);
    }
}

}  // namespace
