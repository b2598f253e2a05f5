// A new game walked as on a phone: `--mobile`, the game's own data and scenes, and
// fingers only (taps and swipes; no key, no mouse) from the splash to the camp.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "engine/core/command_line.h"
#include "engine/core/input_event.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/app/app_loop.h"
#include "engine/platform/os.h"
#include "engine/render/gl_context.h"
#include "engine/render/texture.h"
#include "engine/render/render_world.h"
#include "engine/ui/test_driver.h"
#include "engine/ui/ui.h"
#include "game/base/cloud_buffer.h"
#include "game/base/game_state.h"
#include "game/base/save_system.h"
#include "game/base/character_catalog.h"
#include "game/game_setup.h"
#include "game/player/player.h"
#include "game/settings/camera_placement.h"
#include "game/settings/quality_settings.h"
#include "game/settings/settings.h"
#include "game/startup/character_select.h"
#include "game/startup/main_menu.h"
#include "game/store_platform/fake_store_plugin.h"
#include "game/store_platform/taptap_sdk.h"
#include "game/world/forest_camp.h"
#include "menu_fixture.h"

namespace game {
namespace {

constexpr double FRAME = 1.0 / 60.0;

// Every event the tree receives, so the walk can show it used nothing but fingers.
struct InputKinds : eng::Node {
    std::vector<eng::InputEvent::Kind> seen;
    InputKinds() : eng::Node("InputKinds") {}
    void _input(eng::InputEvent& e) override { seen.push_back(e.kind); }
};

class MobileWalk : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        eng::cmdline::set(std::vector<std::string>{"--mobile"});
    }
    void TearDown() override {
        tree_.reset();
        eng::cmdline::set(std::vector<std::string>{});
        MenuTest::TearDown();
    }

    void start() {
        tree_ = std::make_unique<eng::SceneTree>();
        game_setup::install(*tree_);
        open_main_menu(*tree_);
        ui_ = std::make_unique<eng::ui::UiDriver>(*tree_, glm::vec2(1280, 720));
        kinds_ = tree_->add_shared_node(std::make_unique<InputKinds>());
        step();
    }
    void step(int frames = 1) { ui_->step(frames, FRAME); }
    MainMenu* menu() const { return dynamic_cast<MainMenu*>(tree_->current_scene()); }
    std::string visible() const {
        std::string out;
        for (const std::string& t : ui_->visible_texts()) out += "[" + t + "] ";
        return out;
    }
    bool only_fingers() const {
        for (eng::InputEvent::Kind k : kinds_->seen)
            if (k != eng::InputEvent::Kind::Touch && k != eng::InputEvent::Kind::TouchDrag) return false;
        return !kinds_->seen.empty();
    }

    std::unique_ptr<eng::SceneTree> tree_;
    std::unique_ptr<eng::ui::UiDriver> ui_;
    InputKinds* kinds_ = nullptr;
    eng::log::Capture log_;
};

TEST_F(MobileWalk, AnotherPhonesUploadOffersTheContinueOnceTheCloudAnswers) {
    // The first phone's upload, as the fake cloud keeps it for the account.
    const std::string cloud = eng::paths::make_temp_dir("mobile_cloud_");
    {
        const eng::Dict save{{"character_id", "male_a"}, {"scene", "scenes/GreenCity"},
                             {"player", eng::Dict{{"level", 3}}}};
        FakeStoreScript script = *parse_fake_store_script("cloud_dir=" + cloud);
        FakeStorePlugin first(script);
        first.answer_login(200);
        first.put_archive_bytes("yexun_save", eng::json::print(eng::Var(save)));
    }
    eng::cmdline::set(std::vector<std::string>{"--mobile", "--fake-store-plugin=cloud_dir=" + cloud});
    start();
    step(180);
    ASSERT_TRUE(ui_->tap("同意并继续"));
    for (int i = 0; i < 120 && !ui_->shows("继续游戏"); ++i) {
        if (menu()->gate().state() == StoreGate::GATE_LOGIN_REQUIRED && ui_->shows("TapTapLoginBtn"))
            ui_->tap("TapTapLoginBtn");
        step();
    }
    EXPECT_TRUE(log_.contains("[CloudSave] 云端存档已载入内存（Android）-> yexun_save"));
    EXPECT_TRUE(ui_->shows("继续游戏")) << visible();
    EXPECT_EQ(eng::text(save_system::load_raw(), "character_id"), "male_a");
    std::filesystem::remove_all(cloud);
}

TEST_F(MobileWalk, ANewGameFromTheSplashToTheCampByTouchAlone) {
    ASSERT_TRUE(eng::os::is_mobile()) << "--mobile makes the desktop a phone";
    start();
    EXPECT_TRUE(log_.contains("[TapTapSDK] 已启用假 TapTap 插件（开发模式）")) << "a phone has the store plug-in";
    ASSERT_TRUE(taptap_sdk(tree_.get()) && taptap_sdk(tree_.get())->has_plugin());

    // The splash, then the consent: agreed by a tap.
    step(180);
    ASSERT_TRUE(menu() && menu()->consent_visible()) << visible();
    ASSERT_TRUE(ui_->tap("同意并继续"));
    step();
    // The store gate of a phone: log in by a tap, then the fake plug-in's verdict opens the game.
    int taps = 0;
    for (int i = 0; i < 120 && menu()->gate().state() != StoreGate::GATE_OPEN; ++i) {
        if (menu()->gate().state() == StoreGate::GATE_LOGIN_REQUIRED && ui_->shows("TapTapLoginBtn")) {
            ASSERT_TRUE(ui_->tap("TapTapLoginBtn"));
            ++taps;
        }
        step();
    }
    EXPECT_LE(taps, 1) << "one log-in is enough";
    ASSERT_EQ(menu()->gate().state(), StoreGate::GATE_OPEN) << visible();

    // A new game: the character select, a swipe two cards on, then a tap on the fourth card.
    ASSERT_TRUE(ui_->tap("开始游戏")) << visible();
    step();
    CharacterSelect* select = menu()->select();
    ASSERT_TRUE(select && select->is_visible_in_tree());
    ASSERT_GE(select->cards().size(), 4u);
    ui_->drag_by(ui_->centre_of(select->cards()[0].root.get()), {-520, 0}, /*touch=*/true, 16);
    step(30);
    EXPECT_EQ(select->selected_index(), 2) << "a swipe of just over two card steps";
    ASSERT_TRUE(ui_->tap(select->cards()[3].root.get()));
    step(30);
    ASSERT_EQ(select->selected_index(), 3);
    const std::string hero = character_catalog::ids()[3];

    ASSERT_TRUE(ui_->tap("StartButton")) << visible();
    // The warm-up loads the camp's real models on worker threads: it takes wall time, not frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (menu() && std::chrono::steady_clock::now() < deadline) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(menu(), nullptr) << "the warm-up let the first scene open";
    auto* camp = dynamic_cast<ForestCamp*>(tree_->current_scene());
    ASSERT_TRUE(camp) << tree_->current_scene_path();
    step(10);
    EXPECT_EQ(game_state::get_character_id(), hero);

    // A new game opens the operation guide over the camp; one tap anywhere puts it away.
    auto* player = dynamic_cast<Player*>(camp->_player.get());
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->operation_guide_open()) << "the guide greets a new game";
    ui_->touch({640, 360}, true, 0);
    ui_->touch({640, 360}, false, 0);
    step(30);
    EXPECT_FALSE(player->operation_guide_open());
    // Behind it the hunter asks the new hero's name; the walk goes on without answering.
    EXPECT_TRUE(player->_quest_dialog_open) << "the naming offer";
    player->set_quest_dialog_open(false);

    // The camp on a phone: the quality level's render scale, and a finger in the upper-right
    // quarter, clear of the launcher on the right edge, turns the camera (the fixed camera
    // mode is the default).
    const eng::ViewportSettings& view = tree_->service<eng::RenderService>().root_view;
    EXPECT_FLOAT_EQ(view.render_scale, float(quality_settings::scale_for(settings::quality())));
    const double yaw_before = camp->_fixed_yaw;
    ui_->touch({760, 150}, true, 1);
    for (int i = 0; i < 5; ++i) {
        ui_->touch_drag({760.0f + 20.0f * float(i + 1), 150}, {20, 0}, 1);
        step();
    }
    ui_->touch({860, 150}, false, 1);
    step();
    EXPECT_NEAR(camp->_fixed_yaw, yaw_before - 100 * settings::CAMERA_DRAG_SENS, 1e-6) << "100 px of drag";

    // A phone's save is the one in memory, which the cloud archive reads.
    ASSERT_TRUE(save_system::save(camp, camp->_player.get()));
    EXPECT_TRUE(cloud_buffer::has_memory_save());
    EXPECT_TRUE(only_fingers()) << "no key and no mouse reached the game";

    // The camp as the phone shows it, on this run's GL (the suite runs this test on ES too),
    // with a finger held in the lower-left quarter where the movement stick appears.
    if (!eng::shared_test_context()) return;
    ui_->touch({200, 560}, true, 0);
    ui_->touch_drag({240, 540}, {40, -20}, 0);
    step();
    const std::string path = std::string(::testing::TempDir()) + "mobile_camp.png";
    ASSERT_TRUE(eng::render_tree_to_png(*tree_, {1280, 720}, path));
    ui_->touch({240, 540}, false, 0);
    auto picture = eng::Texture::load(path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 1280);
    std::set<uint32_t> colours;
    const std::vector<uint8_t>& px = picture->pixels();
    for (size_t i = 0; i < px.size(); i += 4 * 97) colours.insert(uint32_t(px[i]) << 16 | uint32_t(px[i + 1]) << 8 | px[i + 2]);
    EXPECT_GT(colours.size(), 50u) << "the camp, its props and the HUD, not one flat colour";
}

TEST_F(MobileWalk, WithoutTheOptionTheDesktopStaysADesktop) {
    eng::cmdline::set(std::vector<std::string>{});
    EXPECT_FALSE(eng::os::is_mobile());
    start();
    EXPECT_FALSE(taptap_sdk(tree_.get()) && taptap_sdk(tree_.get())->has_plugin());
    // Tests may still act as a phone without the option, and give the answer back.
    eng::os::set_mobile_override(true);
    EXPECT_TRUE(quality_settings::is_mobile());
    EXPECT_TRUE(cloud_buffer::is_android()) << "one switch for every platform question";
    eng::os::set_mobile_override(std::nullopt);
    EXPECT_FALSE(quality_settings::is_mobile());
}

}  // namespace
}  // namespace game
