/*
 * Checks how a reported player level moves level quests, using a small file of five quests whose
 * states are set through reset_one. Each report is compared with the needs of the ACTIVE quests,
 * and the ids it readied come back. The reports build on one another within the test, so their
 * order matters: 4, then 7 twice, then 30.
 */
#include <gtest/gtest.h>

#include "game/quests/quest_system.h"
#include "support/game_data_fixture.h"

namespace {

namespace quests = game::quest_system;
using State = quests::State;

class QuestLevels : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
        // Every quest has a giver of its own, so no level quest blocks the taking of another.
        write_data("data/quests.json", R"({"quests": {
            "lv5":      {"giver": "a", "name": "五级", "objective": {"kind": "reach_level", "level": 5, "count": 3}},
            "lv_none":  {"giver": "b", "name": "无级", "objective": {"kind": "reach_level", "level": -2}},
            "lv10":     {"giver": "c", "name": "十级", "objective": {"kind": "reach_level", "level": 10}},
            "pet5":     {"giver": "d", "name": "宠物", "objective": {"kind": "pet_reach_level", "level": 5}},
            "not_taken": {"giver": "e", "name": "未接", "objective": {"kind": "reach_level", "level": 1}}}})");
    }
    void TearDown() override {
        quests::reset();
        GameDataTest::TearDown();
    }
};

}  // namespace

TEST_F(QuestLevels, AReportedLevelReadiesEveryActiveLevelQuestItReachesInFileOrder) {
    // Leaves not_taken at NONE although its need of 1 is below every level reported later.
    for (const char* id : {"lv10", "lv5", "lv_none", "pet5"}) quests::reset_one(id);
    EXPECT_EQ(quests::notify_reach_level(4), (eng::Array{"lv_none"}));  // a level below 1 counts as 1
    EXPECT_EQ(quests::notify_reach_level(7), (eng::Array{"lv5"}));
    EXPECT_EQ(quests::state_of("lv5"), State::READY);
    EXPECT_EQ(eng::whole(eng::dict_of(quests::to_save(), "lv5"), "progress"), 3);  // the whole need
    EXPECT_EQ(quests::state_of("lv10"), State::ACTIVE);
    EXPECT_EQ(quests::state_of("pet5"), State::ACTIVE);
    EXPECT_EQ(quests::state_of("not_taken"), State::NONE);  // never accepted, never advanced
    EXPECT_TRUE(quests::notify_reach_level(7).empty());     // a ready quest is not reported again
    EXPECT_EQ(quests::notify_reach_level(30), (eng::Array{"lv10"}));
}
