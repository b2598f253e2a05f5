#pragma once
// The development scene of the player body (`scripts/player_demo`, scene
// `scenes/PlayerDemo`): it stands a catalogue hero from `scenes/Player` on its ground
// wearing the given hand item and hat, with its labels and HUD, as a scene driver would.

#include <string>

#include "engine/core/var.h"
#include "engine/scene/node3d.h"

namespace game {

class Player;

class PlayerDemo : public eng::Node3D {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/player_demo";

    /// Exports: `character_id` (default the first hero of the catalogue), `right` (the
    /// right hand's item type, default "sword"), `hat` (default "hat").
    explicit PlayerDemo(const eng::Dict& exports = eng::Dict());

    std::string character_id;
    std::string right;
    std::string hat;

    /// The body the demo stood up, or null.
    Player* player() const;

protected:
    void _ready() override;

private:
    eng::NodeRef<> player_;
};

}  // namespace game
