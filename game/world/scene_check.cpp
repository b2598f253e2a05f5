#include "game/world/scene_check.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/core/var.h"
#include "engine/scene/scene_files.h"
#include "game/base/data_loader.h"
#include "game/base/scene_titles.h"

namespace game::scene_check {

namespace {

std::vector<Rule>& rules() {
    static std::vector<Rule> list;
    return list;
}

std::vector<SetRule>& set_rules() {
    static std::vector<SetRule> list;
    return list;
}

}  // namespace

void add_rule(Rule rule) { rules().push_back(std::move(rule)); }

void add_set_rule(SetRule rule) { set_rules().push_back(std::move(rule)); }

void reset() {
    rules().clear();
    set_rules().clear();
}

void check_loaded(const SceneSet& scenes, std::vector<std::string>& problems) {
    for (const auto& [path, root] : scenes)
        if (root)
            for (const Rule& rule : rules()) rule(*root, path, problems);
    for (const SetRule& rule : set_rules()) rule(scenes, problems);
}

void check_title(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems) {
    // Read afresh, not through the data loader's cache: a check may run on another data root.
    const auto bytes = eng::files::read_file(eng::paths::resolve(std::string(scene_titles::TITLES_PATH)));
    const eng::Var table = bytes ? eng::json::parse_or_null(DataLoader::unscramble(*bytes)) : eng::Var();
    const std::string title = table.is_dict() ? eng::text(table.as_dict(), root.name()) : std::string();
    if (title.empty())
        problems.push_back(scene_path + ".json" + ": no title for \"" + root.name() + "\" in " +
                           std::string(scene_titles::TITLES_PATH));
}

Report check_all(const std::string& data_root) {
    namespace fs = std::filesystem;
    Report report;

    fs::path dir = fs::path(data_root) / "scenes";
    std::error_code ec;
    // A mistyped root must not pass as a clean one.
    if (!fs::is_directory(dir, ec)) {
        report.problems.push_back(dir.string() + ": no such folder");
        return report;
    }
    std::vector<std::string> scene_paths;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links, FIFOs and the like are checked too: the loader says what is wrong with them.
        std::error_code type_ec;
        if (it->is_directory(type_ec) || it->path().extension() != ".json") continue;
        // Named as found: a symlink is reported under its own name, not its target's.
        std::string rel = "scenes/" + it->path().lexically_relative(dir).generic_string();
        scene_paths.push_back(rel.substr(0, rel.size() - 5));
    }
    if (ec) report.problems.push_back(dir.string() + ": cannot list the folder (" + ec.message() + ")");
    if (scene_paths.empty() && !ec) report.problems.push_back(dir.string() + ": no scene files");
    std::sort(scene_paths.begin(), scene_paths.end());

    std::string previous_root = eng::paths::data_root();
    eng::paths::set_data_root(data_root);
    // Every scene stays loaded until the set rules have seen them all.
    std::vector<std::unique_ptr<eng::Node>> kept;
    SceneSet scenes;
    for (const std::string& scene : scene_paths) {
        ++report.files;
        std::string error;
        std::unique_ptr<eng::Node> root = eng::scene_files::load(scene, &error);
        if (!root) report.problems.push_back(error.empty() ? scene + ".json: could not be loaded" : error);
        else
            for (const Rule& rule : rules()) rule(*root, scene, report.problems);
        scenes[scene] = root.get();
        kept.push_back(std::move(root));
    }
    for (const SetRule& rule : set_rules()) rule(scenes, report.problems);
    eng::paths::set_data_root(previous_root);
    return report;
}

}  // namespace game::scene_check
