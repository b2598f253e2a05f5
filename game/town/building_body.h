#pragma once
// A placed building in the world (`scripts/building`): a static body of the group
// `build` on the obstacle layer, so forced moves stop at it and every unit treats it as
// hostile (it has no faction). It takes damage like a fighter, through its defence,
// remembers when it was last hit, shows its hit points for a while after a hit, and is
// destroyed at 0 hit points. The town's record keeps its hit points by uid.

#include <limits>
#include <string>

#include "engine/physics/static_body_3d.h"
#include "game/base/combat_unit.h"

namespace eng {
class Label3D;
}

namespace game {

class BuildingBody : public eng::StaticBody3D, public CombatUnit {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/building";
    static constexpr const char* GROUP = "build";
    /// Collision layer and mask: the obstacle layer.
    static constexpr uint32_t LAYER = 1;
    /// Seconds the hit points stay shown after a hit.
    static constexpr double HP_LABEL_SECONDS = 3.0;
    static constexpr const char* DESTROYED_NOTICE = "%s 被摧毁";

    /// Exports: `hp`, `max_hp`, `defense`, `uid`, `build_type`, `display_name`.
    explicit BuildingBody(const eng::Dict& exports = eng::Dict());

    // Fields the combat-unit role answers by the game's name carry a leading underscore.
    bool _dead = false;
    double _hp = 500.0;
    double max_hp = 500.0;
    double defense = 0.0;
    std::string uid;            ///< the placed record's uid in the town record, "" for none
    std::string build_type;     ///< the building catalogue's type id
    std::string display_name;   ///< the name the destruction notice shows
    /// System clock of the last hit; minus infinity before the first.
    double last_attacked_time = -std::numeric_limits<double>::infinity();

    /// Whether a hit came within the last `memory_sec` seconds of the system clock.
    /// @note Never while destroyed, and never for a hit stamped in the future: a clock set
    ///       back must not keep the building under attack.
    bool is_under_attack(double memory_sec) const;

    double take_damage(double amount, eng::Node* attacker = nullptr, bool is_crit = false,
                       std::string_view skill_id = {}) override;
    bool is_dead() const override { return _dead; }
    double hp() const override { return _hp; }

protected:
    void _ready() override;
    void _physics_process(double delta) override;

private:
    void destroy();
    eng::NodeRef<eng::Label3D> hp_label_;
    double label_left_ = 0.0;
};

}  // namespace game
