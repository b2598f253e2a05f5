#pragma once
// The scene teleport: every scene change during play goes through `teleport_to_file`.
// The target is read and parsed on the resource loader's thread behind a dimmed
// overlay with a short text, and the change builds from it on the main thread; a
// headless run changes at once. A second request while one runs is dropped. When a
// change fails (the file is missing or broken), the arrival that was waiting for it
// is dropped and the deep-forest cell it replaced comes back: the player stays where
// they are.

#include <optional>
#include <string>
#include <string_view>

namespace eng {
class SceneTree;
}

namespace game::teleport_manager {

/// The overlay, hung under the tree's root above everything else.
constexpr std::string_view OVERLAY_NAME = "TeleportOverlay";
constexpr int OVERLAY_LAYER = 999;
constexpr float OVERLAY_DIM = 0.7f;
constexpr int OVERLAY_FONT_SIZE = 36;
constexpr std::string_view DEFAULT_TEXT = "传送中...";

/// A path a portal or a teleport may open: a scene path ("scenes/X") with a scene behind it.
bool is_scene_target(std::string_view path);

/// Changes the scene to `path` behind the overlay with `label` ("传送中..." when empty).
/// Callers ask for it at the end of the frame (teleport_deferred).
void teleport_to_file(eng::SceneTree& tree, const std::string& path, const std::string& label = {});
/// Asks for teleport_to_file at the end of this frame; the change counts as under way from now.
void teleport_deferred(eng::SceneTree& tree, std::string path, std::string label = {});

/// A scene change is under way: loading, or built and waiting for the end of the frame.
bool is_teleporting();
/// A change is under way or asked for this frame: no second one may start.
bool is_busy();

void _show_overlay(eng::SceneTree& tree, const std::string& text);
void _hide_overlay(eng::SceneTree& tree);

/// Tests choose whether the teleport takes the headless path; nullopt follows the command line.
void set_headless_override(std::optional<bool> headless);
/// Idle again, without an overlay of its own (a new game, tests).
void reset();

}  // namespace game::teleport_manager
