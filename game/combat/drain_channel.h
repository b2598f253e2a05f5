#pragma once
// The drain channel of the life and mana drains: a small scene object that links the
// caster to one enemy for a fixed time. Every interval it takes a share of the enemy's
// current hit points or mana and gives it to the caster, who counts as the enemy's
// attacker for threat; a thin beam joins the two while it lives. It keeps no range: it
// drains however far the two move apart, until either is gone or dead, the enemy is at 0
// hit points, or its time is up. Several channels run side by side, each on its own.

#include "engine/core/var.h"
#include "engine/scene/node3d.h"

namespace eng {
class MeshInstance3D;
class CylinderMesh;
}  // namespace eng

namespace game::skill_effects {

class DrainChannel : public eng::Node3D {
public:
    /// No interval is shorter than one physics step: a shorter one (0 and negative ones
    /// included) is read as one step, so a channel never drains endlessly in one frame.
    static constexpr double MIN_INTERVAL = 1.0 / 60.0;

    explicit DrainChannel(std::string name = "DrainChannel") : eng::Node3D(std::move(name)) {}
    const char* kind() const override { return "DrainChannel"; }

    // Set by the creator before the channel enters the scene.
    eng::NodeRef<> caster;
    eng::NodeRef<> target;
    bool is_hp = true;
    double duration = 10.0;
    double interval = 1.0;
    double pct = 0.01;

    /// The beam (null once the channel ended).
    eng::MeshInstance3D* beam() const;

    void _ready() override;
    void _physics_process(double delta) override;

private:
    void drain_once();
    void place_beam();
    void end();

    double _elapsed = 0.0;
    double _acc = 0.0;
    eng::NodeRef<eng::MeshInstance3D> _beam;
    std::shared_ptr<eng::CylinderMesh> _beam_mesh;
    bool _ended = false;
};

/// The life drain: an hp channel on the enemy in front within cast reach, if any.
void _life_drain(eng::Node* caster, const eng::Dict& entry);
/// The mana drain: the same with a mana channel.
void _mana_drain(eng::Node* caster, const eng::Dict& entry);
/// Creates a channel from the entry's drain keys and adds it under the caster's current
/// scene (the tree's root without one) at the world origin; null when it cannot.
DrainChannel* _start_drain(eng::Node* caster, eng::Node* target, bool is_hp, const eng::Dict& entry);
/// The drained unit counts the caster as its attacker for the amount (characters turn on
/// it or investigate; the player body keeps no threat).
void register_aggro_from_drain(eng::Node* target, eng::Node* caster, double amount);

}  // namespace game::skill_effects
