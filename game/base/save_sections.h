#pragma once
// The table of save sections. Every module with state that is saved or lasts a
// whole run gives the table one section: the member of the save record it owns,
// how it writes that member, how it reads it back (with its own clamps and
// defaults for a tampered record) and how it resets for a new game. game_setup
// registers the sections once, in the order the continue restores them; saving,
// the continue, the new game and the tests' reset_run walk this one table.
//
// The save system writes the record's frame itself (version, app_version,
// saved_at, character_id, scene, cell); the sections fill the members after it, in
// table order, so the record keeps the game's key order (the player's record last).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/var.h"

namespace eng {
class Node;
class SceneTree;
}  // namespace eng

namespace game {
class PlayerRecordSource;
}

namespace game::save_sections {

/// What a section writes from.
struct SaveContext {
    /// The scene being saved (its root); it may already be out of its tree.
    eng::Node* scene = nullptr;
    /// The running tree, whose root holds the shared nodes (the town's record).
    const eng::SceneTree* tree = nullptr;
    /// The player body being saved, and where the record puts it (none: where it stands).
    PlayerRecordSource* player = nullptr;
    std::optional<glm::vec3> player_position;
};

struct Section {
    /// The record member this section writes and reads; empty for a module whose state
    /// lasts a run but is not saved (it only resets).
    std::string key;
    /// The member's value. Null for a section without a key.
    std::function<eng::Var(const SaveContext&)> write;
    /// Restores the module from the member (null when the record lacks it) on a continue.
    /// Null: the continue leaves the module as it is.
    std::function<void(const eng::Var& saved, const eng::SceneTree* tree)> read;
    /// Puts the module back where a new game starts. Null: a new game leaves it as it is.
    std::function<void(const eng::SceneTree* tree)> reset;
};

/// Appends a section; false (and nothing added) for a key the table already holds.
bool add(Section section);
/// Every section, in restore order.
const std::vector<Section>& all();
/// Empties the table (game_setup fills it again).
void clear();

/// Sets every keyed section's member on `record`, in table order.
void write_all(eng::Dict& record, const SaveContext& context);
/// Every section's read, in table order, each given its member of `record`.
void read_all(const eng::Dict& record, const eng::SceneTree* tree);
/// Every section's reset, in table order: the run state of a new game.
void reset_all(const eng::SceneTree* tree);

}  // namespace game::save_sections
