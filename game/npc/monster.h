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

    /// Exports: those of the character body and `model_y`, `equip_scale`, `label_base`.
    explicit Monster(const eng::Dict& exports = eng::Dict());

    float model_y = 0.0f;       ///< the model's height inside the body
    double equip_scale = 1.0;   ///< extra factor on mounted gear
    double label_base = -1.0;   ///< the labels' height; negative: from the capsule
    double _cap_radius = 0.0;   ///< the model-sized capsule (the shield sphere reads it)
    double _cap_center_y = 0.0;
    double _cap_top_y = 0.0;

    /// The character body's configuration, then `model_scale`, `model_y`, `equip_scale`
    /// and `label_base` of the entry.
    void apply_type_config(std::string_view type_id) override;
    double _label_base() const override;
    void _refresh_shield_visual() override;
    std::string _resolve_anim(std::string_view name) const override;
    void _set_looped(const std::vector<std::string>& names) override;
    void _on_anim_finished(const std::string& anim_name) override;

    /// The variant's alias table and looping tails.
    virtual std::span<const Alias> _aliases() const { return ANIM_ALIASES; }
    virtual std::span<const std::string_view> _loop_tails() const { return ANIM_LOOP_TAILS; }
    /// The clip name's part after the last "|", then after the last "/", lower-cased.
    static std::string _anim_tail(std::string_view full_name);
    /// The canonical animation of a short name: "attack" for attacks and shots, the name
    /// itself when the table has it, else "".
    std::string _canonical_anim(std::string_view name) const;
    /// The first clip, in the player's order, whose tail is `tail`; "" when none.
    std::string _find_anim_by_tail(std::string_view tail) const;
    /// The first of the bones the skeleton has, "" when none.
    std::string _first_bone(std::span<const std::string_view> bones) const;
    /// An attachment point on the skeleton following the bone (none: the skeleton itself).
    eng::Node3D* _make_attachment(const char* name, const std::string& bone);

protected:
    void _build_model() override;
    void _build_collision() override;
    void _setup_bone_attachments() override;
};

}  // namespace game
