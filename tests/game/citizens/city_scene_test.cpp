// The town's people in the game's own scenes, as a player meets them: the green city's
// three refugees, and a teamed citizen and the teamed knight at the player's side in the
// next outdoor scene. Records from a broken save make no body fail.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/base/game_state.h"
#include "game/citizens/citizen_gear.h"
#include "game/citizens/citizen_system.h"
#include "game/citizens/refugee_system.h"
#include "game/game_setup.h"
#include "game/npc/npc.h"
#include "game/quests/quest_giver.h"
#include "game/quests/quest_system.h"
#include "game/town/build_state.h"
#include "support/game_data_fixture.h"
#include "support/reset_run.h"

namespace {

using game::BuildState;
using game::Npc;

// Runs the game's real scenes without a window on a fresh tree for each test, with clock and
// random seed fixed. A test first writes the town or knight records, then calls enter(), which
// loads the scene and steps a few frames, and last reads the bodies back through npcs() and
// player(). That order matters, since the bodies are judged as the scene built them from the
// records.
class CitySceneTest : public GameDataTest {
protected:
    std::unique_ptr<eng::SceneTree> tree = std::make_unique<eng::SceneTree>();

    void SetUp() override {
        GameDataTest::SetUp();
        eng::clock::set_fake_unix_time(1'800'000'000.0);
        eng::random::seed(2);
        game::game_setup::install(*tree);
        testing_support::reset_run(tree.get());
    }
    void TearDown() override {
        // The tree goes first, so no node is alive while the run's state is reset under it; hence
        // reset_run() gets no tree here.
        tree.reset();
        testing_support::reset_run();
        eng::clock::use_real_clock();
        GameDataTest::TearDown();
    }
    BuildState& town() { return game::build_state_ref::get_state(tree.get()); }
    void enter(const std::string& scene, int frames = 5) {
        // A failed ASSERT here leaves only enter(), not the calling test, so tests still check the
        // pointers they are about to use.
        ASSERT_TRUE(tree->change_scene_to_file(scene));
        // Five frames are about 0.08 s of game time, so distances measured afterwards are close to
        // where bodies were placed, not where they walked.
        for (int i = 0; i < frames; ++i) tree->step(1.0 / 60.0);
    }
    std::vector<Npc*> npcs() const {
        std::vector<Npc*> out;
        // A node queued for deletion can still be in its group, and counting it would add a body
        // that is on its way out.
        for (eng::Node* n : tree->get_nodes_in_group("npc"))
            if (auto* npc = dynamic_cast<Npc*>(n); npc && !npc->is_queued_for_deletion()) out.push_back(npc);
        return out;
    }
    eng::Node3D* player() const {
        const auto players = tree->get_nodes_in_group("player");
        return players.empty() ? nullptr : dynamic_cast<eng::Node3D*>(players[0]);
    }
    // Height is left out, so uneven ground doesn't change the distance.
    static double flat(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
};

TEST_F(CitySceneTest, TheGreenCityHasThreeRefugeesEachWithItsQuestGiver) {
    enter("scenes/GreenCity");
    int refugees = 0;
    for (Npc* npc : npcs()) {
        const std::string key = npc->get_meta("refugee_slot", "").as_text();
        // An NPC without the tag yields the empty default and isn't counted.
        if (key.empty()) continue;
        ++refugees;
        auto* giver = dynamic_cast<game::QuestGiver*>(npc->find_child("QuestGiver", false));
        ASSERT_NE(giver, nullptr) << key;
        EXPECT_EQ(giver->giver_id, key);
        EXPECT_EQ(game::quest_system::giver_of(key), key);
        EXPECT_EQ(npc->level, 1);
    }
    EXPECT_EQ(refugees, 3);
}

TEST_F(CitySceneTest, TheTeamedCitizenAndKnightStandBesideThePlayerInTheNextScene) {
    eng::Dict c = town().add_citizen(eng::Dict{{"name", "阿桂"}, {"template", "refugee_guard"}, {"scene", "scenes/GreenCity"}, {"level", 4}});
    // The uid comes from the record add_citizen returns, and it must be set before the scene is
    // entered.
    town().team_slot = eng::text(c, "uid");
    enter("scenes/ForestEdge");
    ASSERT_NE(player(), nullptr);
    Npc* follower = nullptr;
    for (Npc* npc : npcs())
        if (npc->_is_citizen) follower = npc;
    ASSERT_NE(follower, nullptr);
    EXPECT_TRUE(follower->follow_enabled);
    EXPECT_NEAR(flat(follower->global_position(), player()->global_position()), 1.6, 0.2);

    // The knight comes along instead once the citizen is let go.
    town().team_slot.clear();
    game::game_state::set_unique_state("apprentice_knight", eng::Dict{{"teamed", true}, {"level", 15}});
    // Entering again builds new bodies; follower belongs to the scene being left and isn't read
    // after this.
    enter("scenes/ForestEdge");
    Npc* knight = nullptr;
    for (Npc* npc : npcs())
        if (npc->_self_type_id == "apprentice_knight") knight = npc;
    ASSERT_NE(knight, nullptr);
    EXPECT_EQ(knight->level, 15);
    EXPECT_LT(flat(knight->global_position(), player()->global_position()), 3.2);
}

TEST_F(CitySceneTest, BrokenRecordsOfASaveGiveNoBodyAndNoCrash) {
    town().set_city("scenes/GreenCity");
    // A refugee of no known type, a citizen of an unknown template with junk gear.
    town().refugee_pool.set("refugee_GreenCity#0", eng::Dict{{"type", "dragon_king"}, {"spawn_at", 1'800'000'000}, {"quest", 3}});
    town().refugee_pool.set("refugee_GreenCity#1", "not a slot");
    eng::Dict c = town().add_citizen(eng::Dict{{"name", "阿桂"}, {"template", "no_such_type"}, {"scene", "scenes/GreenCity"},
                                               {"gear_pool", eng::Array{1, "x", eng::Dict{{"stats", 4}}, eng::Dict{{"type", "sword"}, {"level", "high"}}}},
                                               {"birth_set", "broken"}});
    enter("scenes/GreenCity");
    int refugees = 0, citizens = 0;
    for (Npc* npc : npcs()) {
        // Each bool adds 0 or 1.
        refugees += !npc->get_meta("refugee_slot", "").as_text().empty();
        citizens += npc->_is_citizen;
    }
    // Of three slots, #0 gives no body although its spawn_at equals the fake clock's time, while
    // #1 and the unwritten #2 are filled: 3 - 1 = 2.
    EXPECT_EQ(refugees, 2) << "the unknown type is skipped, the broken slot rolled anew";
    EXPECT_EQ(citizens, 1) << "the citizen stands in with the default template";
    // Of the four junk gear_pool entries, at most the sword with a text level may count as gear.
    EXPECT_LE(game::citizen_gear::all_gear(town().citizens[0].as_dict()).size(), 1);
}

}  // namespace
