// What a character's fight fills is given its room when the body is ready: an entry in
// its cooldown table for every skill, so a cast copies no id, every row its threat table
// may hold, and what a unique character's death writes. The program counts every
// `operator new` of the test's thread.

#include <thread>

#include "engine/core/var.h"
#include "engine/physics/area_3d.h"
#include "game/base/game_state.h"
#include "game/npc/steering.h"
#include "game/town/build_state.h"
#include "npc_fixture.h"
#include "support/counted_new.h"

namespace {

using game::Npc;
using testing_support::NpcTest;
using testing_support::t_news;
using testing_support::TestUnit;
using testing_support::UnitKind;

// Two shields alike but for the length of their id: one past the string's inline room.
constexpr const char* SKILLS = R"({
    "ward": {"buff": "shield", "shield_percent": 0.1, "shield_duration": 0, "mana_cost": 1, "cooldown": 0.5},
    "ward_of_the_dawn_sky": {"buff": "shield", "shield_percent": 0.1, "shield_duration": 0, "mana_cost": 1,
                             "cooldown": 0.5}
})";

class NpcKeptRoom : public NpcTest {
protected:
    void SetUp() override {
        NpcTest::SetUp();
        use_skills(SKILLS);
    }
    void TearDown() override {
        game::game_state::reset();  // the slain marks and stored states a death leaves
        NpcTest::TearDown();
    }
    Npc* body(std::initializer_list<const char*> skills) {
        auto npc = std::make_unique<Npc>();
        npc->random_items = eng::Array();
        npc->patrol_enabled = false;
        npc->max_mana = 1000.0;
        for (const char* s : skills) npc->birth_skills.push_back(s);
        Npc* placed = scene->add_child(std::move(npc));
        placed->set_mana(1000.0);
        return placed;
    }
    /// Allocations of a cast made after the skill's cooldown has run out.
    int64_t recast_news(Npc* npc, std::string_view id) {
        npc->_cast_skill(id);
        npc->_shield = 0.0;
        for (int i = 0; i < 40; ++i) tree.step(1.0 / 60.0);
        EXPECT_LE(eng::num_named(npc->_skill_cooldowns, id), 0.0) << id;
        npc->_shield = 0.0;
        const int64_t before = t_news;
        npc->_cast_skill(id);
        const int64_t made = t_news - before;
        EXPECT_GT(eng::num_named(npc->_skill_cooldowns, id), 0.0) << id << " was cast";
        return made;
    }
};

TEST_F(NpcKeptRoom, EverySkillKeepsItsCooldownEntrySoALongIdCostsNoMoreThanAShortOne) {
    Npc* npc = body({"ward", "ward_of_the_dawn_sky"});
    // Ready: an entry for each skill, at 0, and nothing cooling.
    ASSERT_EQ(npc->_skill_cooldowns.size(), 2);
    for (const char* id : {"ward", "ward_of_the_dawn_sky"}) {
        ASSERT_NE(npc->_skill_cooldowns.find_text(id), nullptr) << id;
        EXPECT_EQ(eng::num_named(npc->_skill_cooldowns, id, -1.0), 0.0) << id;
    }
    EXPECT_EQ(npc->_pick_ready_skill(), "ward");

    const int64_t short_id = recast_news(npc, "ward");
    const int64_t long_id = recast_news(npc, "ward_of_the_dawn_sky");
    EXPECT_EQ(long_id, short_id) << "the long id was copied into the table again";
    // A cooldown that runs out stays as a ready entry; the table neither grows nor loses it.
    for (int i = 0; i < 40; ++i) tree.step(1.0 / 60.0);
    EXPECT_EQ(npc->_skill_cooldowns.size(), 2);
    EXPECT_EQ(eng::num_named(npc->_skill_cooldowns, "ward_of_the_dawn_sky", -1.0), 0.0);
}

TEST_F(NpcKeptRoom, ARefreshOfEveryCooldownLeavesEachSkillItsEntry) {
    Npc* npc = body({"ward", "ward_of_the_dawn_sky"});
    const int64_t recast = recast_news(npc, "ward_of_the_dawn_sky");
    npc->_shield = 0.0;
    npc->_cast_skill("ward");
    npc->clear_skill_cooldowns("ward");
    EXPECT_GT(eng::num_named(npc->_skill_cooldowns, "ward"), 0.0) << "the refreshing skill keeps its own";
    ASSERT_EQ(npc->_skill_cooldowns.size(), 2);
    EXPECT_EQ(eng::num_named(npc->_skill_cooldowns, "ward_of_the_dawn_sky", -1.0), 0.0);
    npc->_shield = 0.0;
    EXPECT_EQ(npc->_pick_ready_skill(), "ward_of_the_dawn_sky");

    const int64_t before = t_news;
    npc->_cast_skill("ward_of_the_dawn_sky");
    EXPECT_EQ(t_news - before, recast) << "the refreshed skill's id was copied into the table again";
    EXPECT_GT(eng::num_named(npc->_skill_cooldowns, "ward_of_the_dawn_sky"), 0.0);
}

TEST_F(NpcKeptRoom, TheThreatTableHasRoomForEveryRowItMayHold) {
    Npc* npc = body({});
    ASSERT_EQ(npc->threat_max_entries, 5);
    std::vector<TestUnit*> foes;
    for (int i = 0; i < 6; ++i) foes.push_back(spawn(UnitKind::Character, float(i), 2.0f, "Foe"));
    const int64_t before = t_news;
    for (int i = 0; i < 6; ++i) npc->add_threat(foes[size_t(i)], 5.0 + i);  // the sixth replaces the weakest
    EXPECT_EQ(t_news - before, 0);
    EXPECT_EQ(npc->_threat.size(), 5u);
}

// A unique character's first fall in a fight adds its slain mark and its stored state (ids
// past a string's inline room), starts its corpse timer, and two seconds later takes its body
// out of a physics world that has areas. All of it is given room when the body is ready or
// by an earlier death, so the fall allocates nothing.
TEST_F(NpcKeptRoom, AUniqueCharactersFallAndItsCorpsesRemovalAllocateNothing) {
    auto* area = scene->make_child<eng::Area3D>("Camp");
    area->make_child<eng::CollisionShape3D>(eng::Shape::box({4, 4, 4}));
    auto unique_body = [&](const char* type_id, float x) {
        auto npc = std::make_unique<Npc>();
        npc->random_items = eng::Array();
        npc->patrol_enabled = false;
        npc->_self_type_id = type_id;
        npc->_is_unique = true;
        Npc* placed = scene->add_child(std::move(npc));
        placed->set_global_position({x, 0.0f, 0.0f});
        return eng::NodeRef<Npc>(placed);
    };
    const int corpse_frames = int(Npc::CORPSE_SECONDS * 60.0) + 2;

    // Another unique character falls first: the tree's timer and the walks' lists are made.
    // The knight's fall tells the town, whose state the game keeps as a shared node.
    game::build_state_ref::get_state(&tree);
    eng::NodeRef<Npc> hermit = unique_body("hermit_of_the_western_hills", 20.0f);
    eng::NodeRef<Npc> knight = unique_body("apprentice_knight", 0.0f);
    knight->level = 3;
    for (int i = 0; i < 10; ++i) tree.step(1.0 / 60.0);
    hermit->_die();
    for (int i = 0; i < corpse_frames; ++i) tree.step(1.0 / 60.0);
    ASSERT_FALSE(hermit) << "the first corpse is gone";

    const int64_t before = t_news;
    knight->_die();
    for (int i = 0; i < corpse_frames; ++i) tree.step(1.0 / 60.0);
    EXPECT_EQ(t_news - before, 0);

    EXPECT_FALSE(knight) << "the corpse was removed";
    EXPECT_TRUE(game::game_state::is_slain("apprentice_knight"));
    EXPECT_EQ(eng::whole(game::game_state::get_unique_state("apprentice_knight"), "level", 0), 2);
}

// A chasing body that first leans on a wall mid-fight takes the wall steering's room made
// at the start: its record of the side it slides toward and the step's list of wall normals.
TEST_F(NpcKeptRoom, AChaseMeetingItsFirstWallAllocatesNothing) {
    add_block(0.0f, 1.0f, {6, 3, 0.4f}, 3.0f);  // across the way, its near face at z = 0.8
    TestUnit* chaser = spawn(UnitKind::Character, 0.0f, 0.0f, "Chaser");
    chaser->set_capsule(0.35f, 1.0f);
    chaser->set_collision_layer(4);
    chaser->set_collision_mask(1);
    chaser->velocity = {0.0f, 0.0f, 4.0f};
    // Steered in the open first, as every chase is from its first step.
    EXPECT_EQ(game::steering::avoid_wall(*chaser, {0.0f, 0.0f, 1.0f}), glm::vec3(0.0f, 0.0f, 1.0f));
    for (int i = 0; i < 60 && !chaser->is_on_wall(); ++i) chaser->move_and_slide();
    ASSERT_TRUE(chaser->is_on_wall());

    // The walled step comes first on a thread of its own, as the first chase to reach the
    // list of wall normals may come mid-fight: nothing may be made at that first call.
    int64_t made = -1;
    glm::vec3 steered{0.0f};
    std::thread([&] {
        const int64_t before = t_news;
        steered = game::steering::avoid_wall(*chaser, {0.0f, 0.0f, 1.0f});
        made = t_news - before;
    }).join();
    EXPECT_EQ(made, 0);
    EXPECT_GT(std::abs(steered.x), 0.1f) << "it turns along the wall";
    EXPECT_NE(game::steering::side_of(*chaser), 0);
}

}  // namespace
