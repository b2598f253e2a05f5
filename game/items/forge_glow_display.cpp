/*
 * Takes the level from the exports at construction and hands it to `forge_system::apply_glow` when
 * ready.
 */
#include "game/items/forge_glow_display.h"

#include "game/items/forge_system.h"

namespace game {

ForgeGlowDisplay::ForgeGlowDisplay(const eng::Dict& exports)
    : eng::Node3D("ForgeGlowDisplay"), enhance(eng::whole(exports, "enhance", 10)) {}

void ForgeGlowDisplay::_ready() { forge_system::apply_glow(this, enhance); }

}  // namespace game
