#pragma once
// The composition root: the one place that knows every subsystem. It makes the
// scene files' node kinds and script classes known, registers every module's save
// section and the shared nodes under the root. The executable, the tools and the
// tests call it; no module of the game includes it.

#include <optional>
#include <string>

#include "engine/core/scene_tree.h"

namespace game::game_setup {

/// Registers every node kind and script class the game's scene files use (repeating is harmless).
void register_scene_types();
/// Fills the table of save sections, in the order the continue restores them (repeating
/// starts the table afresh).
void register_save_sections();
/// Gives the rules below what they ask of rules above them, which they may not include: the
/// shops ask the quests whether their unlock quest is done (repeating is harmless).
void connect_rules();
/// Registers them and makes the scene-file loader the tree's loader.
void install_scene_files(eng::SceneTree& tree);
/// The shared nodes that outlive scene changes, found by name under the root: those the
/// tree does not hold yet, in the order they depend on each other.
void add_shared_nodes(eng::SceneTree& tree);
/// Lays the tree's screens out on their design view (`screen_frame::DESIGN_VIEW`) whatever the
/// window: a smaller desktop window draws them scaled down to fit, a larger one gives them more
/// canvas at their own size, and a phone scales them both ways (`eng::os::is_mobile`).
void fit_screens_to_window(eng::SceneTree& tree);
/// Everything above, the rules connected, the screens fitted to the window, the sound formats for the game's resource loader, and the render tier
/// that follows the window's GL renderer: what the game does with its tree before the first
/// scene opens.
void install(eng::SceneTree& tree);
/// Opens the run's first scene: the one named on the command line, or the main menu.
/// A named scene starts a fresh hero without reading the save, so saving is held until a
/// game is continued or begun from the menu: the player's save is never replaced by it.
/// @note False, with the error logged, when the named scene cannot be opened.
bool open_first_scene(eng::SceneTree& tree, const std::optional<std::string>& scene_path);

}  // namespace game::game_setup
