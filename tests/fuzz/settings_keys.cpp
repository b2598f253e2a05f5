// settings.cfg at any length: the input, repeated up to a few hundred times under numbered
// sections, read by the config reader and by a plain model of the file's meaning (sections
// and keys in the order first met, the last value of a key winning). The reader's indexes
// must agree with the model on every section, key, order and value; a file over 1 MiB is
// refused by the loader unread and the game's settings keep their defaults.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/config_file.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "game/settings/settings.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

struct ModelSection {
    std::string name;
    std::vector<std::pair<std::string, eng::Var>> values;
};

/// The file's meaning from its lines, each read alone by a fresh reader (which knows the
/// value forms); nullopt when a line is refused even under its section.
std::optional<std::vector<ModelSection>> model_of(std::string_view text) {
    std::vector<ModelSection> model;
    size_t pos = 0;
    ModelSection* section = nullptr;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string line(text.substr(pos, end - pos));
        pos = end + 1;
        // Each alone text starts with a line break, so a mark of byte order inside the file is
        // not taken for the file's own first bytes.
        eng::ConfigFile alone;
        if (!alone.parse("\n" + line)) {
            // A key line needs its section: read it under the current one.
            if (!section || !alone.parse("[" + section->name + "]\n" + line)) return std::nullopt;
        }
        for (const std::string& s : alone.get_sections()) {
            if (!section || section->name != s) {
                section = nullptr;
                for (ModelSection& m : model)
                    if (m.name == s) section = &m;
                if (!section) section = &model.emplace_back(ModelSection{s, {}});
            }
            for (const std::string& key : alone.get_section_keys(s)) {
                const eng::Var value = alone.get_value(s, key);
                bool found = false;
                for (auto& [k, v] : section->values)
                    if (k == key) {
                        v = value;
                        found = true;
                    }
                if (!found) section->values.emplace_back(key, value);
            }
        }
    }
    return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string settings_file = [] {
        eng::paths::set_user_dir(eng::paths::make_temp_dir("fuzz_settings_keys_"));
        return eng::paths::resolve(game::settings::SETTINGS_PATH);
    }();
    if (size == 0) return 0;
    eng::log::Capture quiet;
    const int repeats = 1 + data[0] % 255;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string text;
    for (int i = 0; i < repeats; ++i) {
        text += "[s" + std::to_string(i % 7) + "]\n";
        text += body;
        text += "\n";
    }

    eng::ConfigFile cfg;
    if (cfg.parse(text)) {
        const auto model = model_of(text);
        fuzz::check(model.has_value(), "the reader takes a file its lines refuse");
        std::vector<std::string> names;
        for (const ModelSection& m : *model) names.push_back(m.name);
        fuzz::check(cfg.get_sections() == names, "sections differ from the file's order");
        for (const ModelSection& m : *model) {
            std::vector<std::string> keys;
            for (const auto& [k, v] : m.values) keys.push_back(k);
            fuzz::check(cfg.get_section_keys(m.name) == keys, "keys differ from the file's order in [" + m.name + "]");
            for (const auto& [k, v] : m.values) {
                fuzz::check(cfg.has_section_key(m.name, k), "a key of the file is missing: " + k);
                fuzz::check(cfg.get_value(m.name, k) == v, "a key reads another value than its last line: " + k);
            }
        }
        // Erasing through the index keeps the rest where it was.
        if (!names.empty() && !cfg.get_section_keys(names[0]).empty()) {
            const std::string first = cfg.get_section_keys(names[0])[0];
            fuzz::check(cfg.erase_section_key(names[0], first), "a key that is there cannot be erased");
            fuzz::check(!cfg.has_section_key(names[0], first), "an erased key is still found");
            const auto& values = (*model)[0].values;
            for (size_t i = 1; i < values.size(); ++i)
                fuzz::check(cfg.get_value(names[0], values[i].first) == values[i].second, "erasing moved another key");
        }
    }

    std::ofstream(settings_file, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
    eng::ConfigFile loaded;
    const bool read = loaded.load(settings_file);
    if (text.size() > size_t(eng::ConfigFile::MAX_FILE_BYTES))
        fuzz::check(!read && loaded.get_sections().empty(), "a file over 1 MiB was read");
    namespace s = game::settings;
    s::reset();
    s::load_all();
    fuzz::check(s::music_volume() >= 0 && s::music_volume() <= 1, "music volume out of 0..1");
    fuzz::check(s::camera_distance() >= s::CAMERA_DISTANCE_MIN && s::camera_distance() <= s::CAMERA_DISTANCE_MAX,
                "camera distance out of its range");
    return 0;
}
