/*
 * Spawns a short light show as children of a unit: two rising columns, a spreading ring and a
 * floating text. Each element gets its own tween, which moves, scales and fades it and then frees
 * it, so nothing has to be kept or updated by the caller. The ring goes first after 0.7 s, the
 * columns after 0.95 s and the text after 1.4 s. As children, they follow the unit while they
 * play.
 */
#include "game/effects/level_up_effect.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "engine/core/format.h"
#include "engine/core/tween.h"
#include "engine/render/label3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"

namespace game::level_up_effect {

namespace {

// The two light columns of the level-up effect: open tapered tubes that rise, widen and fade.
struct ColumnLook {
    const char* name;
    float bottom_radius, top_radius;
    float height_share;  ///< of the effect height
    float centre_share;  ///< centre at this share of the height, less COLUMN_SINK
    float rise_share;    ///< rises by this share of the height
    glm::vec4 color;
};
// In each row centre_share is half of height_share, which puts the tube's bottom at ground level
// before COLUMN_SINK lowers it. Change the two together, or the column floats or sinks.
constexpr ColumnLook COLUMNS[] = {
    {"LevelUpOuterColumn", 0.55f, 0.33f, 1.0f, 0.5f, 0.5f, {1.0f, 0.7f, 0.12f, 0.42f}},
    {"LevelUpInnerColumn", 0.26f, 0.156f, 0.9f, 0.45f, 0.6f, {1.0f, 0.88f, 0.42f, 0.5f}},
};
constexpr float COLUMN_SINK = 0.35f;  // the columns start a little into the ground
constexpr int COLUMN_SEGMENTS = 20;
constexpr float COLUMN_START_WIDTH = 0.75f, COLUMN_END_WIDTH = 1.15f;
constexpr double COLUMN_SECONDS = 0.95;

constexpr float RING_INNER = 0.36f, RING_OUTER = 0.52f;
constexpr int RING_RINGS = 28, RING_SEGMENTS = 8;
constexpr float RING_Y = 0.08f, RING_START_SCALE = 0.6f;
constexpr glm::vec3 RING_END_SCALE{2.2f, 1.0f, 2.2f};
constexpr glm::vec4 RING_COLOR{1.0f, 0.78f, 0.2f, 0.6f};
constexpr double RING_SECONDS = 0.7;

constexpr int TEXT_FONT_SIZE = 96, TEXT_OUTLINE_SIZE = 8;
constexpr float TEXT_ABOVE = 0.35f, TEXT_RISE = 1.5f;
constexpr glm::vec4 TEXT_COLOR{1.0f, 0.88f, 0.35f, 1.0f};
constexpr double TEXT_SECONDS = 1.4;

constexpr float GLOW_ENERGY = 1.3f;

// The additive, unshaded, two-sided glow each column and the ring is drawn with (one per element, as each fades alone).
std::shared_ptr<eng::StandardMaterial> glow_material(const glm::vec4& color) {
    auto m = std::make_shared<eng::StandardMaterial>();
    m->unshaded = true;
    // The fade works through the albedo's alpha, so the material has to be a transparent one.
    m->transparency = eng::StandardMaterial::Transparency::Alpha;
    m->blend_mode = eng::StandardMaterial::Blend::Add;
    m->cull_mode = eng::StandardMaterial::Cull::Disabled;
    m->albedo_color = color;
    m->emission_enabled = true;
    m->emission = glm::vec3(color);
    m->emission_energy = GLOW_ENERGY;
    return m;
}

// One element's changes run together and linearly; the element frees itself when they end.
void animate(eng::Node3D* node, glm::vec3 end_position, glm::vec3 end_scale, std::function<float()> get_alpha,
             std::function<void(float)> set_alpha, double seconds) {
    // The lambdas below hold the node as a bare pointer, so they rely on the tween not running
    // once the node is gone.
    std::shared_ptr<eng::Tween> tween = node->create_tween();
    tween->set_parallel(true);
    tween->tween_property<glm::vec3>([node] { return node->position(); }, [node](glm::vec3 p) { node->set_position(p); },
                                     end_position, seconds);
    tween->tween_property<glm::vec3>([node] { return node->scale(); }, [node](glm::vec3 s) { node->set_scale(s); }, end_scale,
                                     seconds);
    tween->tween_property<float>(std::move(get_alpha), std::move(set_alpha), 0.0f, seconds);
    // chain() puts the callback after the parallel group; without it the node would be queued for
    // freeing alongside the changes instead of at their end.
    tween->chain().tween_callback([node] { node->queue_free(); });
}

void add_glowing_mesh(eng::Node3D* unit, const char* name, eng::MeshPtr mesh, const glm::vec4& color, glm::vec3 position,
                      glm::vec3 scale, glm::vec3 end_position, glm::vec3 end_scale, double seconds) {
    auto* element = unit->make_child<eng::MeshInstance3D>(name);
    // The material is shared between the mesh and the two lambdas passed to animate, so fading it
    // changes just this element.
    auto material = glow_material(color);
    element->mesh = std::move(mesh);
    element->material_override = material;
    element->cast_shadow = eng::ShadowCasting::Off;
    element->set_position(position);
    element->set_scale(scale);
    animate(
        element, end_position, end_scale, [material] { return material->albedo_color.a; },
        [material](float a) { material->albedo_color.a = a; }, seconds);
}

}  // namespace

void spawn_level_up_effect(const eng::NodeRef<eng::Node3D>& unit_ref, int level, double height) {
    eng::Node3D* unit = unit_ref.get();
    // A unit that is gone, about to be freed or outside the tree gets no effect at all.
    if (!unit || unit->is_queued_for_deletion() || !unit->is_inside_tree()) return;
    // NaN and infinite heights are replaced by the minimum before they can reach a mesh size or
    // position.
    const float h = float(std::isfinite(height) ? std::max(height, LEVEL_UP_MIN_HEIGHT) : LEVEL_UP_MIN_HEIGHT);

    for (const ColumnLook& c : COLUMNS) {
        auto tube = std::make_shared<eng::CylinderMesh>(c.top_radius, c.bottom_radius, h * c.height_share, COLUMN_SEGMENTS, 1,
                                                        false, false);
        // For h = 2 the outer tube is 2 high with its centre at 0.65, so it spans -0.35 to 1.65,
        // and its centre rises by 1 to 1.65. The inner one is 1.8 high, starts at 0.55 and rises
        // by 1.2 to 1.75.
        glm::vec3 start(0.0f, h * c.centre_share - COLUMN_SINK, 0.0f);
        add_glowing_mesh(unit, c.name, tube, c.color, start, {COLUMN_START_WIDTH, 1.0f, COLUMN_START_WIDTH},
                         start + glm::vec3(0.0f, h * c.rise_share, 0.0f), {COLUMN_END_WIDTH, 1.0f, COLUMN_END_WIDTH},
                         COLUMN_SECONDS);
    }

    // Start and end position are the same, so the ring only spreads and fades: its outer radius
    // grows from about 0.31 to 1.14.
    glm::vec3 ring_at(0.0f, RING_Y, 0.0f);
    add_glowing_mesh(unit, "LevelUpRing", std::make_shared<eng::TorusMesh>(RING_INNER, RING_OUTER, RING_RINGS, RING_SEGMENTS),
                     RING_COLOR, ring_at, glm::vec3(RING_START_SCALE), ring_at, RING_END_SCALE, RING_SECONDS);

    auto* text = unit->make_child<eng::Label3D>("LevelUpText");
    text->text = eng::format(LEVEL_UP_TEXT, level);
    text->font_size = TEXT_FONT_SIZE;
    text->outline_size = TEXT_OUTLINE_SIZE;
    text->outline_modulate = {0.0f, 0.0f, 0.0f, 1.0f};
    text->modulate = TEXT_COLOR;
    text->billboard = true;
    // Without the depth test the text stays visible when the unit or scenery stands in front of
    // it.
    text->no_depth_test = true;
    text->cast_shadow = eng::ShadowCasting::Off;
    glm::vec3 text_at(0.0f, h + TEXT_ABOVE, 0.0f);
    text->set_position(text_at);
    // The text fades through its own modulate, as it has no glow material, and the end scale of 1
    // leaves its size alone. For h = 2 it climbs from 2.35 to 3.85.
    animate(
        text, text_at + glm::vec3(0.0f, TEXT_RISE, 0.0f), glm::vec3(1.0f), [text] { return text->modulate.a; },
        [text](float a) { text->modulate.a = a; }, TEXT_SECONDS);
}

}  // namespace game::level_up_effect
