// The way into the daily dungeon: the level gate, the day's entries, the one entry spent
// and saved where the player stands, and the practice ground reached at the frame's end.

#include <gtest/gtest.h>

#include "engine/core/json.h"
#include "engine/io/resource_loader.h"
#include "engine/scene/scene_files.h"
#include "game/base/game_state.h"
#include "game/quests/daily_system.h"
#include "game/world/jungle_practice.h"
#include "game/world/teleport_manager.h"
#include "support/inventory_fixture.h"

namespace {

namespace daily = game::daily_system;
using game::Player;

class DailyEntry : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        // The ground builds its chicks from their scene file through the resource loader.
        eng::scene_files::register_scene_format(eng::resources());
        // The change happens within the frame's end, as on a machine without a screen.
        game::teleport_manager::set_headless_override(true);
    }
    void TearDown() override {
        game::teleport_manager::set_headless_override(std::nullopt);
        InventoryTest::TearDown();
    }
    eng::Dict saved() const {
        return eng::json::parse_or_null(eng::files::read_file(game::save_system::save_path()).value_or("")).as_dict();
    }
};

TEST_F(DailyEntry, TheLevelAndTheDaysEntriesDecideAndOnlyAnEntryLeftIsSpent) {
    struct Case {
        const char* what;
        int level;
        int64_t entered;
        bool refreshed;
        const char* toast;  ///< nullptr: the player goes in
    } cases[] = {
        {"below level 5", 4, 0, false, "需要达到 5 级才能进入"},
        {"below level 5 with nothing left", 1, 1, false, "需要达到 5 级才能进入"},
        {"today's entry used", 5, 1, false, "今日进入次数已用完（可看广告刷新）"},
        {"the refresh's entry used too", 30, 2, true, "今日进入次数已用完（可看广告刷新）"},
        {"level 5 on a fresh day", 5, 0, false, nullptr},
        {"the refresh's entry", 30, 1, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_world();
        p = spawn();
        step();
        p->level = c.level;
        daily::from_save(eng::Dict{{"last_date", daily::today_text()}, {"entered", c.entered}, {"refreshed", c.refreshed}});
        const int64_t saves = game::save_system::save_write_count();

        p->enter_daily_dungeon();
        EXPECT_EQ(toast(), c.toast ? c.toast : "");
        const bool goes_in = c.toast == nullptr;
        EXPECT_EQ(eng::whole(daily::to_save(), "entered"), c.entered + (goes_in ? 1 : 0));
        EXPECT_EQ(game::save_system::save_write_count(), saves + (goes_in ? 1 : 0));
        EXPECT_EQ(tree.current_scene_path(), WORLD_SCENE) << "the change waits for the end of the frame";

        step();
        EXPECT_EQ(tree.current_scene_path(), goes_in ? "scenes/JunglePractice" : WORLD_SCENE);
        game::game_state::take_transition_save();
    }
}

TEST_F(DailyEntry, TheSpentEntryIsSavedWhereThePlayerStoodAndTheGroundOpensOnce) {
    p = spawn();
    step();
    p->level = 12;
    daily::from_save(eng::Dict{{"last_date", daily::today_text()}, {"refreshed", true}});

    // Two presses in one frame: the second finds the change under way and spends nothing.
    p->enter_daily_dungeon();
    p->enter_daily_dungeon();
    EXPECT_EQ(daily::remaining_entries(), 1);
    EXPECT_EQ(game::save_system::save_write_count(), 1);
    const eng::Dict record = saved();
    EXPECT_EQ(eng::text(record, "scene"), WORLD_SCENE);
    EXPECT_EQ(eng::whole(eng::dict_of(record, "daily"), "entered"), 1);

    step();
    auto* ground = dynamic_cast<game::JunglePractice*>(tree.current_scene());
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(tree.current_scene_path(), "scenes/JunglePractice");
    EXPECT_EQ(ground->_monsters.size(), 10u) << "the ground opens with its chicks";
    EXPECT_EQ(daily::remaining_entries(), 1) << "arriving spends nothing more";
}

}  // namespace
