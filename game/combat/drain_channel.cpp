/*
 * Runs a channel that moves hit points or mana from a target to its caster at intervals and draws
 * a beam between them. The skill functions find an enemy and attach a configured channel node to
 * the caster; from then on its physics tick drives everything. Each frame checks both units, takes
 * the drains that are due, moves the beam and ends the channel when its time is up.
 */
#include "game/combat/drain_channel.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "game/base/combat_unit.h"
#include "game/combat/healing.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/skill_visuals.h"
#include "game/combat/transfer_skills.h"

namespace game::skill_effects {

namespace {

constexpr float DRAIN_FX_GLOW = 2.2f;

double drain_share(const eng::Dict& entry, const char* key) {
    const double v = eng::num(entry, key, 0.01);
    // NaN has to be caught first because clamp would let it through. A share above 1 becomes 1, so
    // one tick never asks for more than the target has.
    return std::isnan(v) ? 0.01 : std::clamp(v, 0.0, 1.0);
}

}  // namespace

eng::MeshInstance3D* DrainChannel::beam() const { return _beam.get(); }

void DrainChannel::_ready() {
    const glm::vec4 colour = is_hp ? _DRAIN_HP_COLOR : _DRAIN_MANA_COLOR;
    _beam_mesh = std::make_shared<eng::CylinderMesh>(DRAIN_FX_RADIUS, DRAIN_FX_RADIUS, 1.0f, 8, 1);
    auto* beam = make_child<eng::MeshInstance3D>("DrainBeam");
    beam->mesh = _beam_mesh;
    beam->material_override = _fx_material(colour, glm::vec3(colour), DRAIN_FX_GLOW, true);
    beam->cast_shadow = eng::ShadowCasting::Off;
    beam->add_to_group(std::string(DRAIN_FX_GROUP));
    // Set before place_beam, which reads this handle and gives the unit-high mesh its real length.
    _beam = beam;
    place_beam();
}

void DrainChannel::_physics_process(double delta) {
    // Once end has run, a further tick must neither drain nor free anything again.
    if (_ended) return;
    eng::Node* from = caster.get();
    eng::Node* to = target.get();
    if (!from || !to || is_dead(from) || is_dead(to) || !(_unit_hp(to) > 0.0)) {
        end();
        return;
    }

    _elapsed += delta;
    _acc += delta;
    // The lower limit keeps a zero or negative interval from looping forever below, and NaN falls
    // back to 1 second.
    const double step = std::max(MIN_INTERVAL, std::isnan(interval) ? 1.0 : interval);
    // A long frame catches up on several drains. The small tolerance absorbs rounding in the
    // summed deltas, so an interval of 1 over 10 seconds gives ten drains, the first after a full
    // second; the last one still lands because the duration is checked afterwards.
    while (_acc >= step - 1e-9) {
        _acc -= step;
        drain_once();
    }
    place_beam();
    if (_elapsed >= duration - 1e-9) end();
}

void DrainChannel::drain_once() {
    eng::Node* from = caster.get();
    eng::Node* to = target.get();
    if (!from || !to) return;
    if (is_hp) {
        // A share of what is left now, not of the maximum: at 0.1, a target with 1000 loses 100,
        // then 90, if nothing else changes it. Heal and threat both use the amount really taken.
        const double taken = drain_hp(to, _unit_hp(to) * pct);
        if (!(taken > 0.0)) return;
        heal_unit(from, taken);
        register_aggro_from_drain(to, from, taken);
    } else {
        const double taken = drain_mana(to, _unit_mana(to) * pct);
        if (!(taken > 0.0)) return;
        // The caster may regain less than was taken. The floating number shows what was restored,
        // while the threat follows what the target lost.
        const double restored = restore_mana(from, taken);
        if (restored > 0.0) _mana_float(from, restored);
        register_aggro_from_drain(to, from, taken);
    }
}

void DrainChannel::place_beam() {
    eng::MeshInstance3D* beam = _beam.get();
    if (!beam) return;
    auto* a_body = dynamic_cast<eng::Node3D*>(target.get());
    auto* b_body = dynamic_cast<eng::Node3D*>(caster.get());
    if (!a_body || !b_body) {
        beam->hide();
        return;
    }
    const glm::vec3 lift(0.0f, DRAIN_FX_LIFT, 0.0f);
    const glm::vec3 a = a_body->global_position() + lift;
    const glm::vec3 b = b_body->global_position() + lift;
    const glm::vec3 span = b - a;
    const float length = glm::length(span);
    // Units this close give no usable direction for the beam, so it hides until they part. The
    // negated test also catches a NaN length.
    if (!(length >= LINE_MIN_LENGTH)) {
        beam->hide();
        return;
    }
    beam->show();
    // Resized through the mesh, never a scaled transform: the beam keeps its thickness.
    _beam_mesh->set_height(length);
    // The midpoint is the origin because the cylinder extends equally to both sides of its centre.
    beam->set_global_transform({_along_basis(span), (a + b) * 0.5f});
}

void DrainChannel::end() {
    _ended = true;
    if (eng::MeshInstance3D* beam = _beam.get()) beam->queue_free();
    _beam.reset();
    queue_free();
}

void _life_drain(eng::Node* caster, const eng::Dict& entry) {
    if (eng::Node* target = _enemy_target(caster, entry)) _start_drain(caster, target, true, entry);
}

void _mana_drain(eng::Node* caster, const eng::Dict& entry) {
    if (eng::Node* target = _enemy_target(caster, entry)) _start_drain(caster, target, false, entry);
}

DrainChannel* _start_drain(eng::Node* caster, eng::Node* target, bool is_hp, const eng::Dict& entry) {
    if (!caster || !target) return nullptr;
    // The fields are filled before the node is attached, since _ready already picks the beam's
    // colour from is_hp. Ownership moves with the attach, so the returned pointer is for looking
    // at, not for deleting.
    auto channel = std::make_unique<DrainChannel>();
    channel->caster = caster;
    channel->target = target;
    channel->is_hp = is_hp;
    channel->duration = eng::num(entry, "drain_duration", 10.0);
    channel->interval = eng::num(entry, "drain_tick", 1.0);
    channel->pct = drain_share(entry, is_hp ? "drain_hp_percent" : "drain_mana_percent");
    return static_cast<DrainChannel*>(_fx_attach(caster, std::move(channel), glm::vec3(0.0f)));
}

void register_aggro_from_drain(eng::Node* target, eng::Node* caster, double amount) {
    CombatUnit* t = combat_unit_of(target);
    if (!t || !(amount > 0.0)) return;
    t->register_aggro_from_source(caster, amount);
}

}  // namespace game::skill_effects
