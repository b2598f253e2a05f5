#include "game/world/teleport_manager.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/resource_loader.h"
#include "engine/scene/scene_files.h"
#include "game/world/scene_portal.h"

namespace game::teleport_manager {

namespace {

bool g_is_teleporting = false;
int g_requests_waiting = 0;

}  // namespace

bool is_scene_target(std::string_view path) {
    return eng::scene_files::is_scene_path(path) && eng::resources().exists(path);
}

void teleport_to_file(eng::SceneTree& tree, const std::string& path, const std::string& label) {
    if (g_is_teleporting) return;
    if (path.empty() || !is_scene_target(path)) {
        eng::log::warning("SceneTeleport: 目标场景不存在 " + path);
        // The arrival was meant for that scene: this one keeps its player where they stand.
        scene_portal::set_has_pending_arrival(false);
        return;
    }
    (void)label;  // the loading overlay comes with the world scenes' teleport
    g_is_teleporting = true;
    if (!tree.change_scene_to_file(path)) {
        g_is_teleporting = false;
        scene_portal::set_has_pending_arrival(false);
        return;
    }
    tree.scene_changed.connect_once([](eng::Node*) { g_is_teleporting = false; }, tree.root());
}

void teleport_deferred(eng::SceneTree& tree, std::string path, std::string label) {
    ++g_requests_waiting;
    tree.call_deferred([&tree, path = std::move(path), label = std::move(label)] {
        --g_requests_waiting;
        teleport_to_file(tree, path, label);
    });
}

bool is_teleporting() { return g_is_teleporting; }
bool is_busy() { return g_is_teleporting || g_requests_waiting > 0; }

void reset() {
    g_is_teleporting = false;
    g_requests_waiting = 0;
}

}  // namespace game::teleport_manager
