/*
 * Turns town records into scene objects and keeps the two in step while buildings stand, fall or
 * are destroyed. A spawned building is up to three sibling nodes under the scene root (model, hall
 * trigger, blocking body), tied together by a uid tag instead of pointers, so later steps find
 * them by scanning the root's children. The record leads: moves are written to the town state
 * first, and the nodes are then placed from it. Gates are also kept in a map by uid, which siege
 * refreshes walk to close or open them. Destroying a building starts a settling coroutine that
 * lowers whatever lost its support, pass by pass, until nothing moves or the pass limit is
 * reached.
 */
#include "game/town_bodies/build_placer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_world.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "engine/render/primitive_mesh.h"
#include "game/base/combat_unit.h"
#include "game/base/drop_placement.h"
#include "game/citizens/citizen_system.h"
#include "game/siege/siege_state.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"
#include "game/town/town_player.h"
#include "game/town_bodies/building_body.h"

namespace game {

namespace {

// Width scales of a gate leaf along x. The open value is tiny but not zero, so the leaf's
// transform stays invertible.
constexpr float LEAF_CLOSED = 1.0f;
constexpr float LEAF_OPEN = 0.001f;
const glm::vec4 LEAF_COLOR{0.42f, 0.28f, 0.16f, 1.0f};
constexpr float LEAF_ROUGHNESS = 0.85f;

// Rotates a vector about the vertical axis, leaving y alone. With a yaw of 90 degrees, (1, 0, 0)
// becomes (0, 0, -1).
glm::vec3 turned(const glm::vec3& v, double yaw) {
    const float c = float(std::cos(yaw)), s = float(std::sin(yaw));
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

// Null when the player is gone, is queued for deletion or does not implement the role, so callers
// test one pointer for all three cases.
TownPlayer* town_player(const eng::NodeRef<eng::Node>& ref) {
    eng::Node* node = ref.get();
    return node && !node->is_queued_for_deletion() ? dynamic_cast<TownPlayer*>(node) : nullptr;
}

}  // namespace

// The siege scheduler finds the scene's gates by the placer's name.
static_assert(std::string_view(BuildPlacer::NODE_NAME) == TownGates::NODE_NAME);

BuildPlacer::BuildPlacer() : eng::Node(NODE_NAME) { add_to_group(GROUP); }

// A path set before the node enters the tree wins; the current scene's path merely fills an empty
// one.
void BuildPlacer::_enter_tree() {
    if (scene_path.empty() && tree()) scene_path = tree()->current_scene_path();
    _ensure_ui();
}

eng::Node* BuildPlacer::scene_root() const {
    if (is_inside_tree())
        if (eng::Node* scene = tree()->current_scene()) return scene;
    return parent();
}

// ---- models -----------------------------------------------------------------------------------

eng::Aabb BuildPlacer::_aabb_of(const eng::Node* root) { return eng::model_bounds(root); }

// Fills the scale and centre caches together. The smaller of the two ratios is used so the model
// stays inside the footprint on both axes: a 2 by 1 model on a 4 by 3 footprint gives min(2, 3) =
// 2.
double BuildPlacer::_fit_scale(std::string_view type) {
    const std::string key(type);
    if (auto it = _scale_cache.find(key); it != _scale_cache.end()) return it->second;
    double scale = 1.0;
    glm::vec3 centre(0.0f);
    const std::string path = build_db::get_build_model(type);
    if (!path.empty()) {
        if (std::unique_ptr<eng::Node3D> model = eng::instantiate_model_file(path)) {
            const eng::Aabb box = _aabb_of(model.get());
            if (box.size.x > 0.001f && box.size.z > 0.001f) {
                const auto [w, d] = build_db::get_footprint(type);
                scale = std::min(w / box.size.x, d / box.size.z);
                centre = box.center();
            }
        }
    }
    // A missing model or a flat box is cached too, as scale 1 and a zero centre, so a type is
    // loaded for measuring no more than once.
    _scale_cache[key] = scale;
    _center_cache[key] = centre;
    return scale;
}

glm::vec3 BuildPlacer::_model_center(std::string_view type) {
    // Called for its side effect: it guarantees that the centre cache has an entry for the type.
    _fit_scale(type);
    return _center_cache[std::string(type)];
}

// Subtracts the scaled and turned box centre from the node's present position. The shift is
// relative, so the node must first be put on its building point; a second call without that would
// shift it again. Height is left alone.
void BuildPlacer::_align_model_to_origin(eng::Node3D* node, std::string_view type, double yaw) {
    if (!node) return;
    const glm::vec3 c = _model_center(type) * float(_fit_scale(type));
    node->set_position(node->position() - turned({c.x, 0.0f, c.z}, yaw));
}

// ---- spawning ---------------------------------------------------------------------------------

eng::CollisionShape3D* BuildPlacer::_add_gate_box(eng::Node* body, float w, float h, float d, const glm::vec3& centre) {
    // The centre is in the body's own frame, whose origin lies at half the building's height, so y
    // runs from -h/2 at the ground to h/2 at the top.
    if (!body) return nullptr;
    auto* shape = body->make_child<eng::CollisionShape3D>(eng::Shape::box({w, h, d}));
    shape->set_position(centre);
    return shape;
}

// Needs the building's record to exist already if stored hit points and the siege scene are to be
// honoured, since both are read from it near the end. An unknown model path or a failed load
// returns before anything is added to the scene.
void BuildPlacer::_spawn_real(std::string_view type, const glm::vec3& position, double yaw, std::string_view uid) {
    eng::Node* root = scene_root();
    const std::string path = build_db::get_build_model(type);
    if (!root || path.empty()) return;
    std::unique_ptr<eng::Node3D> model = eng::instantiate_model_file(path);
    if (!model) return;
    const std::string uid_text(uid);

    // The model.
    const float scale = float(_fit_scale(type));
    model->set_scale(glm::vec3(scale));
    model->set_meta(BuildingBody::UID_TAG, uid_text);
    eng::Node3D* placed_model = root->add_child(std::move(model));
    // Position comes before alignment, because the alignment offsets whatever position the node
    // has.
    placed_model->set_global_position(position);
    placed_model->rotate_y(float(yaw));
    _align_model_to_origin(placed_model, type, yaw);

    const auto [w, d] = build_db::get_footprint(type);
    const float h = float(build_db::get_height(type));

    // The city hall's trigger.
    if (build_db::is_city_hall(type)) {
        auto trigger = std::make_unique<eng::Area3D>(HALL_TRIGGER_NAME);
        trigger->set_collision_layer(BuildingBody::LAYER);
        trigger->set_collision_mask(BuildingBody::LAYER);
        // The trigger reaches 2.5 m beyond the footprint on every side, so it is entered before
        // the hall's solid body stops the player. Low halls still get a volume 2 m high.
        trigger->make_child<eng::CollisionShape3D>(eng::Shape::box({float(w) + 5.0f, std::max(2.0f, h), float(d) + 5.0f}));
        trigger->set_meta(BuildingBody::UID_TAG, uid_text);
        eng::Area3D* area = root->add_child(std::move(trigger));
        area->set_global_position({position.x, position.y + h * 0.5f + 0.5f, position.z});
        // The trigger belongs to the scene root and can outlive the placer, so the callback holds
        // a checked reference instead of a bare this.
        eng::NodeRef<BuildPlacer> self(this);
        area->body_entered.connect([self](eng::CollisionObject3D* body) {
            if (BuildPlacer* placer = self.get()) placer->_on_city_hall_touch(body);
        });
    }

    // Types that do not block end here with a model and perhaps a trigger, but no body and so no
    // hit points in the world.
    if (!build_db::is_blocking(type)) return;
    auto body = std::make_unique<BuildingBody>();
    const bool gate = build_db::is_gate(type);
    if (gate) {
        const float W = float(w), D = float(d);
        // Half the opening, pillar width, door height and lintel height. For W = 4 and h = 3 these
        // are 1.36, 0.64, 2.1 and 0.9: the pillars cover x from 1.36 to 2 on both sides, the door
        // runs from y = -1.5 to 0.6 and the lintel from 0.6 to 1.5.
        const float o = 0.34f * W, p = 0.5f * W - o, b = 0.7f * h, l = h - b;
        _add_gate_box(body.get(), p, h, D, {-(o + p * 0.5f), 0.0f, 0.0f});
        _add_gate_box(body.get(), p, h, D, {o + p * 0.5f, 0.0f, 0.0f});
        _add_gate_box(body.get(), W, l, D, {0.0f, b + l * 0.5f - h * 0.5f, 0.0f});
        eng::CollisionShape3D* door = _add_gate_box(body.get(), 2.0f * o, b, 0.9f * D, {0.0f, b * 0.5f - h * 0.5f, 0.0f});
        door->set_meta(GATE_DOOR_TAG, true);
        // A new gate starts open, which matches the closed tag reading as false while unset; the
        // state change below depends on that agreement.
        door->set_disabled(true);
        auto material = std::make_shared<eng::StandardMaterial>();
        material->albedo_color = LEAF_COLOR;
        material->roughness = LEAF_ROUGHNESS;
        // Leaf thickness stays below the door box's depth of 0.9 D: a gate 0.5 deep gets leaves
        // 0.2 thick, and from 0.75 upward the cap of 0.3 applies.
        const float t = std::min(0.3f, 0.4f * D);
        for (float side : {-1.0f, 1.0f}) {
            auto* leaf = body->make_child<eng::MeshInstance3D>(side < 0 ? "LeafLeft" : "LeafRight");
            leaf->mesh = std::make_shared<eng::BoxMesh>(glm::vec3(o, b, t));
            leaf->material_override = material;
            // Each leaf covers half the opening and is centred on that half, so scaling x narrows
            // it about its own middle.
            leaf->set_position({side * o * 0.5f, b * 0.5f - h * 0.5f, 0.0f});
            leaf->set_scale({LEAF_OPEN, 1.0f, 1.0f});
            leaf->set_meta(GATE_LEAF_TAG, true);
            leaf->hide();
        }
    } else {
        // The shrink leaves a gap between neighbours on adjoining footprints: a width of 4 becomes
        // 3.68, which is 0.16 free on each side.
        body->make_child<eng::CollisionShape3D>(eng::Shape::box(
            {float(w * FOOTPRINT_SHRINK), h, float(d * FOOTPRINT_SHRINK)}));
    }
    BuildingBody* placed_body = root->add_child(std::move(body));
    // The body's origin is half a height above the building point, unlike the model's. Code that
    // moves the building must repeat this offset.
    placed_body->set_global_position({position.x, position.y + h * 0.5f, position.z});
    placed_body->rotate_y(float(yaw));
    BuildState& state = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr);
    const eng::Dict record = state.get_placed(uid);
    const eng::Var stored = record.get("hp");
    // Stored hit points win, so a damaged building comes back damaged; the type's full value
    // serves a record without a number.
    const double hp = stored.is_num() ? stored.as_real() : build_db::get_build_hp(type);
    placed_body->setup(uid, type, hp, this);
    if (gate) {
        // Registered before the state is applied, because that call finds the body through this
        // map.
        _gate_bodies[uid_text] = placed_body;
        const bool closed = siege_state::is_siege_active_for_scene(is_inside_tree() ? tree() : nullptr,
                                                                   eng::text(record, "scene", scene_path));
        // Snaps without animation, so a gate rebuilt during a siege is shut from the start.
        _apply_gate_state(uid, closed, false);
    }
}

bool BuildPlacer::is_tagged(const eng::Node* node, std::string_view uid) {
    // Nodes queued for deletion still sit among the children until they are freed; leaving them
    // out keeps a removed building from being found again in the meantime.
    if (!node || node->is_queued_for_deletion() || !node->has_meta(BuildingBody::UID_TAG)) return false;
    const eng::Var tag = node->get_meta(BuildingBody::UID_TAG);
    return tag.is_text() && tag.as_text() == uid;
}

BuildingBody* BuildPlacer::body_of(std::string_view uid) const {
    eng::Node* root = scene_root();
    if (!root) return nullptr;
    for (eng::Node* child : root->children())
        if (auto* body = dynamic_cast<BuildingBody*>(child); body && is_tagged(body, uid)) return body;
    return nullptr;
}

// ---- gates ------------------------------------------------------------------------------------

void BuildPlacer::_apply_gate_state(std::string_view uid, bool closed, bool animate) {
    auto it = _gate_bodies.find(uid);
    BuildingBody* body = it == _gate_bodies.end() ? nullptr : it->second.get();
    if (!body) return;
    // A gate already in the wanted state is left alone, so repeated refreshes neither restart the
    // animation nor touch the door.
    if (body->get_meta(GATE_CLOSED_TAG, false).truthy() == closed) return;
    body->set_meta(GATE_CLOSED_TAG, closed);
    for (eng::Node* child : body->children()) {
        // Collision switches at once whatever the animation does, so a closing gate blocks before
        // its leaves have spread.
        if (child->has_meta(GATE_DOOR_TAG))
            if (auto* door = dynamic_cast<eng::CollisionShape3D*>(child)) door->set_disabled(!closed);
        auto* leaf = dynamic_cast<eng::Node3D*>(child);
        if (!leaf || !child->has_meta(GATE_LEAF_TAG)) continue;
        const float from = closed ? LEAF_OPEN : LEAF_CLOSED, to = closed ? LEAF_CLOSED : LEAF_OPEN;
        if (animate && body->is_inside_tree()) {
            leaf->show();
            leaf->set_scale({from, 1.0f, 1.0f});
            // The tween holds a checked reference, since the gate may be destroyed within the
            // animation time.
            eng::NodeRef<eng::Node3D> ref(leaf);
            auto tween = leaf->create_tween();
            tween->set_trans(eng::TransitionType::Linear);
            tween->tween_method([ref](double x) {
                if (eng::Node3D* l = ref.get()) l->set_scale({float(x), 1.0f, 1.0f});
            }, from, to, GATE_ANIM_SEC);
            // An opening leaf is hidden only after the narrowing has run; a closing one was shown
            // before it began.
            if (!closed) tween->tween_callback([ref] {
                if (eng::Node3D* l = ref.get()) l->hide();
            });
        } else {
            leaf->set_scale({to, 1.0f, 1.0f});
            leaf->set_visible(closed);
        }
    }
}

void BuildPlacer::refresh_gate_states() {
    std::vector<std::string> uids;
    // The keys are copied first because dead gates are erased inside the second loop, which would
    // break iteration over the map itself.
    for (const auto& [uid, ref] : _gate_bodies) uids.push_back(uid);
    const eng::SceneTree* t = is_inside_tree() ? tree() : nullptr;
    for (const std::string& uid : uids) {
        if (!_gate_bodies[uid].get()) {
            _gate_bodies.erase(uid);
            continue;
        }
        const std::string scene = eng::text(build_state_ref::get_state(t).get_placed(uid), "scene");
        _apply_gate_state(uid, siege_state::is_siege_active_for_scene(t, scene), true);
    }
}

bool BuildPlacer::is_gate_closed(std::string_view uid) const {
    auto it = _gate_bodies.find(uid);
    // An unknown uid or a freed body counts as not closed.
    const BuildingBody* body = it == _gate_bodies.end() ? nullptr : it->second.get();
    return body && body->get_meta(GATE_CLOSED_TAG, false).truthy();
}

// ---- the city hall ----------------------------------------------------------------------------

void BuildPlacer::_on_city_hall_touch(eng::Node* body) {
    // Anything on the trigger's layer can enter it, so bodies other than the bound player are
    // dropped here.
    if (!body || body != player.get() || body->is_queued_for_deletion()) return;
    if (auto* p = dynamic_cast<TownPlayer*>(body)) {
        if (siege_state::is_siege_active_here(is_inside_tree() ? tree() : nullptr)) p->_show_toast(SIEGE_TALK_REFUSED);
        else p->show_city_hall_teleport();
    }
}

// Turns the door offset with the building and steps on in the same direction. A hall at (10, 0,
// 10) with door offset (0, 3) and no yaw gives (10, 0, 14.5).
glm::vec3 BuildPlacer::return_point_of(std::string_view type, const glm::vec3& pos, double yaw) {
    const auto [dx, dz] = build_db::get_door_offset(type);
    const glm::vec3 local = turned({float(dx), 0.0f, float(dz)}, yaw);
    glm::vec3 r = pos + local;
    const float len = glm::length(local);
    // A door offset of nearly zero has no direction to extend, and dividing by its length would be
    // unsound; the point then stays at the door.
    if (len > 0.01f) r += local / len * 1.5f;
    return r;
}

// Works from the record, so after a move it must run once the new position has been stored.
void BuildPlacer::_rebind_lord_manor_return(std::string_view uid) {
    const eng::Dict record = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr).get_placed(uid);
    if (record.empty()) return;
    const glm::vec3 r = return_point_of(eng::text(record, "type"), _vec3_of(record), eng::num(record, "yaw", 0.0));
    if (TownPlayer* p = town_player(player)) p->bind_return_point(scene_path, r);
}

glm::vec3 BuildPlacer::_vec3_of(const eng::Dict& placed) {
    const eng::Array p = eng::array_of(placed, "pos");
    // Missing or non-numeric coordinates read as 0: [5, 2] becomes (5, 2, 0).
    auto at = [&](int64_t i) { return i < p.size() && p[i].is_num() ? float(p[i].as_real()) : 0.0f; };
    return {at(0), at(1), at(2)};
}

// ---- moving and freeing -----------------------------------------------------------------------

void BuildPlacer::_reposition_placed_node(std::string_view uid) {
    eng::Node* root = scene_root();
    const eng::Dict record = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr).get_placed(uid);
    if (!root || record.empty()) return;
    const std::string type = eng::text(record, "type");
    const glm::vec3 pos = _vec3_of(record);
    const double yaw = eng::num(record, "yaw", 0.0);
    const float h = float(build_db::get_height(type));
    for (eng::Node* child : root->children()) {
        auto* node = dynamic_cast<eng::Node3D*>(child);
        if (!node || !is_tagged(node, uid)) continue;
        // The scale is put back after the rotation is set, so the model keeps its fitted size.
        const glm::vec3 keep_scale = node->scale();
        node->set_rotation({0.0f, float(yaw), 0.0f});
        node->set_scale(keep_scale);
        // The three heights mirror those used at spawning: half a height up for the body, 0.5 more
        // for the trigger, and the ground point for the model.
        if (dynamic_cast<BuildingBody*>(node)) {
            node->set_global_position({pos.x, pos.y + h * 0.5f, pos.z});
        } else if (dynamic_cast<eng::Area3D*>(node)) {
            node->set_global_position({pos.x, pos.y + h * 0.5f + 0.5f, pos.z});
        } else {
            // Resetting to the plain point first drops the earlier centring shift, so alignment is
            // applied exactly once.
            node->set_global_position(pos);
            _align_model_to_origin(node, type, yaw);
        }
    }
}

void BuildPlacer::_free_placed_node(std::string_view uid) {
    // The gate entry goes even when there is no scene root to search.
    if (auto it = _gate_bodies.find(uid); it != _gate_bodies.end()) _gate_bodies.erase(it);
    eng::Node* root = scene_root();
    if (!root) return;
    std::vector<eng::Node*> doomed;
    for (eng::Node* child : root->children())
        if (is_tagged(child, uid)) doomed.push_back(child);
    for (eng::Node* node : doomed) node->queue_free();
}

void BuildPlacer::_dismiss_house_citizens(std::string_view uid) {
    const eng::SceneTree* t = is_inside_tree() ? tree() : nullptr;
    const eng::Dict record = build_state_ref::get_state(t).get_placed(uid);
    // Needs the record to learn the category, so it must run before the record is removed.
    if (record.empty() || build_db::get_category(eng::text(record, "type")) != "house") return;
    citizen_system::dismiss_house(t, uid, player.get());
}

// The order matters: citizens leave while the record still tells what the house is, the type is
// read before the record goes, and the city is reconciled after the removal so it sees the town
// without this building. A uid without a record ends early, which makes a second call harmless.
void BuildPlacer::_destroy_placed(std::string_view uid) {
    eng::SceneTree* t = is_inside_tree() ? tree() : nullptr;
    BuildState& state = build_state_ref::get_state(t);
    _dismiss_house_citizens(uid);
    const eng::Dict record = state.get_placed(uid);
    if (record.empty()) return;
    const std::string type = eng::text(record, "type");
    const bool hall = build_db::is_city_hall(type);
    _free_placed_node(uid);
    state.destroy_placed(uid);
    eng::Node* p = player.get();
    // A player on its way out is passed on as null.
    if (p && p->is_queued_for_deletion()) p = nullptr;
    state.reconcile_city(p);
    TownPlayer* town = town_player(player);
    if (hall && town) town->reconcile_lord_manor_quest();
    if (town) town->_show_toast(eng::format(DESTROYED_TOAST, build_db::get_build_name(type)));
    if (CombatUnit* unit = combat_unit_of(p)) unit->_update_hud();
    _settle_floating();
}

// ---- settling ---------------------------------------------------------------------------------

double BuildPlacer::fall_seconds(double drop) {
    // Short drops are stretched and long ones capped: 1 m takes 0.12 s, 4 m takes 0.36 s and 10 m
    // takes 0.6 s.
    return std::clamp(drop * FALL_SEC_PER_METER, FALL_MIN_SEC, FALL_MAX_SEC);
}

float BuildPlacer::_support_y(const eng::PhysicsWorld& space, std::string_view uid, const glm::vec3& base) const {
    eng::RayQuery q;
    // Starting 0.3 above the base lets the ray meet a surface that lies level with it or slightly
    // higher. The ray ends 39.7 below the base.
    q.from = {base.x, base.y + float(FALL_PROBE_UP), base.z};
    q.to = {base.x, q.from.y - float(FALL_PROBE_DOWN), base.z};
    q.filter.mask = BuildingBody::LAYER;
    q.filter.areas = false;
    // The building's own body would otherwise be the first thing hit and count as its support.
    if (eng::Node* root = scene_root())
        for (eng::Node* child : root->children())
            if (auto* o = dynamic_cast<eng::CollisionObject3D*>(child); o && is_tagged(o, uid)) q.filter.exclude.push_back(o);
    // Walking bodies share the layer: look through them, as the ground search does, or a
    // building would come to rest on the player's head.
    while (q.from.y > q.to.y) {
        auto hit = space.cast_ray(q);
        if (!hit) break;
        if (hit->collider->is_static_body()) return hit->point.y;
        // Each moving body hit joins the exclusions, so the next ray passes through it and the
        // loop advances to a static hit or a miss.
        q.filter.exclude.push_back(hit->collider);
    }
    return std::numeric_limits<float>::infinity();
}

// Expects the model to stand at its final place already. It lifts the model by the drop and lets
// it fall back: from 5 to 2 it starts 3 above the goal. Collision objects are skipped, so body and
// trigger are at the new height from the start.
void BuildPlacer::_animate_model_fall(std::string_view uid, float old_y, float new_y) {
    eng::Node* root = scene_root();
    if (!root) return;
    const double seconds = fall_seconds(double(old_y) - double(new_y));
    for (eng::Node* child : root->children()) {
        auto* model = dynamic_cast<eng::Node3D*>(child);
        if (!model || !is_tagged(model, uid) || dynamic_cast<eng::CollisionObject3D*>(model)) continue;
        const glm::vec3 goal = model->position();
        model->set_position({goal.x, goal.y + (old_y - new_y), goal.z});
        eng::NodeRef<eng::Node3D> ref(model);
        auto tween = model->create_tween();
        tween->set_trans(eng::TransitionType::Quad).set_ease(eng::EaseType::In);
        const float from = model->position().y;
        tween->tween_method([ref, goal](double y) {
            if (eng::Node3D* m = ref.get()) m->set_position({goal.x, float(y), goal.z});
        }, from, goal.y, seconds);
    }
}

void BuildPlacer::_settle_floating() {
    // One run at a time; a call during a run returns without queuing another.
    if (_settling) return;
    _settling = true;
    if (!is_inside_tree()) {
        // No coroutine starts outside the tree, so the flag must be cleared here or later calls
        // would be refused.
        _settling = false;
        return;
    }
    start(settle_run());
}

eng::Task BuildPlacer::settle_run() {
    // The rays must see the world after the removal or move that started the run.
    co_await eng::next_frame();
    co_await eng::physics_frames(1);
    // Lowering one building can leave another hanging that stood on it, so a stack may need
    // several passes. The limit bounds the run.
    for (int pass = 0; pass < FALL_MAX_PASS; ++pass) {
        // Looked up again in every pass, because the placer may have left the tree while the
        // coroutine was waiting.
        eng::PhysicsWorld* space = is_inside_tree() ? drop_placement::_space_of(this) : nullptr;
        if (!space) break;
        BuildState& state = build_state_ref::get_state(tree());
        bool changed = false;
        for (const eng::Var& v : state.placed_in_scene(scene_path)) {
            if (!v.is_dict()) continue;
            const eng::Dict& record = v.as_dict();
            const std::string uid = eng::text(record, "uid");
            if (uid.empty()) continue;
            const glm::vec3 base = _vec3_of(record);
            if (!std::isfinite(base.y)) continue;
            const float support = _support_y(*space, uid, base);
            // With nothing beneath, there is no height to fall to, so the building stays put.
            if (!std::isfinite(support)) continue;
            const std::string type = eng::text(record, "type");
            const float target = support + float(build_db::get_y_offset(type));
            // Buildings are only ever lowered. With support at 0 and offset 0.5, a base at 3 falls
            // 2.5 to 0.5, a base at 0.55 stays within the tolerance, and one below 0.5 is not
            // raised.
            if (base.y - target <= float(FALL_EPS)) continue;
            // The record changes first because repositioning reads it, and the animation then
            // offsets the model from its new place.
            state.relocate(uid, {base.x, target, base.z}, eng::num(record, "yaw", 0.0));
            _reposition_placed_node(uid);
            _animate_model_fall(uid, base.y, target);
            // The return point is derived from the hall's position, so it has to follow the fall.
            if (build_db::is_city_hall(type)) _rebind_lord_manor_return(uid);
            ++settled_count_;
            changed = true;
        }
        if (!changed) break;
        // Gives the physics world a step to take in the moved bodies before the next pass casts
        // its rays.
        co_await eng::physics_frames(1);
    }
    // Both ways out of the loop arrive here, so a later removal can start a new run.
    _settling = false;
}

namespace build_placer_ref {

BuildPlacer* get_placer(const eng::SceneTree* tree) {
    eng::Node* scene = tree ? tree->current_scene() : nullptr;
    return scene ? dynamic_cast<BuildPlacer*>(scene->find_child(BuildPlacer::NODE_NAME, false)) : nullptr;
}

}  // namespace build_placer_ref

}  // namespace game
