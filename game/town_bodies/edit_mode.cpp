// The placer's edit mode: picking a placed building by tapping it, turning it, moving
// it, taking it back into the bag (asking first for an occupied house, twice for the
// city hall, which takes the whole city back) and giving it a name of the player's own.
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/camera3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "game/citizens/citizen_system.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"
#include "game/town_bodies/build_placer.h"
#include "game/town_bodies/building_body.h"

namespace game {

namespace {

const glm::vec3 SEL_COLOR{0.3f, 0.6f, 1.0f};

}  // namespace

eng::Camera3D* BuildPlacer::active_camera() const {
    // The camera the scene is drawn through: one inside a screen's own little view (the bag's
    // hero preview) never is, though it is current there and may come first in the tree.
    return eng::current_camera_of(scene_root());
}

// Picks by distance on the screen, not by a ray: each placed node's origin is projected, and the
// one nearest the tap wins, whatever its depth. best_d starts at the pick radius and shrinks with
// each better match, so origins 20 and then 12 pixels away, both inside the radius, leave the
// second. An origin exactly on the radius is not picked, and a tie keeps the earlier record. Empty
// means nothing was hit.
std::string BuildPlacer::_pick_placed_uid(glm::vec2 screen_pos) const {
    eng::Camera3D* cam = active_camera();
    if (!cam) return {};
    std::string best;
    float best_d = PICK_RADIUS_PX;
    for (const eng::Var& v : build_state_ref::get_state(is_inside_tree() ? tree() : nullptr).placed_in_scene(scene_path)) {
        if (!v.is_dict()) continue;
        const std::string uid = eng::text(v.as_dict(), "uid");
        eng::Node3D* node = _find_placed_node(uid);
        if (!node) continue;
        const glm::vec3 at = node->global_position();
        // Behind the camera the projection is mirrored onto the screen: never a pick.
        if (cam->is_position_behind(at)) continue;
        const float d = glm::length(cam->unproject_position(at) - screen_pos);
        if (d < best_d) {
            best_d = d;
            best = uid;
        }
    }
    return best;
}

// Several nodes may carry the same uid, so the first tagged child that is neither an area nor a
// static body is preferred, as the one to highlight and measure from. An area or body is returned
// only when nothing else is tagged. Only direct children of the scene root are searched.
eng::Node3D* BuildPlacer::_find_placed_node(std::string_view uid) const {
    eng::Node* root = scene_root();
    if (!root || uid.empty()) return nullptr;
    eng::Node3D* any = nullptr;
    for (eng::Node* child : root->children()) {
        auto* node = dynamic_cast<eng::Node3D*>(child);
        if (!node || !is_tagged(node, uid)) continue;
        if (!dynamic_cast<eng::Area3D*>(node) && !dynamic_cast<eng::StaticBody3D*>(node)) return node;
        if (!any) any = node;
    }
    return any;
}

// The time stamp is shared with _request_move, so the tap that sets a moved building down cannot
// count as a selection straight afterwards. A tap inside the guard time is dropped without
// renewing the stamp, and a stamp of 0 means no tap yet. While something is selected, a tap on
// another building changes nothing; only a tap that hits none closes the card.
void BuildPlacer::_request_select(glm::vec2 screen_pos) {
    const int64_t now = eng::clock::ticks_msec();
    if (_last_place_ms != 0 && now - _last_place_ms < SELECT_GUARD_MS) return;
    _last_place_ms = now;
    const std::string picked = _pick_placed_uid(screen_pos);
    if (!_selected_uid.empty()) {
        if (picked.empty()) _hide_option_card();
        return;
    }
    if (picked.empty()) _hide_option_card();
    else _select_building(picked);
}

// The uid must not be a view into _selected_uid, which is overwritten here while uid is still
// needed below. An unknown or empty uid ends the current selection.
void BuildPlacer::_select_building(std::string_view uid) {
    _hide_confirm();
    const BuildState& town = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr);
    if (uid.empty() || town.get_placed(uid).empty()) {
        _hide_option_card();
        return;
    }
    _selected_uid = std::string(uid);
    // The highlight: an overlay on every mesh of the model.
    if (eng::Node3D* old = selected_node_.get()) eng::set_overlay_recursive(old, nullptr);
    // Dropped before the lookup, so a building whose node is not found leaves no reference to the
    // previous model.
    selected_node_ = nullptr;
    if (eng::Node3D* model = _find_placed_node(uid)) {
        // Built at the first selection and shared by all later ones.
        if (!selection_mat_) {
            selection_mat_ = std::make_shared<eng::StandardMaterial>();
            selection_mat_->transparency = eng::StandardMaterial::Transparency::Alpha;
            selection_mat_->cull_mode = eng::StandardMaterial::Cull::Disabled;
            selection_mat_->albedo_color = glm::vec4(SEL_COLOR, GHOST_ALPHA);
            selection_mat_->emission_enabled = true;
            selection_mat_->emission = SEL_COLOR;
            selection_mat_->emission_energy = 0.6f;
        }
        eng::set_overlay_recursive(model, selection_mat_);
        selected_node_ = model;
    }
    if (option_card_) {
        option_card_name_->set_text(town.placed_name(uid));
        _position_option_card(uid);
        option_card_->show();
    }
}

// Ends the selection as a whole: uid, highlight, rename box and card. It empties _selected_uid, so
// a caller that still needs the uid has to copy it first.
void BuildPlacer::_hide_option_card() {
    _selected_uid.clear();
    if (eng::Node3D* old = selected_node_.get()) eng::set_overlay_recursive(old, nullptr);
    selected_node_ = nullptr;
    _hide_rename();
    if (option_card_) option_card_->hide();
}

void BuildPlacer::_on_edit_rotate() {
    if (state != EDIT || _selected_uid.empty()) return;
    BuildState& town = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr);
    const eng::Dict record = town.get_placed(_selected_uid);
    const std::string type = eng::text(record, "type");
    if (record.empty() || !build_db::is_rotatable(type)) return;
    // The stored turn grows and is never wrapped; a turn runs no validation.
    const double yaw = eng::num(record, "yaw", 0.0) + ROTATE_STEP;
    // The record is turned before the node, because the reposition call is handed the uid alone
    // and not the new yaw.
    town.rotate_entry(_selected_uid, yaw);
    _reposition_placed_node(_selected_uid);
    if (build_db::is_city_hall(type)) _rebind_lord_manor_return(_selected_uid);
    _yaw = yaw;
    _position_option_card(_selected_uid);
    _toast(eng::format("已旋转 %s（45°）", build_db::get_build_name(type)));
}

void BuildPlacer::_on_edit_move() {
    if (state != EDIT || _selected_uid.empty()) return;
    const eng::Dict record = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr).get_placed(_selected_uid);
    if (record.empty()) return;
    // Copied before _hide_option_card clears the selection. The town record is not touched until
    // _request_move accepts a spot, so abandoning the move has nothing to restore.
    _moving_uid = _selected_uid;
    _moving_type = eng::text(record, "type");
    current_type = _moving_type;
    _yaw = eng::num(record, "yaw", 0.0);
    _hide_option_card();
    _make_ghost();
    state = EDIT_MOVE;
    _refresh_top_buttons();
    _toast(MOVE_HINT);
}

void BuildPlacer::_request_move(glm::vec2 screen_pos) {
    if (state != EDIT_MOVE) return;
    const int64_t now = eng::clock::ticks_msec();
    if (_last_place_ms != 0 && now - _last_place_ms < PLACE_GUARD_MS) return;
    _last_place_ms = now;
    const std::optional<glm::vec3> ground = _ray_ground(screen_pos);
    if (!ground) return;
    const eng::Dict verdict = validate(*ground, _yaw, _moving_uid);
    // A refused spot leaves the state and the ghost as they are, so the player can tap elsewhere;
    // the refused tap has still started the guard time.
    if (!eng::flag(verdict, "ok")) {
        _toast("无法放置：" + eng::text(verdict, "reason"));
        return;
    }
    BuildState& town = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr);
    const eng::Dict record = town.get_placed(_moving_uid);
    if (record.empty()) {
        abandon_move();
        return;
    }
    // A local copy, because _moving_uid is cleared before the building is selected again.
    // _moving_type is left filled, as the closing toast reads it.
    const std::string uid = _moving_uid;
    town.relocate(uid, *ground, eng::num(record, "yaw", 0.0));
    _reposition_placed_node(uid);
    if (build_db::is_city_hall(_moving_type)) _rebind_lord_manor_return(uid);
    _clear_ghost();
    state = EDIT;
    _refresh_top_buttons();
    _moving_uid.clear();
    current_type.clear();
    _select_building(uid);
    _toast(eng::format("已移动 %s", build_db::get_build_name(_moving_type)));
    _settle_floating();
}

// Goes back to EDIT with the same building selected. If its record has vanished, which is one way
// _request_move gets here, _select_building finds nothing under the uid and closes the card
// instead.
void BuildPlacer::abandon_move() {
    _clear_ghost();
    state = EDIT;
    _refresh_top_buttons();
    const std::string uid = _moving_uid;
    _moving_uid.clear();
    current_type.clear();
    _select_building(uid);
}

// Entries that are not dictionaries are left out, which is why _house_confirm_text can call
// as_dict on the result without asking.
eng::Array BuildPlacer::_house_citizens_of(std::string_view uid) const {
    eng::Array out;
    for (const eng::Var& c : build_state_ref::get_state(is_inside_tree() ? tree() : nullptr).citizens)
        if (c.is_dict() && eng::text(c.as_dict(), "house_uid") == uid) out.push_back(c);
    return out;
}

bool BuildPlacer::_needs_house_confirm(std::string_view uid) const {
    const eng::Dict record = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr).get_placed(uid);
    return !record.empty() && build_db::get_category(eng::text(record, "type")) == "house" &&
           !_house_citizens_of(uid).empty();
}

std::string BuildPlacer::_house_confirm_text(std::string_view uid) const {
    const eng::Dict record = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr).get_placed(uid);
    const eng::Array people = _house_citizens_of(uid);
    std::string names;
    // At most four names are listed, while the count in the sentence stays the full one: five
    // citizens A to E give "A、B、C、D 等" with a count of 5. The separator goes before every name but
    // the first.
    for (int64_t i = 0; i < people.size() && i < 4; ++i) {
        std::string name = eng::text(people[i].as_dict(), "name");
        if (name.empty()) name = "城民";
        names += (i ? "、" : "") + name;
    }
    if (people.size() > 4) names += " 等";
    return eng::format("回收【%s】将遣散屋内 %d 位城民（%s）：他们会被流放出城，回到主城重新成为流民（保留职业/等级/装备，需重新完成委托才能再收编）。确认回收？",
                       build_db::get_build_name(eng::text(record, "type")), people.size(), names);
}

// Three ways out: the city hall starts the two-step question at step 1, a house with citizens asks
// once as step 3, and everything else, an empty house included, is recycled at once.
void BuildPlacer::_on_edit_recycle() {
    const eng::Dict record = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr).get_placed(_selected_uid);
    if (_selected_uid.empty() || record.empty()) return;
    if (build_db::is_city_hall(eng::text(record, "type"))) {
        _confirm_action = "hall";
        _show_confirm(1, _selected_uid);
    } else if (_needs_house_confirm(_selected_uid)) {
        _confirm_action = "recycle";
        _show_confirm(3, _selected_uid);
    } else {
        const std::string uid = _selected_uid;
        _recycle_one(uid);
        _hide_option_card();
    }
}

void BuildPlacer::_show_confirm(int step, std::string_view uid) {
    _confirm_step = step;
    _confirm_uid = std::string(uid);
    if (step == 3) {
        _confirm_text = _house_confirm_text(uid);
    } else if (step == 1) {
        const BuildState& town = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr);
        const int64_t n = town.citizens_in_scene(eng::text(town.get_placed(uid), "scene")).size();
        _confirm_text = "回收城主府将一并收回城内所有建筑（返回背包）";
        if (n > 0) _confirm_text += eng::format("，并流放全部 %d 位城民（永久消失）", n);
        _confirm_text += "，确认？";
    } else {
        _confirm_text = HALL_QUESTION_2;
    }
    // Step, uid and text are already set by now, so _on_confirm_ok works the same when no dialog
    // has been built.
    if (!confirm_dialog_) return;
    confirm_label_->set_text(_confirm_text);
    confirm_bg_->show();
    // A dialog without a width yet is centred by a stand-by size: 360 by 150 on a 1280 by 720
    // canvas puts its corner at (460, 285).
    const glm::vec2 size = confirm_dialog_->get_rect().size.x > 0.0f ? confirm_dialog_->get_rect().size : glm::vec2(360.0f, 150.0f);
    const eng::ui::GuiService* gui = eng::ui::GuiService::of(this);
    const glm::vec2 screen = gui ? gui->canvas_size() : glm::vec2(1280.0f, 720.0f);
    confirm_dialog_->set_position((screen - size) * 0.5f);
    confirm_dialog_->show();
}

// Step 0 means no question is open and makes _on_confirm_ok do nothing. _confirm_uid and
// _confirm_action keep their last values.
void BuildPlacer::_hide_confirm() {
    _confirm_step = 0;
    _confirm_text.clear();
    if (confirm_bg_) confirm_bg_->hide();
    if (confirm_dialog_) confirm_dialog_->hide();
}

void BuildPlacer::_on_confirm_ok() {
    if (_confirm_step == 0) return;
    if (_confirm_step == 1) {
        _show_confirm(2, _confirm_uid);
        return;
    }
    // Both are copied before the dialog closes. _hide_confirm sets the step to 0, and the test
    // below takes any step other than 3 as the whole city, so reading the member there would turn
    // a single house into a full recall.
    const int step = _confirm_step;
    const std::string uid = _confirm_uid;
    _hide_confirm();
    _hide_option_card();
    if (step != 3 || _confirm_action == "hall") _recycle_all_city();
    else _recycle_one(uid);
}

void BuildPlacer::_on_confirm_cancel() {
    _hide_confirm();
    // The copy is needed: _select_building takes a view and assigns to _selected_uid, so a view of
    // that same string would not survive the call.
    if (!_selected_uid.empty()) _select_building(std::string(_selected_uid));
}

// Works on its own copy of the uid, since the view may point into a member that changes on the
// way. The citizens are dismissed while the house is still on record, and the type is read before
// the recycle because the toast needs it afterwards.
void BuildPlacer::_recycle_one(std::string_view uid) {
    const std::string id(uid);
    _dismiss_house_citizens(id);
    BuildState& town = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr);
    const eng::Dict record = town.get_placed(id);
    if (record.empty()) return;
    const std::string type = eng::text(record, "type");
    _free_placed_node(id);
    town.recycle(id);
    eng::Node* p = player.get();
    // A player already queued for deletion is passed as null, as in _recycle_all_city.
    town.reconcile_city(p && !p->is_queued_for_deletion() ? p : nullptr);
    _toast(eng::format("已回收 %s 至背包", build_db::get_build_name(type)));
    _refresh_hotbar();
    _settle_floating();
}

// Citizens are exiled together by scene before any building goes, instead of house by house as in
// _recycle_one. The city is reconciled once, after the last building.
void BuildPlacer::_recycle_all_city() {
    eng::SceneTree* t = is_inside_tree() ? tree() : nullptr;
    BuildState& town = build_state_ref::get_state(t);
    const std::string city = town.city_scene;
    eng::Node* p = player.get();
    if (p && p->is_queued_for_deletion()) p = nullptr;
    if (town.pop_used() > 0) citizen_system::exile_citizens_in_scene(t, city, p);
    // The uids are gathered first, so the recycling below does not alter a list that is still
    // being walked.
    std::vector<std::string> uids;
    for (const eng::Var& v : town.placed_in_scene(city))
        if (v.is_dict()) uids.push_back(eng::text(v.as_dict(), "uid"));
    for (const std::string& uid : uids) {
        _free_placed_node(uid);
        town.recycle(uid);
    }
    town.reconcile_city(p);
    _selected_uid.clear();
    _toast(CITY_RECYCLED);
    _refresh_hotbar();
    _settle_floating();
}

void BuildPlacer::_on_edit_rename() {
    if (_selected_uid.empty()) return;
    if (build_state_ref::get_state(is_inside_tree() ? tree() : nullptr).get_placed(_selected_uid).empty()) return;
    // Kept apart from _selected_uid and set even without a dialog, so _apply_rename knows its
    // building either way.
    _rename_uid = _selected_uid;
    if (!rename_dialog_) return;
    rename_line_->set_text(build_state_ref::get_state(is_inside_tree() ? tree() : nullptr).placed_name(_rename_uid));
    rename_bg_->show();
    const glm::vec2 size = rename_dialog_->get_rect().size.x > 0.0f ? rename_dialog_->get_rect().size : glm::vec2(380.0f, 168.0f);
    const eng::ui::GuiService* gui = eng::ui::GuiService::of(this);
    const glm::vec2 screen = gui ? gui->canvas_size() : glm::vec2(1280.0f, 720.0f);
    rename_dialog_->set_position((screen - size) * 0.5f);
    rename_dialog_->show();
    rename_line_->grab_focus();
}

// The name is read back from the town instead of trusting the argument, so the card and toast show
// what was really stored. A refused name changes nothing, and an unchanged one refreshes the
// labels without a toast. A record left with no name of its own gets the toast for a restored
// default.
void BuildPlacer::_apply_rename(std::string_view name) {
    if (_rename_uid.empty()) return;
    BuildState& town = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr);
    const std::string before = town.placed_name(_rename_uid);
    if (!town.set_placed_name(_rename_uid, name)) return;
    const std::string after = town.placed_name(_rename_uid);
    if (option_card_name_ && _rename_uid == _selected_uid) option_card_name_->set_text(after);
    if (BuildingBody* body = _find_body_node(_rename_uid)) body->refresh_name();
    if (before == after) return;
    const bool cleared = town.get_placed(_rename_uid).get("name").is_null();
    _toast(eng::format(cleared ? "已还原默认名：%s" : "已改名：%s", after));
}

}  // namespace game
