#pragma once
// What the main menu hands to the run state before the first scene opens: on
// continue, every module restores its part of the save in the order of the save
// sections; on a new game, every section is reset, the chosen hero is set and the
// day's hunt and commission monsters are picked for its start level.
// The screens (buttons, dialogs, the warm-up wait) are the main menu's.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/base/save_system.h"

namespace eng {
class SceneTree;
}

namespace game::menu_flow {

/// First scene of a new game; fallback scene of a continue.
constexpr std::string_view NEXT_SCENE = "scenes/ForestCamp";
/// Character types of the first scene whose models are warmed at start.
constexpr std::array<std::string_view, 3> CAMP_WARM_TYPES = {"chicken", "cat", "hunter"};

/// Whether a path names one of the game's scenes: a scene path ("scenes/X") whose file is in the data.
/// @note Anything else (other folders, "..", absolute or virtual paths, a missing file) is not a scene,
///       so a path read from a save can never open an arbitrary file.
bool is_known_scene(std::string_view path);
/// Whether a scene path names a place of the world a continue may open: a scene of the world
/// map, a cave, the dungeon or the practice ground.
bool is_world_place(std::string_view path);

/// The save as one visit of the main menu sees it: read at the first question and kept,
/// so the file is parsed once per visit and a refused save logs its line once.
class MenuSave {
public:
    /// The kept read; the first call reads the save.
    const save_system::LoadedSave& get();
    /// Forgets the kept read (the cloud download replaced the save), so the next question reads again.
    void forget() { read_.reset(); }

private:
    std::optional<save_system::LoadedSave> read_;
};

struct ContinueResult {
    enum class Kind {
        NoSave,       ///< nothing to continue
        Rejected,     ///< the save system refused the save; `reason` says why
        NoCharacter,  ///< a save without a hero: nothing changed
        Ready,        ///< the run state holds the save; open `scene`
    };
    Kind kind = Kind::NoSave;
    std::string reason;
    std::string save_version;  ///< for a save refused as too new: the version that wrote it
    std::string scene;
};

/// Hands a read of the save to the run state (nothing is touched unless the result is Ready).
ContinueResult restore_saved_game(const eng::SceneTree* tree, const save_system::LoadedSave& save);
/// The same with a fresh read.
ContinueResult restore_saved_game(const eng::SceneTree* tree);

/// The rejected-save dialog's message for a refusal reason: two paragraphs. `saved` is the
/// version that wrote a save refused as too new, or why an unreadable one could not be read.
std::string _rejected_save_message(std::string_view reason, std::string_view saved = {});

/// Resets every save section (the town of `tree`'s root among them), starts the day, sets the
/// chosen hero and picks the day's hunt and commission monsters for the hero's start level;
/// returns that level.
int prepare_new_game(const eng::SceneTree* tree, std::string_view character_id);

/// The paths warmed as critical at the main menu's start: the first scenes, the camp's
/// character models, every hero model, then what `continue_warmup_paths` gives for the save.
std::vector<std::string> start_warmup_paths(const eng::Dict& saved);
/// The scene the save record names, when it exists, followed by the deep forest's models
/// when that scene is the deep forest; empty for an empty record.
std::vector<std::string> continue_warmup_paths(const eng::Dict& saved);

}  // namespace game::menu_flow
