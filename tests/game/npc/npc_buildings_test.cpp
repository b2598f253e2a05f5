// Buildings in a character's way: a wall close ahead on the way to the target is struck,
// one farther off never; a rock does not hide a wall; a lone character seeks a wall in
// sight; guards run to a building under attack; and town citizens are configured.

#include "engine/core/clock.h"
#include "engine/render/label3d.h"
#include "game/npc/npc_config.h"
#include "game/town_bodies/building_body.h"
#include "npc_fixture.h"

namespace {

using game::BuildingBody;
using game::Npc;
using testing_support::NpcTest;
using testing_support::TestPlayer;

class NpcBuildings : public NpcTest {
protected:
    void SetUp() override {
        NpcTest::SetUp();
        add_ground();
    }
    /// A wall 6 wide and 0.4 deep whose near face (toward -z) lies at `face_z`.
    BuildingBody* wall(float x, float face_z, double hp = 500.0) {
        auto* b = scene->make_child<BuildingBody>(eng::Dict{{"hp", hp}, {"defense", 0.0}, {"display_name", "石墙"}});
        b->set_global_position({x, 1.0f, face_z + 0.2f});
        b->make_child<eng::CollisionShape3D>(eng::Shape::box({6.0f, 2.0f, 0.4f}));
        return b;
    }
    /// A plain fighter; a rooted one cannot move from its place.
    Npc* fighter(glm::vec3 at, bool rooted = false) {
        auto npc = std::make_unique<Npc>();
        npc->random_items = eng::Array();
        npc->patrol_enabled = false;
        npc->attack_damage = 20;
        Npc* placed = scene->add_child(std::move(npc));
        placed->set_global_position(at);
        if (rooted) placed->_move_speed = 0.0;
        return placed;
    }
    Npc* citizen(glm::vec3 at, bool guard) {
        auto npc = std::make_unique<Npc>();
        npc->random_items = eng::Array();
        npc->configure_as_citizen(eng::Dict{{"uid", guard ? "g1" : "c1"}, {"is_guard", guard}});
        Npc* placed = scene->add_child(std::move(npc));
        placed->set_global_position(at);
        return placed;
    }
    /// Steps `s` seconds with the target held.
    void hold(Npc* npc, eng::Node* target, double s) {
        for (int i = 0, n = int(s * 60); i < n; ++i) {
            if (target) npc->_target = target;
            step();
        }
    }
};

TEST_F(NpcBuildings, AWallCloseAheadIsStruckAndOneFartherOffNever) {
    struct Case {
        const char* what;
        float face;
        bool rock;
        bool struck;
    } cases[] = {
        {"a wall 0.5 m ahead", 0.5f, false, true},
        {"a rock in front of a wall 1.8 m ahead", 1.8f, true, true},
        {"a wall 5.7 m away", 5.7f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float x = float(scene->child_count()) * 20.0f;
        BuildingBody* w = wall(x, c.face);
        if (c.rock) add_block(x, c.face - 1.0f, {1.0f, 1.6f, 0.3f}, 1.6f);
        TestPlayer* foe = add_player(x, c.face + 0.4f + 3.3f);
        Npc* npc = fighter({x, 0, 0}, !c.struck);
        const double foe_hp = foe->hp();
        hold(npc, foe, 4.0);
        EXPECT_EQ(w->hp() < 500.0, c.struck);
        EXPECT_DOUBLE_EQ(foe->hp(), foe_hp) << "the foe behind the wall is never hit";
    }
}

TEST_F(NpcBuildings, ALoneCharacterBreaksAWallInSightAndIgnoresOneFarOff) {
    BuildingBody* near_wall = wall(0, 2.7f);
    Npc* npc = fighter({0, 0, 0});
    hold(npc, nullptr, 4.0);
    EXPECT_EQ(npc->_state, Npc::S::ATTACK);
    EXPECT_LT(near_wall->hp(), 500.0);

    BuildingBody* far_wall = wall(60, 20.0f);
    Npc* other = fighter({60, 0, 0});
    hold(other, nullptr, 2.0);
    EXPECT_EQ(other->_state, Npc::S::IDLE);
    EXPECT_DOUBLE_EQ(far_wall->hp(), 500.0);

    // Town citizens never break buildings.
    BuildingBody* town_wall = wall(120, 1.0f);
    Npc* townsman = citizen({120, 0, 0}, false);
    hold(townsman, nullptr, 2.0);
    EXPECT_DOUBLE_EQ(town_wall->hp(), 500.0);
}

// A gap to a building is measured from the body's own capsule: a broad monster pressed
// against the wall it seeks stands within striking distance and breaks it.
TEST_F(NpcBuildings, ABroadMonsterPressedAgainstAWallStrikesIt) {
    std::unique_ptr<eng::Node> made = tree.load_scene(game::npc::body_scene_for("dino_demonlord"));
    auto* body = dynamic_cast<Npc*>(made.get());
    ASSERT_TRUE(body);
    made.release();
    std::unique_ptr<Npc> owned(body);
    owned->apply_type_config("dino_demonlord");
    owned->scale_multiplier *= 1.5;
    owned->patrol_enabled = false;
    Npc* broad = scene->add_child(std::move(owned));
    broad->set_global_position({0, 0, 0});
    ASSERT_GT(broad->reach_radius(), 1.5) << "a capsule broader than the reach a seeker strikes from";
    BuildingBody* w = wall(0, float(broad->reach_radius()) + 2.0f);
    hold(broad, nullptr, 6.0);
    EXPECT_LT(w->hp(), 500.0);
}

// What the last probe found stands until the next one: a calm walker on its way to a wall
// shows a hostile name all the way there, and a probe made with a unit target forgets the wall.
TEST_F(NpcBuildings, TheLastProbeDecidesTheBuildingTargetAndTheNameColour) {
    BuildingBody* w = wall(0, 6.0f);
    Npc* npc = fighter({0, 0, 0});
    npc->is_aggressive = false;
    npc->_move_speed = 0.5;  // still walking up to the wall when we look
    hold(npc, nullptr, 1.0);
    ASSERT_EQ(npc->_build_target.get(), w);
    EXPECT_EQ(npc->_state, Npc::S::CHASE);
    ASSERT_NE(npc->_name_label.get(), nullptr);
    EXPECT_EQ(npc->_name_label.get()->modulate, Npc::NAME_HOSTILE_COLOR) << "a calm walker hunting a wall";

    TestPlayer* foe = add_player(-4.0f, 0.0f);
    hold(npc, foe, 0.2);
    EXPECT_EQ(npc->_build_target.get(), nullptr) << "a probe with a unit target clears the building target";
}

TEST_F(NpcBuildings, GuardsRunToABuildingUnderAttackNearEnough) {
    struct Case {
        const char* what;
        float distance;
        bool guard;
        bool hit;
        int state;
    } cases[] = {
        {"a guard 8 m away", 8.0f, true, true, Npc::S::INVESTIGATE},
        {"a guard by a building nobody hit", 8.0f, true, false, Npc::S::IDLE},
        {"a citizen who is no guard", 8.0f, false, true, Npc::S::IDLE},
        {"a guard 120 m away", 120.0f, true, true, Npc::S::IDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float x = float(scene->child_count()) * 300.0f;
        BuildingBody* w = wall(x, c.distance);
        Npc* g = citizen({x, 0, 0}, c.guard);
        if (c.hit) w->take_damage(0.0);
        hold(g, nullptr, 0.5);
        EXPECT_EQ(g->_state, c.state);
        if (c.state == Npc::S::INVESTIGATE) {
            EXPECT_GT(g->global_position().z, 0.2f) << "it walks toward the building";
            hold(g, nullptr, 4.0);
            EXPECT_DOUBLE_EQ(w->hp(), 500.0) << "and never damages it";
        }
    }
}

TEST_F(NpcBuildings, ABuildingIsUnderAttackOnlyForFourSecondsAfterAHit) {
    BuildingBody* w = wall(0, 3.0f);
    EXPECT_FALSE(w->is_under_attack(4.0)) << "never hit";
    w->take_damage(0.0);
    EXPECT_TRUE(w->is_under_attack(4.0)) << "a hit the defence swallows still counts";
    advance(3.9);
    EXPECT_TRUE(w->is_under_attack(4.0));
    advance(0.2);
    EXPECT_FALSE(w->is_under_attack(4.0));
    // A hit stamped in the future, as after the clock was set back, holds no guard there.
    w->last_attacked_time = eng::clock::unix_time() + 3600.0;
    EXPECT_FALSE(w->is_under_attack(4.0));
}

TEST_F(NpcBuildings, ACitizenIsAUniqueTownsmanWhoStandsStill) {
    Npc* c = citizen({0, 0, 0}, false);
    EXPECT_EQ(c->npc_name, "城民");
    EXPECT_EQ(c->self_type_id(), "citizen_c1");
    EXPECT_TRUE(c->is_unique());
    EXPECT_TRUE(c->is_citizen());
    EXPECT_EQ(c->race(), "human");
    EXPECT_TRUE(c->no_despawn);
    const glm::vec3 start = c->global_position();
    seconds(6.0);
    EXPECT_LT(glm::length(c->global_position() - start), 0.05f) << "no patrol";
}

}  // namespace
