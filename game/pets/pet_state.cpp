// The pet body's name row (its name with the owner prefix beside it, laid out along the
// camera's horizontal every frame), its death without drops, its quiet exits, its
// experience with the report to the owner, and the state it saves and loads.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/core/utf8.h"
#include "engine/render/camera3d.h"
#include "engine/render/label3d.h"
#include "engine/render/label3d_text.h"
#include "game/base/pet_owner.h"
#include "game/base/sound_manager.h"
#include "game/pets/pet.h"
#include "game/pets/pet_db.h"

namespace game {

namespace {

// The camera of the view, found once per frame for every pet of that frame: the search
// walks the whole view.
const eng::Camera3D* view_camera(const eng::Node* pet) {
    static const eng::SceneTree* cached_tree = nullptr;
    static int64_t cached_frame = -1;
    static eng::NodeRef<eng::Camera3D> cached;
    const eng::SceneTree* t = pet->tree();
    if (!t) return eng::current_camera_of(pet);
    if (t != cached_tree || t->process_frames() != cached_frame || !cached.get()) {
        cached_tree = t;
        cached_frame = t->process_frames();
        cached = eng::NodeRef<eng::Camera3D>(eng::current_camera_of(pet));
    }
    return cached.get();
}

}  // namespace

void Pet::_ready() {
    // A pet is no monster of the scene: the scene's codex list must not learn its type.
    const std::string type = _self_type_id;
    _self_type_id.clear();
    Npc::_ready();
    _self_type_id = type;
}

void Pet::_process(double) { _layout_name_row(); }

// ---- name row -------------------------------------------------------------------------------------

double Pet::_label_base() const { return 2.0 * model_scale * scale_multiplier; }

std::string Pet::_name_text() const { return npc_name; }

void Pet::_build_name_label() {
    Npc::_build_name_label();
    if (!_name_label.get()) return;
    _owner_prefix_label = _make_label("OwnerPrefixLabel", NAME_FONT_SIZE, NAME_OUTLINE, glm::vec4(PREFIX_COLOR, 1.0f),
                                      _label_base() - 0.25);
    _refresh_owner_prefix();
}

std::string Pet::_owner_prefix_text() const {
    eng::Node* owner = get_pet_owner();
    if (!owner) return {};
    std::string name;
    if (const PetOwner* role = dynamic_cast<const PetOwner*>(owner)) name = role->owner_shown_name();
    else if (const Npc* npc = dynamic_cast<const Npc*>(owner)) name = npc->npc_name;
    if (name.empty()) return {};
    return eng::format("Lv.%d %s的宠物", level, name);
}

void Pet::_update_name_text() {
    Npc::_update_name_text();
    _refresh_owner_prefix();
}

void Pet::_refresh_owner_prefix() {
    eng::Label3D* prefix = _owner_prefix_label.get();
    eng::Label3D* name = _name_label.get();
    if (!prefix || !name) return;
    prefix->text = _owner_prefix_text();
    if (prefix->text.empty()) {
        prefix->hide();
        _prefix_w = _name_w = 0.0;
        name->set_position({0.0f, float(_label_base() - 0.25), 0.0f});
        return;
    }
    prefix->show();
    _prefix_w = _label_width(prefix->text);
    _name_w = _label_width(name->text);
    _layout_name_row();
}

double Pet::_label_width(const std::string& text) {
    if (eng::label_text::font_available()) {
        eng::label_text::Request request;
        request.text = text;
        request.font_size = NAME_FONT_SIZE;
        return double(eng::label_text::measure(request).x) * LABEL_PIXEL;
    }
    return double(eng::utf8::length(text)) * NAME_FONT_SIZE * LABEL_PIXEL * 0.5;
}

void Pet::_layout_name_row() {
    eng::Label3D* prefix = _owner_prefix_label.get();
    eng::Label3D* name = _name_label.get();
    if (!prefix || !name || _prefix_w <= 0.0 || !is_inside_tree()) return;
    const float y = float(_label_base() - 0.25);
    glm::vec3 d(1.0f, 0.0f, 0.0f);
    if (const eng::Camera3D* camera = view_camera(this)) {
        const glm::vec3 right = camera->global_basis()[0];
        glm::vec3 local = glm::inverse(global_basis()) * right;
        local.y = 0.0f;
        if (glm::dot(local, local) > 0.0001f) d = glm::normalize(local);
    }
    const glm::vec3 centre(0.0f, y, 0.0f);
    prefix->set_position(centre - d * float((_name_w + PREFIX_GAP) / 2.0));
    name->set_position(centre + d * float((_prefix_w + PREFIX_GAP) / 2.0));
}

// ---- death and removal ----------------------------------------------------------------------------

void Pet::_drop_all_items() {
    // Everything a pet carries lives in its entry: nothing leaves the body.
    _dropped_equip_slots.clear();
    _dropped_inv_indices.clear();
    _last_dropped_types.clear();
}

void Pet::_die() {
    if (is_dead()) return;
    Npc::_die();
    if (SoundManager* sfx = SoundManager::find(is_inside_tree() ? tree() : nullptr)) sfx->play(DEATH_SOUND);
    if (PetOwner* owner = _owner_role()) owner->_on_pet_died(this, _dropped_equip_slots, _dropped_inv_indices);
}

void Pet::dismiss() {
    // Out of every list and every collision now; the node itself goes at the frame's end,
    // so whatever call chain is still running on it finds it whole.
    _owner.reset();
    _target.reset();
    _threat.clear();
    remove_from_group("npc");
    remove_from_group("target");
    set_collision_layer(0);
    set_collision_mask(0);
    set_physics_process(false);
    set_process(false);
    hide();
    queue_free();
}

void Pet::despawn() {
    Npc::despawn();
    if (PetOwner* owner = _owner_role()) owner->_on_pet_despawned(this);
}

// ---- experience -----------------------------------------------------------------------------------

void Pet::gain_exp(int64_t amount) {
    const int64_t before = level;
    Npc::gain_exp(amount);
    if (PetOwner* owner = _owner_role()) owner->_on_pet_gain_exp(this, amount, before);
}

// ---- saved state ----------------------------------------------------------------------------------

eng::Dict Pet::save_pet_data() {
    eng::Dict state = save_unit_state();
    state.set("teamed", false);
    state.set("type", _self_type_id);
    state.set("uid", _pet_uid);
    state.set("aptitude", aptitude);
    state.set("skill_slots", get_skill_slots());
    state.set("skill_slot_locked", get_skill_slot_locks());
    state.set("base_bonus", _base_bonus.duplicate(true));
    state.set("growth_bonus", _birth_growth_bonus.duplicate(true));
    state.set("synth_count", synth_count);
    return state;
}

void Pet::load_pet_data(const eng::Dict& record) {
    if (record.empty()) return;
    const std::string uid = eng::text(record, "uid");
    if (!uid.empty()) _pet_uid = uid;
    if (const eng::Var a = record.get("aptitude"); a.is_num() && std::isfinite(a.as_real()))
        aptitude = std::clamp<int64_t>(a.as_int(), 1, 100);
    if (const eng::Var n = record.get("synth_count"); n.is_num() && std::isfinite(n.as_real()))
        synth_count = std::max<int64_t>(0, n.as_int());

    eng::Dict unit = record.duplicate();
    // Gear that is not an object leaves the worn gear as it is (the unit state would empty it).
    if (const eng::Var equip = record.get("equip"); !equip.is_null() && !equip.is_dict()) {
        const eng::Dict now = save_unit_state();
        unit.set("equip", now.get("equip"));
        unit.set("equip_count", now.get("equip_count"));
    }
    apply_unit_state(unit);
    follow_enabled = false;

    if (record.has("skill_slots")) set_skill_slots(record.get("skill_slots"));
    else set_skill_slots(_skill_repo.duplicate());
    if (record.has("skill_slot_locked")) set_skill_slot_locks(record.get("skill_slot_locked"));
    else _skill_slot_locked = pet_db::roll_birth_skill_locks(_skill_slots);
    _refresh_skill_repo();
    _update_name_text();
}

}  // namespace game
