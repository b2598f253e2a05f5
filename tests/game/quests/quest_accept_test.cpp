// Taking a quest on and the characters' level objectives, over quests registered at run time.

#include <gtest/gtest.h>

#include "game/quests/quest_system.h"
#include "support/game_data_fixture.h"

namespace {

namespace quests = game::quest_system;
using State = quests::State;

// Gives the tests a quest table in two halves: one quest from the file and the rest registered at
// run time. Definitions and states are cleared before register_all runs, because forget_defs would
// take the registrations with it if it came later.
class QuestAccept : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
        write_data("data/quests.json", R"({"quests": {"from_file": {"next": "registered_next"}}})");
        quests::forget_defs();
        quests::reset();
        register_all();
    }
    /// The quests a refugee owner would register, again after every restore.
    static void register_all() {
        // The links make first the quest before second, and from_file the quest before
        // registered_next; neither follower can be taken on until the one before it is DONE.
        quests::register_runtime_def("first", eng::Dict{{"next", "second"}});
        quests::register_runtime_def("second", eng::Dict{{"name", "二"}});
        quests::register_runtime_def("registered_next", eng::Dict{{"name", "三"}});
        // Spelling out the first tuple fixes the list's element type, so the braced rows after it
        // convert to it. Each quest uses its own id as giver, which keeps one quest from blocking
        // another through a shared giver.
        for (const auto& [id, npc, level] : {std::tuple{"knight_5", "apprentice_knight", 5}, {"knight_9", "apprentice_knight", 9},
                                              {"hunter_5", "hunter", 5}, {"knight_0", "apprentice_knight", 0}})
            quests::register_runtime_def(id, eng::Dict{{"giver", id}, {"objective", eng::Dict{{"kind", "npc_reach_level"}, {"npc", npc}, {"level", level}}}});
        quests::register_runtime_def("kill_5", eng::Dict{{"objective", eng::Dict{{"kind", "kill"}, {"npc", "apprentice_knight"}, {"level", 5}}}});
    }
    void TearDown() override {
        quests::forget_defs();
        quests::reset();
        GameDataTest::TearDown();
    }
};

TEST_F(QuestAccept, AQuestIsTakenOnOnceAndOnlyAfterTheOneBeforeItIsDone) {
    EXPECT_TRUE(quests::has_quest("first")) << "registered";
    EXPECT_TRUE(quests::has_quest("from_file"));
    EXPECT_FALSE(quests::accept("nothing_like_it"));
    EXPECT_FALSE(quests::accept("second")) << "its link before is not done";
    EXPECT_FALSE(quests::accept("registered_next")) << "a file quest's link counts too";
    EXPECT_TRUE(quests::accept("first"));
    EXPECT_EQ(quests::state_of("first"), State::ACTIVE);
    EXPECT_FALSE(quests::accept("first")) << "not NONE any more";
    // State 3 is DONE, which opens second. A restore drops the runtime definitions, so they are
    // registered again before accept can find the quest.
    quests::from_save(eng::Dict{{"first", eng::Dict{{"state", 3}}}});
    register_all();
    EXPECT_TRUE(quests::accept("second"));
    EXPECT_EQ(quests::to_save().get("second").as_dict().get("progress"), eng::Var(0));
    quests::forget_defs();
    EXPECT_FALSE(quests::has_quest("first")) << "registrations go with the definitions";
}

TEST_F(QuestAccept, ACharacterReachingALevelReadiesItsActiveObjectivesAtThatLevelOrBelow) {
    for (const char* id : {"knight_5", "knight_9", "hunter_5", "knight_0", "kill_5"}) ASSERT_TRUE(quests::accept(id));
    // Level 5 meets the needs of 5 and of 0, the latter raised to 1, but not 9. The ids come back
    // in registration order.
    const eng::Array changed = quests::notify_npc_reach_level("apprentice_knight", 5);
    EXPECT_EQ(changed, (eng::Array{"knight_5", "knight_0"})) << "level 0 counts as 1";
    EXPECT_EQ(quests::state_of("knight_5"), State::READY);
    EXPECT_EQ(quests::state_of("knight_9"), State::ACTIVE);
    EXPECT_EQ(quests::state_of("hunter_5"), State::ACTIVE) << "another character";
    EXPECT_EQ(quests::state_of("kill_5"), State::ACTIVE) << "another kind";
    EXPECT_TRUE(quests::notify_npc_reach_level("apprentice_knight", 5).empty()) << "ready ones are not active";
    // knight_9 stayed ACTIVE through the earlier reports, and 14 is past its 9, so it alone is
    // returned.
    EXPECT_EQ(quests::notify_npc_reach_level("apprentice_knight", 14), eng::Array{"knight_9"});
}

}  // namespace
