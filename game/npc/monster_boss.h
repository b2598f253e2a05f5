#pragma once
// The boss body (`scripts/monster_boss`, scene `scenes/MonsterBoss`): a humanoid monster
// with a gold name plate that keeps its colour whatever the boss does, and larger shield
// and stun labels.

#include "game/npc/monster_humanoid.h"

namespace game {

class MonsterBoss : public MonsterHumanoid {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/monster_boss";
    static constexpr const char* SCENE_PATH = "scenes/MonsterBoss";
    static constexpr int BOSS_NAME_FONT_SIZE = 64;
    static constexpr int BOSS_NAME_OUTLINE = 18;
    static constexpr glm::vec4 BOSS_NAME_COLOR{1.0f, 0.82f, 0.25f, 1.0f};
    static constexpr int BOSS_HINT_FONT_SIZE = 48;
    /// The boss's gear is larger than its kin's.
    static constexpr double BOSS_EQUIP_BOOST = 1.2;
    static constexpr double BOSS_ARMOR_BOOST = 1.8;
    static constexpr double BOSS_HAT_LIFT = 0.2;
    static constexpr double BOSS_HAT_BOOST = 1.0;
    static constexpr double BOSS_HELM_BOOST = 1.15;

    explicit MonsterBoss(const eng::Dict& exports = eng::Dict());

    void _update_name_color() override;
    GearMount _weapon_mount(std::string_view type, std::string_view hand) const override;
    GearMount _hat_mount(std::string_view type) const override;
    GearMount _armor_mount(std::string_view type) const override;

protected:
    void _build_name_label() override;
    void _build_hp_label() override;
};

}  // namespace game
