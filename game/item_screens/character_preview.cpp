/*
 * Shows a slowly turning model of the player, dressed in the worn equipment, inside a UI control.
 * _ready builds the viewport, light, camera and rig once and loads a model; refresh reloads it
 * only when the wanted path differs or no model is present, then hangs the equipment anew. The
 * model sits under the rig and the attachment points under its skeleton, so turning the rig
 * carries everything along. Without a player the default model is loaded and refresh does nothing.
 */
#include "game/item_screens/character_preview.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/render/camera3d.h"
#include "engine/render/light3d.h"
#include "engine/render/model_instance.h"
#include "engine/render/skeleton3d.h"
#include "engine/render/sub_viewport.h"
#include "game/base/character_catalog.h"
#include "game/items/equipment_mounts.h"
#include "game/items/forge_system.h"
#include "game/player/player.h"

namespace game {

namespace {

struct AttachSpec {
    const char* name;
    const char* bone;
};
// The neck point uses the head bone too, but stays a separate point so that hat and accessory can
// be cleared and mounted independently.
constexpr std::array<AttachSpec, 5> ATTACHMENTS = {{
    {"AttachRight", "arm-right"}, {"AttachLeft", "arm-left"}, {"AttachHead", "head"},
    {"AttachTorso", "torso"}, {"AttachNeck", "head"},
}};
// These values index both ATTACHMENTS and attach_, so the three orders must change together.
enum Point { RIGHT, LEFT, HEAD, TORSO, NECK };

constexpr glm::vec4 BACKGROUND{0.492f, 0.646f, 0.984f, 1.0f};
constexpr glm::vec3 AMBIENT{0.55f, 0.55f, 0.65f};
constexpr float AMBIENT_ENERGY = 0.7f;
constexpr float LIGHT_ENERGY = 0.9f;
// The camera stands 0.2 above its target and 3.4 in front of it, so it looks down by about 3
// degrees.
constexpr glm::vec3 CAMERA_POS{0.0f, 1.0f, 3.4f};
constexpr glm::vec3 CAMERA_LOOK{0.0f, 0.8f, 0.0f};

}  // namespace

CharacterPreview::CharacterPreview() : eng::ui::SubViewportContainer("CharacterPreview") {
    mouse_filter = eng::ui::MouseFilter::Ignore;
    stretch = true;
    scale_view = true;
    // The minimum keeps the preview from shrinking away in a tight layout, while the expand flags
    // let it take spare room.
    set_custom_minimum_size({MIN_W, MIN_H});
    set_h_size_flags(eng::ui::SIZE_EXPAND_FILL);
    set_v_size_flags(eng::ui::SIZE_EXPAND_FILL);
}

// Null has two causes: an unknown place name, or a known place while no model with a skeleton is
// loaded.
eng::BoneAttachment3D* CharacterPreview::attachment(std::string_view place) const {
    if (place == "right") return attach_[RIGHT].get();
    if (place == "left") return attach_[LEFT].get();
    if (place == "hat") return attach_[HEAD].get();
    if (place == "armor") return attach_[TORSO].get();
    if (place == "accessory") return attach_[NECK].get();
    return nullptr;
}

void CharacterPreview::_ready() {
    eng::ui::SubViewportContainer::_ready();
    build_scene();
}

// Each call adds another viewport to the holder, so callers must guard against repeats, as
// build_scene does with built_.
eng::Node3D* preview_world::build(eng::ui::SubViewportContainer& holder, eng::NodeRef<eng::SubViewport>& view_ref) {
    auto* view = holder.make_child<eng::SubViewport>("PreviewWorld");
    view->size = {CharacterPreview::VIEW_SIZE, CharacterPreview::VIEW_SIZE};
    // Drawn while its screen shows: a hidden turning hero would cost a frame its draws for
    // nothing. The screen may be hidden already (built hidden for a reader before its first
    // opening, with no layout pass to tell the view), so the view starts from it.
    view->render_target_update_mode = eng::SubViewport::UpdateMode::WhenVisible;
    view->transparent_bg = false;
    view_ref = view;
    view->visible = holder.is_visible_in_tree();

    auto* env = view->make_child<eng::WorldEnvironment>();
    env->environment.background = BACKGROUND;
    env->environment.ambient_color = AMBIENT;
    env->environment.ambient_energy = AMBIENT_ENERGY;

    auto* light = view->make_child<eng::DirectionalLight3D>("Light");
    light->set_rotation_degrees({-45.0f, -30.0f, 0.0f});
    light->light_energy = LIGHT_ENERGY;
    light->shadow_enabled = false;

    auto* camera = view->make_child<eng::Camera3D>("Camera");
    camera->fov = CharacterPreview::FOV;
    camera->set_position(CAMERA_POS);
    camera->current = true;
    auto* rig = view->make_child<eng::Node3D>("Rig");
    // Aimed only after set_position, since the direction depends on where the camera stands.
    camera->look_at(CAMERA_LOOK);
    return rig;
}

void CharacterPreview::build_scene() {
    // built_ stays true even if the model fails to load. The world is then kept, and refresh tries
    // the model again because model_ is empty.
    if (built_) return;
    built_ = true;
    rig_ = preview_world::build(*this, view_);
    build_model();
}

void CharacterPreview::build_model() {
    if (eng::Node3D* old = model_.get()) old->queue_free();
    // All references into the old model are dropped before loading, so a failed load leaves none
    // of them behind. The attachment points belonged to its skeleton and go with it.
    model_.reset();
    skeleton_.reset();
    for (auto& point : attach_) point.reset();

    const Player* p = player_ref.get();
    model_path_ = p && !p->_model_path.empty() ? p->_model_path : character_catalog::default_model_path();
    std::unique_ptr<eng::Node> loaded = kenney_characters_mount::load_model(*this, model_path_);
    // loaded still owns the node here, so returning on a failed cast or a missing rig frees it.
    // Ownership passes to the rig only after release.
    auto* model = dynamic_cast<eng::Node3D*>(loaded.get());
    eng::Node3D* rig = rig_.get();
    if (!model || !rig) {
        eng::log::error(std::string(MODEL_LOAD_ERROR) + model_path_);
        return;
    }
    loaded.release();
    rig->add_child(std::unique_ptr<eng::Node3D>(model));
    model->set_scale(glm::vec3(MODEL_SCALE));
    model_ = model;
    eng::Skeleton3D* skeleton = eng::find_skeleton(model);
    // A model without a skeleton still stands and turns, but has no attachment points; refresh
    // then stops before mounting.
    if (!skeleton) return;
    skeleton_ = skeleton;
    for (size_t i = 0; i < ATTACHMENTS.size(); ++i)
        attach_[i] = skeleton->add_child(std::make_unique<eng::BoneAttachment3D>(ATTACHMENTS[i].name, ATTACHMENTS[i].bone));
}

void CharacterPreview::refresh() {
    const Player* p = player_ref.get();
    if (!built_ || !p) return;
    // Uses the same fallback as build_model; otherwise a player with an empty path would never
    // match model_path_ and would reload on every refresh.
    const std::string wanted = p->_model_path.empty() ? character_catalog::default_model_path() : p->_model_path;
    if (!model_ || wanted != model_path_) build_model();
    if (!skeleton_) return;
    mount_places();
}

// Needs a live player, which refresh has checked. Each place is cleared before its stats are
// looked at, so an item taken off disappears even though nothing replaces it.
void CharacterPreview::mount_places() {
    const Player& p = *player_ref.get();
    namespace mounts = kenney_characters_mount;
    const auto clear = [](eng::BoneAttachment3D* point) {
        if (point)
            for (eng::Node* child : point->children()) child->queue_free();
    };

    for (const bool right : {true, false}) {
        eng::BoneAttachment3D* point = attach_[right ? RIGHT : LEFT].get();
        const eng::Dict& stats = right ? p.equip_right_stats : p.equip_left_stats;
        const std::string type = eng::text(stats, "type");
        clear(point);
        // A hand with stats but no type stays empty, whereas the places below fall back to a
        // default model.
        if (stats.empty() || type.empty()) continue;
        // The enhancement glow is given to hand items only, and only when a model was really hung.
        if (eng::Node3D* item = mounts::hang_mount(point, mounts::get_weapon_mount(type, right ? "right" : "left"),
                                                   ITEM_LOAD_ERROR))
            forge_system::apply_glow(item, forge_system::get_enhance(stats));
    }

    // The three body places differ only in these values, so one loop serves them. stats refers to
    // the player's own dictionary and is used only during that loop.
    struct Gear {
        Point point;
        const eng::Dict& stats;
        mounts::Mount (*mount)(const std::string&);
        const char* fallback;
    };
    for (const Gear& gear : {Gear{HEAD, p.equip_hat_stats, &mounts::get_hat_mount, "hat"},
                             Gear{TORSO, p.equip_armor_stats, &mounts::get_armor_mount, "armor_golden"},
                             Gear{NECK, p.equip_accessory_stats, &mounts::get_accessory_mount, "necklace"}}) {
        eng::BoneAttachment3D* point = attach_[gear.point].get();
        clear(point);
        if (gear.stats.empty()) continue;
        const std::string type = eng::text(gear.stats, "type");
        // Armour that has stats but no type, for example, is shown as "armor_golden".
        mounts::hang_mount(point, gear.mount(type.empty() ? std::string(gear.fallback) : type), ITEM_LOAD_ERROR);
    }
}

void CharacterPreview::_process(double delta) {
    eng::ui::SubViewportContainer::_process(delta);
    // Hidden time is not made up for: the hero goes on from the angle where it stopped.
    if (!spin || !is_visible()) return;
    // Scaling by delta keeps the speed independent of the frame rate; at 0.6 radians per second a
    // full turn takes about 10.5 seconds.
    if (eng::Node3D* rig = rig_.get()) rig->rotate_y(float(SPIN_SPEED * delta));
}

}  // namespace game
