/*
 * Checks that stored volumes reach the audio buses and that a scene gets the right looping music.
 * Volume tests load or set a value and read the bus level back from the global audio server. Music
 * tests write small tracks into a data root of their own, ask for a clip by biome or by scene
 * path, and then remove or break files to walk the fallbacks. Loaded clips are cached by the
 * resource system, so a test that changes a file after it was loaded must reset the resources
 * before asking again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/scene_tree.h"
#include "game/settings/settings.h"
#include "game/settings/settings_audio.h"
#include "support/audio_fixture.h"

namespace st = game::settings;

namespace {

class SettingsAudioTest : public AudioTest {
protected:
    eng::AudioServer& server = eng::audio_server();

    int bus(std::string_view name) { return server.get_bus_index(name); }
    // The ASSERT keeps a missing bus from being used as an index. It ends only this helper, not
    // the calling test.
    void expect_level(std::string_view name, double db, bool mute) {
        SCOPED_TRACE(std::string(name));
        ASSERT_GE(bus(name), 0);
        EXPECT_NEAR(server.bus_volume_db(bus(name)), db, 0.01);
        EXPECT_EQ(server.is_bus_mute(bus(name)), mute);
    }

    /// Runs a scene at `path` in a fresh tree and asks for its music.
    std::string music_for_scene(const std::string& path) {
        // A fresh tree for each call keeps one scene's path from influencing the next lookup. No
        // biome is passed, so the path decides; a null clip is reported as "none".
        eng::SceneTree tree;
        tree.change_scene_to_node(std::make_unique<eng::Node>("Scene"), path);
        tree.step(1.0 / 60);
        auto clip = st::find_music_stream({}, &tree);
        return clip ? clip->resource_path() : "none";
    }

    void write_all_tracks() {
        write_wav(st::MUSIC_FOREST);
        write_wav(st::MUSIC_CAVE);
        write_wav(st::MUSIC_CITY);
        auto ogg = testing_support::ogg_bytes(2, 44100, 44100);
        write_data("audio/bgm.ogg", std::string_view(reinterpret_cast<const char*>(ogg.data()), ogg.size()));
    }
};

}  // namespace

TEST_F(SettingsAudioTest, EnsureBusesCreatesBothOnceAtTheStoredVolumes) {
    st::load_all();
    st::ensure_buses();
    // Master, Music and SFX; the second ensure_buses must find the existing two and add nothing.
    EXPECT_EQ(server.bus_count(), 3);
    EXPECT_EQ(server.bus_send(bus("Music")), "Master");
    EXPECT_EQ(server.bus_send(bus("SFX")), "Master");
    // A volume v becomes 20 * log10(v) dB, so the default 0.8 gives -1.94.
    expect_level("Music", -1.94, false);
    expect_level("SFX", -1.94, false);
    st::ensure_buses();
    EXPECT_EQ(server.bus_count(), 3);
}

TEST_F(SettingsAudioTest, VolumeSettersSetTheBusLevels) {
    st::load_all();
    st::set_music_volume(0.5);  // before ensure_buses: the setter creates the buses itself
    expect_level("Music", -6.02, false);
    st::set_sfx_volume(0.0);
    expect_level("SFX", -60.0, true);
    st::set_sfx_volume(0.8);
    expect_level("SFX", -1.94, false);
    st::set_music_volume(1.5);
    EXPECT_EQ(st::music_volume(), 1.0);
    expect_level("Music", 0.0, false);
    // 20 * log10(0.001) is exactly -60 dB, the floor that 0.0 also gets, and a bus at the floor is
    // muted. The setting itself need not be zero for that.
    st::set_music_volume(0.001);
    expect_level("Music", -60.0, true);
    EXPECT_EQ(server.bus_count(), 3);
}

TEST_F(SettingsAudioTest, VolumesFromTheFileReachTheBuses) {
    write_data("user://settings.cfg", "[settings]\nmusic_volume=0.25\nsfx_volume=0.0\n");
    st::load_all();
    st::ensure_buses();
    expect_level("Music", 20 * std::log10(0.25), false);
    expect_level("SFX", -60.0, true);
}

TEST_F(SettingsAudioTest, SceneMusicFollowsTheBiomeThenTheDefaultTracks) {
    use_own_data_root();
    write_all_tracks();
    // ForestCave shows cave tried before forest, and CityForest shows forest tried before city. In
    // icecave_forest the lower-case "cave" does not count but "forest" does. MapleEastSuburb gets
    // the default track, so it is "City" and not "Suburb" that matches in
    // NorthWasteCityEastSuburb.
    struct Case {
        const char* scene;
        std::string_view track;
    } cases[] = {
        {"scenes/Cave05", st::MUSIC_CAVE},
        {"scenes/IceCave", st::MUSIC_CAVE},
        {"scenes/ForestCamp", st::MUSIC_FOREST},
        {"scenes/RedMapleForestCenter", st::MUSIC_FOREST},
        {"scenes/GreenCity", st::MUSIC_CITY},
        {"scenes/GreenOutskirts", st::MUSIC_CITY},
        {"scenes/NorthWasteCityEastSuburb", st::MUSIC_CITY},
        {"scenes/MapleEastSuburb", "audio/bgm.ogg"},
        {"scenes/DungeonFloor", "audio/bgm.ogg"},
        // The words are looked for in order, and case counts.
        {"scenes/ForestCave", st::MUSIC_CAVE},
        {"scenes/CityForest", st::MUSIC_FOREST},
        {"scenes/icecave_forest", st::MUSIC_FOREST},
        {"scenes/outskirts", "audio/bgm.ogg"},
    };
    for (auto c : cases) EXPECT_EQ(music_for_scene(c.scene), c.track) << c.scene;
    EXPECT_EQ(st::find_music_stream("forest")->resource_path(), st::MUSIC_FOREST) << "a given biome wins";
    // An unknown biome is no error; it gets the default track.
    EXPECT_EQ(st::find_music_stream("swamp")->resource_path(), "audio/bgm.ogg");
}

// The order walked here is the biome's track, audio/bgm.ogg, audio/bgm.wav, then null. A file that
// exists but cannot be decoded is passed over like a missing one.
TEST_F(SettingsAudioTest, MissingOrBrokenTracksFallThroughTheChain) {
    use_own_data_root();
    write_all_tracks();
    remove_data(st::MUSIC_FOREST);
    auto ogg = st::find_music_stream("forest");
    ASSERT_TRUE(ogg);
    EXPECT_EQ(ogg->resource_path(), "audio/bgm.ogg");
    EXPECT_TRUE(ogg->loop()) << "an Ogg clip gets its loop flag";

    write_data("audio/bgm.ogg", "not an ogg file");
    // The Ogg clip was loaded above; without the reset the cached copy would hide the broken file.
    eng::resources().reset();
    EXPECT_EQ(st::find_music_stream("forest")->resource_path(), "audio/bgm.wav");
    remove_data("audio/bgm.wav");
    remove_data("audio/bgm.ogg");
    eng::resources().reset();
    EXPECT_EQ(st::find_music_stream("forest"), nullptr);
    EXPECT_EQ(st::find_music_stream(), nullptr) << "no scene running, no track: no music";
}

TEST_F(SettingsAudioTest, WavMusicLoopsOverEveryFrameWhateverItsFormat) {
    use_own_data_root();
    // A byte count halved would stop a stereo clip's loop at twice its length and an
    // 8-bit clip's at half of it.
    struct Case {
        // 2205 frames of 16-bit stereo take 8820 bytes, and half of that is 4410. Only the 16-bit
        // mono row would come out right with such a halving, so the other rows are what guard the
        // frame count.
        int channels, bits, frames;
    } cases[] = {{1, 16, 2205}, {2, 16, 2205}, {1, 8, 2205}, {2, 24, 1000}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << "ch " << c.bits << "bit");
        // Each round rewrites the same path, so the previous round's clip has to leave the cache
        // first.
        eng::resources().reset();
        write_wav(st::MUSIC_CITY, c.channels, c.bits, c.frames);
        auto clip = st::find_music_stream("city");
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->loop_mode(), eng::LoopMode::Forward);
        EXPECT_EQ(clip->loop_begin(), 0);
        EXPECT_EQ(clip->loop_end(), c.frames);
        EXPECT_EQ(eng::resources().load(st::MUSIC_CITY), clip) << "the loop is set on the shared clip";
    }
}

TEST_F(SettingsAudioTest, SceneMusicPlaysOnALoopingPlayerOnTheMusicBus) {
    use_own_data_root();
    write_wav(st::MUSIC_FOREST, 1, 16, 441);
    eng::SceneTree tree;
    tree.change_scene_to_node(std::make_unique<eng::Node>("Scene"), "scenes/ForestCamp");
    tree.step(1.0 / 60);
    eng::AudioStreamPlayer* bgm = st::add_scene_music(*tree.current_scene());
    ASSERT_TRUE(bgm);
    EXPECT_EQ(bgm->name(), "Bgm");
    EXPECT_EQ(bgm->bus(), "Music");
    for (int i = 0; i < 120; ++i) tree.step(1.0 / 60);  // far past the 20 ms clip
    EXPECT_TRUE(bgm->is_playing());
    // One entry after two seconds means the clip loops inside a single play instead of being
    // started again at each end.
    ASSERT_EQ(server.play_log().size(), 1u);
    EXPECT_TRUE(server.play_log()[0].looping);
    EXPECT_EQ(server.play_log()[0].clip, st::MUSIC_FOREST);

    remove_data(st::MUSIC_FOREST);
    eng::resources().reset();
    eng::Node* other = tree.root()->make_child<eng::Node>("Other");
    // With no track to be found, no player node may be left behind in the scene.
    EXPECT_EQ(st::add_scene_music(*other), nullptr);
    EXPECT_EQ(other->child_count(), 0);
}
