// The placer's placing side: the ghost that follows the pointer over the ground, the
// rules of where a building may stand, placing from the bag by click, tap or a drag from
// the hot bar, continuous placing, and the player's controls while building.
#include <algorithm>
#include <cmath>

#include <SDL_keycode.h>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "game/base/combat_unit.h"
#include "game/base/drop_placement.h"
#include "game/siege/siege_state.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"
#include "game/town/town_player.h"
#include "game/town_bodies/build_hotbar.h"
#include "game/town_bodies/build_placer.h"
#include "game/town_bodies/building_body.h"

namespace game {

namespace {

const glm::vec3 GHOST_OK{0.25f, 0.95f, 0.35f};
const glm::vec3 GHOST_BAD{0.95f, 0.18f, 0.18f};
constexpr float GHOST_EMISSION = 0.6f;
// Caps how many bodies one overlap query hands to validate(). A single one that is not skipped
// there is enough to refuse the spot.
constexpr int OVERLAP_MAX_RESULTS = 12;

/// Halves away from zero, as the grid snaps.
float snap(float v, double step) {
    // Written as a negated test so that NaN falls back to 1 along with zero and negative steps,
    // which keeps the division below valid. With step 2, 3.0 gives 1.5, rounds to 2 and returns
    // 4.0, while -3.0 returns -4.0.
    if (!(step > 0.0)) step = 1.0;
    return float(std::round(double(v) / step) * step);
}

// Searches depth first below the node and returns the first match. The starting node's own name is
// not tested, and nullptr means no descendant carries the name.
eng::Node* find_named(eng::Node* node, std::string_view name) {
    for (eng::Node* child : node->children()) {
        if (child->name() == name) return child;
        if (eng::Node* found = find_named(child, name)) return found;
    }
    return nullptr;
}

}  // namespace

// ---- the rules --------------------------------------------------------------------------------

bool BuildPlacer::barriers_interlock(std::string_view cur_type, std::string_view other_type) {
    // An untyped piece does not interlock with anything. Both sides must be connectable barriers,
    // so a wall section touching an ordinary building still counts as an overlap in validate().
    if (cur_type.empty() || other_type.empty()) return false;
    return build_db::is_connectable_barrier(cur_type) && build_db::is_connectable_barrier(other_type);
}

// Runs the checks in a fixed order and returns the reason of the first that fails: town rules,
// area, physics space, ground, slope, overlap. It reads current_type and scene_path, so both must
// be set before the call. exclude_uid names a building to leave out of the check, as when that
// building itself is being moved.
eng::Dict BuildPlacer::validate(const glm::vec3& pos, double yaw, std::string_view exclude_uid) const {
    auto refuse = [](const std::string& reason) { return eng::Dict{{"ok", false}, {"reason", reason}}; };
    const eng::SceneTree* t = is_inside_tree() ? tree() : nullptr;
    const BuildState& town = build_state_ref::get_state(t);
    // An area with zero width or depth counts as no building area at all, and the town's rules are
    // told so.
    const bool buildable = build_rect.w > 0 && build_rect.d > 0;
    const eng::Dict city = town.can_place(current_type, scene_path, buildable, exclude_uid);
    if (!eng::flag(city, "ok")) return refuse(eng::text(city, "reason"));
    // Only the centre counts for the area; the city hall may found a city anywhere.
    if (!build_db::is_city_hall(current_type) && !build_rect.has_point(pos.x, pos.z)) return refuse(OUTSIDE_AREA);
    // Outside the tree there is no space to query, and a NaN or infinite coordinate would make the
    // probes below meaningless, so both end here.
    const eng::PhysicsWorld* space = is_inside_tree() ? drop_placement::_space_of(this) : nullptr;
    if (!space || !std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(pos.z)) return refuse(NO_SPACE);

    // Half sizes give the corner probes: a 4 by 6 footprint is tested 2 units either side of the
    // centre in x and 3 in z.
    const auto [w, d] = build_db::get_footprint(current_type);
    const float hw = float(w) * 0.5f, hd = float(d) * 0.5f;
    const float centre = drop_placement::_ground_y(*space, pos.x, pos.z, pos.y);
    if (!std::isfinite(centre)) return refuse(NO_GROUND);
    // The corners lie along the world axes: the turn is not applied to them.
    const glm::vec2 points[] = {{pos.x, pos.z}, {pos.x - hw, pos.z - hd}, {pos.x + hw, pos.z - hd},
                                {pos.x - hw, pos.z + hd}, {pos.x + hw, pos.z + hd}};
    for (const glm::vec2& p : points) {
        const float gy = drop_placement::_ground_y(*space, p.x, p.y, pos.y);
        if (!std::isfinite(gy)) return refuse(NO_GROUND);
        // Each corner is compared with the centre and not with the other corners, so two opposite
        // corners may differ by up to twice SLOPE_TOL. The small addition lets a height difference
        // equal to the tolerance pass despite float rounding.
        if (double(std::abs(gy - centre)) > SLOPE_TOL + 1e-6) return refuse(TOO_STEEP);
    }

    // The factor scales width and depth but leaves the height alone. A factor of 0.9, for
    // instance, would test a 4 unit side as 3.6.
    const double s = build_db::is_blocking(current_type) ? FOOTPRINT_SHRINK : DECOR_SHRINK;
    const float h = float(build_db::get_height(current_type));
    // Lifts the box so that its underside sits 0.05 above the ground at the centre, or the floor
    // itself would register as an overlap on level ground. For a height of 3 the box centre is
    // 1.55 up. Unlike the corner probes, this box does turn with the yaw.
    eng::Transform3D at(glm::vec3(pos.x, centre + h * 0.5f + 0.05f, pos.z));
    at.basis = glm::mat3(glm::rotate(glm::mat4(1.0f), float(yaw), glm::vec3(0, 1, 0)));
    eng::ShapeQuery q{eng::Shape::box({float(w * s), h, float(d * s)}), at};
    q.max_results = OVERLAP_MAX_RESULTS;
    for (eng::CollisionObject3D* o : space->intersect_shape(q)) {
        // Just static bodies and characters can block a spot; hits of any other kind are passed
        // over.
        if (o->body_kind() != eng::BodyKind::Static && o->body_kind() != eng::BodyKind::Character) continue;
        const eng::Var uid = o->get_meta(BuildingBody::UID_TAG);
        // A building being moved still has its body standing in the world, and without this skip
        // it would block short moves onto part of its own old footprint.
        if (!exclude_uid.empty() && uid.is_text() && uid.as_text() == exclude_uid) continue;
        const eng::Var type = o->get_meta(BuildingBody::TYPE_TAG);
        // A body without a text type tag cannot interlock, so it goes on to the refusal below.
        if (type.is_text() && barriers_interlock(current_type, type.as_text())) continue;
        return refuse(OVERLAPS);
    }
    return eng::Dict{{"ok", true}, {"reason", ""}};
}

// Turns a screen point into a snapped building position, or nothing when there is no camera, no
// space, no hit within AIM_MAX_DIST or no ground under the snapped point. The returned height
// includes the type's y offset, and that height is what gets stored in _last_pos and passed to
// validate().
std::optional<glm::vec3> BuildPlacer::_ray_ground(glm::vec2 screen_pos) const {
    eng::Camera3D* camera = active_camera();
    const eng::PhysicsWorld* space = drop_placement::_space_of(this);
    if (!camera || !space) return std::nullopt;
    const glm::vec3 from = camera->project_ray_origin(screen_pos);
    const glm::vec3 dir = camera->project_ray_normal(screen_pos);
    eng::RayQuery q{from, from + dir * AIM_MAX_DIST};
    auto hit = space->cast_ray(q);
    if (!hit) return std::nullopt;
    const double step = build_db::get_grid_step(current_type);
    const float x = snap(hit->point.x, step), z = snap(hit->point.z, step);
    // Snapping shifts the point sideways, so on uneven ground the height of the ray's hit no
    // longer fits and the ground is probed again at the snapped x and z.
    const float gy = drop_placement::_ground_y(*space, x, z, hit->point.y);
    if (!std::isfinite(gy)) return std::nullopt;
    return glm::vec3(x, gy + float(build_db::get_y_offset(current_type)), z);
}

// ---- the ghost --------------------------------------------------------------------------------

eng::Node3D* BuildPlacer::ghost() const { return ghost_.get(); }

// Replaces any earlier ghost with a new one for current_type. A type without a model, or one whose
// model fails to load, leaves ghost_ empty, which is how callers learn that it did not work.
void BuildPlacer::_make_ghost() {
    _clear_ghost();
    if (scene_path.empty() && is_inside_tree()) scene_path = tree()->current_scene_path();
    const std::string path = build_db::get_build_model(current_type);
    if (path.empty()) return;
    std::string why;
    std::unique_ptr<eng::Node3D> model = eng::instantiate_model_file(path, &why);
    if (!model) {
        eng::log::error(eng::format("%s: %s", NO_GHOST, path));
        return;
    }
    model->set_scale(glm::vec3(float(_fit_scale(current_type))));
    auto material = std::make_shared<eng::StandardMaterial>();
    material->transparency = eng::StandardMaterial::Transparency::Alpha;
    material->cull_mode = eng::StandardMaterial::Cull::Disabled;
    material->emission_enabled = true;
    material->emission_energy = GHOST_EMISSION;
    // The whole model gets this one shared material as its overlay, so keeping a reference lets
    // _set_ghost_color() recolour every part at once. It must be stored before the next call,
    // which returns early without it.
    ghost_material_ = material;
    _set_ghost_color(true);
    eng::set_overlay_recursive(model.get(), material);
    // The ghost has no position yet, so it stays hidden until place_ghost_at() puts it on the
    // ground.
    model->hide();
    model->set_name("Ghost");
    ghost_ = add_child(std::move(model));
    _ghost_grounded = false;
}

void BuildPlacer::_clear_ghost() {
    // queue_free() removes the node later, so the handle is emptied at once and the rest of the
    // frame sees no ghost. With no ghost present the call does no harm.
    if (eng::Node3D* g = ghost_.get()) g->queue_free();
    ghost_ = nullptr;
    ghost_material_.reset();
    _ghost_grounded = false;
}

void BuildPlacer::_set_ghost_color(bool ok) {
    if (!ghost_material_) return;
    const glm::vec3 c = ok ? GHOST_OK : GHOST_BAD;
    ghost_material_->albedo_color = glm::vec4(c, GHOST_ALPHA);
    ghost_material_->emission = c;
}

void BuildPlacer::place_ghost_at(const glm::vec3& point, std::string_view exclude_uid) {
    eng::Node3D* g = ghost_.get();
    if (!g) return;
    g->set_global_position(point);
    // The fitted scale from _make_ghost() is read before the turn is set and written back after
    // it, so that rotating cannot change the ghost's size. The alignment comes last because it
    // works on the model as already placed, turned and scaled.
    const glm::vec3 keep = g->scale();
    g->set_rotation({0.0f, float(_yaw), 0.0f});
    g->set_scale(keep);
    _align_model_to_origin(g, current_type, _yaw);
    g->show();
    _last_pos = point;
    _ghost_grounded = true;
    // The colour is just a hint for the player: _do_place() runs validate() again before anything
    // is built.
    _set_ghost_color(eng::flag(validate(point, _yaw, exclude_uid), "ok"));
}

void BuildPlacer::_physics_process(double) {
    if (!ghost_.get()) return;
    if (state == DRAG) {
        const std::optional<glm::vec3> ground = _ray_ground(_drag_pointer);
        if (!ground) {
            // A drag hides the ghost when the pointer leaves the ground, since a drop there is
            // refused. The other two states leave it at its last good spot.
            ghost_.get()->hide();
            return;
        }
        place_ghost_at(*ground, {});
    } else if (state == EDIT_MOVE) {
        if (const std::optional<glm::vec3> ground = _ray_ground(_pointer)) place_ghost_at(*ground, _moving_uid);
    } else if (state == PREVIEW) {
        if (const std::optional<glm::vec3> ground = _ray_ground(_pointer)) place_ghost_at(*ground, {});
    }
}

// ---- placing ----------------------------------------------------------------------------------

void BuildPlacer::_request_place(glm::vec2 screen_pos) {
    const int64_t now = eng::clock::ticks_msec();
    // Zero means no attempt has been made yet. The time is stored for an attempt that later fails
    // too, but a press rejected here does not extend the wait.
    if (_last_place_ms != 0 && now - _last_place_ms < PLACE_GUARD_MS) return;
    _last_place_ms = now;
    // When the ray misses, _last_pos keeps the ghost's last ground point and the building goes
    // there, provided the ghost has stood somewhere.
    if (const std::optional<glm::vec3> ground = _ray_ground(screen_pos)) {
        _last_pos = *ground;
        _ghost_grounded = true;
    }
    // A tap before this ghost ever stood on ground would place at an old point.
    if (!_ghost_grounded) return;
    _do_place();
}

// Builds current_type at _last_pos with _yaw. A refusal by the rules or by the bag returns with
// the state unchanged, so a preview carries on and finish_drag() can recognise the failure.
void BuildPlacer::_do_place() {
    eng::SceneTree* t = is_inside_tree() ? tree() : nullptr;
    BuildState& town = build_state_ref::get_state(t);
    // Must be read before add_placed(), after which the count would include a hall placed by this
    // very call.
    const bool had_hall = town.lord_manor_placed_count() > 0;
    const eng::Dict verdict = validate(_last_pos, _yaw);
    if (!eng::flag(verdict, "ok")) {
        _toast("无法放置：" + eng::text(verdict, "reason"));
        return;
    }
    const std::string type = current_type;
    // The bag is charged before the building is recorded or spawned, so a short bag leaves nothing
    // behind in the town or the scene.
    if (!town.remove_from_bag(type, 1)) {
        _toast(BAG_SHORT);
        return;
    }
    const eng::Dict record = town.add_placed(type, scene_path, _last_pos, _yaw);
    // The body gets the uid of its town record, which ties the two together.
    _spawn_real(type, _last_pos, _yaw, eng::text(record, "uid"));
    _refresh_hotbar();
    const bool hall = build_db::is_city_hall(type);
    if (hall) {
        // Every hall placed sets the city and the return point, but the siege countdown restarts
        // just for the first one.
        town.set_city(scene_path);
        if (!had_hall)
            if (SiegeSystem* siege = siege_state::find(t)) siege->reset_countdown();
        if (auto* p = dynamic_cast<TownPlayer*>(player.get()))
            p->bind_return_point(scene_path, return_point_of(type, _last_pos, _yaw));
    }
    // Asked after the bag and the town have changed, so the answer already accounts for the
    // building just placed.
    const bool more = town.should_continue_placing(type);
    if (CombatUnit* unit = combat_unit_of(player.get())) unit->_update_hud();
    std::string msg = hall ? std::string(HALL_FOUNDED)
                           : eng::format("已建造 %s（人口上限 %d）", build_db::get_build_name(type), town.pop_capacity());
    if (more) msg += eng::format(" · 剩余 %d 个，可继续放置", town.bag_count(type));
    _toast(msg);
    if (!more) {
        stop();
        return;
    }
    // The next piece gets a new ghost but keeps _yaw, so a row of buildings faces the same way. A
    // drag that succeeded also continues from here as a PREVIEW.
    _make_ghost();
    if (!ghost_.get()) {
        stop();
        return;
    }
    state = PREVIEW;
    _refresh_top_buttons();
}

void BuildPlacer::_rotate_step() {
    if (!build_db::is_rotatable(current_type)) return;
    _yaw += ROTATE_STEP;
    // Placing the ghost again on its spot shows the turn at once and refreshes its colour, because
    // a turned box may overlap something new. A ghost without ground has no spot to use.
    if (eng::Node3D* g = ghost_.get(); g && _ghost_grounded) place_ghost_at(_last_pos, {});
}

void BuildPlacer::start_placing(std::string_view type) {
    if (build_state_ref::get_state(is_inside_tree() ? tree() : nullptr).bag_count(type) <= 0) {
        _toast(NONE_LEFT);
        return;
    }
    current_type = std::string(type);
    _yaw = 0.0;
    _make_ghost();
    // The state is set before _show_ui(), which picks the visible top buttons from it.
    state = PREVIEW;
    _set_build_controls_hidden(true);
    _show_ui(true);
    _toast(PLACE_HINT);
}

void BuildPlacer::stop() {
    _clear_ghost();
    current_type.clear();
    // Placing can start from within an edit session. In that case stopping returns to EDIT with
    // the controls still hidden; otherwise the placer closes and gives the controls back.
    if (_edit_session) {
        state = EDIT;
        _hide_option_card();
        _hide_confirm();
        _show_ui(true);
        _refresh_hotbar();
    } else {
        state = OFF;
        _set_build_controls_hidden(false);
        _show_ui(false);
    }
}

void BuildPlacer::enter_edit_mode() {
    // This flag outlives the state changes during placing and moving, and it is what makes stop()
    // come back to EDIT instead of OFF.
    _edit_session = true;
    state = EDIT;
    current_type.clear();
    _hide_option_card();
    _hide_confirm();
    _clear_ghost();
    _set_build_controls_hidden(true);
    _show_ui(true);
    _refresh_hotbar();
    _toast(EDIT_HINT);
}

void BuildPlacer::exit_edit_mode() {
    _edit_session = false;
    _hide_option_card();
    _hide_confirm();
    _clear_ghost();
    state = OFF;
    current_type.clear();
    // Forgets a move in progress, so that no uid is carried into the next session.
    _moving_uid.clear();
    _set_build_controls_hidden(false);
    _show_ui(false);
}

void BuildPlacer::bind_hotbar(eng::Node* hotbar) { hotbar_ = hotbar; }

void BuildPlacer::_refresh_hotbar() {
    eng::Node* node = hotbar_.get();
    // A cast from null gives null, so an unbound bar is skipped like one that is already queued
    // for deletion.
    if (auto* bar = dynamic_cast<BuildHotbar*>(node); bar && !node->is_queued_for_deletion()) bar->refresh();
}

// Returns true just when a drag is now running. A second drag is refused while one is active, and
// a move in progress is dropped first, even if the bag then turns out to be empty.
bool BuildPlacer::begin_drag(std::string_view type, glm::vec2 screen_pos) {
    if (state == DRAG) return false;
    if (state == EDIT_MOVE) {
        _clear_ghost();
        state = EDIT;
        _moving_uid.clear();
    }
    if (build_state_ref::get_state(is_inside_tree() ? tree() : nullptr).bag_count(type) <= 0) {
        _toast(NONE_LEFT);
        return false;
    }
    _hide_option_card();
    _hide_confirm();
    current_type = std::string(type);
    _yaw = 0.0;
    _make_ghost();
    // A drag needs something to show under the pointer, so without a ghost the state falls back to
    // EDIT or OFF.
    if (!ghost_.get()) {
        _toast(NO_GHOST);
        state = _edit_session ? EDIT : OFF;
        return false;
    }
    // Gives the next physics step a point to aim at. During a drag the ghost follows _drag_pointer
    // and not _pointer.
    _drag_pointer = screen_pos;
    state = DRAG;
    _set_build_controls_hidden(true);
    _show_ui(true);
    return true;
}

void BuildPlacer::finish_drag(glm::vec2 screen_pos) {
    if (state != DRAG) return;
    // The release point itself must hit ground; there is no fallback to the ghost's last spot as
    // there is for a tap.
    const std::optional<glm::vec3> ground = _ray_ground(screen_pos);
    if (!ground) {
        _toast(NO_DROP);
        cancel_drag();
        return;
    }
    _last_pos = *ground;
    _do_place();
    // _do_place() leaves DRAG whenever it succeeds, ending in PREVIEW, EDIT or OFF. Finding DRAG
    // here therefore means it refused, and the drag is closed.
    if (state == DRAG) cancel_drag();
}

void BuildPlacer::cancel_drag() {
    if (state == DRAG) stop();
}

void BuildPlacer::_exit_edit_via_player() {
    if (auto* p = dynamic_cast<TownPlayer*>(player.get())) p->exit_build_edit();
    else exit_edit_mode();
    // A player whose exit does not reach the placer still leaves it closed.
    if (_edit_session) exit_edit_mode();
}

void BuildPlacer::_toast(const std::string& msg) {
    eng::Node* node = player.get();
    if (auto* p = dynamic_cast<TownPlayer*>(node); p && !node->is_queued_for_deletion()) p->_show_toast(msg);
}

void BuildPlacer::_set_build_controls_hidden(bool hidden) {
    eng::Node* node = player.get();
    // Repeating the same request does nothing. Without that test a second hide would record the
    // already hidden touch controls as their earlier state, and the later restore would keep them
    // hidden.
    if (!node || node->is_queued_for_deletion() || hidden == _controls_hidden) return;
    auto* touch = dynamic_cast<eng::Node3D*>(find_named(node, "TouchControls"));
    eng::Node* touch_any = touch ? touch : find_named(node, "TouchControls");
    if (hidden) {
        if (touch_any) {
            _tc_was_visible = touch_any->get_meta("visible", true).truthy();
            if (auto* canvas = dynamic_cast<eng::Node3D*>(touch_any)) {
                _tc_was_visible = canvas->is_visible();
                canvas->hide();
            }
        }
    } else if (auto* canvas = dynamic_cast<eng::Node3D*>(touch_any)) {
        // Restores what was there before, so touch controls that were hidden before building stay
        // hidden.
        canvas->set_visible(_tc_was_visible);
    }
    if (auto* p = dynamic_cast<TownPlayer*>(node)) p->set_build_input_locked(hidden);
    _controls_hidden = hidden;
}

void BuildPlacer::_exit_tree() {
    // Leaving the tree in the middle of building must hand input back, or the player would stay
    // locked with the touch controls hidden.
    _set_build_controls_hidden(false);
    _clear_ghost();
}

// Boils each event down to escape, rotate or a press with its position, then lets the current
// state decide. An event that the state has no use for returns before it is marked handled and so
// stays available to others.
void BuildPlacer::_unhandled_input(eng::InputEvent& event) {
    if (state == OFF) return;
    bool escape = event.kind == eng::InputEvent::Kind::Back;
    bool rotate = false;
    if (event.kind == eng::InputEvent::Kind::Key) {
        const auto& key = static_cast<const eng::KeyEvent&>(event);
        // Releases and key repeats are dropped, so holding R turns the building one step and not
        // many.
        if (!key.pressed || key.echo) return;
        escape = key.keycode == SDLK_ESCAPE;
        rotate = key.keycode == SDLK_r;
    }
    if (event.kind == eng::InputEvent::Kind::MouseMotion)
        _pointer = static_cast<const eng::MouseMotionEvent&>(event).position;
    if (event.kind == eng::InputEvent::Kind::TouchDrag)
        _pointer = static_cast<const eng::TouchDragEvent&>(event).position;
    int press = 0;  // 1 left or a touch, 3 right
    glm::vec2 at = _pointer;
    // Emulated mouse presses are skipped because a finger also arrives as a Touch event below, and
    // one tap would otherwise count twice.
    if (event.kind == eng::InputEvent::Kind::MouseButton && !event.emulated) {
        const auto& mb = static_cast<const eng::MouseButtonEvent&>(event);
        if (mb.pressed) {
            press = mb.button;
            at = _pointer = mb.position;
        }
    }
    if (event.kind == eng::InputEvent::Kind::Touch) {
        const auto& touch = static_cast<const eng::TouchEvent&>(event);
        if (touch.pressed) {
            press = 1;
            at = _pointer = touch.position;
        }
    }
    switch (state) {
    case DRAG:
        // Presses are left alone during a drag, whose release comes in through finish_drag().
        if (escape) cancel_drag();
        else if (rotate) _rotate_step();
        else return;
        break;
    case PREVIEW:
        if (escape || press == 3) stop();
        else if (rotate) _rotate_step();
        else if (press == 1) _request_place(at);
        else return;
        break;
    case EDIT:
        if (escape) _exit_edit_via_player();
        else if (press == 1) _request_select(at);
        else return;
        break;
    case EDIT_MOVE:
        if (escape) abandon_move();
        else if (press == 1) _request_move(at);
        else return;
        break;
    default:
        return;
    }
    event.handled = true;
}

}  // namespace game
