#pragma once
// The monster body (`scripts/monster`, scene `scenes/Monster`): the character body fitted
// to the monster pack's models. Its capsule and labels are sized from the model's bounds,
// its attachment points found by lists of candidate bones, and its animations by aliases
// of the pack's clip names ("CharacterArmature|Bite_Front" plays for "attack").
// Everything else (state machine, combat, threat) is the character body's.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "game/npc/npc.h"

namespace game {

class Monster : public Npc {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/monster";
    static constexpr const char* SCENE_PATH = "scenes/Monster";
    static constexpr const char* MODEL_LOAD_ERROR = "无法加载怪物模型: ";
    static constexpr const char* NO_SKELETON_WARNING = "[Monster] 模型没有骨骼，装备无法挂载: ";

    /// One canonical animation and the clip tails tried for it, in order.
    struct Alias {
        std::string_view name;
        std::array<std::string_view, 6> tails;
    };
    static constexpr std::array<Alias, 5> ANIM_ALIASES = {{
        {"idle", {"idle", "dance"}},
        {"walk", {"walk", "run"}},
        {"die", {"death"}},
        {"attack", {"bite_front", "punch", "weapon", "attack"}},
        {"hit", {"hitrecieve", "hitreact"}},
    }};
    static constexpr std::array<std::string_view, 4> ANIM_LOOP_TAILS = {"idle", "dance", "walk", "run"};
    static constexpr std::array<std::string_view, 4> RIGHT_HAND_BONES = {"Hand.R", "arm-right", "Torso", "Body"};
    static constexpr std::array<std::string_view, 2> HEAD_BONES = {"Head", "head"};
    static constexpr std::array<std::string_view, 2> TORSO_BONES = {"Torso", "Body"};

    static constexpr const char* GEAR_LOAD_ERROR = "无法加载怪物装备模型: ";

    /// Where a gear model hangs: its model, the item type (for its material), and its
    /// offset, rotation (degrees, about one axis at most) and scale relative to the point,
    /// or, with `model_space`, measured in the body model's own space.
    struct GearMount {
        std::string path;
        std::string equip_type;
        glm::vec3 offset{0.0f};
        glm::vec3 rot_deg{0.0f};
        glm::vec3 scale{1.0f};
        bool model_space = false;
    };

    /// Exports: those of the character body and `model_y`, `equip_scale`, `label_base`.
    explicit Monster(const eng::Dict& exports = eng::Dict());

    float model_y = 0.0f;       ///< the model's height inside the body
    double equip_scale = 1.0;   ///< extra factor on mounted gear
    double label_base = -1.0;   ///< the labels' height; negative: from the capsule
    double _cap_radius = 0.0;   ///< the model-sized capsule (reach and the shield sphere read it)
    double _cap_center_y = 0.0;
    double _cap_top_y = 0.0;

    /// The character body's configuration, then `model_scale`, `model_y`, `equip_scale`
    /// and `label_base` of the entry.
    void apply_type_config(std::string_view type_id) override;
    double _label_base() const override;
    /// The model-sized capsule's radius once built: a hit reaches the body there.
    double reach_radius() const override;
    void _refresh_shield_visual() override;
    std::string _resolve_anim(std::string_view name) const override;
    void _set_looped(const std::vector<std::string>& names) override;
    void _on_anim_finished(std::string_view anim_name) override;

    /// The variant's alias table and looping tails.
    virtual std::span<const Alias> _aliases() const { return ANIM_ALIASES; }
    virtual std::span<const std::string_view> _loop_tails() const { return ANIM_LOOP_TAILS; }
    /// The clip name's part after the last "|", then after the last "/", lower-cased.
    static std::string _anim_tail(std::string_view full_name);
    /// The same part as it is written.
    static std::string_view _anim_tail_as_written(std::string_view full_name);
    /// The canonical animation of a short name: "attack" for attacks and shots, the name
    /// itself when the table has it, else "".
    std::string _canonical_anim(std::string_view name) const;
    /// The first clip, in the player's order, whose tail is `tail`; "" when none.
    std::string _find_anim_by_tail(std::string_view tail) const;
    /// The first of the bones the skeleton has, "" when none.
    std::string _first_bone(std::span<const std::string_view> bones) const;
    /// An attachment point on the skeleton following the bone (none: the skeleton itself).
    eng::Node3D* _make_attachment(const char* name, const std::string& bone);

    // ---- gear (monster_gear.cpp) ----
    /// The pack's tables are written for a model scale of 2 and a bone scale of 1.
    double _mount_factor() const;
    virtual GearMount _weapon_mount(std::string_view type, std::string_view hand) const;
    virtual GearMount _hat_mount(std::string_view type) const;
    virtual GearMount _armor_mount(std::string_view type) const;
    virtual GearMount _accessory_mount(std::string_view type) const;
    /// Replaces the point's model by the record's.
    virtual void _mount_item(eng::Node3D* point, const GearMount& mount);
    void _equip_weapon(std::string_view hand, std::string_view type) override;
    void _equip_hat_model() override;
    void _equip_armor_model() override;
    void _equip_accessory_model() override;

protected:
    void _build_model() override;
    void _build_collision() override;
    void _setup_bone_attachments() override;
};

}  // namespace game
