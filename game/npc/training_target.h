#pragma once
// The training dummy (`scripts/target`): a motionless target with its hit points shown
// over it, which attacks and skills wear down. Scenes place it; it never moves, never
// fights back, has no regeneration and no reset, shows every hit as a rising number and
// is removed from the world when its hit points reach 0. It belongs to no side (no
// group `player` or `npc`, no owner, faction or race), so every unit counts it an enemy;
// the player's automatic combat spares it as it spares humans.
//
// It takes hits without defence, shields or elements: a plain hit costs its amount, a
// skill hit at least 1. Poison and burn may mark it but never drain it: it has no
// per-frame step to tick them.

#include <memory>

#include <glm/vec4.hpp>

#include "engine/core/random.h"
#include "engine/core/var.h"
#include "engine/physics/static_body_3d.h"
#include "engine/scene/state_digest.h"
#include "game/base/combat_unit.h"

namespace eng {
class Label3D;
}

namespace game {

class TrainingTarget : public eng::StaticBody3D, public CombatUnit, public eng::DigestSource {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/target";
    static constexpr const char* SCENE_PATH = "scenes/TrainingTarget";
    static constexpr const char* MODEL_PATH = "kenney_mini-forest_1.0/Models/GLB format/target.glb";
    static constexpr const char* MODEL_LOAD_ERROR = "无法加载靶子模型: ";
    /// Collision layer 2: hit masks 6 and 7 find it.
    static constexpr uint32_t LAYER = 2;
    static constexpr const char* GROUP = "target";
    /// The body's box, whatever the model's scale.
    static constexpr glm::vec3 BOX_SIZE{0.6f, 1.5f, 0.4f};
    static constexpr float LABEL_HEIGHT = 1.8f;
    static constexpr glm::vec4 HP_EMPTY_COLOR{1.0f, 0.2f, 0.2f, 1.0f};
    static constexpr glm::vec4 HP_FULL_COLOR{0.2f, 1.0f, 0.3f, 1.0f};
    static constexpr glm::vec4 HIT_COLOR{1.0f, 0.85f, 0.2f, 1.0f};
    static constexpr glm::vec4 CRIT_COLOR{1.0f, 0.6f, 0.1f, 1.0f};
    static constexpr double NUMBER_SECONDS = 0.8;
    static constexpr float NUMBER_RISE = 1.2f;

    /// Exports: `max_hp` (default 100), `target_scale` (default 2.5).
    explicit TrainingTarget(const eng::Dict& exports = eng::Dict());

    double max_hp = 100.0;
    double target_scale = 2.5;

    /// A plain hit: no defence or minimum; a negative amount counts as 0.
    double take_damage(double amount, eng::Node* attacker = nullptr, bool is_crit = false,
                       std::string_view skill_id = {}) override;
    /// A skill hit: max(1, phys + magic), then as a plain hit.
    double take_skill_damage(double phys, double magic, eng::Node* attacker = nullptr, bool is_crit = false,
                             std::string_view skill_id = {}) override;
    bool declares_skill_id() const override { return false; }
    double hp() const override { return _hp; }

    /// The label's text and colour now.
    eng::Label3D* hp_label() const;
    /// The colour of the hit-point label at a ratio of the maximum (clamped to 0..1).
    static glm::vec4 label_colour(double ratio);

    void write_digest(eng::StateDigest& digest) const override;

protected:
    void _ready() override;

private:
    double lose(double amount, bool is_crit);
    void refresh_label();
    void float_number(double amount, bool is_crit);

    double _hp = 100.0;
    eng::NodeRef<eng::Label3D> _hp_label;
    eng::Rng rng_;
};

}  // namespace game
