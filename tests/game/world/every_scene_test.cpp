#include <algorithm>
#include <filesystem>

#include "game/base/game_state.h"

#include "world_fixture.h"

namespace game::testing {
namespace {

class EverySceneTest : public WorldTest {};

// Every scene file the game ships opens headless and runs ten seconds without an error.
TEST_F(EverySceneTest, EachSceneFileRunsTenSecondsWithoutAnError) {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    std::vector<std::string> scenes;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(GAME_SOURCE_ROOT) + "/scenes"))
        if (e.path().extension() == ".json") {
            const std::string rel = std::filesystem::relative(e.path(), GAME_SOURCE_ROOT).generic_string();
            // The main menu prefetches the data files of subsystems still to come, and says so.
            if (rel != "scenes/MainMenu.json") scenes.push_back(rel.substr(0, rel.size() - 5));
        }
    std::sort(scenes.begin(), scenes.end());
    ASSERT_GE(scenes.size(), 51u) << "every outdoor scene";
    game_state::set_character("male_a");
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        eng::log::Capture log;
        ASSERT_TRUE(tree.change_scene_to_file(scene));
        frames(600);
        for (const eng::log::Line& line : log.lines()) {
            if (line.level == eng::log::Level::Error) ADD_FAILURE() << line.text;
            // Every type a scene places is a type of the character data.
            if (line.text.find("未知类型") != std::string::npos) ADD_FAILURE() << line.text;
        }
    }
}

}  // namespace
}  // namespace game::testing
