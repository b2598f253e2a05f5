#pragma once
// The turning hero of the inventory screen: the player's character model in a 3D world of
// its own (a fixed 384 × 384 view, drawn at the control's size), wearing the hand items,
// hat, armour and accessory the player wears now. It ignores the pointer and changes
// nothing; the screen calls `refresh` after every change of the equipment.

#include <array>
#include <string>

#include "engine/ui/viewport_container.h"

namespace eng {
class BoneAttachment3D;
class Node3D;
class Skeleton3D;
class SubViewport;
}  // namespace eng

namespace game {

class Player;

namespace preview_world {
/// The turning-model world of the item and pet screens under `holder`: a 384 × 384 view
/// drawn every frame on an opaque sky blue, its ambient and directional light, the camera
/// at (0, 1, 3.4) looking at (0, 0.8, 0), and an empty rig at the origin, which it returns.
eng::Node3D* build(eng::ui::SubViewportContainer& holder, eng::NodeRef<eng::SubViewport>& view);
}  // namespace preview_world

class CharacterPreview : public eng::ui::SubViewportContainer {
public:
    static constexpr int VIEW_SIZE = 384;
    static constexpr float MIN_W = 220;
    static constexpr float MIN_H = 240;
    static constexpr float MODEL_SCALE = 1.6f;
    static constexpr float FOV = 32.0f;
    /// Radians per second about the vertical axis.
    static constexpr double SPIN_SPEED = 0.6;
    static constexpr const char* MODEL_LOAD_ERROR = "角色预览：无法加载角色模型: ";
    static constexpr const char* ITEM_LOAD_ERROR = "角色预览：无法加载模型: ";

    CharacterPreview();
    const char* kind() const override { return "CharacterPreview"; }

    eng::NodeRef<Player> player_ref;

    /// Matches the model to the player's character and mounts what the player wears.
    void refresh();

    eng::SubViewport* view() const { return view_.get(); }
    eng::Node3D* rig() const { return rig_.get(); }
    eng::Node3D* model() const { return model_.get(); }
    const std::string& model_path() const { return model_path_; }
    /// The attachment point of a place ("right", "left", "hat", "armor", "accessory"), or null.
    eng::BoneAttachment3D* attachment(std::string_view place) const;
    bool spin = true;

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    void build_scene();
    void build_model();
    void mount_places();

    bool built_ = false;
    eng::NodeRef<eng::SubViewport> view_;
    eng::NodeRef<eng::Node3D> rig_;
    eng::NodeRef<eng::Node3D> model_;
    std::string model_path_;
    eng::NodeRef<eng::Skeleton3D> skeleton_;
    /// Right hand, left hand, head, torso, neck.
    std::array<eng::NodeRef<eng::BoneAttachment3D>, 5> attach_;
};

}  // namespace game
