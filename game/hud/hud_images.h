#pragma once
// Pictures the HUD shows by path: resolved against the game's data, loaded when the file
// exists, null otherwise (the caller draws its fallback).

#include <memory>
#include <string>

#include "engine/ui/texture.h"

namespace game::hud_images {

std::shared_ptr<eng::ui::ImageTexture> load(const std::string& path);
/// Whether a picture file exists at the path.
bool exists(const std::string& path);

}  // namespace game::hud_images
