#pragma once
// The humanoid monster (`scripts/monster_humanoid`, scene `scenes/MonsterHumanoid`): a
// monster body whose hands have a bone each, so a shield and a sword sit in different
// hands. Its weapons are placed in the model's space, so tilted hand bones do not matter.

#include "game/npc/monster.h"

namespace game {

class MonsterHumanoid : public Monster {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/monster_humanoid";
    static constexpr const char* SCENE_PATH = "scenes/MonsterHumanoid";
    static constexpr std::array<std::string_view, 5> HAND_BONES_R = {"Thumb1.R", "Thumb2.R", "LowerArm.R", "Torso", "Body"};
    static constexpr std::array<std::string_view, 5> HAND_BONES_L = {"Thumb1.L", "Thumb2.L", "LowerArm.L", "Torso", "Body"};

    explicit MonsterHumanoid(const eng::Dict& exports = eng::Dict());

    /// The monster row in the model's space: scale × 100 against the bone scale, the offset from the bone.
    GearMount _weapon_mount(std::string_view type, std::string_view hand) const override;
    /// Records in model space are placed against the model, whatever the bone's tilt; the rest as on a monster.
    void _mount_item(eng::Node3D* point, const GearMount& mount) override;

protected:
    void _setup_bone_attachments() override;
};

}  // namespace game
