// A run started in a scene named on the command line (a development start) plays a fresh
// hero without reading the save: nothing it saves replaces the player's save, until a game
// is continued or begun from the menu.

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "game/base/save_system.h"
#include "game/startup/menu_flow.h"
#include "game/world/scene_portal.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

class FirstSceneSave : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        write_scene("scenes/Camp", portal_scene("Camp", {{"PortalEast", 60, 0, "scenes/Edge", -35, -27}}));
        write_scene("scenes/Edge", portal_scene("Edge", {{"PortalBack", -42, -27, "scenes/Camp", 56, 0}}));
    }
    static std::string save_text() { return eng::files::read_file(save_system::file_path()).value_or(""); }
    /// Walks a stand-in player through the camp's east gate: the crossing saves, then changes scene.
    void cross_east_gate() {
        RecordedPlayer* body = add_player({59.3f, 0.5f, 0.2f});
        dynamic_cast<ScenePortal*>(tree.current_scene()->get_node("Portals/PortalEast"))->_on_body_entered(body);
        tree.step(0.0);
        ASSERT_EQ(tree.current_scene_path(), "scenes/Edge");
    }
};

TEST_F(FirstSceneSave, ASceneStartNeverReplacesTheSaveItDidNotRead) {
    // The player's own hero: level 2, pets and gold.
    const std::string players = R"({"character_id": "male_b", "scene": "scenes/GreenCity",
        "player": {"level": 2, "gold": 12345, "pet_warehouse": [{"uid": "pw0", "type": "cat"}]}})";
    ASSERT_TRUE(eng::files::write_atomic(save_system::file_path(), players));

    ASSERT_TRUE(game_setup::open_first_scene(tree, std::string("scenes/Camp")));
    tree.step(0.0);
    EXPECT_TRUE(save_system::unread_save_held());
    cross_east_gate();
    EXPECT_EQ(save_text(), players) << "the crossing's save left the player's save as it was";
    EXPECT_EQ(save_system::save_write_count(), 0);

    // Continued from the menu, the run plays the save: its saves are the player's again.
    save_system::release_unread_save();
    open("scenes/Camp");
    cross_east_gate();
    EXPECT_NE(save_text(), players);
    EXPECT_EQ(save_system::save_write_count(), 1);
}

TEST_F(FirstSceneSave, TheMenuStartHoldsNothingAndAGivenSavePathIsWritten) {
    ASSERT_TRUE(game_setup::open_first_scene(tree, std::nullopt));
    EXPECT_FALSE(save_system::unread_save_held()) << "the main menu's games save as they always did";

    // A development start that names its own save file keeps it.
    const std::string own = eng::paths::user_dir() + "/dev_save.json";
    save_system::set_alternative_save_path(own);
    ASSERT_TRUE(game_setup::open_first_scene(tree, std::string("scenes/Camp")));
    tree.step(0.0);
    EXPECT_FALSE(save_system::unread_save_held());
    cross_east_gate();
    EXPECT_TRUE(eng::files::exists(own));
}

TEST_F(FirstSceneSave, ANewGameOrAContinueFromTheMenuReleasesTheHold) {
    for (const bool continued : {false, true}) {
        SCOPED_TRACE(continued ? "continue" : "new game");
        save_system::hold_unread_save();
        ASSERT_TRUE(save_system::unread_save_held());
        if (continued) {
            ASSERT_TRUE(eng::files::write_atomic(save_system::file_path(),
                                                 R"({"character_id": "male_a", "scene": "scenes/ForestCamp", "player": {}})"));
            EXPECT_EQ(menu_flow::restore_saved_game(&tree).kind, menu_flow::ContinueResult::Kind::Ready);
        } else {
            menu_flow::prepare_new_game(&tree, "male_a");
        }
        EXPECT_FALSE(save_system::unread_save_held());
    }
}

}  // namespace
}  // namespace game::testing
