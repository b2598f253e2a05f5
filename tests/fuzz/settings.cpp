// The settings file on any bytes: the config reader either refuses it or reads
// sections and values that its own text form reads back the same; and the game's
// settings loaded from it always keep every value inside its rule.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/config_file.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "game/settings/settings.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Holds when both configs have equal section lists, equal key lists per section and equal values.
// The lists are compared first, so the names taken from `a` are known to exist in `b` when the
// values are read.
bool same(const eng::ConfigFile& a, const eng::ConfigFile& b) {
    if (a.get_sections() != b.get_sections()) return false;
    for (const std::string& section : a.get_sections()) {
        if (a.get_section_keys(section) != b.get_section_keys(section)) return false;
        for (const std::string& key : a.get_section_keys(section))
            if (!(a.get_value(section, key) == b.get_value(section, key))) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process, so each input overwrites the same file. The user directory is set
    // before the path is resolved, which keeps the run's settings inside the temp directory.
    static const std::string settings_file = [] {
        std::string dir = eng::paths::make_temp_dir("fuzz_settings_");
        eng::paths::set_user_dir(dir);
        return eng::paths::resolve(game::settings::SETTINGS_PATH);
    }();
    eng::log::Capture quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    eng::ConfigFile cfg;
    if (cfg.parse(text)) {
        eng::ConfigFile again;
        fuzz::check(again.parse(cfg.to_text()), "the config's own text does not read back: " + again.last_error());
        fuzz::check(same(cfg, again), "the config's own text reads back as other values");
    } else {
        fuzz::check(!cfg.last_error().empty(), "a refusal without a reason");
    }

    // Written even when the parser above refused the text, so the game's loader meets malformed
    // files too. The temporary stream closes at the end of this statement, before `load_all` runs,
    // and `trunc` drops the tail of a longer earlier input.
    std::ofstream(settings_file, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
    namespace s = game::settings;
    // Settings outlive a call, so without the reset a value from the previous input could carry
    // into this one.
    s::reset();
    s::load_all();
    // A NaN fails both comparisons, so it stops the run just as 1.5 would.
    fuzz::check(s::music_volume() >= 0 && s::music_volume() <= 1, "music volume out of 0..1");
    fuzz::check(s::sfx_volume() >= 0 && s::sfx_volume() <= 1, "sound volume out of 0..1");
    fuzz::check(s::camera_mode() == s::CAMERA_FIXED || s::camera_mode() == s::CAMERA_FOLLOW, "unknown camera mode");
    fuzz::check(s::quality() >= s::QUALITY_POWER && s::quality() <= s::QUALITY_HIGH, "unknown quality");
    fuzz::check(s::camera_distance() >= s::CAMERA_DISTANCE_MIN && s::camera_distance() <= s::CAMERA_DISTANCE_MAX,
                "camera distance out of its range");
    for (double offset : {s::action_offset_x(), s::action_offset_y()})
        fuzz::check(offset >= -s::ACTION_OFFSET_RANGE && offset <= s::ACTION_OFFSET_RANGE, "action offset out of range");
    return 0;
}
