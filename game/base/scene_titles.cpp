/*
 * Turns a scene path into the text a player sees, loading the title table through DataLoader on
 * each call and falling back to the id.
 */
#include "game/base/scene_titles.h"

#include "engine/core/var.h"
#include "game/base/data_loader.h"

namespace game::scene_titles {

std::string_view scene_id(std::string_view scene_path) {
    const size_t slash = scene_path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? scene_path : scene_path.substr(slash + 1);
    // Cuts at the last dot, so "scenes/A.b.tscn" gives "A.b".
    if (const size_t dot = name.find_last_of('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    return name;
}

std::string title_of(std::string_view scene_path) {
    const std::string id(scene_id(scene_path));
    const eng::Var table = DataLoader::load_json(std::string(TITLES_PATH));
    const std::string title = table.is_dict() ? eng::text(table.as_dict(), id) : std::string();
    return title.empty() ? id : title;
}

}  // namespace game::scene_titles
