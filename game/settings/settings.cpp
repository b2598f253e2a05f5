/*
 * Keeps the player's settings in one `Store` in memory and mirrors it to a config file. `load_all`
 * fills the store once, passing each value through its key's rule; the getters only read the
 * store, so they give the defaults until that has happened. A setter loads first, applies the same
 * rule, stores and then saves, and the two volume setters finish by pushing the bus levels. A new
 * key therefore needs a field, a line in both `load_all` and `save_settings`, a getter and a
 * setter.
 */
#include "game/settings/settings.h"

#include <algorithm>
#include <cmath>

#include "engine/core/config_file.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/var.h"
#include "game/settings/settings_audio.h"

namespace game::settings {

namespace {

// These initial values serve as defaults in three places: the store before loading, the store
// after `reset`, and the fallback for boolean keys the file lacks.
struct Store {
    double music_volume = DEFAULT_VOLUME;
    double sfx_volume = DEFAULT_VOLUME;
    int camera_mode = DEFAULT_CAMERA_MODE;
    double action_offset_x = 0.0;
    double action_offset_y = 0.0;
    bool debug_hud = false;
    int quality = DEFAULT_QUALITY;
    bool camera_occlusion_zoom = false;
    bool obstacle_fade = true;
    bool lock_aim = true;
    double camera_distance = DEFAULT_CAMERA_DISTANCE;
};

Store g_store;
bool g_loaded = false;

// The keys' rules, shared by loading and the setters. A value that is not a
// number at all (NaN) keeps `fallback`: clamping cannot place it.
double clamp_real(double v, double lo, double hi, double fallback) {
    // Infinity is clamped like any large number, so for a volume 1.7 and infinity both give 1.0.
    // The loader passes the key's default as `fallback`, the setters the value now stored, so a
    // NaN given to a setter changes nothing.
    return std::isnan(v) ? fallback : std::clamp(v, lo, hi);
}
double volume_rule(double v, double fallback) { return clamp_real(v, 0.0, 1.0, fallback); }
double offset_rule(double v, double fallback) {
    return clamp_real(v, -ACTION_OFFSET_RANGE, ACTION_OFFSET_RANGE, fallback);
}
double distance_rule(double v, double fallback) {
    return clamp_real(v, CAMERA_DISTANCE_MIN, CAMERA_DISTANCE_MAX, fallback);
}
int camera_mode_rule(int64_t v) { return v == CAMERA_FOLLOW ? CAMERA_FOLLOW : CAMERA_FIXED; }
int quality_rule(int64_t v) {
    // Compared in 64 bits before the cast, so a huge value cannot wrap into a valid level:
    // 4294967298 would narrow to 2, but it fails both tests and becomes balanced.
    return v == QUALITY_POWER || v == QUALITY_HIGH ? int(v) : QUALITY_BALANCED;
}
// Only a stored boolean true counts as on; a missing key gives the key's default.
bool bool_rule(const eng::ConfigFile& cfg, std::string_view key, bool when_missing) {
    if (!cfg.has_section_key(SECTION, key)) return when_missing;
    const eng::Var v = cfg.get_value(SECTION, key);
    // A key that is present but not a boolean reads as off, not as its default: `lock_aim` stored
    // as 1 gives false although its default is true.
    return v.is_bool() && v.truthy();
}

}  // namespace

void load_all() {
    // The setters call this each time; without the early return a reload could put the file's old
    // value over one whose save had failed.
    if (g_loaded) return;
    // Set first: a file that fails to read is not tried again in this run.
    g_loaded = true;

    eng::ConfigFile cfg;
    const std::string path = eng::paths::resolve(SETTINGS_PATH);
    if (!cfg.load(path)) {
        // No file is a first run; any other failure keeps the defaults and says why once.
        if (eng::files::exists(path)) eng::log::error("设置文件无法读取，已使用默认设置：" + cfg.last_error());
        return;
    }

    const Store defaults;
    const auto real = [&](std::string_view key, double fallback) {
        return cfg.get_value(SECTION, key, fallback).as_real();
    };
    const auto whole = [&](std::string_view key, int64_t fallback) {
        return cfg.get_value(SECTION, key, fallback).as_int();
    };
    // The default goes in twice: to `real` for a missing key, and to the rule for a stored NaN.
    g_store.music_volume = volume_rule(real("music_volume", DEFAULT_VOLUME), DEFAULT_VOLUME);
    g_store.sfx_volume = volume_rule(real("sfx_volume", DEFAULT_VOLUME), DEFAULT_VOLUME);
    g_store.camera_mode = camera_mode_rule(whole("camera_mode", DEFAULT_CAMERA_MODE));
    g_store.action_offset_x = offset_rule(real("action_offset_x", 0.0), 0.0);
    g_store.action_offset_y = offset_rule(real("action_offset_y", 0.0), 0.0);
    g_store.debug_hud = bool_rule(cfg, "debug_hud", defaults.debug_hud);
    g_store.quality = quality_rule(whole("quality", DEFAULT_QUALITY));
    g_store.camera_occlusion_zoom = bool_rule(cfg, "camera_occlusion_zoom", defaults.camera_occlusion_zoom);
    g_store.obstacle_fade = bool_rule(cfg, "obstacle_fade", defaults.obstacle_fade);
    g_store.lock_aim = bool_rule(cfg, "lock_aim", defaults.lock_aim);
    g_store.camera_distance =
        distance_rule(real("camera_distance", DEFAULT_CAMERA_DISTANCE), DEFAULT_CAMERA_DISTANCE);
}

bool is_loaded() { return g_loaded; }

bool save_settings() {
    // A fresh file every time, keys in their fixed order.
    eng::ConfigFile cfg;
    // The key names must match those in `load_all`, or the value falls back to its default on the
    // next run.
    cfg.set_value(SECTION, "music_volume", g_store.music_volume);
    cfg.set_value(SECTION, "sfx_volume", g_store.sfx_volume);
    cfg.set_value(SECTION, "camera_mode", g_store.camera_mode);
    cfg.set_value(SECTION, "action_offset_x", g_store.action_offset_x);
    cfg.set_value(SECTION, "action_offset_y", g_store.action_offset_y);
    cfg.set_value(SECTION, "debug_hud", g_store.debug_hud);
    cfg.set_value(SECTION, "quality", g_store.quality);
    cfg.set_value(SECTION, "camera_occlusion_zoom", g_store.camera_occlusion_zoom);
    cfg.set_value(SECTION, "obstacle_fade", g_store.obstacle_fade);
    cfg.set_value(SECTION, "lock_aim", g_store.lock_aim);
    cfg.set_value(SECTION, "camera_distance", g_store.camera_distance);
    const std::string path = eng::paths::resolve(SETTINGS_PATH);
    return !path.empty() && cfg.save(path);
}

void reset() {
    // Both lines are needed: `load_all` returns early when the file is missing or unreadable, so
    // without a fresh `Store` the old values would stay. The file itself is not touched.
    g_store = Store();
    g_loaded = false;
}

double music_volume() { return g_store.music_volume; }
double sfx_volume() { return g_store.sfx_volume; }
int camera_mode() { return g_store.camera_mode; }
double action_offset_x() { return g_store.action_offset_x; }
double action_offset_y() { return g_store.action_offset_y; }
bool debug_hud() { return g_store.debug_hud; }
int quality() { return g_store.quality; }
bool camera_occlusion_zoom() { return g_store.camera_occlusion_zoom; }
bool obstacle_fade() { return g_store.obstacle_fade; }
bool lock_aim() { return g_store.lock_aim; }
double camera_distance() { return g_store.camera_distance; }

// A failed write changes nothing for the player in this run: the store keeps the
// new value, and the old file stays whole for the next run.

void set_music_volume(double volume) {
    load_all();
    g_store.music_volume = volume_rule(volume, g_store.music_volume);
    save_settings();
    // Comes after the store is updated, because `apply_audio` reads the levels through the
    // getters; it runs even when the save failed.
    apply_audio();
}

void set_sfx_volume(double volume) {
    load_all();
    g_store.sfx_volume = volume_rule(volume, g_store.sfx_volume);
    save_settings();
    apply_audio();
}

void set_camera_mode(int64_t mode) {
    load_all();
    g_store.camera_mode = camera_mode_rule(mode);
    save_settings();
}

void set_action_offset_x(double pixels) {
    load_all();
    g_store.action_offset_x = offset_rule(pixels, g_store.action_offset_x);
    save_settings();
}

void set_action_offset_y(double pixels) {
    load_all();
    g_store.action_offset_y = offset_rule(pixels, g_store.action_offset_y);
    save_settings();
}

void set_debug_hud(bool on) {
    load_all();
    g_store.debug_hud = on;
    save_settings();
}

void set_quality(int64_t level) {
    load_all();
    // There is no fallback to the current level here: an unknown level such as 7 becomes balanced
    // even if high was stored.
    g_store.quality = quality_rule(level);
    save_settings();
}

void set_camera_occlusion_zoom(bool on) {
    load_all();
    g_store.camera_occlusion_zoom = on;
    save_settings();
}

void set_obstacle_fade(bool on) {
    load_all();
    g_store.obstacle_fade = on;
    save_settings();
}

void set_lock_aim(bool on) {
    load_all();
    g_store.lock_aim = on;
    save_settings();
}

void set_camera_distance(double factor) {
    load_all();
    g_store.camera_distance = distance_rule(factor, g_store.camera_distance);
    save_settings();
}

}  // namespace game::settings
