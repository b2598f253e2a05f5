#pragma once
// The humanoid monster (`scripts/monster_humanoid`, scene `scenes/MonsterHumanoid`): a
// monster body whose hands have a bone each, so a shield and a sword sit in different
// hands. Its gear is placed in model space (with the gear rules).

#include "game/npc/monster.h"

namespace game {

class MonsterHumanoid : public Monster {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/monster_humanoid";
    static constexpr const char* SCENE_PATH = "scenes/MonsterHumanoid";
    static constexpr std::array<std::string_view, 5> HAND_BONES_R = {"Thumb1.R", "Thumb2.R", "LowerArm.R", "Torso", "Body"};
    static constexpr std::array<std::string_view, 5> HAND_BONES_L = {"Thumb1.L", "Thumb2.L", "LowerArm.L", "Torso", "Body"};

    explicit MonsterHumanoid(const eng::Dict& exports = eng::Dict());

protected:
    void _setup_bone_attachments() override;
};

}  // namespace game
