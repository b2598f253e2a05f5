#pragma once
// A model shown with the forge glow of a fixed enhancement level (`scripts/forge_glow`):
// the glow is put on the models below this node when it enters the scene, as the player
// body puts it on a weapon it mounts. For showcase scenes such as the render demo.

#include <cstdint>

#include "engine/core/var.h"
#include "engine/scene/node3d.h"

namespace game {

class ForgeGlowDisplay : public eng::Node3D {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/forge_glow";

    /// Exports: `enhance`, the enhancement level whose glow is shown (default 10).
    explicit ForgeGlowDisplay(const eng::Dict& exports = eng::Dict());

    int64_t enhance;

protected:
    void _ready() override;
};

}  // namespace game
