#pragma once
// The one screen of a game started in a user folder another game is using: it says so and
// offers to quit. Nothing else is built, so nothing is read from or written to the folder.

#include <memory>
#include <string>

#include "engine/ui/control.h"

namespace eng {
class SceneTree;
}

namespace game {

class FolderInUseNotice : public eng::ui::Control {
public:
    explicit FolderInUseNotice(std::string message);
    void _ready() override;

private:
    std::string _message;
};

/// Opens the notice as the run's only scene; its button ends the run with `exit_code`.
void open_folder_in_use_notice(eng::SceneTree& tree, const std::string& message, int exit_code);

}  // namespace game
