/*
 * Shows and ends the visuals of skills and statuses. One-shot effects are glowing meshes or kept
 * discs placed in the scene at a given spot; the meshes are faded, sometimes scaled, and freed by
 * a tween. Marks and shells are children of the unit and are found again by name, so the name both
 * prevents duplicates and lets the clearing functions reach them. Burn and poison spheres are
 * hidden and shown again instead of freed. Meshes may be shared between visuals, but a fading
 * material must belong to one visual, since the fade writes into it.
 */
#include "game/combat/skill_visuals.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/render/label3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "game/base/combat_unit.h"
#include "game/base/floating_text.h"
#include "game/base/floating_text_pool.h"
#include "game/base/mesh_pool.h"
#include "game/combat/combat_rules.h"
#include "game/combat/fx_placing.h"
#include "game/combat/skill_fx.h"
#include "game/combat/spreading_discs.h"

namespace game::skill_effects {

namespace {

// A visual whose look is a glowing mesh: its shape, colour, glow and how it is drawn.
struct Look {
    glm::vec4 colour;
    glm::vec3 glow;
    float energy;
    bool double_sided = false;
};

using spreading_discs::DISC_HEIGHT;
constexpr float BODY_CENTRE = 0.9f;  // spheres on a unit sit this high above its feet
constexpr float MARK_RADIUS = 0.22f;
constexpr float STATUS_SPHERE_RADIUS = 1.3f, STATUS_SPHERE_HEIGHT = 2.4f;
constexpr int STATUS_SPHERE_SEGMENTS = 24, STATUS_SPHERE_RINGS = 12;

// The one place that passes the sphere's four sizes, so make_status_meshes asks the pool for
// exactly the mesh that status_sphere_of uses later.
std::shared_ptr<eng::SphereMesh> status_sphere_mesh() {
    return mesh_pool::sphere(STATUS_SPHERE_RADIUS, STATUS_SPHERE_HEIGHT, STATUS_SPHERE_SEGMENTS, STATUS_SPHERE_RINGS);
}
constexpr double STATUS_FADE_IN = 0.25;
constexpr double SHELL_FADE = 0.25;
constexpr double LOST_TURN_SECONDS = 2.4;

constexpr int FLOAT_FONT_SIZE = 60, FLOAT_OUTLINE_SIZE = 14;
constexpr float FLOAT_PIXEL_SIZE = 0.005f;
// A text starts 1.6 above the unit's position and is given a rise of 1.2, which takes it to 2.8.
constexpr float FLOAT_START_Y = 1.6f, FLOAT_JITTER = 0.3f, FLOAT_RISE = 1.2f;
constexpr double FLOAT_SECONDS = 0.8;
constexpr double BLOCK_TEXT_INTERVAL = 1.0;

// Visual jitter and lightning shapes come from generators of their own, so that showing
// a visual never moves the game-wide sequence that chance rolls draw from.
eng::Rng& jitter_rng() {
    static eng::Rng rng;
    return rng;
}

// Stricter than being a Node3D: the node must be in the tree, so that its global position has a
// meaning, and must not be waiting to be freed. The functions below take null from here as the
// sign to show nothing.
eng::Node3D* placed(eng::Node* n) {
    auto* p = dynamic_cast<eng::Node3D*>(n);
    return p && p->is_inside_tree() && !p->is_queued_for_deletion() ? p : nullptr;
}

/// A live child of that name (one being freed no longer counts).
eng::Node* live_child(const eng::Node* unit, std::string_view name) {
    eng::Node* c = unit ? unit->find_child(name, false) : nullptr;
    return c && !c->is_queued_for_deletion() ? c : nullptr;
}

std::unique_ptr<eng::MeshInstance3D> mesh_node(std::string name, eng::MeshPtr mesh, eng::MaterialPtr material) {
    auto node = std::make_unique<eng::MeshInstance3D>(std::move(name));
    node->mesh = std::move(mesh);
    // Set as an override on the node, so a mesh shared with other visuals is not touched by this
    // one's colour or fade.
    node->material_override = std::move(material);
    node->cast_shadow = eng::ShadowCasting::Off;
    return node;
}

/// Fades the material's alpha to 0 over `fade`, runs the scale change alongside, and frees
/// the node once the longer of the two has ended.
void animate_out(eng::Node3D* node, const std::shared_ptr<eng::StandardMaterial>& material, double fade,
                 std::optional<glm::vec3> scale_to = std::nullopt, double scale_seconds = 0.0) {
    // The lambdas share ownership of the material but hold the node by plain pointer, so the node
    // must live as long as the tween runs. Nothing else should free it earlier, as the last step
    // does that.
    std::shared_ptr<eng::Tween> tween = node->create_tween();
    tween->set_parallel(true);
    tween->tween_property<float>([material] { return material->albedo_color.a; },
                                 [material](float a) { material->albedo_color.a = a; }, 0.0f, fade);
    if (scale_to)
        tween->tween_property<glm::vec3>([node] { return node->scale(); }, [node](glm::vec3 s) { node->set_scale(s); },
                                         *scale_to, scale_seconds);
    // chain() puts this after both parallel steps: a column that scales for 0.4 s and fades for
    // 0.55 s is freed at 0.55 s.
    tween->chain().tween_callback([node] { node->queue_free(); });
}

/// A scene-anchored mesh at the unit's feet + `lift`; null when it cannot be shown.
eng::MeshInstance3D* anchored(eng::Node* unit, std::string name, std::string_view group, eng::MeshPtr mesh,
                              const Look& look, float lift, std::shared_ptr<eng::StandardMaterial>* material_out) {
    eng::Node3D* at = placed(unit);
    if (!at) return nullptr;
    auto material = _fx_material(look.colour, look.glow, look.energy, look.double_sided);
    auto node = mesh_node(std::move(name), std::move(mesh), material);
    if (!group.empty()) node->add_to_group(std::string(group));
    // The cast relies on _fx_attach returning the very node it was given, or null.
    auto* shown = static_cast<eng::MeshInstance3D*>(
        _fx_attach(unit, std::move(node), at->global_position() + glm::vec3(0.0f, lift, 0.0f)));
    // Written only on success, so a caller must test the returned node before it touches the
    // material.
    if (shown) *material_out = material;
    return shown;
}

/// A glowing disc that spreads over the ground (kept and shown again, see spreading_discs.h).
void spreading_disc(eng::Node* unit, std::string_view name, std::string_view group, double radius, const Look& look,
                    double spread_seconds, double fade_seconds) {
    // The braces fill the disc's members by position: radius stands before the colours, and the
    // spread time before the fade time.
    spreading_discs::show(unit, {name, group, radius, look.colour, look.glow, look.energy, spread_seconds, fade_seconds});
}

/// A glowing sphere on the unit that only fades.
void fading_sphere(eng::Node* unit, std::string name, std::string_view group, float radius, const Look& look,
                   double fade_seconds) {
    std::shared_ptr<eng::StandardMaterial> material;
    // The height is twice the radius, which keeps the sphere round.
    eng::MeshInstance3D* sphere = anchored(unit, std::move(name), group, mesh_pool::sphere(radius, radius * 2.0),
                                           look, BODY_CENTRE, &material);
    if (sphere) animate_out(sphere, material, fade_seconds);
}

/// An upright truncated cone standing on the unit's feet that only fades.
void fading_column(eng::Node* unit, std::string name, std::string_view group, float top, float bottom, float height,
                   const Look& look) {
    std::shared_ptr<eng::StandardMaterial> material;
    // Raised by half its height because the mesh is centred on its own origin: a column of 2.6 is
    // lifted 1.3, and its foot meets the unit's position.
    eng::MeshInstance3D* column = anchored(unit, std::move(name), group, mesh_pool::cylinder(top, bottom, height),
                                           look, height * 0.5f, &material);
    if (column) animate_out(column, material, 0.6);
}

/// A body mark: a child of the unit at a local offset, made only when it has none of that name.
eng::MeshInstance3D* body_mark(eng::Node* unit, std::string_view name, std::string_view group, eng::MeshPtr mesh,
                               eng::MaterialPtr material, glm::vec3 offset) {
    eng::Node3D* at = placed(unit);
    // Null also when the mark is already there, so repeated calls leave the shown one as it is and
    // a caller can tell a new mark from an old one. The mesh and material passed in are then
    // simply dropped.
    if (!at || live_child(at, name)) return nullptr;
    auto node = mesh_node(std::string(name), std::move(mesh), std::move(material));
    if (!group.empty()) node->add_to_group(std::string(group));
    node->set_position(offset);
    return at->add_child(std::move(node));
}

/// The lost mark turns about its vertical axis for as long as it exists.
class TurningMark : public eng::MeshInstance3D {
public:
    using eng::MeshInstance3D::MeshInstance3D;
    // Scaled by the frame time, so the speed does not depend on the frame rate: a frame of 0.1 s
    // turns the mark by 15 degrees.
    void _process(double delta) override { rotate_y(float(glm::two_pi<double>() / LOST_TURN_SECONDS * delta)); }
};

/// A burn or poison sphere stays on its unit once made: the status ending hides it and the
/// next one shows it again, faded in from clear in the colour asked for, so a unit that
/// keeps catching fire makes no new node, material or tween each time.
class StatusSphere : public eng::MeshInstance3D {
public:
    using eng::MeshInstance3D::MeshInstance3D;
    // Must be set before fade_in or park, which use it unchecked, and must be the same object as
    // material_override, or its changes would not be drawn.
    std::shared_ptr<eng::StandardMaterial> material;

    void fade_in(glm::vec4 colour, glm::vec3 glow, float energy) {
        // The target alpha is kept apart, because the drawn alpha starts at 0 and _process climbs
        // towards this value.
        alpha_ = colour.a;
        shown_for_ = 0.0;
        material->albedo_color = glm::vec4(glm::vec3(colour), 0.0f);
        material->emission = glow;
        material->emission_energy = energy;
        show();
        set_process(true);
    }
    // Being hidden is the state the other functions read as "no status shown". Processing stops as
    // well, so a parked sphere does no work per frame and an unfinished fade-in cannot raise the
    // alpha again.
    void park() {
        hide();
        set_process(false);
        material->albedo_color.a = 0.0f;
    }
    void _process(double delta) override {
        shown_for_ += delta;
        // The share of the fade that is done, capped so that a long frame cannot overshoot. A
        // target alpha of 0.6 is drawn at 0.3 after 0.125 s and at 0.6 from 0.25 s on, when
        // processing switches itself off.
        const double t = std::min(1.0, shown_for_ / STATUS_FADE_IN);
        material->albedo_color.a = alpha_ * float(t);
        if (t >= 1.0) set_process(false);
    }

private:
    float alpha_ = 0.0f;
    double shown_for_ = 0.0;
};

float num_f(const eng::Dict& entry, const char* key, double fallback) {
    // Infinite and NaN values are replaced here, since std::clamp lets NaN through and the
    // rounding in _build_cone_mesh needs finite numbers.
    const double v = eng::num(entry, key, fallback);
    return float(std::isfinite(v) ? v : fallback);
}

}  // namespace

// ---- texts -------------------------------------------------------------------------------

void float_text(eng::Node* unit, std::string_view text, glm::vec4 colour) {
    eng::Node3D* at = placed(unit);
    if (!at) return;
    // The text hangs beside the unit, not under it, so it does not move along with the unit or
    // vanish when the unit is freed.
    eng::Node* parent = at->parent() ? at->parent() : fx_parent(at);
    if (!parent) return;
    // The sideways jitter, up to 0.3 either way along world X, keeps texts started together from
    // lying exactly on each other.
    const glm::vec3 start = at->global_position() +
                            glm::vec3(float(jitter_rng().randf_range(-FLOAT_JITTER, FLOAT_JITTER)), FLOAT_START_Y, 0.0f);

    floating_text_pool::Text t;
    t.text = text;
    t.font_size = FLOAT_FONT_SIZE;
    t.outline = FLOAT_OUTLINE_SIZE;
    t.colour = colour;
    t.pixel_size = FLOAT_PIXEL_SIZE;
    t.start = start;
    t.rise = glm::vec3(0.0f, FLOAT_RISE, 0.0f);
    t.seconds = FLOAT_SECONDS;
    floating_text_pool::show(parent, t);
}

void _mana_float(eng::Node* unit, double amount) {
    // Rounded to the nearest whole number, halves away from zero: 12.5 shows +13 and 0.4 shows +0.
    float_text(unit, eng::format("+%d MP", std::llround(amount)), _MANA_COLOR);
}

void _hp_cost_float(eng::Node* unit, double amount) {
    float_text(unit, eng::format("-%d HP", std::llround(amount)), _EXECUTE_COLOR);
}

void blocked_heal_text(eng::Node* unit) {
    // Tested before the limiter, so a unit that cannot show a text does not ask it for a turn.
    if (!placed(unit)) return;
    if (floating_text::allow(unit, "block", BLOCK_TEXT_INTERVAL)) float_text(unit, "禁疗", _BLOCK_COLOR);
}

// ---- scene-anchored visuals -------------------------------------------------------------------

void _pulse(eng::Node* unit, double radius, glm::vec4 colour) {
    spreading_disc(unit, "Pulse", {}, radius, {colour, glm::vec3(colour), 1.4f}, 0.55, 0.6);
}

void _heal_ground_pulse(eng::Node* caster, double radius) {
    spreading_disc(caster, "HealGroundPulse", HOLY_FX_GROUP, radius,
                   {{1.0f, 0.88f, 0.4f, 0.6f}, {1.0f, 0.8f, 0.3f}, 1.6f}, 0.55, 0.6);
}

void _heal_beam(eng::Node* ally) {
    fading_column(ally, "HealBeam", HOLY_FX_GROUP, 0.45f, 0.6f, 2.6f,
                  {{1.0f, 0.9f, 0.5f, 0.55f}, {1.0f, 0.85f, 0.4f}, 1.5f, true});
}

namespace {

// Described once for showing and for keeping, so both use the same name, group and look. Only the
// radius differs, and it is 0 when keeping.
spreading_discs::Disc taunt_disc(double radius) {
    return {"TauntPulse", TAUNT_FX_GROUP, radius, {1.0f, 0.35f, 0.2f, 0.6f}, {0.9f, 0.2f, 0.1f}, 1.4f, 0.5, 0.55};
}

}  // namespace

void _taunt_pulse(eng::Node* caster, double radius) { spreading_discs::show(caster, taunt_disc(radius)); }

void _keep_taunt_pulse(eng::Node* caster) { spreading_discs::keep_one(caster, taunt_disc(0.0)); }

void _cone_fan(eng::Node* caster, const eng::Dict& entry, glm::vec4 colour) {
    // Same keys, defaults and limits as the target search in _cone_enemies, so the fan matches the
    // cone that is hit: 5 units and 120 degrees when the entry gives neither.
    const float radius = std::max(0.5f, num_f(entry, "cone_distance", 5.0));
    const float angle = std::clamp(num_f(entry, "cone_angle", 120.0), 1.0f, 360.0f);
    std::shared_ptr<eng::StandardMaterial> material;
    eng::MeshInstance3D* fan =
        anchored(caster, "ConeFan", CONE_FAN_FX_GROUP, _build_cone_mesh(radius, angle),
                 {glm::vec4(glm::vec3(colour), 0.55f), glm::vec3(colour), 1.4f, true}, DISC_HEIGHT, &material);
    if (!fan) return;
    const glm::vec3 facing = skill_fx::unit_forward(caster);
    // The mesh opens towards +Z, so the yaw is atan2(x, z): facing (0, 0, 1) gives 0 and facing
    // (1, 0, 0) gives 90 degrees.
    fan->set_rotation({0.0f, std::atan2(facing.x, facing.z), 0.0f});
    // Growth is done by scaling the node, because the mesh is cached and other casts may be
    // showing it. The fan starts at a quarter of its size, is full at 0.28 s and has faded at 0.5
    // s.
    fan->set_scale({0.25f, 1.0f, 0.25f});
    animate_out(fan, material, 0.5, glm::vec3(1.0f), 0.28);
}

void _body_flash(eng::Node* unit, std::string_view group, glm::vec4 colour, double radius) {
    fading_sphere(unit, "BodyFlash", group, float(radius), {colour, glm::vec3(colour), 1.5f}, 0.45);
}

void _shield_flash(eng::Node* ally) {
    fading_sphere(ally, "ShieldFlash", ALLY_SHIELD_FX_GROUP, 1.1f, {{0.4f, 0.9f, 1.0f, 0.45f}, {0.3f, 0.8f, 1.0f}, 1.4f},
                  0.5);
}

void _blink_flash(const eng::Node* anchor, glm::vec3 position) {
    // The flash appears at `position`; the anchor only gives access to the tree and scene, so it
    // is not required to have a place of its own.
    eng::SceneTree* tree = anchor ? anchor->tree() : nullptr;
    if (!tree || !tree->current_scene()) return;
    auto material = _fx_material({0.6f, 0.4f, 1.0f, 0.7f}, {0.55f, 0.3f, 1.0f}, 1.0f, false);
    eng::Node3D* flash = _fx_attach(anchor, mesh_node("BlinkFlash", mesh_pool::sphere(0.35, 0.7), material),
                                    position + glm::vec3(0.0f, 1.0f, 0.0f));
    if (flash) animate_out(flash, material, 0.3);
}

void _beam(eng::Node* unit, std::string_view group, glm::vec4 colour) {
    fading_column(unit, "Beam", group, 0.45f, 0.6f, 2.8f, {colour, glm::vec3(colour), 1.6f, true});
}

void _emergency_flash(eng::Node* unit) {
    fading_column(unit, "EmergencyFlash", EMERGENCY_FX_GROUP, 0.5f, 0.75f, 3.2f,
                  {{1.0f, 0.95f, 0.55f, 0.6f}, {1.0f, 0.9f, 0.4f}, 1.8f, true});
}

void revive_flash(eng::Node* unit) { _beam(unit, REVIVE_FX_GROUP, _REVIVE_COLOR); }

void _blast_ring(eng::Node* caster, double radius) {
    _pulse(caster, radius, _BLAST_COLOR);
    std::shared_ptr<eng::StandardMaterial> material;
    eng::MeshInstance3D* column =
        anchored(caster, "BlastColumn", BLAST_FX_GROUP, mesh_pool::cylinder(0.8, 0.8, 3.0),
                 {{1.0f, 0.85f, 0.4f, 0.7f}, {1.0f, 0.6f, 0.1f}, 2.0f, true}, 1.5f, &material);
    if (!column) return;
    // The radius becomes a scale below, so negative and non-finite values are turned into 0.
    const float r = float(std::max(0.0, std::isfinite(radius) ? radius : 0.0));
    // The column's radius of 0.8 grows with the blast: a radius of 5 widens it to 4.0. Its height
    // goes from 3.0 to 4.8 about a centre 1.5 above the unit's position, so its foot sinks to 0.9
    // below.
    animate_out(column, material, 0.55, glm::vec3(r, 1.6f, r), 0.4);
}

void _transfer_beam(eng::Node* from, eng::Node* to, bool is_hp) {
    eng::Node3D* a = placed(from);
    eng::Node3D* b = placed(to);
    if (!a || !b) return;
    const glm::vec3 lift(0.0f, TRANSFER_FX_LIFT, 0.0f);
    const glm::vec3 start = a->global_position() + lift;
    const glm::vec3 end = b->global_position() + lift;
    const glm::vec3 span = end - start;
    const float length = glm::length(span);
    // Written as a negation so that a NaN length is refused along with one that is too short.
    if (!(length >= LINE_MIN_LENGTH)) return;

    const glm::vec4 colour = is_hp ? TRANSFER_FX_HP_COLOR : TRANSFER_FX_MANA_COLOR;
    auto material = _fx_material(colour, glm::vec3(colour), 2.0f, true);
    // Its own rod, as long as the line: a scaled transform would thin it.
    auto rod = std::make_shared<eng::CylinderMesh>(TRANSFER_FX_RADIUS, TRANSFER_FX_RADIUS, length, 8, 1);
    auto node = mesh_node("TransferBeam", rod, material);
    node->add_to_group(std::string(TRANSFER_FX_GROUP));
    // Placed at the midpoint, because the rod is centred on its origin and reaches half its length
    // each way.
    eng::Node3D* beam = _fx_attach(a, std::move(node), (start + end) * 0.5f);
    if (!beam) return;
    // Turned after attaching, keeping the position it received there. The basis is a pure rotation
    // that lays the rod's own Y axis along the line.
    beam->set_global_transform({_along_basis(span), beam->global_position()});
    animate_out(beam, material, 0.55);
}

void _thunder_bolt(eng::Node* unit) {
    std::shared_ptr<eng::StandardMaterial> material;
    eng::MeshInstance3D* bolt = anchored(unit, "ThunderBolt", THUNDER_FX_GROUP, _build_bolt_mesh(),
                                         {_THUNDER_COLOR, glm::vec3(_THUNDER_COLOR), 2.4f, true}, 0.0f, &material);
    // Flash and pulse come after this test, so a unit that cannot show the bolt gets none of the
    // three.
    if (!bolt) return;
    _body_flash(unit, THUNDER_FX_GROUP, _THUNDER_COLOR, 1.0);
    _pulse(unit, 1.3, _THUNDER_COLOR);
    // Starts wide and narrows to 0.5 while it fades, both over 0.4 s. The height keeps scale 1, so
    // the bolt's ends do not move up or down.
    bolt->set_scale({1.7f, 1.0f, 1.7f});
    animate_out(bolt, material, 0.4, glm::vec3(0.5f, 1.0f, 0.5f), 0.4);
}

// ---- body marks and shells ------------------------------------------------------------------------

void _head_mark(eng::Node* unit, std::string_view name, std::string_view group, glm::vec4 colour, float height) {
    body_mark(unit, name, group, mesh_pool::sphere(MARK_RADIUS, MARK_RADIUS * 2.0),
              _fx_material(colour, glm::vec3(colour), 1.3f, false), {0.0f, height, 0.0f});
}

void _slow_mark(eng::Node* unit) { _head_mark(unit, SLOW_MARK_NAME, SLOW_FX_GROUP, _SLOW_COLOR, 2.5f); }
void _clear_slow_mark(eng::Node* unit) { _free_mark(unit, SLOW_MARK_NAME); }

void _weaken_mark(eng::Node* unit) {
    // Centred 0.4 below the slow mark, so the two spheres of radius 0.22 overlap by only 0.04 when
    // a unit carries both.
    body_mark(unit, WEAKEN_MARK_NAME, WEAKEN_FX_GROUP, mesh_pool::sphere(MARK_RADIUS, MARK_RADIUS * 2.0),
              _fx_material({0.55f, 0.25f, 0.7f, 0.75f}, {0.45f, 0.15f, 0.65f}, 1.3f, false), {0.0f, 2.1f, 0.0f});
}
void _clear_weaken_mark(eng::Node* unit) { _free_mark(unit, WEAKEN_MARK_NAME); }

void _lost_mark(eng::Node* unit) {
    eng::Node3D* at = placed(unit);
    if (!at || live_child(at, LOST_MARK_NAME)) return;
    // Made here because body_mark builds a plain mesh node, which would not turn. The name test
    // above does what body_mark would do to keep the mark single.
    auto* mark = at->make_child<TurningMark>(std::string(LOST_MARK_NAME));
    mark->mesh = _build_spiral_mesh();
    mark->material_override = _fx_material(_LOST_COLOR, glm::vec3(_LOST_COLOR), 1.5f, true);
    mark->cast_shadow = eng::ShadowCasting::Off;
    mark->add_to_group(std::string(LOST_FX_GROUP));
    mark->set_position({0.0f, 2.5f, 0.0f});
}
void _clear_lost_mark(eng::Node* unit) { _free_mark(unit, LOST_MARK_NAME); }

void _refresh_invincible_visual(eng::Node* unit) {
    auto material = std::make_shared<eng::ShaderMaterial>(std::string(combat_rules::SHIELD_SHADER_PATH));
    material->set_shader_parameter("shield_color", glm::vec4(1.0f, 0.82f, 0.3f, 0.2f));
    material->set_shader_parameter("edge_alpha", 0.9f);
    material->set_shader_parameter("rim_power", 2.0f);
    // Starts at 0, and the tween below raises it to 1, so the shell appears gradually.
    material->set_shader_parameter("fade_ratio", 0.0f);
    // Wider than tall: radius 1.5 and height 2.0, centred 0.8 up, so it reaches from 0.2 below the
    // unit's position to 1.8 above it.
    eng::MeshInstance3D* shell =
        body_mark(unit, INV_VISUAL_NAME, {}, mesh_pool::sphere(1.5, 2.0, 48, 24), material, {0.0f, 0.8f, 0.0f});
    // Null also means that the shell is already up. It is then left alone, so renewing the
    // invincibility does not make it fade in again.
    if (!shell) return;
    shell->create_tween()->tween_method(
        [material](double v) { material->set_shader_parameter("fade_ratio", float(v)); }, 0.0, 1.0, SHELL_FADE);
}

void _remove_invincible_visual(eng::Node* unit) {
    eng::Node* shell = live_child(unit, INV_VISUAL_NAME);
    if (!shell) return;
    auto* drawn = dynamic_cast<eng::MeshInstance3D*>(shell);
    auto material = drawn ? std::dynamic_pointer_cast<eng::ShaderMaterial>(drawn->material_override) : nullptr;
    // Without a shader material there is no ratio to fade, so the node goes at once, like an
    // ordinary mark.
    if (!material) {
        _free_mark(unit, INV_VISUAL_NAME);
        return;
    }
    // A fading shell no longer counts as the unit's shell, so a new invincibility that
    // starts during the fade gets a shell of its own.
    shell->set_name(std::string(INV_VISUAL_NAME) + "Fading");
    const eng::ShaderValue now = material->get_shader_parameter("fade_ratio");
    // The fade starts from the value held now; a parameter that holds no float counts as fully
    // shown.
    const double from = std::holds_alternative<float>(now) ? std::get<float>(now) : 1.0;
    std::shared_ptr<eng::Tween> tween = shell->create_tween();
    tween->tween_method([material](double v) { material->set_shader_parameter("fade_ratio", float(v)); }, from, 0.0,
                        SHELL_FADE);
    // The steps of this tween run one after the other, so the shell is freed only when the fade is
    // over.
    tween->tween_callback([shell] { shell->queue_free(); });
}

void _refresh_unload_visual(eng::Node* unit) {
    // The icon belongs to the unit and is only switched here, so repeated calls are harmless. A
    // node that is no combat unit is ignored.
    if (CombatUnit* u = combat_unit_of(unit)) u->set_unload_icon_visible(true);
}

void _clear_unload_visual(eng::Node* unit) {
    if (CombatUnit* u = combat_unit_of(unit)) u->set_unload_icon_visible(false);
}

namespace {

/// The unit's sphere of that name, made parked when it has none; null when it has another
/// node of that name or is not placed.
StatusSphere* status_sphere_of(eng::Node* unit, std::string_view name, glm::vec4 colour, glm::vec3 glow, float energy) {
    eng::Node3D* at = placed(unit);
    if (!at) return nullptr;
    // A sphere that exists keeps its state, and the look passed in is ignored; fade_in sets the
    // colours when it is shown. The cast gives null for a foreign node of that name, so callers
    // never treat it as a sphere.
    if (eng::Node* found = live_child(at, name)) return dynamic_cast<StatusSphere*>(found);
    auto sphere = std::make_unique<StatusSphere>(std::string(name));
    sphere->mesh = status_sphere_mesh();
    // Held twice, here with its concrete type for the fade and below as the override that is
    // drawn. It has to be this sphere's own, since one unit's fade must not change another's.
    sphere->material = _fx_material(glm::vec4(glm::vec3(colour), 0.0f), glow, energy, false);
    sphere->material_override = sphere->material;
    sphere->cast_shadow = eng::ShadowCasting::Off;
    sphere->set_position({0.0f, BODY_CENTRE, 0.0f});
    StatusSphere* added = at->add_child(std::move(sphere));
    // Parked once it is in the tree, so it stays hidden and idle until fade_in.
    added->park();
    return added;
}

}  // namespace

void _status_sphere(eng::Node* unit, std::string_view name, glm::vec4 colour, glm::vec3 glow, float energy) {
    StatusSphere* sphere = status_sphere_of(unit, name, colour, glow, energy);
    // Only a hidden sphere is faded in, so a status renewed while its sphere is shown neither
    // restarts the fade nor changes the colour.
    if (sphere && !sphere->is_visible()) sphere->fade_in(colour, glow, energy);
}

void _keep_status_sphere(eng::Node* unit, std::string_view name, glm::vec4 colour, glm::vec3 glow, float energy) {
    // Makes the parked sphere ahead of time, so the first burn or poison only has to show it. The
    // result is not needed, and an existing sphere is left as it is.
    status_sphere_of(unit, name, colour, glow, energy);
}

void make_status_meshes() {
    status_sphere_mesh();
    spreading_discs::make_mesh();
}

eng::MeshInstance3D* shown_status_sphere(const eng::Node* unit, std::string_view name) {
    auto* sphere = dynamic_cast<StatusSphere*>(live_child(unit, name));
    // A parked sphere is still a child of the unit, so finding it is not enough; only a visible
    // one stands for a running status.
    return sphere && sphere->is_visible() ? sphere : nullptr;
}

void _free_mark(eng::Node* unit, std::string_view name) {
    eng::Node* mark = live_child(unit, name);
    if (!mark) return;
    // Parked under its own name, so the next _status_sphere call finds it again.
    if (auto* sphere = dynamic_cast<StatusSphere*>(mark)) {
        sphere->park();
        return;
    }
    // Freeing is delayed, so the name is given up and the node hidden at once. A new mark made in
    // the same frame can take the name, and the old one is not seen beside it.
    mark->set_name(std::string(name) + "Gone");
    if (auto* shown = dynamic_cast<eng::Node3D*>(mark)) shown->hide();
    mark->queue_free();
}

// ---- status icons ------------------------------------------------------------------------------------

eng::TexturePtr taiji_icon_texture() {
    // Drawn on the first call and shared by the later ones.
    static const eng::TexturePtr texture = [] {
        constexpr int SIZE = 64, C = 32;
        const glm::vec4 rim(0.47f, 0.47f, 0.51f, 1.0f), dark(0.07f, 0.07f, 0.09f, 1.0f), light(0.95f, 0.95f, 0.97f, 1.0f);
        std::vector<uint8_t> px(size_t(SIZE * SIZE * 4), 0);
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x) {
                const int dx = x - C, dy = y - C, d2 = dx * dx + dy * dy;
                // The limits are squared radii, which saves the root: 900 stands for 30 and 784
                // for 28, so the rim is 2 pixels wide. Pixels outside keep their zero alpha and
                // stay transparent.
                if (d2 > 900) continue;
                glm::vec4 c = light;
                if (d2 > 784) {
                    c = rim;
                } else {
                    const int upper = dx * dx + (dy + 15) * (dy + 15);
                    const int lower = dx * dx + (dy - 15) * (dy - 15);
                    // Each test overrides those before it, so the order matters: dark half, light
                    // lobe, dark lobe, then the two dots. Pixel (32, 17) has dx 0 and dy -15, so
                    // `upper` is 0: the lobe makes it light and the dot then makes it dark.
                    if (dx < 0) c = dark;
                    if (dy < 0 && upper <= 225) c = light;
                    if (dy > 0 && lower <= 225) c = dark;
                    if (upper <= 9) c = dark;
                    if (lower <= 9) c = light;
                }
                uint8_t* p = &px[size_t((y * SIZE + x) * 4)];
                for (int i = 0; i < 4; ++i) p[i] = uint8_t(std::lround(c[i] * 255.0f));
            }
        return eng::Texture::from_pixels(SIZE, SIZE, std::move(px));
    }();
    return texture;
}

eng::TexturePtr mana_shield_icon_texture() {
    static const eng::TexturePtr texture = [] {
        constexpr int W = 80, H = 52;
        const std::vector<glm::vec2> outer{{4, 4}, {76, 4}, {76, 22}, {48, 46}, {32, 46}, {4, 22}};
        const std::vector<glm::vec2> inner{{11, 10}, {69, 10}, {69, 22}, {47, 40}, {33, 40}, {11, 22}};
        const glm::vec4 edge(0.32f, 0.68f, 1.0f, 0.95f), face(0.75f, 0.92f, 1.0f, 0.98f);
        std::vector<uint8_t> px(size_t(W * H * 4), 0);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Sampled at the middle of the pixel. The corners of both shapes have whole
                // coordinates, so no sample lies exactly on a corner or a level edge.
                const glm::vec2 centre(float(x) + 0.5f, float(y) + 0.5f);
                const glm::vec4* c = nullptr;
                if (_pip(centre, outer)) c = &edge;
                // Tested last so that the face wins and the edge colour remains as a border: (8.5,
                // 8.5) lies only in the outer shape, while (20.5, 20.5) lies in both and gets the
                // face colour.
                if (_pip(centre, inner)) c = &face;
                if (!c) continue;
                uint8_t* p = &px[size_t((y * W + x) * 4)];
                for (int i = 0; i < 4; ++i) p[i] = uint8_t(std::lround((*c)[i] * 255.0f));
            }
        return eng::Texture::from_pixels(W, H, std::move(px));
    }();
    return texture;
}

// ---- geometry and placing ---------------------------------------------------------------------------

glm::mat3 _along_basis(glm::vec3 direction) {
    const float len = glm::length(direction);
    // A direction that is too short, infinite or NaN becomes straight up, since dividing by its
    // length would give no usable axis.
    const glm::vec3 y = len > 1e-6f && std::isfinite(len) ? direction / len : glm::vec3(0.0f, 1.0f, 0.0f);
    glm::vec3 x = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), y);
    // Close to vertical, the cross product with up vanishes and could not be normalized, so the
    // world X axis is used in its place.
    if (glm::length(x) < 1e-4f) x = glm::cross(glm::vec3(1.0f, 0.0f, 0.0f), y);
    x = glm::normalize(x);
    const glm::vec3 z = glm::normalize(glm::cross(x, y));
    // The columns are perpendicular and of length 1, with Y along the direction: (4, 0, 0) gives x
    // (0, 0, -1), y (1, 0, 0) and z (0, -1, 0).
    return glm::mat3(x, y, z);
}

eng::MeshPtr _build_cone_mesh(float radius, float angle_degrees) {
    // Fans are shared per size: a cast of the same skill shows the same fan.
    static std::map<std::pair<int, int>, eng::MeshPtr> cache;
    // The key counts hundredths of a unit and tenths of a degree: radius 5 and 120 degrees give
    // (500, 1200). Sizes that round alike share one fan. Both inputs must be finite to be rounded.
    const std::pair<int, int> key{int(std::lround(radius * 100.0f)), int(std::lround(angle_degrees * 10.0f))};
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // Bounds the cache when sizes keep changing. Fans on show are not affected, as their nodes
    // share ownership of the mesh.
    if (cache.size() > 64) cache.clear();

    const float half = glm::radians(angle_degrees) * 0.5f;
    // One segment for every 4 degrees, but at least 10: 120 degrees gives 30 and 20 degrees gives
    // 10.
    const int segments = std::max(10, int(angle_degrees / 4.0f));
    std::vector<glm::vec3> rim;
    // Runs up to and including `segments`, because 30 segments need 31 rim points. Angle 0 lies on
    // +Z, the direction that _cone_fan's yaw expects.
    for (int i = 0; i <= segments; ++i) {
        const float phi = -half + 2.0f * half * float(i) / float(segments);
        rim.push_back({std::sin(phi) * radius, 0.0f, std::cos(phi) * radius});
    }
    eng::MeshBuilder builder;
    builder.add_fan(glm::vec3(0.0f), rim, false);
    eng::MeshPtr mesh = builder.commit();
    cache.emplace(key, mesh);
    return mesh;
}

eng::MeshPtr _build_bolt_mesh() {
    // A generator for this bolt alone, seeded from the clock, so bolts differ in shape.
    eng::Rng rng(uint64_t(eng::clock::ticks_usec() & 0x7fffffff));
    std::vector<glm::vec3> main{{0.0f, 0.2f, 0.0f}};
    for (int i = 1; i <= 8; ++i) {
        const float t = float(i) / 9.0f;
        // The sideways spread is widest near the middle of the bolt: about 0.35 at t = 1/9, just
        // under 0.5 at t = 4/9 and about 0.30 at t = 8/9.
        const float j = std::max(0.0f, 0.5f * (1.0f - std::abs(t - 0.45f) * 0.9f));
        main.push_back({float(rng.randf_range(-j, j)), 0.2f + t * 8.8f, float(rng.randf_range(-j, j))});
    }
    main.push_back({float(rng.randf_range(-0.25, 0.25)), 9.0f, float(rng.randf_range(-0.25, 0.25))});

    // Forks from the fifth point of the main line, about 4.1 up, so that line must be filled
    // first. Its three steps climb 0.5 each and end 1.5 above the fork.
    std::vector<glm::vec3> branch{main[4]};
    for (int k = 1; k <= 3; ++k)
        branch.push_back(main[4] + glm::vec3(float(rng.randf_range(-1.4, 1.4)), 0.5f * float(k),
                                             float(rng.randf_range(-1.4, 1.4))));

    eng::MeshBuilder builder;
    builder.add_tube(main, {0.1f}, 5, false);
    builder.add_tube(branch, {0.05f}, 4, false);
    return builder.commit();
}

eng::MeshPtr _build_spiral_mesh() {
    static const eng::MeshPtr mesh = [] {
        constexpr int SEGMENTS = 72;
        constexpr float COIL = 0.15f, HEIGHT = 0.4f, TURNS = 2.5f, WIRE = 0.028f;
        std::vector<glm::vec3> path;
        for (int i = 0; i <= SEGMENTS; ++i) {
            const float t = float(i) / float(SEGMENTS);
            // 2.5 turns over 72 segments make 12.5 degrees a step.
            const float a = t * glm::two_pi<float>() * TURNS;
            // Coiled around the Y axis, which TurningMark turns about, and centred on the origin
            // in height, from -0.2 to 0.2.
            path.push_back({std::cos(a) * COIL, -HEIGHT * 0.5f + t * HEIGHT, std::sin(a) * COIL});
        }
        eng::MeshBuilder builder;
        builder.add_tube(path, {WIRE}, 5, false);
        return builder.commit();
    }();
    return mesh;
}

bool _pip(glm::vec2 point, const std::vector<glm::vec2>& polygon) {
    bool inside = false;
    if (polygon.empty()) return false;
    // `j` trails `i` by one and starts at the last corner, so the closing edge is tested too.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const glm::vec2 a = polygon[i], b = polygon[j];
        // Counts the edges that a ray towards +x crosses; an odd number means inside. Level edges
        // fail the first test, so the division never has a zero divisor. From (8.5, 8.5) in the
        // shield's outer shape, only the edge at x = 76 is crossed, which makes one flip: inside.
        if ((a.y > point.y) != (b.y > point.y) && point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

}  // namespace game::skill_effects
