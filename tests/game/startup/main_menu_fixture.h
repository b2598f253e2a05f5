#pragma once
// The main menu as the game opens it, headless: a tree with the shared nodes, the
// scene-file loader, a data root of the test's own (the game's characters and legal
// texts, plus the scene files a test writes) and a UI driver on a 1280×720 window.

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/os.h"
#include "engine/scene/scene_files.h"
#include "engine/ui/test_driver.h"
#include "engine/ui/ui.h"
#include "game/combat/skill_db.h"
#include "game/items/item_db.h"
#include "game/startup/character_select.h"
#include "game/startup/legal_consent.h"
#include "game/startup/legal_doc.h"
#include "game/startup/main_menu.h"
#include "game/startup/menu_widgets.h"
#include "game/startup/warmup.h"
#include "game/store_platform/fake_store_plugin.h"
#include "game/store_platform/taptap_sdk.h"
#include "game/base/character_catalog.h"
#include "game/town/build_state.h"
#include "menu_fixture.h"

class MainMenuTest : public MenuTest {
protected:
    static constexpr double FRAME = 1.0 / 60.0;

    void SetUp() override {
        MenuTest::SetUp();
        std::string real_root = eng::paths::data_root();
        use_own_data_root();
        for (const char* file : {"data/characters.json", "data/policies.json", "data/legal_holidays.json"}) {
            auto bytes = eng::files::read_file((std::filesystem::path(real_root) / file).string());
            ASSERT_TRUE(bytes) << file;
            write_data(file, *bytes);
        }
        // The heroes' pictures, which the cards show.
        for (const std::string& id : game::character_catalog::ids()) {
            const std::string icon = game::character_catalog::icon_path(id);
            auto bytes = eng::files::read_file((std::filesystem::path(real_root) / icon).string());
            ASSERT_TRUE(bytes) << icon;
            write_data(icon, *bytes);
        }
        // Tests write their own catalogue after this; the next read must see it.
        game::character_catalog::reset();
        game::DataLoader::clear_cache_for_tests();
        write_data("scenes/ForestCamp.json", R"({"format":1,"root":{"name":"ForestCamp","kind":"Node3D"}})");
        game::warmup::reset();
        game::skill_db::reset();
        game::item_db::reset();
        eng::os::set_open_url_hook([this](const std::string& url) { opened_urls.push_back(url); });
    }
    void TearDown() override {
        tree.reset();
        eng::os::set_open_url_hook(nullptr);
        game::warmup::reset();
        MenuTest::TearDown();
    }

    /// Starts the game as the app does: shared nodes, then the main menu as the first scene.
    void open(std::optional<game::FakeStoreScript> plugin = std::nullopt, bool with_legal = true) {
        tree = std::make_unique<eng::SceneTree>();
        eng::scene_files::install(*tree);
        ui = std::make_unique<eng::ui::UiDriver>(*tree, glm::vec2(1280, 720));
        tree->add_shared_node(std::make_unique<game::BuildState>());
        if (plugin) fake = tree->add_shared_node(std::make_unique<game::FakeStorePlugin>(*plugin));
        else fake = nullptr;
        tree->add_shared_node(std::make_unique<game::TapTapSDK>());
        if (with_legal) tree->add_shared_node(std::make_unique<game::LegalDoc>());
        game::register_main_menu_script();
        tree->change_scene_to_node(std::make_unique<game::MainMenu>(), std::string(game::MainMenu::SCENE_PATH));
        step();
    }
    /// Opens the menu and lets the splash (and, once agreed, the consent) pass.
    void open_past_splash(std::optional<game::FakeStoreScript> plugin = std::nullopt) {
        game::legal_consent::write_consent("1.0.0");
        open(plugin);
        step(180);
    }

    void step(int frames = 1) { ui->step(frames, FRAME); }
    game::MainMenu* menu() const { return dynamic_cast<game::MainMenu*>(tree->current_scene()); }
    game::CharacterSelect* select() const { return menu() ? menu()->select() : nullptr; }
    bool shows(std::string_view text) const { return ui->shows(text); }
    bool click(std::string_view text) { return ui->click(text); }
    std::string visible() const {
        std::string out;
        for (const std::string& t : ui->visible_texts()) out += "[" + t + "] ";
        return out;
    }
    /// Steps frames until the scene is no longer the menu (the warm-up wait may take a few).
    /// The switch waits for the warm-up's loading threads, which a loaded machine can hold up
    /// past any count of frames: after `max_frames`, keep stepping for up to ten seconds.
    bool wait_for_scene_change(int max_frames = 600) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int i = 0; menu() && (i < max_frames || std::chrono::steady_clock::now() < deadline); ++i) {
            step();
            if (i >= max_frames) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return menu() == nullptr;
    }

    std::unique_ptr<eng::SceneTree> tree;
    std::unique_ptr<eng::ui::UiDriver> ui;
    game::FakeStorePlugin* fake = nullptr;
    std::vector<std::string> opened_urls;
    eng::log::Capture log;
};
