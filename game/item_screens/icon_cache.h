#pragma once
// The pictures one screen shows, each read from its file once: the trading and skill screens
// rebuild their rows on every refresh, and decoding every icon again each time cost more
// than the rest of the rebuild.

#include <memory>
#include <string>
#include <unordered_map>

#include "game/hud/hud_images.h"

namespace game {

class IconCache {
public:
    /// The picture at the path, or null (remembered too) when there is none.
    std::shared_ptr<eng::ui::ImageTexture> get(const std::string& path) {
        if (path.empty()) return nullptr;
        auto it = icons_.find(path);
        if (it == icons_.end()) it = icons_.emplace(path, hud_images::load(path)).first;
        return it->second;
    }

private:
    std::unordered_map<std::string, std::shared_ptr<eng::ui::ImageTexture>> icons_;
};

}  // namespace game
