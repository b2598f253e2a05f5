#include "game/store_platform/cloud_save.h"

#include "game/store_platform/store_plugin.h"
#include "game/store_platform/taptap_sdk.h"

namespace game::cloud_save {

namespace {

bool g_queued = false;
std::string g_save_uuid;

}  // namespace

void upload_all_guarded(const eng::SceneTree* tree) {
    const TapTapSDK* sdk = taptap_sdk(tree);
    if (!sdk || !sdk->is_logged_in()) {
        g_queued = true;
        return;
    }
    upload_all(tree);
}

void upload_all(const eng::SceneTree* tree) {
    // The plug-in offers no cloud archives yet: with or without it, nothing leaves the device.
    if (!store_plugin(tree)) return;
}

bool upload_queued() { return g_queued; }

const std::string& save_uuid() { return g_save_uuid; }

void set_save_uuid(std::string uuid) { g_save_uuid = std::move(uuid); }

void reset() {
    g_queued = false;
    g_save_uuid.clear();
}

}  // namespace game::cloud_save
