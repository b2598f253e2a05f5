// Clones made by the clone skill: a weaker copy of its caster on the caster's side, with
// the caster's look, level, race and skills, a scaled snapshot of its stats, a patrol of
// its own and a limited life; clones of clones are scaled again and keep their side.

#include <gtest/gtest.h>

#include <cmath>

#include "game/base/character_catalog.h"
#include "game/combat/skill_fx.h"
#include "game/npc/clone_spawner.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"
#include "support/player_fixture.h"

namespace {

using game::Npc;

class Clones : public testing_support::PlayerTest {
protected:
    // The tests compare against these numbers: 30 seconds of life, and half the caster's stats at
    // each cloning.
    const eng::Dict CLONE{{"buff", "clone"}, {"clone_duration", 30.0}, {"clone_scale", 0.5}};

    // Null when no clone was made, which the test with a caster outside the world relies on.
    Npc* clone_of(eng::Node* caster, const eng::Dict& entry) {
        return dynamic_cast<Npc*>(game::clone_spawner::spawn_clone(caster, entry));
    }
    // Puts a monster in the world with its type already applied when it enters. Patrol is switched
    // off after the config, so the config cannot have the last word on it, and the position is set
    // once the body has a parent.
    Npc* monster(const char* type, glm::vec3 at) {
        std::unique_ptr<eng::Node> made = tree.load_scene(game::npc::body_scene_for(type));
        std::unique_ptr<Npc> npc(dynamic_cast<Npc*>(made.release()));
        npc->apply_type_config(type);
        npc->patrol_enabled = false;
        Npc* placed = world->add_child(std::move(npc));
        placed->set_global_position(at);
        return placed;
    }
    // Distance on the ground plane; a difference in height does not count.
    static float flat_gap(const eng::Node3D* a, const eng::Node3D* b) {
        const glm::vec3 d = a->global_position() - b->global_position();
        return std::hypot(d.x, d.z);
    }
};

TEST_F(Clones, APlayersCloneIsAHalfStrengthCopyOnThePlayersSide) {
    game::Player* p = spawn();
    p->_learned_skills.push_back("fireball");
    p->_learned_skills.push_back("fenshen");
    // The skills were pushed straight into the list, so the repo is refreshed by hand. This has to
    // happen before the clone is made, because the clone takes its skills from the caster at that
    // point.
    p->_refresh_skill_repo();
    step();
    Npc* c = clone_of(p, CLONE);
    ASSERT_NE(c, nullptr);
    step();
    EXPECT_TRUE(c->_is_clone);
    EXPECT_FALSE(c->is_unique());
    EXPECT_TRUE(c->self_type_id().empty());
    EXPECT_EQ(c->npc_name, "分身");
    // A player without a model path of its own is expected to hand on the catalog's default. The
    // next check rules out both sides being equal only because both are empty.
    EXPECT_EQ(c->model_path, p->_model_path.empty() ? game::character_catalog::default_model_path() : p->_model_path);
    EXPECT_FALSE(c->model_path.empty());
    EXPECT_EQ(c->level, p->level);
    EXPECT_LE(flat_gap(c, p), 3.0f);
    EXPECT_DOUBLE_EQ(c->_clone_lifetime, 30.0);
    EXPECT_EQ(game::skill_fx::_own_group(c), "player");
    EXPECT_FALSE(game::skill_fx::is_enemy_of(c, p));
    EXPECT_FALSE(game::skill_fx::is_enemy_of(p, c));
    // Compared with the player's live total rather than a fixed number, so a change to the base
    // stats does not break the test.
    EXPECT_NEAR(c->_total_max_hp(), p->_total_max_hp() * 0.5, 1e-6);
    EXPECT_NEAR(c->hp(), c->_total_max_hp(), 1e-6) << "starts at full hit points";
    EXPECT_NEAR(c->_total_stat("attack"), p->_total_stat("attack") * 0.5, 1e-6);
    // A stat nobody knows reads as zero, with the clone's scaling in place.
    EXPECT_DOUBLE_EQ(c->_total_stat("no_such_stat"), 0.0);
    EXPECT_TRUE(c->skill_repo().has(eng::Var("fireball")));
    EXPECT_TRUE(c->skill_repo().has(eng::Var("fenshen")));
    EXPECT_TRUE(c->patrol_enabled);
    EXPECT_DOUBLE_EQ(c->patrol_radius, 5.0);

    // Left alone it patrols rather than stands.
    bool walked = false;
    // Stops at the first frame on which the clone walks, since a patrol may also stand still for a
    // while.
    for (int i = 0; i < 300 && !walked; ++i) {
        step();
        walked = c->_patrol_walking;
    }
    EXPECT_TRUE(walked) << "a patrol walk within 300 frames";

    // The snapshot holds: what the player gains later does not reach the clone.
    const double before = c->_total_max_hp();
    // A clone that read its caster's stats live would now have four times the hit points.
    p->max_hp *= 4.0;
    EXPECT_DOUBLE_EQ(c->_total_max_hp(), before);
}

TEST_F(Clones, FourGenerationsKeepThePlayersSideAndEachIsScaledAgain) {
    game::Player* p = spawn();
    step();
    // References rather than plain pointers, because the second clone is removed further down
    // while the list still holds its entry.
    std::vector<eng::NodeRef<Npc>> line;
    eng::Node* caster = p;
    for (int g = 0; g < 4; ++g) {
        Npc* c = clone_of(caster, CLONE);
        ASSERT_NE(c, nullptr) << "generation " << g + 1;
        line.emplace_back(c);
        step();
        // Each clone casts the next one, so the scales multiply: 0.5, 0.25, 0.125, 0.0625.
        caster = c;
    }
    EXPECT_NEAR(line[1]->_total_max_hp(), p->_total_max_hp() * 0.25, 1e-6) << "a clone of a clone: a quarter";
    for (const auto& c : line) {
        EXPECT_EQ(game::skill_fx::_own_group(c.get()), "player");
        EXPECT_FALSE(game::skill_fx::is_enemy_of(c.get(), p));
    }
    // Takes a link out of the middle of the chain. The third clone loses its direct caster and the
    // fourth an ancestor, so their side must not depend on walking back to the player through
    // living clones.
    line[1]->despawn();
    step(2);
    // Indexes 2 and 3 are the third and fourth generations, the ones made after the clone that was
    // removed.
    for (int g : {2, 3}) {
        ASSERT_NE(line[size_t(g)].get(), nullptr);
        EXPECT_EQ(game::skill_fx::_own_group(line[size_t(g)].get()), "player") << "after the second is gone";
        EXPECT_FALSE(game::skill_fx::is_enemy_of(line[size_t(g)].get(), p));
        EXPECT_NE(line[size_t(g)]->get_target(), p);
    }
}

TEST_F(Clones, AMonstersCloneSharesItsRaceAndSideAndFightsThePlayer) {
    game::Player* p = spawn();
    Npc* orc = monster("orc", {6, 0, 0});
    step();
    Npc* c = clone_of(orc, CLONE);
    ASSERT_NE(c, nullptr);
    step();
    EXPECT_EQ(c->race(), orc->race());
    // The group follows the caster: "npc" here, where a player's clone gets "player".
    EXPECT_EQ(game::skill_fx::_own_group(c), "npc");
    EXPECT_TRUE(game::skill_fx::is_enemy_of(c, p));
    EXPECT_TRUE(game::skill_fx::is_enemy_of(p, c));
    EXPECT_FALSE(game::skill_fx::is_enemy_of(c, orc));
}

TEST_F(Clones, ACloneChoosesItsCloneSkillFirstAndItsCastSummonsOneMore) {
    game::Player* p = spawn();
    // Raised before the clone is made, as its stats are a snapshot of the caster's. The assert on
    // the clone's mana below makes sure the skill choice is not decided by a lack of it.
    p->max_mana = 400.0;
    p->_mana = 400.0;
    p->_learned_skills.push_back("fireball");
    p->_learned_skills.push_back("fenshen");
    p->_refresh_skill_repo();
    step();
    Npc* c = clone_of(p, CLONE);
    ASSERT_NE(c, nullptr);
    step();
    ASSERT_GE(c->mana(), 30.0);
    EXPECT_EQ(c->_pick_ready_skill(), "fenshen") << "the clone skill before the attack skill standing first";

    auto count_clones = [&] {
        // Looks at the world's direct children only, which is enough because a clone is placed
        // under the same parent as its caster.
        int n = 0;
        for (eng::Node* child : world->children())
            if (auto* npc = dynamic_cast<Npc*>(child); npc && npc->_is_clone) ++n;
        return n;
    };
    // The first clone is already in this count, so the cast has to add exactly one.
    const int before = count_clones();
    c->_cast_skill("fenshen");
    step();
    EXPECT_EQ(count_clones(), before + 1);

    // Too little mana: the attack skill.
    Npc* poor = clone_of(p, CLONE);
    step();
    poor->set_mana(0.0);
    EXPECT_NE(poor->_pick_ready_skill(), "fenshen");
}

TEST_F(Clones, AShortLivedCloneIsGoneAfterItsTimeAndLeavesNothing) {
    game::Player* p = spawn();
    step();
    const int before = world->child_count();
    eng::NodeRef<Npc> c(clone_of(p, eng::Dict{{"buff", "clone"}, {"clone_duration", 0.8}}));
    ASSERT_NE(c.get(), nullptr);
    // Twice the clone's life of 0.8 seconds, which leaves time for its removal to finish.
    run_for(1.6);
    EXPECT_EQ(c.get(), nullptr);
    EXPECT_EQ(world->child_count(), before) << "nothing dropped";

    // A caster outside the world makes no clone.
    eng::Node3D loose("Loose");
    EXPECT_EQ(clone_of(&loose, CLONE), nullptr);
}

}  // namespace
