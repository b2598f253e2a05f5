/*
 * Runs the sound manager inside a scene tree and checks it mostly through the audio server's play
 * log. The tests start the manager as a shared node, trigger sounds by event name, skill id or
 * button press, and then compare the newest record or a count over the whole log. The manager's
 * cursor and pool players show which voice was used, and its wired-button count shows whether
 * freed screens are forgotten. Scene changes and queued frees are followed by a tree step before
 * their results are relied on.
 */
#include <gtest/gtest.h>

#include "engine/ui/test_driver.h"
#include "engine/ui/ui.h"

#include <set>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/pressable.h"
#include "game/base/sound_manager.h"
#include "game/settings/settings_audio.h"
#include "support/audio_fixture.h"

using game::SoundManager;

namespace {

// Stands in for the UI toolkit's button base.
class FakeButton : public eng::Node, public eng::Pressable {
public:
    using Node::Node;
    // Whatever connects through the Pressable interface hears press(), because both use the same
    // signal.
    eng::Signal<>& pressed_signal() override { return pressed; }
    void press() { pressed.emit(); }
    eng::Signal<> pressed;
};

class SoundManagerTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        tree = std::make_unique<eng::SceneTree>();
    }
    void TearDown() override {
        // The tree goes first, so the manager and its players are destroyed while the audio
        // fixture is still set up.
        tree.reset();
        AudioTest::TearDown();
    }
    // The tree takes ownership; the returned pointer is good only until the tree is reset.
    SoundManager* start_manager() {
        return tree->add_shared_node(std::make_unique<SoundManager>());
    }
    const std::vector<eng::PlayRecord>& log() { return eng::audio_server().play_log(); }
    std::unique_ptr<eng::SceneTree> tree;
};

}  // namespace

TEST_F(SoundManagerTest, PoolHasSixteenNamedPlayersOnTheEffectsBus) {
    SoundManager* sm = start_manager();
    EXPECT_EQ(SoundManager::find(tree.get()), sm);
    EXPECT_EQ(sm->child_count(), SoundManager::POOL_SIZE);
    for (int i = 0; i < SoundManager::POOL_SIZE; ++i) {
        auto* p = dynamic_cast<eng::AudioStreamPlayer*>(sm->find_child("Sfx" + std::to_string(i), false));
        ASSERT_TRUE(p) << i;
        EXPECT_EQ(p->bus(), "SFX");
    }
}

TEST_F(SoundManagerTest, EveryShippedEffectLoadsAsAShortClip) {
    // An exact count: adding or dropping a skill mapping means changing this number too.
    EXPECT_EQ(SoundManager::skill_sfx().size(), 97u);
    for (std::string_view event : SoundManager::PATHS) {
        auto clip = eng::resources().load_as<eng::AudioClip>(SoundManager::path_of(event));
        ASSERT_TRUE(clip) << event;
        EXPECT_GT(clip->length_seconds(), 0.02) << event;
        // The pool test further down needs player_death to outlast its loop, so shortening clips
        // can affect that test as well.
        EXPECT_LT(clip->length_seconds(), 2.0) << event;
    }
    for (std::string_view track : {game::settings::MUSIC_FOREST, game::settings::MUSIC_CAVE, game::settings::MUSIC_CITY})
        EXPECT_TRUE(eng::resources().load_as<eng::AudioClip>(track)) << track;
}

TEST_F(SoundManagerTest, SkillsPlayTheirEventOrTheGenericOne) {
    SoundManager* sm = start_manager();
    struct Case {
        const char* skill;
        // The first three skills have an event of their own; an unmapped id and an empty one both
        // fall back to the generic clip.
        const char* file;
    } cases[] = {{"fireball", "audio/sfx/skill_fire.wav"},
                 {"blink", "audio/sfx/skill_teleport.wav"},
                 {"bow_pink_cupid", "audio/sfx/skill_buff.wav"},
                 {"ten_thousand_swords", "audio/sfx/skill_generic.wav"},
                 {"", "audio/sfx/skill_generic.wav"}};
    for (auto c : cases) {
        sm->play_skill(c.skill);
        ASSERT_FALSE(log().empty());
        EXPECT_EQ(log().back().clip, c.file) << c.skill;
        EXPECT_EQ(log().back().bus, "SFX");
        EXPECT_EQ(log().back().volume_db, 0.0);
    }
}

TEST_F(SoundManagerTest, NothingPlaysAndThePoolStandsStillWithoutASound) {
    SoundManager* sm = start_manager();
    sm->play("no_such_event");
    // The cursor moves on only when a clip really starts, so an unknown event uses up no player.
    EXPECT_EQ(sm->cursor(), 0);
    use_own_data_root();  // no files at all
    sm->play("atk_bow");
    EXPECT_EQ(sm->cursor(), 0);
    // Now the file exists but cannot be decoded, a different failure from the missing file above.
    write_data("audio/sfx/atk_bow.wav", "RIFF broken");
    sm->play("atk_bow");
    EXPECT_EQ(sm->cursor(), 0) << "a file that does not load plays nothing";
    EXPECT_TRUE(log().empty());
    write_wav("audio/sfx/atk_bow.wav");
    // With the resource loader reset, continued silence would mean the manager itself had
    // remembered the failure.
    eng::resources().reset();
    sm->play("atk_bow");
    EXPECT_EQ(sm->cursor(), 1) << "the failure was not cached";
}

TEST_F(SoundManagerTest, SeventeenthSoundTakesTheOldestPlayer) {
    SoundManager* sm = start_manager();
    for (int i = 0; i < 17; ++i) sm->play("player_death");  // 1.4 s each: all still sounding
    // Sounds 1 to 16 take players 0 to 15, the seventeenth takes player 0 again, and the cursor
    // ends at 17 mod 16 = 1.
    EXPECT_EQ(sm->cursor(), 1);
    EXPECT_EQ(log().size(), 17u);
    for (int i = 0; i < SoundManager::POOL_SIZE; ++i) EXPECT_TRUE(sm->pool_player(i)->is_playing()) << i;
    EXPECT_EQ(eng::audio_server().playing_count(), 16) << "player 0 restarted instead of a seventeenth voice";
}

TEST_F(SoundManagerTest, VolumeAndPitchAreClamped) {
    SoundManager* sm = start_manager();
    struct Case {
        double volume, pitch, db, scale;
    } cases[] = {{1.0, 1.0, 0.0, 1.0}, {0.0, 0.1, -80.0, 0.5}, {5.0, 3.0, 6.0206, 2.0}, {0.5, 1.25, -6.0206, 1.25}};
    for (auto c : cases) {
        sm->play("item_pickup", c.volume, c.pitch);
        EXPECT_NEAR(log().back().volume_db, c.db, 1e-3) << c.volume;
        EXPECT_EQ(log().back().pitch_scale, c.scale) << c.pitch;
    }
}

TEST_F(SoundManagerTest, EveryButtonClicksOncePerPress) {
    auto scene = std::make_unique<eng::Node>("Menu");
    auto* early = scene->make_child<FakeButton>("Early");
    tree->change_scene_to_node(std::move(scene), "scenes/MainMenu");
    tree->step(1.0 / 60);
    start_manager();
    // Counts over the whole log, so the expected totals build up through the test.
    auto clicks = [&] {
        int n = 0;
        for (auto& r : log()) n += r.clip == "audio/sfx/ui_click.wav";
        return n;
    };

    early->press();
    EXPECT_EQ(clicks(), 1) << "a button already on screen was wired at start";

    // A screen built later in code, with its buttons inside.
    auto panel = std::make_unique<eng::Node>("Panel");
    // The button joins its panel before the panel joins the tree, so wiring has to reach children
    // of an added node.
    auto* late = panel->make_child<FakeButton>("Late");
    eng::Node* added = tree->current_scene()->add_child(std::move(panel));
    late->press();
    EXPECT_EQ(clicks(), 2);

    // Leaving and entering the tree again does not wire it twice.
    auto back = added->remove_child(late);
    // The same button object returns; a second connection would make the next press add two clicks
    // and give 4.
    tree->current_scene()->add_child(std::move(back));
    late->press();
    EXPECT_EQ(clicks(), 3);

    eng::Node* plain = tree->current_scene()->make_child<eng::Node>("NotAButton");
    (void)plain;
    EXPECT_EQ(clicks(), 3);
}

TEST_F(SoundManagerTest, ToolkitButtonsClickOncePerRealPress) {
    // Here the manager starts before the scene exists, the reverse of the early button above.
    start_manager();
    auto scene = std::make_unique<eng::Node>("Menu");
    auto* layer = scene->make_child<eng::ui::CanvasLayer>();
    auto* button = layer->make_child<eng::ui::Button>("Start");
    button->set_text("开始游戏");
    button->set_position({100, 100});
    button->set_size({200, 60});
    tree->change_scene_to_node(std::move(scene), "scenes/MainMenu");
    tree->step(1.0 / 60);

    eng::ui::UiDriver ui(*tree);
    ASSERT_TRUE(ui.click("开始游戏"));
    int clicks = 0;
    for (auto& r : log()) clicks += r.clip == "audio/sfx/ui_click.wav";
    EXPECT_EQ(clicks, 1);
}

TEST_F(SoundManagerTest, ScreensRebuiltWholeLeaveNoWiredButtonsBehind) {
    tree->change_scene_to_node(std::make_unique<eng::Node>("World"), "scenes/ForestCamp");
    tree->step(1.0 / 60);
    SoundManager* sm = start_manager();
    const int before = sm->wired_button_count();
    FakeButton* last = nullptr;
    for (int rebuild = 0; rebuild < 20; ++rebuild) {
        eng::Node* screen = tree->current_scene()->make_child<eng::Node>("Inventory");
        for (int i = 0; i < 50; ++i) last = screen->make_child<FakeButton>("Slot" + std::to_string(i));
        // If freed buttons were still counted, the second round would show before + 100.
        EXPECT_EQ(sm->wired_button_count(), before + 50);
        // The last screen is kept, so the button pointer is still valid for the press after the
        // loop.
        if (rebuild < 19) {
            screen->queue_free();
            tree->step(1.0 / 60);
        }
    }
    EXPECT_EQ(sm->wired_button_count(), before + 50);
    last->press();
    int clicks = 0;
    for (auto& r : log()) clicks += r.clip == "audio/sfx/ui_click.wav";
    EXPECT_EQ(clicks, 1);
}

TEST_F(SoundManagerTest, EffectsAreSilentWhenTheEffectsVolumeIsZero) {
    SoundManager* sm = start_manager();
    game::settings::load_all();
    game::settings::set_sfx_volume(0.0);
    sm->play("item_drop");
    EXPECT_TRUE(sm->pool_player(0)->is_playing()) << "the player still runs";
    EXPECT_EQ(log().back().gain, 0.0) << "but the muted bus lets nothing through";
    game::settings::set_sfx_volume(0.8);
    sm->play("item_drop");
    // Full volume times the bus's 0.8 gives 0.8; the log is read because the second sound runs on
    // the next player.
    EXPECT_NEAR(log().back().gain, 0.8, 1e-9);
}
