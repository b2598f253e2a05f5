#pragma once
// The player's device settings for the whole run, kept in settings.cfg in the user
// data folder: volumes, camera, render quality, action-button offsets, the
// performance label and lock-on aiming. Read once per run; every setter clamps its
// value and writes the whole file again. Readers call the getters whenever they
// need a value, so a change needs no notice.

#include <array>
#include <cstdint>
#include <string_view>

namespace game::settings {

constexpr std::string_view SECTION = "settings";
/// The settings file, in the user data folder.
constexpr std::string_view SETTINGS_PATH = "user://settings.cfg";

constexpr double DEFAULT_VOLUME = 0.8;
/// Bound of both action-button offsets, in pixels either way.
constexpr double ACTION_OFFSET_RANGE = 300.0;
constexpr int CAMERA_FIXED = 0;
constexpr int CAMERA_FOLLOW = 1;
constexpr int DEFAULT_CAMERA_MODE = CAMERA_FIXED;
constexpr double DEFAULT_CAMERA_DISTANCE = 1.0;
constexpr double CAMERA_DISTANCE_MIN = 0.5;
constexpr double CAMERA_DISTANCE_MAX = 2.5;
constexpr int QUALITY_POWER = 0;
constexpr int QUALITY_BALANCED = 1;
constexpr int QUALITY_HIGH = 2;
constexpr int DEFAULT_QUALITY = QUALITY_BALANCED;
constexpr std::string_view BUS_MUSIC = "Music";
constexpr std::string_view BUS_SFX = "SFX";

/// Toggle-button texts of the settings screen, by camera mode and by quality level.
constexpr std::array<std::string_view, 2> CAMERA_MODE_NAMES = {"固定角度（俯视跟随）", "跟随转向（总看后背）"};
constexpr std::array<std::string_view, 3> QUALITY_NAMES = {"省电", "均衡", "高清"};

/// Reads the file the first time it is called in a run; later calls return at once.
/// @note A missing or malformed file leaves every default in place and writes nothing.
void load_all();
/// Whether load_all has run in this run.
bool is_loaded();
/// Writes all eleven keys from the store over the whole file; false when the write failed
/// (the old file is then left as it was).
bool save_settings();
/// Defaults back, loaded flag cleared: the next load_all reads the file again (tests).
void reset();

// Readers.
double music_volume();
double sfx_volume();
int camera_mode();
double action_offset_x();
double action_offset_y();
bool debug_hud();
int quality();
bool camera_occlusion_zoom();
bool obstacle_fade();
bool lock_aim();
double camera_distance();

// Setters: each applies its key's rule, stores the value and writes the whole file.
// @note Each loads the file first when load_all has not run yet, so an early setter
//       never writes defaults over the player's stored settings.

/// Clamped to 0..1; then both bus levels are applied (apply_audio).
void set_music_volume(double volume);
/// Clamped to 0..1; then both bus levels are applied (apply_audio).
void set_sfx_volume(double volume);
/// CAMERA_FOLLOW stays; anything else is CAMERA_FIXED.
void set_camera_mode(int64_t mode);
/// Clamped to ±ACTION_OFFSET_RANGE.
void set_action_offset_x(double pixels);
/// Clamped to ±ACTION_OFFSET_RANGE.
void set_action_offset_y(double pixels);
void set_debug_hud(bool on);
/// QUALITY_POWER and QUALITY_HIGH stay; anything else is QUALITY_BALANCED.
/// @note Does not re-apply render quality; the settings screen asks for that.
void set_quality(int64_t level);
void set_camera_occlusion_zoom(bool on);
void set_obstacle_fade(bool on);
void set_lock_aim(bool on);
/// Clamped to CAMERA_DISTANCE_MIN..CAMERA_DISTANCE_MAX.
void set_camera_distance(double factor);

// The audio buses (ensure_buses, apply_audio) and the music choice (find_music_stream)
// are in settings_audio.h; the two volume setters also set the bus levels through
// apply_audio. The camera placement functions are in camera_placement.h.

}  // namespace game::settings
