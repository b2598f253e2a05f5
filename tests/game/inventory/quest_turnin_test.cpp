// The body's side of the keeper's set and pet stages on the shipped "pk_slot2": pieces
// placed and taken back with their refusals, the silver stage completed by its five pieces,
// the +10 pet stage with the pets that may not leave, and opening with nothing due.

#include <gtest/gtest.h>

#include "game/inventory/quest_turnin.h"
#include "game/quests/quest_system.h"
#include "support/inventory_fixture.h"

namespace {

namespace quests = game::quest_system;
namespace turnin = game::quest_turnin;
using State = quests::State;

// The tests share one flow: a fresh body is spawned on the shipped data, at_stage jumps the quest
// to a stage, put fills backpack slots, and the turn-in calls then act on that body.
class QuestTurnIn : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({});
        p = spawn();
        step();
    }
    // Loads a quest save naming just pk_slot2, so a test reaches stage 3 or 5 without playing the
    // stages before it.
    void at_stage(int stage) {
        quests::from_save(eng::Dict{{"pk_slot2", eng::Dict{{"state", 1}, {"stage", stage}}}});
    }
    // Overwrites the slot directly, so whatever it held is gone and no stacking takes place. The
    // slot index must already exist.
    void put(size_t slot, const char* type) { p->inventory[slot] = eng::Dict{{"type", type}, {"count", 1}}; }
};

TEST_F(QuestTurnIn, SetPiecesArePlacedTakenBackAndCompleteTheStage) {
    EXPECT_EQ(turnin::due_id(), "");
    EXPECT_FALSE(turnin::place(*p, 0));

    at_stage(3);
    ASSERT_EQ(turnin::due_id(), "pk_slot2");
    put(0, "silver_sword");
    put(1, "silver_sword");
    put(2, "gold_sword");
    EXPECT_TRUE(turnin::place(*p, 0));
    EXPECT_TRUE(p->inventory[0].is_null());
    ASSERT_EQ(turnin::due_items().size(), 1u);

    // Each refusal has its own cause: a second copy of a placed type, a type outside the set, an
    // empty slot, and an index below zero.
    EXPECT_FALSE(turnin::place(*p, 1));
    EXPECT_EQ(toast(), "这一件已经交过了");
    EXPECT_FALSE(turnin::place(*p, 2));
    EXPECT_NE(toast().find("不是这一环要的东西"), std::string::npos);
    EXPECT_FALSE(turnin::place(*p, 7)) << "an empty slot";
    EXPECT_FALSE(turnin::place(*p, -1));
    EXPECT_TRUE(p->inventory[1].is_dict() && p->inventory[2].is_dict()) << "refusals move nothing";

    // The piece returns to slot 0, the slot its placing had emptied.
    EXPECT_TRUE(turnin::take(*p, 0));
    EXPECT_TRUE(turnin::due_items().empty());
    EXPECT_EQ(eng::text(p->inventory[0].as_dict(), "type"), "silver_sword");
    EXPECT_FALSE(turnin::take(*p, 0)) << "nothing placed there";

    // A full backpack cannot take a piece back.
    EXPECT_TRUE(turnin::place(*p, 0));
    // Placing the sword emptied slot 0 again, so the potions must fill that slot too or take would
    // find room.
    for (eng::Var& slot : p->inventory)
        if (slot.is_null()) slot = eng::Dict{{"type", "potion"}, {"count", 1}};
    EXPECT_FALSE(turnin::take(*p, 0));
    EXPECT_EQ(toast(), "背包放不下，先清一清");
    EXPECT_EQ(turnin::due_items().size(), 1u);

    // This clears the backpack but not the placed silver sword, so the four pieces below bring the
    // set to five. The last one moves the stage from 3 to 4 and empties the placed list.
    for (eng::Var& slot : p->inventory) slot = eng::Var();
    const char* rest[] = {"shield_silver", "armor_silver", "helmet_silver", "boots_silver"};
    for (size_t i = 0; i < 4; ++i) put(i, rest[i]);
    for (int64_t i = 0; i < 4; ++i) EXPECT_TRUE(turnin::place(*p, i));
    EXPECT_EQ(quests::stage_of("pk_slot2"), 4);
    EXPECT_TRUE(turnin::due_items().empty());
    EXPECT_EQ(turnin::due_id(), "pk_slot2") << "the golden stage is a turn-in again";
}

TEST_F(QuestTurnIn, TheLastStageTakesOneFreePetOfPlusTen) {
    at_stage(5);
    ASSERT_TRUE(p->add_pet_to_warehouse("dog", 3));
    ASSERT_TRUE(p->add_pet_to_warehouse("dog", 3));
    ASSERT_TRUE(p->add_pet_to_warehouse("dog", 3));
    // Returns a copy of the entry, which is why the changed pets are assigned back into the
    // warehouse.
    const auto entry = [&](size_t i) { return p->_pet_warehouse[i].as_dict(); };
    const std::string weak = eng::text(entry(0), "uid");
    eng::Dict geared = entry(1);
    geared.set("synth_count", 10);
    // This pet has the needed +10, so the lock alone can be the reason it is refused.
    geared.set("locked", true);
    p->_pet_warehouse[1] = geared;
    eng::Dict strong = entry(2);
    strong.set("synth_count", 10);
    p->_pet_warehouse[2] = strong;

    EXPECT_FALSE(turnin::hand_in_pet(*p, weak));
    EXPECT_NE(toast().find("才 +0，要 +10 的宠物"), std::string::npos);
    EXPECT_FALSE(turnin::hand_in_pet(*p, eng::text(geared, "uid")));
    EXPECT_NE(toast().find("已锁定：先解锁再上交"), std::string::npos);
    EXPECT_FALSE(turnin::hand_in_pet(*p, "no_such_uid"));
    EXPECT_EQ(p->_pet_warehouse.size(), 3u) << "refused pets stay";

    EXPECT_TRUE(turnin::hand_in_pet(*p, eng::text(strong, "uid")));
    EXPECT_EQ(p->_pet_warehouse.size(), 2u);
    EXPECT_EQ(quests::state_of("pk_slot2"), State::READY);
    EXPECT_EQ(toast(), "六环都走完了！去找宠物管理员领最终奖励");
    EXPECT_EQ(turnin::due_id(), "");
    EXPECT_FALSE(turnin::show(*p));
}

}  // namespace
