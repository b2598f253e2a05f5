#pragma once
// The scene checker: loads every scene file under a data root's scenes/ folder and
// lists what is wrong with each. Layout rules of the game add themselves as rules:
// a rule looks at one scene; a rule over the whole set reads a scene's links to the
// scenes it leads to.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/node.h"

namespace game::scene_check {

/// A layout rule: looks at a loaded scene and adds one line per problem.
using Rule = std::function<void(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems)>;

/// The scenes of one check by path ("scenes/GreenCity"); null for a file that did not load.
using SceneSet = std::map<std::string, const eng::Node*>;
/// A rule over every scene of the check at once.
using SetRule = std::function<void(const SceneSet& scenes, std::vector<std::string>& problems)>;

struct Report {
    int files = 0;
    std::vector<std::string> problems;  ///< each names its file
};

/// Adds a rule that every later check runs on every scene that loads.
void add_rule(Rule rule);
/// Adds a rule that every later check runs once over all the scenes it loaded.
void add_set_rule(SetRule rule);

/// Drops every added rule.
void reset();

/// Every scene file has a title in the scene titles (data/scene_titles.json of the data root
/// checked) under its root's name: a text that names a scene shows its title.
/// @note A rule of the checker over the game's data (check_scenes adds it), not of a scene's
///       layout: the generator's output in a bare folder has no titles.
void check_title(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems);

/// Checks every .json under `data_root`/scenes (recursively, in path order).
/// @note A missing or empty scenes folder is a problem, not a clean check.
/// @note The node kinds and scripts the files name must be registered first (game_setup).
Report check_all(const std::string& data_root);
/// Runs every rule on scenes already loaded: each scene's own rules, then the set rules.
void check_loaded(const SceneSet& scenes, std::vector<std::string>& problems);

}  // namespace game::scene_check
