#include "game/world/teleport_manager.h"

#include <memory>

#include "engine/core/command_line.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/task.h"
#include "engine/io/resource_loader.h"
#include "engine/scene/scene_files.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/label.h"
#include "engine/ui/texture_rect.h"
#include "game/world/scene_portal.h"

namespace game::teleport_manager {

namespace {

bool g_is_teleporting = false;
int g_requests_waiting = 0;
std::optional<bool> g_headless_override;
eng::NodeRef<> g_overlay;

bool headless() { return g_headless_override ? *g_headless_override : eng::cmdline::headless(); }

// The change is through once the new scene is in the tree; its driver has read the arrival by then.
void finish_when_scene_changes(eng::SceneTree& tree) {
    tree.scene_changed.connect_once(
        [](eng::Node*) {
            g_is_teleporting = false;
            scene_portal::commit_pending_change();
        },
        tree.root());
}

// Nothing changes: the player stays, and what waited for the new scene is given back.
void give_up() {
    g_is_teleporting = false;
    scene_portal::undo_pending_change();
}

void change_now(eng::SceneTree& tree, const std::string& path) {
    if (tree.change_scene_to_file(path)) finish_when_scene_changes(tree);
    else give_up();  // the tree has logged the loader's reason
}

std::shared_ptr<eng::scene_files::PackedScene> packed_in_cache(const std::string& path) {
    return std::dynamic_pointer_cast<eng::scene_files::PackedScene>(eng::resources().cached(path));
}

// Builds the loaded target and hands it to the tree; false (with the reason logged) when it does not build.
bool change_to_packed(eng::SceneTree& tree, const std::string& path, const eng::scene_files::PackedScene& packed) {
    std::string error;
    std::unique_ptr<eng::Node> scene = eng::scene_files::instantiate(packed, &error);
    if (!scene) {
        eng::log::error(error);
        return false;
    }
    tree.change_scene_to_node(std::move(scene), path);
    finish_when_scene_changes(tree);
    return true;
}

eng::Task wait_for_load(eng::SceneTree& tree, std::string path) {
    eng::ResourceLoader& loader = eng::resources();
    for (;;) {
        // The load is looked at once per frame, from the frame after the request on.
        co_await eng::next_frame();
        const eng::LoadStatus status = loader.load_threaded_get_status(path);
        if (status == eng::LoadStatus::Loaded) break;
        // A refused request or a failed load ends the wait; only a load in progress is waited for.
        if (status != eng::LoadStatus::InProgress) {
            eng::log::error("SceneTeleport: 后台加载失败 " + path + "，回退同步切");
            // The synchronous change keeps the flag until the new scene is in, or gives up.
            _hide_overlay(tree);
            change_now(tree, path);
            co_return;
        }
    }
    std::shared_ptr<eng::scene_files::PackedScene> packed = packed_in_cache(path);
    if (!packed || !change_to_packed(tree, path, *packed)) give_up();
    _hide_overlay(tree);
}

}  // namespace

bool is_scene_target(std::string_view path) {
    return eng::scene_files::is_scene_path(path) && eng::resources().exists(path);
}

void teleport_to_file(eng::SceneTree& tree, const std::string& path, const std::string& label) {
    // 1. A second request during a change is dropped without a word.
    if (g_is_teleporting) return;
    // 2.
    if (path.empty() || !is_scene_target(path)) {
        eng::log::warning("SceneTeleport: 目标场景不存在 " + path);
        scene_portal::undo_pending_change();
        return;
    }
    // 4. Without a display the change is synchronous and shows nothing.
    if (headless()) {
        g_is_teleporting = true;
        change_now(tree, path);
        return;
    }
    // 5. A target the loader already holds changes at once, without an overlay.
    g_is_teleporting = true;
    if (std::shared_ptr<eng::scene_files::PackedScene> packed = packed_in_cache(path)) {
        if (!change_to_packed(tree, path, *packed)) give_up();
        return;
    }
    // 6, 7.
    _show_overlay(tree, label.empty() ? std::string(DEFAULT_TEXT) : label);
    eng::resources().evict(path);  // a copy cached as plain bytes is no scene to build from
    eng::resources().load_threaded_request(path, eng::scene_files::PACKED_SCENE_HINT);
    // 9, 10. The old scene runs on under the overlay; the load is looked at once per frame.
    tree.root()->start(wait_for_load(tree, path));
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

void _show_overlay(eng::SceneTree& tree, const std::string& text) {
    // Gone at once, so the new layer gets the name.
    if (eng::Node* old = tree.root()->find_child(OVERLAY_NAME, false)) tree.root()->remove_child(old);
    auto* layer = tree.root()->make_child<eng::ui::CanvasLayer>(std::string(OVERLAY_NAME), OVERLAY_LAYER);

    auto* dim = layer->make_child<eng::ui::ColorRect>("Dim", eng::ui::Color(0.0f, 0.0f, 0.0f, OVERLAY_DIM));
    dim->set_full_rect();
    dim->mouse_filter = eng::ui::MouseFilter::Ignore;  // the old scene keeps its input meanwhile

    auto* label = layer->make_child<eng::ui::Label>("Text");
    label->set_full_rect();
    label->set_text(text);
    label->set_horizontal_alignment(eng::ui::HAlign::Center);
    label->set_vertical_alignment(eng::ui::VAlign::Center);
    label->set_font_size(OVERLAY_FONT_SIZE);
    label->set_font_color(eng::ui::Color(1.0f, 1.0f, 1.0f, 1.0f));
    label->set_shadow(eng::ui::Color(0.0f, 0.0f, 0.0f, 1.0f), {2.0f, 2.0f});
    label->mouse_filter = eng::ui::MouseFilter::Ignore;
    g_overlay = layer;
}

void _hide_overlay(eng::SceneTree& tree) {
    if (eng::Node* old = tree.root()->find_child(OVERLAY_NAME, false)) old->queue_free();
    g_overlay.reset();
}

void set_headless_override(std::optional<bool> headless) { g_headless_override = headless; }

void reset() {
    g_is_teleporting = false;
    g_requests_waiting = 0;
    if (eng::Node* overlay = g_overlay.get()) overlay->queue_free();
    g_overlay.reset();
}

}  // namespace game::teleport_manager
