/*
 * Resolves a picture's path and loads the file; an empty path, an empty resolved path or a missing
 * file gives null before the loader is called.
 */
#include "game/hud/hud_images.h"

#include "engine/core/files.h"
#include "engine/core/paths.h"

namespace game::hud_images {

bool exists(const std::string& path) {
    if (path.empty()) return false;
    const std::string file = eng::paths::resolve(path);
    return !file.empty() && eng::files::exists(file);
}

std::shared_ptr<eng::ui::ImageTexture> load(const std::string& path) {
    if (!exists(path)) return nullptr;
    return eng::ui::ImageTexture::load(eng::paths::resolve(path));
}

}  // namespace game::hud_images
