#include "game/store_platform/cloud_save.h"

#include "game/store_platform/store_plugin.h"

namespace game::cloud_save {

void upload_all_guarded(const eng::SceneTree* tree) { upload_all(tree); }

void upload_all(const eng::SceneTree* tree) {
    // The plug-in offers no cloud archives yet: with or without it, nothing leaves the device.
    if (!store_plugin(tree)) return;
}

}  // namespace game::cloud_save
