/*
 * Fits the character body to a model: the type entry sets scale and heights, the model is loaded,
 * and its measured bounds give the capsule that reach, labels and the shield sphere read. The
 * model, player and skeleton pointers are set together when the model loads; the later steps check
 * them and do less when one is null. Animation names go through an alias table to clip tails, and
 * the same table tells which finished clips release the attack lock.
 */
#include "game/npc/monster.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/render/animation_player.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/skeleton3d.h"
#include "game/npc/npc_config.h"

namespace game {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// Missing, non-numeric, infinite and NaN values give the fallback, so a bad entry cannot spread
// into the size calculations.
double finite_or(const eng::Dict& d, const char* key, double fallback) {
    const eng::Var v = d.get(key);
    return v.is_num() && std::isfinite(v.as_real()) ? v.as_real() : fallback;
}

}  // namespace

Monster::Monster(const eng::Dict& exports)
    : Npc(exports),
      model_y(float(finite_or(exports, "model_y", 0.0))),
      equip_scale(finite_or(exports, "equip_scale", 1.0)),
      label_base(finite_or(exports, "label_base", -1.0)) {
    set_name("Monster");
}

void Monster::apply_type_config(std::string_view type_id) {
    Npc::apply_type_config(type_id);
    const eng::Var found = eng::dict_of(npc::load_npc_config(), "types").get(eng::Var(type_id));
    if (!found.is_dict()) return;
    const eng::Dict entry = found.as_dict();
    // The scale keeps its earlier value when the entry has none or one that is not positive. The
    // three values below instead go back to their defaults, even if the exports had set them.
    const double scale = finite_or(entry, "model_scale", model_scale);
    if (scale > 0.0) model_scale = scale;
    model_y = float(finite_or(entry, "model_y", 0.0));
    equip_scale = finite_or(entry, "equip_scale", 1.0);
    label_base = finite_or(entry, "label_base", -1.0);
}

// ---- model, capsule, labels ---------------------------------------------------------------------

void Monster::_build_model() {
    std::string error;
    std::unique_ptr<eng::Node3D> model = eng::instantiate_model_file(model_path, &error);
    if (!model) {
        eng::log::error(std::string(MODEL_LOAD_ERROR) + model_path);
        return;
    }
    model->set_scale(glm::vec3(float(model_scale * scale_multiplier)));
    model->set_rotation({0.0f, float(_model_y_offset), 0.0f});
    model->set_position({0.0f, model_y, 0.0f});
    eng::Node3D* placed = add_child(std::move(model));
    _model = placed;
    // Looked up once, in the model as it sits in the tree. After a failed load these pointers are
    // not assigned.
    _anim = eng::find_animation_player(placed);
    _skeleton = eng::find_skeleton(placed);
}

void Monster::_build_collision() {
    // The model's bounds in its own space (before its scale); a model without meshes gets
    // a box standing on the ground.
    eng::Aabb box;
    if (eng::Node3D* model = _model.get()) box = eng::model_bounds(model);
    // Written as a negation so that a NaN height takes the substitute box as well as a zero one.
    if (!(box.size.y > 0.0f)) {
        box.position = {-0.4f, 0.0f, -0.4f};
        box.size = {0.8f, 1.2f, 0.8f};
    }
    const double s = model_scale * scale_multiplier;
    const double h = std::max(double(box.size.y) * s, 0.3);
    // The radius is 0.35 of the wider side, at least 0.2, or else at most 0.45 of the height. At
    // scale 1 the substitute box gives h 1.2 and r 0.28; a box 4 wide and 2 high gives 1.4, cut to
    // 0.9.
    const double raw = std::max(box.size.x, box.size.z) * s * 0.35;
    const double r = raw < 0.2 ? 0.2 : std::min(raw, 0.45 * h);
    // model_y is added unscaled because it is the model's position inside the body, while the box
    // is measured before scaling: a box starting at -0.5 with scale 2 and model_y 1 has its bottom
    // at 0.
    const double bottom = double(box.position.y) * s + model_y;
    // A capsule cannot be shorter than its two round ends. The 0.2 floor can ask for that: h 0.3
    // with r 0.2 becomes 0.4 high.
    set_capsule(float(r), float(std::max(h, 2.0 * r)), {0.0f, float(bottom + h / 2.0), 0.0f});
    _cap_radius = r;
    _cap_center_y = bottom + h / 2.0;
    _cap_top_y = bottom + h;
    // Pushing apart keeps the body's small radius; reach and the shield take the measured one.
    _capsule_r = CAPSULE_BASE_RADIUS;
}

// The measured radius is 0 until the collision is built; up to then the base radius answers.
double Monster::reach_radius() const { return _cap_radius > 0.0 ? _cap_radius : _capsule_r; }

// Zero is a usable height; a negative value selects the capsule's top plus 0.25, which is 1.45 for
// the substitute box at scale 1 and model_y 0.
double Monster::_label_base() const { return label_base >= 0.0 ? label_base : _cap_top_y + 0.25; }

void Monster::_refresh_shield_visual() {
    // The base goes first because the sphere is read afterwards. Its mesh and position are then
    // replaced on each refresh: a capsule radius of 0.28 gives a sphere radius of 0.532.
    Npc::_refresh_shield_visual();
    eng::MeshInstance3D* sphere = _shield_visual.get();
    if (!sphere) return;
    const float radius = float(std::max(_cap_radius * 1.9, 0.4));
    sphere->mesh = std::make_shared<eng::SphereMesh>(radius, radius * 2.2f, 48, 24);
    sphere->set_position({0.0f, float(_cap_center_y), 0.0f});
}

// ---- attachment points -----------------------------------------------------------------------------

std::string Monster::_first_bone(std::span<const std::string_view> bones) const {
    const eng::Skeleton3D* skeleton = _skeleton.get();
    if (!skeleton) return {};
    // The list's order is the preference, not the skeleton's: a model without "Hand.R" or
    // "arm-right" holds its weapons at "Torso", then "Body".
    for (std::string_view b : bones)
        if (skeleton->find_bone(std::string(b)) >= 0) return std::string(b);
    return {};
}

eng::Node3D* Monster::_make_attachment(const char* name, const std::string& bone) {
    eng::Skeleton3D* skeleton = _skeleton.get();
    if (!skeleton) return nullptr;
    return skeleton->add_child(std::make_unique<eng::BoneAttachment3D>(name, bone));
}

void Monster::_setup_bone_attachments() {
    if (!_skeleton.get()) {
        eng::log::warning(std::string(NO_SKELETON_WARNING) + model_path);
        return;
    }
    // Both hands share one bone; the mount tables mirror the left-hand gear.
    const std::string hand = _first_bone(RIGHT_HAND_BONES);
    const std::string head = _first_bone(HEAD_BONES);
    _attach_right = _make_attachment("AttachRight", hand);
    _attach_left = _make_attachment("AttachLeft", hand);
    _attach_head = _make_attachment("AttachHead", head);
    _attach_torso = _make_attachment("AttachTorso", _first_bone(TORSO_BONES));
    _attach_neck = _make_attachment("AttachNeck", head);
}

// ---- animation -----------------------------------------------------------------------------------------

std::string_view Monster::_anim_tail_as_written(std::string_view full_name) {
    std::string_view tail = full_name;
    // Cutting at the bar and then at the slash turns "lib/CharacterArmature|Walk" into "Walk". The
    // result is a view into the argument, so it must not outlive that text.
    if (size_t bar = tail.rfind('|'); bar != std::string_view::npos) tail = tail.substr(bar + 1);
    if (size_t slash = tail.rfind('/'); slash != std::string_view::npos) tail = tail.substr(slash + 1);
    return tail;
}

std::string Monster::_anim_tail(std::string_view full_name) { return lower(_anim_tail_as_written(full_name)); }

std::string Monster::_canonical_anim(std::string_view name) const {
    // Tested before the table, as names like "attack-melee-right" are not in it; a name that is
    // neither, such as "jump", gives an empty result.
    if (name.starts_with("attack") || name.find("-shoot") != std::string_view::npos) return "attack";
    for (const Alias& a : _aliases())
        if (a.name == name) return std::string(name);
    return {};
}

std::string Monster::_find_anim_by_tail(std::string_view tail) const {
    const eng::AnimationPlayer* anim = _anim.get();
    if (!anim) return {};
    // The order of get_animation_list, without making it: a clip's tail is that of its
    // full "lib/clip" name, since the tail starts after the last "|" and "/".
    for (const auto& [library, lib] : anim->libraries()) {
        if (!lib) continue;
        for (const std::string& clip : lib->animation_names())
            if (eng::utf8::ascii_lower_equals(_anim_tail_as_written(clip), tail))
                return library.empty() ? clip : library + "/" + clip;
    }
    return {};
}

std::string Monster::_resolve_anim(std::string_view name) const {
    const eng::AnimationPlayer* anim = _anim.get();
    if (!anim || name.empty()) return {};
    // Exact names win over aliases: first the name as given, then the name inside each named
    // library, and last the alias tails.
    const std::string n(name);
    if (anim->has_animation(n)) return n;
    for (const std::string& library : anim->get_animation_library_list())
        if (!library.empty() && anim->has_animation(library + "/" + n)) return library + "/" + n;
    const std::string canonical = _canonical_anim(name);
    if (canonical.empty()) return {};
    for (const Alias& a : _aliases()) {
        if (a.name != canonical) continue;
        // The tail order outranks the clip order: for "attack", a model with both Punch and Weapon
        // plays Punch, wherever the two stand in its libraries.
        for (std::string_view tail : a.tails) {
            // Unused places of the six-element array are empty views, so the first empty one ends
            // the list.
            if (tail.empty()) break;
            if (std::string clip = _find_anim_by_tail(tail); !clip.empty()) return clip;
        }
    }
    return {};
}

void Monster::_set_looped(const std::vector<std::string>& names) {
    eng::AnimationPlayer* anim = _anim.get();
    if (!anim) return;
    const std::span<const std::string_view> tails = _loop_tails();
    for (const std::string& library : anim->get_animation_library_list()) {
        eng::AnimationLibraryPtr lib = anim->get_animation_library(library);
        if (!lib) continue;
        // Requested names must match a clip exactly, while the tails below ignore prefix and case.
        // The flag is set on the library's own animation, so other players sharing the library see
        // it too.
        for (const std::string& n : names)
            if (lib->has_animation(n)) lib->get_animation(n)->loop = true;
        for (const std::string& clip : lib->animation_names())
            if (std::find(tails.begin(), tails.end(), _anim_tail(clip)) != tails.end()) lib->get_animation(clip)->loop = true;
    }
}

void Monster::_on_anim_finished(std::string_view anim_name) {
    // The attack and hit clips end the attack lock, whatever they are called.
    const std::string_view tail = _anim_tail_as_written(anim_name);
    // This replaces the base handler without calling it. A finished "CharacterArmature|HitReact"
    // matches "hitreact" under "hit" and frees the body; a finished Walk or Death changes nothing
    // here.
    for (const Alias& a : _aliases()) {
        if (a.name != "attack" && a.name != "hit") continue;
        for (std::string_view t : a.tails) {
            if (t.empty() || !eng::utf8::ascii_lower_equals(tail, t)) continue;
            _attacking = false;
            _atk_lock_timer = 0.0;
            _current_anim.clear();
            return;
        }
    }
}

}  // namespace game
