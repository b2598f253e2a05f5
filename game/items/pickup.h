#pragma once
// One item lying in the world (`scripts/pickup`, scene `scenes/Pickup`): a trigger box
// on the ground that carries an item type, a count and the item's stats, shows the
// item's own model slowly turning with its name floating above, and hands the item to
// the first body that walks in and takes it (an ItemCollector). It lies steady for 58 s,
// blinks for 2 s, fades for 3 s and is gone at 63 s; it is never saved.
//
// Spawners set `pickup_type`, `amount` and `equip_stats`, add it to the scene and then
// set its position: the first physics step settles it on the ground again.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/var.h"
#include "engine/physics/area_3d.h"

namespace eng {
class CollisionShape3D;
class GeometryInstance3D;
class Label3D;
}  // namespace eng

namespace game {

class Pickup : public eng::Area3D {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/pickup";
    static constexpr const char* SCENE_PATH = "scenes/Pickup";
    /// The trigger watches the player's collision layer and sits on none itself.
    static constexpr uint32_t WATCHED_MASK = 1;
    static constexpr glm::vec3 TRIGGER_SIZE{1.0f, 1.2f, 1.0f};
    static constexpr float LABEL_GAP = 0.35f;
    static constexpr int LABEL_FONT_SIZE = 48;
    static constexpr int LABEL_OUTLINE_SIZE = 14;
    static constexpr glm::vec4 LABEL_COLOR{1.0f, 0.95f, 0.6f, 1.0f};
    /// A resting point closer than this (squared) to where the pickup stands is not a move.
    static constexpr float PLACE_EPSILON_SQ = 0.0001f;
    static constexpr const char* NO_MODEL_ERROR = "未知 pickup_type（equipment.json 无 model 字段）: ";
    static constexpr const char* MODEL_LOAD_ERROR = "无法加载拾取物模型: ";

    /// Exports: every setting below by its name.
    explicit Pickup(const eng::Dict& exports = eng::Dict());

    std::string pickup_type = "bow";  ///< the item type id
    int64_t amount = 1;               ///< how many items it stands for
    eng::Dict equip_stats;            ///< the item's stats, handed over unchanged
    float float_height = 0.5f;        ///< height of the model and the trigger above the origin
    float spin_speed = 90.0f;         ///< degrees per second about the vertical axis
    float lifetime = 60.0f;           ///< seconds before fading starts
    float fade_duration = 3.0f;       ///< seconds of fading; removed at lifetime + fade_duration
    float blink_duration = 5.0f;      ///< blinking starts this long before removal
    float blink_hz = 3.0f;            ///< blinks per second

    /// Seconds lived, summed from physics steps (tests may set it).
    double _age = 0.0;
    /// Whether the resting point has been settled.
    bool _placed = false;

    /// Offers the item to a body: a character body that is an ItemCollector takes it or not.
    /// @note Handed over once: after a body took it, no other contact takes it again.
    void _on_body_entered(eng::CollisionObject3D* body);

    /// The model, or null when the type has none or it did not load.
    eng::Node3D* visual() const;
    eng::Label3D* label() const;
    /// Whether a body took the item (the pickup is then on its way out).
    bool taken() const { return taken_; }

protected:
    void _ready() override;
    void _physics_process(double delta) override;

private:
    void build_visual();
    void build_label();
    void settle();
    void offer_to_overlapping_bodies();
    void set_shown(bool shown);

    eng::NodeRef<eng::Node3D> visual_;
    eng::NodeRef<eng::Label3D> label_;
    eng::NodeRef<eng::CollisionShape3D> trigger_;
    std::vector<eng::NodeRef<eng::GeometryInstance3D>> geometry_;
    bool taken_ = false;
    /// Bodies offered the item by the first step's overlap pass, and that step: the enter
    /// report of the same step is the same contact, not a new one.
    std::vector<eng::NodeId> offered_on_first_step_;
    int64_t first_step_frame_ = -1;
};

}  // namespace game
