#pragma once
// The flying monster (`scripts/monster_flying`, scene `scenes/MonsterFlying`): a monster
// body with the flyers' clip aliases that bobs in the air and ignores the height gap of
// targeting, as hunter and as target.

#include "game/npc/monster.h"

namespace game {

class MonsterFlying : public Monster {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/monster_flying";
    static constexpr const char* SCENE_PATH = "scenes/MonsterFlying";
    static constexpr double HOVER_AMPLITUDE = 0.08;
    static constexpr double HOVER_FREQUENCY = 1.6;  ///< bobs per second

    static constexpr std::array<Alias, 5> ANIM_ALIASES_FLYING = {{
        {"idle", {"flying_idle", "idle", "dance"}},
        {"walk", {"fast_flying", "walk", "run"}},
        {"die", {"death"}},
        {"attack", {"headbutt", "bite_front", "punch", "weapon", "attack"}},
        {"hit", {"hitrecieve", "hitreact"}},
    }};
    static constexpr std::array<std::string_view, 6> ANIM_LOOP_TAILS_FLYING = {"idle", "flying_idle", "dance",
                                                                               "walk", "fast_flying", "run"};

    explicit MonsterFlying(const eng::Dict& exports = eng::Dict());

    double _hover_time = 0.0;

    std::span<const Alias> _aliases() const override { return ANIM_ALIASES_FLYING; }
    std::span<const std::string_view> _loop_tails() const override { return ANIM_LOOP_TAILS_FLYING; }
    bool _ignores_floor_gap() const override { return true; }
    GearMount _weapon_mount(std::string_view type, std::string_view hand) const override;
    GearMount _hat_mount(std::string_view type) const override;

protected:
    /// The character's whole step, then the bob (not once it is dead).
    void _physics_process(double delta) override;
};

}  // namespace game
