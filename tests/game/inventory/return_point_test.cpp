// The return point and the registered cities, with and without a lord manor, and the two
// grants: the items of an accepted quest and the endless dungeon's record rewards.

#include <gtest/gtest.h>

#include "game/base/game_state.h"
#include "game/base/save_system.h"
#include "game/town/build_state.h"
#include "support/inventory_fixture.h"

namespace {

using game::Player;

// The gift list mixes two valid entries with an unknown type, a bare text and an entry without a
// type. The odd quest has a single object where a list belongs.
constexpr const char* QUESTS = R"({"quests": {
  "gift": {"name": "见面礼", "on_accept": [{"type": "potion", "count": 3}, {"type": "no_such_item"},
                                          {"type": "sword", "count": 2}, "junk", {"count": 4}]},
  "plain": {"name": "空手"},
  "odd": {"name": "怪", "on_accept": {"type": "potion"}}
}})";

class ReturnPoint : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        // Titles exist for TestWorld and Home alone, so a test can also see how a scene without a
        // title is shown.
        use_data_with({{"data/quests.json", QUESTS}, {"data/scene_titles.json", R"({"TestWorld": "林间空地", "Home": "家园"})"}});
        p = spawn({}, {6.0f, 0.0f, -2.0f});
    }
    game::BuildState& town() { return game::build_state_ref::get_state(&tree); }
    // Adds the manor record straight to the placed buildings without going through construction;
    // owns_lord_manor accepts it as owned.
    void place_city_hall() {
        town().placed.push_back(eng::Dict{{"uid", "b1"}, {"type", "lord_manor"}, {"scene", "scenes/Home"}});
    }
};

TEST_F(ReturnPoint, ACityLordRegistersTheSceneAsReturnPointUnlessAManorOwnsIt) {
    EXPECT_FALSE(p->has_return_point());
    // The write count is taken first so that the check below proves exactly one save for one
    // registration.
    const int64_t saves = game::save_system::save_write_count();
    p->register_return_point();
    EXPECT_EQ(p->bound_return_scene, WORLD_SCENE);
    EXPECT_EQ(p->bound_return_pos, glm::vec3(6.0f, 0.0f, -2.0f));
    EXPECT_EQ(toast(), "已登记回城点：林间空地");
    EXPECT_EQ(lines("level").back(), "登记回城点：林间空地");
    EXPECT_EQ(game::save_system::save_write_count(), saves + 1);
    // Registering the same city again must leave a single entry in the list.
    p->register_return_point();
    EXPECT_EQ(p->_city_registered, (eng::Array{WORLD_SCENE}));
    // The query is made with the bare scene name, not with the path form that scene fields such as
    // bound_return_scene hold.
    EXPECT_TRUE(p->is_city_registered("TestWorld"));
    EXPECT_FALSE(p->is_city_registered("GreenCity"));

    // With a manor the return point stays at its door; the city only joins the list.
    place_city_hall();
    ASSERT_TRUE(p->owns_lord_manor());
    p->bind_return_point("scenes/Home", {1.0f, 0.0f, 2.5f});
    EXPECT_EQ(lines("level").back(), "城主府绑定回城点：家园");
    // The manor is not placed again, yet the new body must take the manor branch, so the town
    // state has to outlive the reopened world.
    open_world();
    p = spawn({}, {0.0f, 0.0f, 0.0f});
    p->bound_return_scene = "scenes/Home";
    p->bound_return_pos = {1.0f, 0.0f, 2.5f};
    p->_city_registered = eng::Array{"scenes/GreenCity"};
    p->register_return_point();
    EXPECT_EQ(p->bound_return_scene, "scenes/Home");
    EXPECT_EQ(p->bound_return_pos, glm::vec3(1.0f, 0.0f, 2.5f));
    // The new city is appended behind the one already registered, so the order of the list is part
    // of the check.
    EXPECT_EQ(p->_city_registered, (eng::Array{"scenes/GreenCity", WORLD_SCENE}));
    EXPECT_EQ(toast(), "已解锁前往本城的传送（回城点仍在家中的城主府）");
    EXPECT_EQ(lines("level").back(), "登记城市传送：林间空地（回城点保留城主府）");

    // The last manor gone: the return point clears, the cities stay.
    p->clear_return_point();
    EXPECT_FALSE(p->has_return_point());
    EXPECT_EQ(p->bound_return_pos, glm::vec3(0.0f));
    EXPECT_EQ(p->_city_registered.size(), 2);
    EXPECT_EQ(lines("level").back(), "回城点已清空（城主府损毁）");
}

TEST_F(ReturnPoint, AScenesNameReachesThePlayerAsItsTitleNeverItsPath) {
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"scenes/Home", "城主府绑定回城点：家园"},
        {"scenes/Home.json", "城主府绑定回城点：家园"},
        {"scenes/Untitled", "城主府绑定回城点：Untitled"},  // no title: its name, not its folder
    };
    for (const auto& c : cases) {
        // The shown name drops the folder and a .json ending before the title is looked up, so the
        // first two paths read the same to the player.
        p->bind_return_point(c.path, {1.0f, 0.0f, 2.5f});
        EXPECT_EQ(lines("level").back(), c.shown) << c.path;
        EXPECT_EQ(p->bound_return_scene, c.path) << "the save keeps the path";
    }
}

TEST_F(ReturnPoint, RegisteringOutsideAnySceneChangesNothing) {
    // This body is never added to a tree, so it has no scene to register, and the call must return
    // without touching its fields.
    Player loose;
    loose.register_return_point();
    EXPECT_FALSE(loose.has_return_point());
    EXPECT_TRUE(loose._city_registered.empty());
}

TEST_F(ReturnPoint, AnAcceptedQuestsItemsArriveAndWhatDoesNotFitIsNamed) {
    const int64_t saves = game::save_system::save_write_count();
    p->grant_accept_items("gift");
    // The three potions share one slot while the two swords take a slot each, and the three
    // entries that are no valid item add nothing and leave no line.
    EXPECT_EQ(slots_of("potion"), 1);
    EXPECT_EQ(p->_count_arrows(), 0);
    EXPECT_EQ(slots_of("sword"), 2);
    EXPECT_EQ(lines("item"), (std::vector<std::string>{"接取任务获赠：红药水 ×3", "接取任务获赠：铁剑 ×2"}));
    // The whole grant costs one write, not one for each item.
    EXPECT_EQ(game::save_system::save_write_count(), saves + 1);

    // A quest without accept items still saves; a list that is no list grants nothing and saves nothing.
    p->grant_accept_items("plain");
    // The total stays at the single write made for the gift quest.
    EXPECT_EQ(game::save_system::save_write_count(), saves + 1);
    p->grant_accept_items("odd");
    EXPECT_EQ(game::save_system::save_write_count(), saves + 1);

    // A full backpack: no "received" line for what stayed out, but a word about it.
    fill_backpack("hat");
    // Counting the lines first shows that the refused grant adds a single line, which names both
    // items together.
    const size_t received = lines("item").size();
    p->grant_accept_items("gift");
    EXPECT_EQ(lines("item").size(), received + 1);
    EXPECT_EQ(lines("item").back(), "背包已满，未能放入：红药水 ×3、铁剑 ×2");
    EXPECT_EQ(toast(), "背包已满，未能放入：红药水 ×3、铁剑 ×2");
}

// The record reached and the part already paid go in; the eggs and backpacks expected from the
// difference come out.
struct RecordCase {
    int64_t record, claimed;
    int64_t eggs, backpacks;
};

TEST_F(ReturnPoint, TheDungeonRecordPaysEggsAndBackpacksOncePerStep) {
    // The egg counts fit one egg per five floors, less those already paid: 66 after 0 gives 13, 10
    // after 7 gives 2 - 1 = 1, and 70 after 66 gives 14 - 13 = 1.
    const std::vector<RecordCase> cases = {{7, 0, 1, 0}, {10, 7, 1, 0}, {66, 0, 13, 1}, {4, 0, 0, 0}, {70, 66, 1, 0}};
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.record) + " after " + std::to_string(c.claimed));
        empty_backpack();
        game::game_state::set_dungeon_record(c.record);
        game::game_state::set_dungeon_claimed(c.claimed);
        const eng::Dict granted = p->grant_dungeon_record_rewards();
        EXPECT_EQ(eng::whole(granted, "pet_egg", 0), c.eggs);
        EXPECT_EQ(eng::whole(granted, "backpack", 0), c.backpacks);
        // Eggs stack in the first slot when there are any; with neither reward the slot must count
        // 0.
        EXPECT_EQ(count_at(0), c.eggs ? c.eggs : c.backpacks);
        if (c.eggs || c.backpacks) {
            EXPECT_EQ(game::game_state::dungeon_claimed(), c.record);
        }
    }
    EXPECT_EQ(lines("item").back(), "领取地牢纪录奖励：宠物蛋 ×1");

    // A full backpack without open stacks refuses it whole, and the rewards wait.
    fill_backpack("sword");
    // The record of 66 is owed in full again, and the refusal must leave the claimed mark at 0 so
    // that all 13 eggs can still be claimed.
    game::game_state::set_dungeon_record(66);
    game::game_state::set_dungeon_claimed(0);
    EXPECT_TRUE(p->grant_dungeon_record_rewards().empty());
    EXPECT_EQ(toast(), "背包满了，清出空位再来领取纪录奖励");
    EXPECT_EQ(game::game_state::dungeon_claimed(), 0);
    EXPECT_EQ(eng::whole(game::game_state::dungeon_claimable(), "pet_egg"), 13);

    // Open stacks of both count as room.
    put(3, "pet_egg", 1);
    put(4, "backpack", 1);
    const eng::Dict granted = p->grant_dungeon_record_rewards();
    EXPECT_EQ(eng::whole(granted, "pet_egg"), 13);
    EXPECT_EQ(count_at(3), 14);
    EXPECT_EQ(count_at(4), 2);
}

}  // namespace
