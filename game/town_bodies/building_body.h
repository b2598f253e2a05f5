#pragma once
// A placed building in the world (`scripts/building`): a static body of the group
// `build` on the obstacle layer, so forced moves stop at it and every unit treats it as
// hostile (it has no faction). It takes damage like a fighter, through its defence,
// remembers when it was last hit, shows its hit points for three seconds after a hit,
// and at 0 hit points asks its placer to carry the building out of the world and out of
// the town's record. Houses and the city hall carry their name above them.
//
// The placer builds one per blocking building and binds it with `setup`; a scene file can
// still declare one through its exports (hp, max_hp, defense, uid, build_type), which then
// has no placer: destroyed, it stays where it stands, dead.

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
    static constexpr int HP_LABEL_FONT_SIZE = 48;
    static constexpr int HP_LABEL_OUTLINE = 16;
    /// Metres of the hit-point label above the building's top.
    static constexpr double HP_LABEL_LIFT = 0.4;
    /// Seconds the hit points stay shown after a hit.
    static constexpr double HP_SHOW_TIME = 3.0;
    static constexpr int NAME_LABEL_FONT_SIZE = 80;
    static constexpr int NAME_LABEL_OUTLINE = 14;
    static constexpr double NAME_LABEL_LIFT = 1.1;
    static constexpr const char* UID_TAG = "build_uid";
    static constexpr const char* TYPE_TAG = "build_type";

    /// Exports: `hp`, `max_hp`, `defense`, `uid`, `build_type`.
    explicit BuildingBody(const eng::Dict& exports = eng::Dict());

    std::string build_uid;      ///< the placed record's uid in the town record, "" for none
    std::string build_type;     ///< the building catalogue's type id
    double max_hp = 1000.0;
    // Fields the combat-unit role answers by the game's name carry a leading underscore.
    double _hp = 1000.0;
    double defense = 0.0;
    bool _dead = false;
    /// System clock of the last hit; minus infinity before the first.
    double last_attacked_time = -std::numeric_limits<double>::infinity();

    /// Binds the body to a placed building: catalogue hit points and defence, `cur_hp`
    /// clamped into [1, max_hp], the group, layer and tags, and a name label for houses
    /// and city halls. `placer` is asked to remove the building when it falls.
    void setup(std::string_view uid, std::string_view type, double cur_hp, eng::Node* placer);
    /// Shows the building's current placed name on its name label.
    void refresh_name();

    /// Whether a hit came within the last `memory_sec` seconds of the system clock.
    /// @note Never while destroyed, and never for a hit stamped in the future: a clock set
    ///       back must not keep the building under attack.
    bool is_under_attack(double memory_sec) const;

    double take_damage(double amount, eng::Node* attacker = nullptr, bool is_crit = false,
                       std::string_view skill_id = {}) override;
    bool is_dead() const override { return _dead; }
    double hp() const override { return _hp; }
    std::string race() const override { return "building"; }

    eng::Label3D* hp_label() const;
    eng::Label3D* name_label() const;
    double hp_show_timer() const { return hp_show_timer_; }
    eng::Node* placer() const { return placer_.get(); }

protected:
    void _ready() override;
    void _physics_process(double delta) override;

private:
    void show_hp_label();
    void destroy();
    /// Half the catalogue height: the body's origin is the building's mid-height.
    float half_height() const;
    eng::NodeRef<eng::Node> placer_;
    eng::NodeRef<eng::Label3D> hp_label_;
    eng::NodeRef<eng::Label3D> name_label_;
    double hp_show_timer_ = 0.0;
};

}  // namespace game
