/*
 * Turns a node tree into a RenderScene and has the renderer draw it, sub-viewports before the main
 * view. A walk sorts the visible nodes by kind, then collect_scene makes their draw items once the
 * camera is known, since labels, sprites and particles depend on it. The main view can be
 * collected or prepared before its draw; `ahead_` records which, and draw() uses that work up if
 * the size still matches. The items hold raw pointers to meshes, materials and nodes, which must
 * therefore outlive the draw that reads them.
 */
#include "engine/render/render_world.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/camera3d.h"
#include "engine/render/cpu_particles3d.h"
#include "engine/render/label3d.h"
#include "engine/render/light3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_print.h"
#include "engine/render/skeleton3d.h"
#include "engine/render/sprite3d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/view_spheres.h"

namespace eng {

namespace {

// Nodes found by one walk, in tree order and not owned. Lights are missing here because they need
// no camera and go straight into the scene.
struct Gathered {
    std::vector<MeshInstance3D*> meshes;
    std::vector<MultiMeshInstance3D*> multis;
    std::vector<SpriteBase3D*> sprites;
    std::vector<CPUParticles3D*> particles;
    Camera3D* camera = nullptr;
    Camera3D* first_camera = nullptr;
    WorldEnvironment* environment = nullptr;
};

// Walks depth first, parents before children. A sub-viewport below the root is a border: it is
// noted if a list was given, and its content is left to its own view. `is_root` lets that same
// sub-viewport be walked when its turn comes. A hidden Node3D also drops the cameras, lights and
// sub-viewports beneath it.
void gather(Node* n, Gathered& g, RenderScene& out, std::vector<SubViewport*>* subviews, bool is_root) {
    if (!is_root) {
        if (auto* sv = dynamic_cast<SubViewport*>(n)) {
            if (subviews) subviews->push_back(sv);
            return;
        }
    }
    if (auto* n3 = dynamic_cast<Node3D*>(n)) {
        if (!n3->is_visible()) return;  // a hidden node hides its whole subtree
        if (auto* c = dynamic_cast<Camera3D*>(n)) {
            if (!g.first_camera) g.first_camera = c;
            // The first visible current camera wins. With A not current and B and C both current,
            // first_camera is A and camera is B.
            if (c->current && !g.camera) g.camera = c;
        } else if (auto* m = dynamic_cast<MeshInstance3D*>(n)) {
            g.meshes.push_back(m);
        } else if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(n)) {
            g.multis.push_back(mm);
        } else if (auto* s = dynamic_cast<SpriteBase3D*>(n)) {
            g.sprites.push_back(s);
        } else if (auto* p = dynamic_cast<CPUParticles3D*>(n)) {
            g.particles.push_back(p);
        } else if (auto* d = dynamic_cast<DirectionalLight3D*>(n)) {
            out.directional_lights.push_back(d->info());
        } else if (auto* o = dynamic_cast<OmniLight3D*>(n)) {
            out.omni_lights.push_back(o->info());
        }
    } else if (auto* e = dynamic_cast<WorldEnvironment*>(n)) {
        if (!g.environment) g.environment = e;
    }
    for (Node* c : n->children()) gather(c, g, out, subviews, false);
}

// Adds no item, one, or two for a surface: nothing when fully transparent, and a second item when
// the node has an overlay material.
void add_geometry(RenderScene& out, const GeometryInstance3D& node, const Mesh& mesh, int surface,
                  const Material* material, const glm::mat4& world, const MultiMesh* instances,
                  const std::vector<glm::mat4>* bones) {
    DrawItem item;
    item.mesh = &mesh;
    item.surface = surface;
    item.material = material;
    item.world = world;
    item.instances = instances;
    item.bones = bones;
    item.shadow = node.cast_shadow;
    item.alpha = 1.0f - std::clamp(node.transparency, 0.0f, 1.0f);
    item.source = &node;
    // Even parts are the surface and odd ones its overlay, so no two draws of a node share a
    // number: surface 3 gives 6 and 7.
    item.part = surface * 2;
    if (item.alpha <= 0.0f) return;
    out.items.push_back(item);
    if (node.material_overlay) {
        DrawItem overlay = item;
        overlay.material = node.material_overlay.get();
        overlay.shadow = ShadowCasting::Off;
        overlay.part = surface * 2 + 1;
        out.items.push_back(overlay);
    }
}

}  // namespace

namespace {

/// Shrinks a label's quad to its largest height on the screen; false when it is not to be
/// drawn, its picture reaching into a keep-out rectangle of the interface.
bool fit_label_on_screen(const Label3D& label, const CameraView& camera, glm::vec2 viewport, glm::mat4& quad) {
    // The height formula below holds for a perspective view with some height; other views keep the
    // label as it is.
    if (viewport.y <= 0.0f || camera.orthogonal) return true;
    const glm::vec3 anchor = label.global_transform().origin;
    const float depth = glm::dot(anchor - camera.position(), camera.forward());
    // At or behind the near plane the projected height would be meaningless, or a division by
    // zero.
    if (depth <= camera.near) return true;
    // Height in world units that the view spans at the label's depth: at depth 10 with a 60 degree
    // field of view, 2 * 10 * tan(30°) = 11.55.
    const float view_h = 2.0f * depth * std::tan(glm::radians(camera.fov) * 0.5f);
    if (label.max_screen_height > 0.0f) {
        // quad[1] spans the unit quad's full height, so its length is the label's height. A height
        // of 0.5 in that view on 1080 pixels shows as about 47; with a limit of 30, k is about
        // 0.64.
        const float shown = glm::length(glm::vec3(quad[1])) / view_h * viewport.y;
        if (shown > label.max_screen_height) {
            const float k = label.max_screen_height / shown;
            quad[0] *= k;
            quad[1] *= k;
            // The centre moves towards the anchor by the same factor, so a label set off from its
            // anchor keeps its proportions.
            quad[3] = glm::vec4(anchor + (glm::vec3(quad[3]) - anchor) * k, 1.0f);
        }
    }
    if (!label.keep_off_hud || Label3D::screen_keep_out().empty()) return true;
    // The quad's corners on the screen.
    glm::vec2 lo(1e9f), hi(-1e9f);
    // Runs after the shrinking, so the size really drawn is tested. A tilted label is judged by
    // the upright box around its corners.
    for (const glm::vec2 corner : {glm::vec2(-0.5f, -0.5f), glm::vec2(0.5f, -0.5f), glm::vec2(-0.5f, 0.5f), glm::vec2(0.5f, 0.5f)}) {
        const glm::vec3 world = glm::vec3(quad * glm::vec4(corner, 0.0f, 1.0f));
        const glm::vec2 at = camera.unproject_position(world, viewport);
        lo = glm::min(lo, at);
        hi = glm::max(hi, at);
    }
    for (const glm::vec4& r : Label3D::screen_keep_out())
        if (lo.x < r.x + r.z && hi.x > r.x && lo.y < r.y + r.w && hi.y > r.y) return false;
    return true;
}

}  // namespace

// Empties the lists but overwrites camera and environment only when the tree has one, so a caller
// that reuses `out` must reset both first. Sub-viewports are appended to `subviews`, which is not
// cleared here.
void collect_scene(Node* world_root, glm::vec2 viewport, RenderScene& out, std::vector<SubViewport*>* subviews) {
    out.items.clear();
    out.directional_lights.clear();
    out.omni_lights.clear();
    if (!world_root) return;
    // The lists keep their room between frames (collect_scene does not call itself).
    thread_local Gathered g;
    g.meshes.clear(), g.multis.clear(), g.sprites.clear(), g.particles.clear();
    g.camera = g.first_camera = nullptr;
    g.environment = nullptr;
    gather(world_root, g, out, subviews, true);
    Camera3D* cam = g.camera ? g.camera : g.first_camera;
    if (cam) out.camera = cam->view();
    if (g.environment) out.environment = g.environment->environment;
    glm::mat3 cam_basis(out.camera.transform);

    for (MeshInstance3D* m : g.meshes) {
        if (!m->mesh) continue;
        glm::mat4 world = m->global_transform().to_mat4();
        const bool stretched = m->mesh_scale != glm::vec3(1.0f);
        // Multiplied on the right, the stretch acts in mesh space, before the node's own
        // transform.
        if (stretched) world = world * glm::scale(glm::mat4(1.0f), m->mesh_scale);
        const std::vector<glm::mat4>& bones = m->skin_matrices();
        for (int s = 0; s < m->mesh->surface_count(); ++s) {
            MaterialPtr mat = m->get_active_material(s);
            // add_geometry may add up to two items, so the stretch is set on all from this index
            // on.
            const size_t first = out.items.size();
            add_geometry(out, *m, *m->mesh, s, mat.get(), world, nullptr, bones.empty() ? nullptr : &bones);
            if (stretched)
                for (size_t k = first; k < out.items.size(); ++k) out.items[k].mesh_scale = m->mesh_scale;
        }
    }
    for (MultiMeshInstance3D* mm : g.multis) {
        if (!mm->multimesh || !mm->multimesh->mesh) continue;
        const Mesh& mesh = *mm->multimesh->mesh;
        glm::mat4 world = mm->global_transform().to_mat4();
        for (int s = 0; s < mesh.surface_count(); ++s) {
            const Material* mat = mm->material_override ? mm->material_override.get() : mesh.surface_material(s).get();
            add_geometry(out, *mm, mesh, s, mat, world, mm->multimesh.get(), nullptr);
        }
    }
    // A label outside the view draws nothing, so its picture is not made (nor kept in the
    // atlas) until it can show: a camp holds many more labels than a view sees.
    const ViewSpheres view(out.camera, viewport);
    // Labels out of view are skipped before draw_texture() is called; plain sprites get no such
    // test here.
    for (SpriteBase3D* sp : g.sprites) {
        if (auto* label = dynamic_cast<const Label3D*>(sp);
            label && !view.may_show(label->global_transform().origin, label->reach()))
            continue;
        if (!sp->draw_texture()) continue;
        DrawItem item;
        item.mesh = SpriteBase3D::quad_mesh().get();
        item.material = sp->material_override ? sp->material_override.get() : &sp->quad_material();
        item.world = sp->quad_transform(cam_basis);
        if (auto* label = dynamic_cast<const Label3D*>(sp); label && !fit_label_on_screen(*label, out.camera, viewport, item.world))
            continue;
        item.shadow = sp->cast_shadow == ShadowCasting::Off ? ShadowCasting::Off : ShadowCasting::Off;
        item.alpha = 1.0f - std::clamp(sp->transparency, 0.0f, 1.0f);
        item.modulate = sp->modulate;
        item.skip_cull = sp->billboard;
        // A material override keeps a label off the atlas. If the atlas has no place for it, the
        // item keeps the quad material chosen above.
        if (auto* label = dynamic_cast<const Label3D*>(sp); label && !sp->material_override) {
            int page = 0;
            if (label->atlas_place(&page, &item.atlas_uv)) {
                item.from_atlas = true;
                item.material = &LabelAtlas::shared().material(page, sp->shaded, sp->double_sided, sp->no_depth_test);
            }
        }
        out.items.push_back(item);
    }
    for (CPUParticles3D* p : g.particles) {
        // The item's `world` stays the identity, so these instance transforms are taken as world
        // space.
        const MultiMesh& inst = p->instances_for(cam_basis);
        if (inst.instance_count() == 0) continue;
        const Mesh& mesh = *p->draw_mesh();
        for (int s = 0; s < mesh.surface_count(); ++s) {
            DrawItem item;
            item.mesh = &mesh;
            item.surface = s;
            item.material = p->material_override ? p->material_override.get() : &p->draw_material();
            item.instances = &inst;
            item.shadow = p->cast_shadow;
            item.skip_cull = true;
            out.items.push_back(item);
        }
    }
    (void)viewport;
}

TreeRenderer::TreeRenderer() : renderer_(std::make_unique<Renderer>()) {}
TreeRenderer::~TreeRenderer() = default;
bool TreeRenderer::ok() const { return renderer_->ok(); }
const std::string& TreeRenderer::error() const { return renderer_->error(); }

// Draws from a scene of its own and leaves the main view's collected state alone. Sub-viewports
// found are listed, not drawn.
void TreeRenderer::draw_world(Node* world_root, uint32_t target, glm::ivec2 size, const ViewportSettings& settings,
                              double time, std::vector<SubViewport*>* subviews) {
    RenderScene scene;
    scene.time = time;
    collect_scene(world_root, glm::vec2(size), scene, subviews);
    renderer_->render(scene, target, size, settings);
}

namespace {

// Caps a copy, so the service's setting survives: a scale of 1.5 under a cap of 1 gives 1.
// Drawing, preparing and printing share it and so agree on the scale.
ViewportSettings root_settings(const RenderService& svc) {
    ViewportSettings root = svc.root_view;
    root.render_scale = std::min(root.render_scale, svc.limits.max_render_scale);
    return root;
}

}  // namespace

// Camera and environment are reset because collect_scene would keep last frame's when the tree has
// none.
void TreeRenderer::collect_main(SceneTree& tree, glm::ivec2 size) {
    Camera3D::set_viewport_size(glm::vec2(size));
    subviews_.clear();
    // The main view first gathers the sub-viewports, which are drawn before it is.
    scene_.camera = {};
    scene_.environment = {};
    scene_.time = tree.time();
    collect_scene(tree.root(), glm::vec2(size), scene_, &subviews_);
}

// Does the collecting and the renderer's preparation early. A draw() at another size collects
// again.
void TreeRenderer::gather(SceneTree& tree, glm::ivec2 size, uint32_t target) {
    collect_main(tree, size);
    renderer_->prepare(scene_, target, size, root_settings(tree.service<RenderService>()));
    ahead_ = Ahead::Prepared;
    gathered_size_ = size;
}

// Gives the clear colour when the frame would show nothing else: no items, and no listed
// sub-viewport due for an update. Otherwise it returns nothing, but the collected scene stays
// ready for draw().
std::optional<glm::vec4> TreeRenderer::background_only(SceneTree& tree, glm::ivec2 size) {
    // A view gathered ahead stays as it was prepared: this look would overwrite it.
    if (ahead_ == Ahead::Prepared) return std::nullopt;
    collect_main(tree, size);
    ahead_ = Ahead::Collected;
    gathered_size_ = size;
    if (!scene_.items.empty()) return std::nullopt;
    for (SubViewport* sv : subviews_)
        if (sv->wants_update()) return std::nullopt;
    const glm::vec4 bg = scene_.environment.background;
    return glm::vec4(bg.r, bg.g, bg.b, bg.a < 1.0f ? bg.a : 1.0f);  // as the draw clears to it
}

// Collects afresh even if a view was prepared; the preparation is dropped before `scene_` is
// refilled.
void TreeRenderer::collect(SceneTree& tree, glm::ivec2 size) {
    // What was prepared ahead is of the tree as it was.
    if (ahead_ == Ahead::Prepared) renderer_->drop_prepared();
    collect_main(tree, size);
    ahead_ = Ahead::Collected;
    gathered_size_ = size;
}

// Works between a collection and the draw that uses it up; after draw() it returns false until the
// next collection.
bool TreeRenderer::print_view(SceneTree& tree, PicturePrint& out) const {
    if (ahead_ == Ahead::None) return false;
    for (const SubViewport* sv : subviews_)
        if (sv->wants_update()) return false;
    const RenderService& svc = tree.service<RenderService>();
    return print_scene(scene_, gathered_size_, root_settings(svc), svc.limits, out);
}

void TreeRenderer::draw(SceneTree& tree, uint32_t target, glm::ivec2 size) {
    RenderService& svc = tree.service<RenderService>();
    renderer_->reset_counters();
    renderer_->set_limits(svc.limits);
    if (ahead_ == Ahead::None || gathered_size_ != size) collect_main(tree, size);
    ahead_ = Ahead::None;
    std::vector<SubViewport*>& subviews = subviews_;
    RenderScene& scene = scene_;
    // Goes by index because collect_scene appends nested views to this same list, which may move
    // its storage. A view skipped below is not walked, so views nested in it do not join.
    for (size_t i = 0; i < subviews.size(); ++i) {
        SubViewport* sv = subviews[i];
        if (!sv->wants_update()) continue;
        RenderTarget& rt = sv->target();
        if (!rt.resize(sv->size)) continue;
        RenderScene& sub = sub_;
        sub.camera = {};
        sub.environment = {};
        sub.time = tree.time();
        collect_scene(sv, glm::vec2(sv->size), sub, &subviews);  // nested views join the list
        // Has to follow collect_scene, which may replace the whole environment.
        if (sv->transparent_bg) sub.environment.background.a = 0.0f;
        renderer_->render(sub, rt.framebuffer(), rt.size(), sv->settings);
        sv->mark_drawn();
    }
    // Needed when a scene collected ahead was reused, as collect_main has then not run in this
    // call.
    Camera3D::set_viewport_size(glm::vec2(size));
    renderer_->render(scene, target, size, root_settings(svc));
    svc.last_frame = renderer_->counters();
    // Whatever the renderer holds for a view that has gone (a freed preview) goes with it.
    live_targets_.clear();
    live_targets_.push_back(target);
    // Views drawn in an earlier frame count as live even if skipped in this one, so what the
    // renderer holds for them stays.
    for (SubViewport* sv : subviews)
        if (sv->frames_drawn() > 0) live_targets_.push_back(sv->target().framebuffer());
    renderer_->forget_targets_but(live_targets_);
}

}  // namespace eng
