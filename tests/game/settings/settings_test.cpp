/*
 * Checks the settings store against its file: defaults, value rules, loading, saving and failures.
 * A setter corrects its value, keeps it in memory and writes the file at once, so the tests never
 * have to save before reading back. The store is process-wide and reads the file once; reset
 * followed by load_all plays the part of a new run. Tests therefore write the file first and load
 * afterwards, since a change made after loading goes unseen.
 */
#include <cmath>
#include <filesystem>
#include <functional>

#include "engine/core/config_file.h"
#include "engine/core/log.h"
#include "support/game_data_fixture.h"

namespace st = game::settings;

namespace {

class SettingsTest : public GameDataTest {
protected:
    std::string file() const { return eng::paths::resolve(st::SETTINGS_PATH); }

    // A failed ASSERT leaves only this helper; the calling test goes on.
    void write_file(std::string_view text) { ASSERT_TRUE(eng::files::write_atomic(file(), text)); }

    eng::ConfigFile read_back() const {
        eng::ConfigFile cfg;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(cfg.load(file())) << cfg.last_error();
        return cfg;
    }
};

TEST_F(SettingsTest, WithoutAFileEveryValueIsItsDefaultAndNothingIsWritten) {
    st::load_all();
    EXPECT_TRUE(st::is_loaded());
    EXPECT_DOUBLE_EQ(st::music_volume(), 0.8);
    EXPECT_DOUBLE_EQ(st::sfx_volume(), 0.8);
    EXPECT_EQ(st::camera_mode(), st::CAMERA_FIXED);
    EXPECT_DOUBLE_EQ(st::action_offset_x(), 0.0);
    EXPECT_DOUBLE_EQ(st::action_offset_y(), 0.0);
    EXPECT_FALSE(st::debug_hud());
    EXPECT_EQ(st::quality(), st::QUALITY_BALANCED);
    EXPECT_FALSE(st::camera_occlusion_zoom());
    EXPECT_TRUE(st::obstacle_fade());
    EXPECT_TRUE(st::lock_aim());
    EXPECT_DOUBLE_EQ(st::camera_distance(), 1.0);
    // Loading must not create the file; only a save does.
    EXPECT_FALSE(eng::files::exists(file()));
}

TEST_F(SettingsTest, SavedValuesComeBackInTheNextRun) {
    st::load_all();
    st::set_music_volume(0.25);
    st::set_sfx_volume(0.6);
    st::set_camera_mode(st::CAMERA_FOLLOW);
    st::set_camera_occlusion_zoom(true);
    st::set_obstacle_fade(true);
    st::set_action_offset_x(120);
    st::set_action_offset_y(-80);
    st::set_debug_hud(true);
    st::set_quality(st::QUALITY_HIGH);
    st::set_lock_aim(false);
    st::set_camera_distance(1.75);

    st::reset();  // a new run: defaults until the file is read
    // Getters do not load the file by themselves: the stored 0.25 shows up only after load_all.
    EXPECT_DOUBLE_EQ(st::music_volume(), 0.8);
    st::load_all();
    EXPECT_DOUBLE_EQ(st::music_volume(), 0.25);
    EXPECT_DOUBLE_EQ(st::sfx_volume(), 0.6);
    EXPECT_EQ(st::camera_mode(), st::CAMERA_FOLLOW);
    EXPECT_TRUE(st::camera_occlusion_zoom());
    EXPECT_TRUE(st::obstacle_fade());
    EXPECT_DOUBLE_EQ(st::action_offset_x(), 120.0);
    EXPECT_DOUBLE_EQ(st::action_offset_y(), -80.0);
    EXPECT_TRUE(st::debug_hud());
    EXPECT_EQ(st::quality(), st::QUALITY_HIGH);
    EXPECT_FALSE(st::lock_aim());
    EXPECT_DOUBLE_EQ(st::camera_distance(), 1.75);
}

TEST_F(SettingsTest, SettersApplyTheirKeysRules) {
    st::load_all();
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<double()> get;
        double expected;
    };
    // Two kinds of rule. Volumes, offsets and distance are clamped to the nearest limit, so 9999
    // becomes 300 and a distance of 0.1 becomes 0.5. Camera mode and quality are choices, so an
    // unknown one falls back to the default: quality 5 gives 1, not the nearest level 2.
    const Case cases[] = {
        {"music above 1", [] { st::set_music_volume(1.5); }, st::music_volume, 1.0},
        {"music below 0", [] { st::set_music_volume(-0.2); }, st::music_volume, 0.0},
        {"sfx above 1", [] { st::set_sfx_volume(7); }, st::sfx_volume, 1.0},
        {"offset x far right", [] { st::set_action_offset_x(9999); }, st::action_offset_x, 300.0},
        {"offset y far up", [] { st::set_action_offset_y(-9999); }, st::action_offset_y, -300.0},
        {"distance too far", [] { st::set_camera_distance(9); }, st::camera_distance, 2.5},
        {"distance too near", [] { st::set_camera_distance(0.1); }, st::camera_distance, 0.5},
        {"camera mode 7", [] { st::set_camera_mode(7); }, [] { return double(st::camera_mode()); }, 0},
        {"camera mode 1", [] { st::set_camera_mode(1); }, [] { return double(st::camera_mode()); }, 1},
        {"quality 5", [] { st::set_quality(5); }, [] { return double(st::quality()); }, 1},
        {"quality -1", [] { st::set_quality(-1); }, [] { return double(st::quality()); }, 1},
        {"quality 0", [] { st::set_quality(0); }, [] { return double(st::quality()); }, 0},
        {"quality 2", [] { st::set_quality(2); }, [] { return double(st::quality()); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        EXPECT_DOUBLE_EQ(c.get(), c.expected);
        // Reads the value back through the file, and leaves the store loaded for the next case.
        st::reset();
        st::load_all();
        EXPECT_DOUBLE_EQ(c.get(), c.expected) << "as written to the file";
    }
}

TEST_F(SettingsTest, NotANumberKeepsTheStoredValue) {
    st::load_all();
    // 0.3 differs from the default 0.8 and from both limits, so a fallback or a clamp of the NaN
    // would be noticed.
    st::set_music_volume(0.3);
    st::set_music_volume(std::nan(""));
    EXPECT_DOUBLE_EQ(st::music_volume(), 0.3);
}

TEST_F(SettingsTest, StoredValuesOfTheWrongKindFollowTheKeysRules) {
    // Covers text in place of a number, numbers in place of booleans, values out of range and two
    // missing keys, action_offset_y and lock_aim.
    write_file(
        "[settings]\n"
        "music_volume=-3.0\n"
        "sfx_volume=\"loud\"\n"
        "camera_mode=7\n"
        "action_offset_x=450.5\n"
        "debug_hud=\"true\"\n"
        "quality=5\n"
        "camera_occlusion_zoom=1\n"
        "obstacle_fade=0\n"
        "camera_distance=9.0\n");
    st::load_all();
    EXPECT_DOUBLE_EQ(st::music_volume(), 0.0);
    // Text in place of a number gives 0, not the default 0.8, which is only for a missing key.
    EXPECT_DOUBLE_EQ(st::sfx_volume(), 0.0);
    EXPECT_EQ(st::camera_mode(), 0);
    EXPECT_DOUBLE_EQ(st::action_offset_x(), 300.0);
    EXPECT_DOUBLE_EQ(st::action_offset_y(), 0.0);
    EXPECT_FALSE(st::debug_hud());              // only the boolean true is on
    EXPECT_EQ(st::quality(), 1);
    // The integer 1 is not the boolean true, so this stays off.
    EXPECT_FALSE(st::camera_occlusion_zoom());
    EXPECT_FALSE(st::obstacle_fade());          // present and not true: off
    EXPECT_TRUE(st::lock_aim());                // missing: on
    EXPECT_DOUBLE_EQ(st::camera_distance(), 2.5);
}

TEST_F(SettingsTest, MalformedFileGivesDefaultsAndIsLeftAlone) {
    // The section header lacks its closing bracket. The readable volume line after it must not be
    // picked up, and the load must not replace the player's file with defaults.
    const std::string broken = "[settings\nmusic_volume=0.1\n";
    write_file(broken);
    st::load_all();
    EXPECT_DOUBLE_EQ(st::music_volume(), 0.8);
    EXPECT_EQ(*eng::files::read_file(file()), broken);
}

TEST_F(SettingsTest, AFileOverOneMebibyteKeepsTheDefaultsWithOneLine) {
    // The content is valid and the padding lines are comments, so only the size can be the reason
    // that 0.1 is not taken.
    std::string big = "[settings]\nmusic_volume=0.1\n";
    while (big.size() <= size_t(eng::ConfigFile::MAX_FILE_BYTES)) big += "; padding padding padding padding\n";
    write_file(big);
    eng::log::Capture capture;
    st::load_all();
    EXPECT_DOUBLE_EQ(st::music_volume(), 0.8);
    EXPECT_EQ(capture.count(eng::log::Level::Error), 1);
    EXPECT_TRUE(capture.contains("设置文件无法读取，已使用默认设置", eng::log::Level::Error));
    // The rejected file must keep its full length; loading may not overwrite or truncate it.
    EXPECT_EQ(eng::files::read_file(file())->size(), big.size());
}

TEST_F(SettingsTest, FileIsReadOncePerRun) {
    write_file("[settings]\nquality=0\n");
    st::load_all();
    write_file("[settings]\nquality=2\n");
    // Does nothing, because the store is already loaded; the level stays 0 although the file now
    // says 2.
    st::load_all();
    EXPECT_EQ(st::quality(), 0);
}

// A save builds the whole file anew instead of patching it: old_key and the section [other]
// disappear, the loaded volume 0.5 is carried over, and keys absent before are written with their
// defaults.
TEST_F(SettingsTest, EverySaveWritesAllElevenKeysInOrder) {
    write_file("[settings]\nmusic_volume=0.5\nold_key=1\n\n[other]\nx=1\n");
    st::load_all();
    st::set_quality(0);
    const eng::ConfigFile cfg = read_back();
    EXPECT_EQ(cfg.get_sections(), std::vector<std::string>{"settings"});
    const std::vector<std::string> keys = {
        "music_volume", "sfx_volume", "camera_mode", "action_offset_x",
        "action_offset_y", "debug_hud", "quality", "camera_occlusion_zoom",
        "obstacle_fade", "lock_aim", "camera_distance"};
    EXPECT_EQ(cfg.get_section_keys("settings"), keys);
    EXPECT_EQ(cfg.get_value("settings", "music_volume"), eng::Var(0.5));
    EXPECT_EQ(cfg.get_value("settings", "quality"), eng::Var(0));
    EXPECT_EQ(cfg.get_value("settings", "lock_aim"), eng::Var(true));
    // The default distance is a whole number, 1.0, yet it must be stored as a real and not as an
    // integer.
    EXPECT_TRUE(cfg.get_value("settings", "camera_distance").is_real());
}

TEST_F(SettingsTest, SetterBeforeTheFirstLoadKeepsTheStoredSettings) {
    write_file("[settings]\nmusic_volume=0.2\ncamera_mode=1\nlock_aim=false\n");
    // The setter has to load the file before it changes and saves anything. Otherwise the save
    // would write defaults over the other keys, and the music volume would come back as 0.8
    // instead of 0.2.
    st::set_sfx_volume(0.4);  // nothing has loaded the file yet
    EXPECT_TRUE(st::is_loaded());
    st::reset();
    st::load_all();
    EXPECT_DOUBLE_EQ(st::music_volume(), 0.2);
    EXPECT_EQ(st::camera_mode(), 1);
    EXPECT_FALSE(st::lock_aim());
    EXPECT_DOUBLE_EQ(st::sfx_volume(), 0.4);
}

TEST_F(SettingsTest, FailedWriteKeepsTheNewValueInMemoryAndReportsFailure) {
    // A folder at the file's path makes every write fail. The new distance must still hold for
    // this run, and save_settings must return false and leave the folder where it is.
    std::filesystem::create_directory(file());  // nothing can be renamed over a folder
    st::load_all();
    st::set_camera_distance(2.0);
    EXPECT_DOUBLE_EQ(st::camera_distance(), 2.0);
    EXPECT_FALSE(st::save_settings());
    EXPECT_TRUE(eng::files::is_dir(file()));
}

}  // namespace
