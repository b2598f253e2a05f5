// The hero's model, collision capsule, the five attachment points and the gear models
// hung on them, and the animations played by logical name.

#include <cctype>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/utf8.h"
#include "engine/render/animation_player.h"
#include "engine/render/model_instance.h"
#include "engine/render/skeleton3d.h"
#include "game/base/character_catalog.h"
#include "game/items/equipment_mounts.h"
#include "game/items/forge_system.h"
#include "game/items/item_db.h"
#include "game/items/mesh_normals.h"
#include "game/player/player.h"

namespace game {

namespace {

void free_children(eng::Node* point) {
    if (!point) return;
    for (eng::Node* child : point->children()) child->queue_free();
}

struct AttachSpec {
    const char* name;
    const char* bone;
};
/// Right hand, left hand, head (hat), torso (armour, cape), neck (accessory: on the head bone).
constexpr std::array<AttachSpec, 5> ATTACHMENTS = {{
    {"AttachRight", "arm-right"},
    {"AttachLeft", "arm-left"},
    {"AttachHead", "head"},
    {"AttachTorso", "torso"},
    {"AttachNeck", "head"},
}};

/// The slot family of hat, armour and accessory: its point, stats, default type, mount and texts.
enum SlotKind { HAT, ARMOR, ACCESSORY };
struct SlotMount {
    const char* default_type;
    kenney_characters_mount::Mount (*mount)(const std::string&);
    const char* missing_point;
    const char* load_error;
};
// Indexed by SlotKind, so the rows must stay in the order hat, armour, accessory.
constexpr std::array<SlotMount, 3> SLOTS = {{
    {"hat", &kenney_characters_mount::get_hat_mount, "无法挂载帽子：头部挂点为空", "无法加载帽子模型: "},
    {"armor_golden", &kenney_characters_mount::get_armor_mount, "无法挂载盔甲：躯干挂点为空", "无法加载盔甲模型: "},
    {"necklace", &kenney_characters_mount::get_accessory_mount, "无法挂载首饰：颈部挂点为空", "无法加载首饰模型: "},
}};

}  // namespace

// ---- model and collision ------------------------------------------------------------------------

void Player::_build_model() {
    const std::string path = _model_path.empty() ? character_catalog::default_model_path() : _model_path;
    std::unique_ptr<eng::Node> loaded = kenney_characters_mount::load_model(*this, path);
    // Cast while `loaded` still owns the node: on failure the return destroys it, and `_anim` and
    // `_skeleton` stay unset, which the methods below check for.
    auto* as_3d = dynamic_cast<eng::Node3D*>(loaded.get());
    if (!as_3d) {
        eng::log::error("无法加载角色模型: " + path);
        return;
    }
    // Ownership moves from `loaded` to the typed pointer; without the release two owners would
    // delete one node.
    loaded.release();
    eng::Node3D* model = add_child(std::unique_ptr<eng::Node3D>(as_3d));
    model->set_scale(glm::vec3(float(model_scale)));
    _model = model;
    _anim = _find_animation_player(model);
    _skeleton = _find_skeleton(model);
}

void Player::_build_collision() {
    // The centre is raised by half the height, so the capsule stands up from the body's origin
    // instead of straddling it.
    set_capsule(CAPSULE_RADIUS, CAPSULE_HEIGHT, glm::vec3(0.0f, CAPSULE_HEIGHT * 0.5f, 0.0f));
    _capsule_r = capsule_radius();
}

// Needs the skeleton found by _build_model, so it runs after it. Without one the five points stay
// null, and equipping then only logs a warning.
void Player::_setup_bone_attachments() {
    eng::Skeleton3D* skeleton = _skeleton.get();
    if (!skeleton) {
        eng::log::warning("[Player] 模型没有骨骼，武器无法挂到骨骼上");
        return;
    }
    // Same order as ATTACHMENTS: entry i receives the point made from row i, so both lists change
    // together.
    std::array<eng::NodeRef<eng::BoneAttachment3D>*, 5> fields = {&_attach_right, &_attach_left, &_attach_head,
                                                                   &_attach_torso, &_attach_neck};
    for (size_t i = 0; i < ATTACHMENTS.size(); ++i)
        *fields[i] = skeleton->add_child(std::make_unique<eng::BoneAttachment3D>(ATTACHMENTS[i].name, ATTACHMENTS[i].bone));
}

// ---- hand items ---------------------------------------------------------------------------------

void Player::_equip_weapon(const std::string& hand, const std::string& model_type) {
    // Any hand other than "right" counts as left, here and in the hand methods below.
    eng::BoneAttachment3D* point = hand == "right" ? _attach_right.get() : _attach_left.get();
    if (!point) {
        eng::log::warning(eng::format("无法挂载武器：手骨挂点为空 (hand=%s)", hand));
        return;
    }
    const kenney_characters_mount::Mount mount = kenney_characters_mount::get_weapon_mount(model_type, hand);
    // The glow reads the hand's stats, so these must be in place before this call; a model that
    // fails to load gets none.
    if (eng::Node3D* item = kenney_characters_mount::hang_mount(point, mount, "无法加载武器模型: "))
        _apply_weapon_glow(item, model_type, hand);
}

void Player::_unequip_weapon(const std::string& hand) {
    free_children(hand == "right" ? _attach_right.get() : _attach_left.get());
}

void Player::_apply_weapon_glow(eng::Node* w, const std::string& model_type, const std::string& hand) {
    if (!w || !forge_system::is_weapon_type(model_type)) return;
    forge_system::apply_glow(w, forge_system::get_enhance(hand == "right" ? equip_right_stats : equip_left_stats));
}

// Takes the item out of the hand and returns it as type, stats and count. An empty hand, or stats
// without a type, gives an empty Dict and changes nothing.
eng::Dict Player::_unequip_to_dict(const std::string& hand) {
    const bool right = hand == "right";
    eng::Dict stats = right ? equip_right_stats : equip_left_stats;
    const std::string type = eng::text(stats, "type");
    if (stats.empty() || type.empty()) return eng::Dict();
    _unequip_weapon(hand);
    // Read before the fields are reset, since the returned Dict is built from it; the count of an
    // emptied hand is 1, not 0.
    const int64_t count = right ? equip_right_count : equip_left_count;
    (right ? equip_right : equip_left) = W::NONE;
    (right ? equip_right_stats : equip_left_stats) = eng::Dict();
    (right ? equip_right_count : equip_left_count) = 1;
    return eng::Dict{{"type", type}, {"stats", stats}, {"count", count}};
}

// ---- hat, armour and accessory ------------------------------------------------------------------

void Player::mount_slot_model(eng::BoneAttachment3D* point, const std::string& type, int slot_kind) {
    const SlotMount& family = SLOTS[size_t(slot_kind)];
    if (!point) {
        eng::log::warning(family.missing_point);
        return;
    }
    // An empty type hangs the family's default, such as "hat", and not nothing, so equip calls
    // belong to an occupied slot.
    kenney_characters_mount::hang_mount(
        point, family.mount(type.empty() ? std::string(family.default_type) : type), family.load_error);
}

void Player::_equip_hat_model() { mount_slot_model(_attach_head.get(), eng::text(equip_hat_stats, "type"), HAT); }

void Player::_equip_armor_model() {
    mount_slot_model(_attach_torso.get(), eng::text(equip_armor_stats, "type"), ARMOR);
}

void Player::_equip_accessory_model() {
    mount_slot_model(_attach_neck.get(), eng::text(equip_accessory_stats, "type"), ACCESSORY);
}

// Hat and accessory share the head bone but not the point, so removing one leaves the other.
void Player::_unequip_hat_model() { free_children(_attach_head.get()); }

void Player::_unequip_armor_model() { free_children(_attach_torso.get()); }

void Player::_unequip_accessory_model() { free_children(_attach_neck.get()); }

// ---- animation ----------------------------------------------------------------------------------

std::string Player::_resolve_anim(const std::string& name) const {
    const eng::AnimationPlayer* anim = _anim.get();
    if (!anim) return {};
    // A bare name wins; after that the first library that has it, so "idle" may become
    // "moves/idle". An empty result means no such clip or no player.
    if (anim->has_animation(name)) return name;
    for (const std::string& lib : anim->get_animation_library_list()) {
        const std::string full = lib + "/" + name;
        if (anim->has_animation(full)) return full;
    }
    return {};
}

void Player::_play(const std::string& name) {
    eng::AnimationPlayer* anim = _anim.get();
    // `_current_anim` stores the logical name, not the resolved one, so asking for the same
    // animation on every frame does not restart it.
    if (!anim || name == _current_anim) return;
    const std::string found = _resolve_anim(name);
    if (found.empty()) return;
    anim->play(found);
    _current_anim = name;
}

void Player::_stand_up() {
    if (eng::Skeleton3D* skeleton = _skeleton.get()) skeleton->reset_bone_poses();
    // Forgotten so that _play starts idle even when idle was the last name played.
    _current_anim.clear();
    _play("idle");
}

void Player::_set_looped(const std::vector<std::string>& names) {
    eng::AnimationPlayer* anim = _anim.get();
    if (!anim) return;
    // Clips are looked up inside each library, so the names carry no library prefix; every library
    // that has a name gets its clip looped.
    for (const std::string& lib_name : anim->get_animation_library_list()) {
        const eng::AnimationLibraryPtr lib = anim->get_animation_library(lib_name);
        if (!lib) continue;
        for (const std::string& name : names)
            if (eng::AnimationPtr clip = lib->get_animation(name)) clip->loop = true;
    }
}

// Only attack clips matter here; matching on a part of the name lets a library prefix through, as
// in "moves/attack-left".
void Player::_on_anim_finished(std::string_view anim_name) {
    if (!eng::utf8::ascii_lower_contains(anim_name, "shoot") && !eng::utf8::ascii_lower_contains(anim_name, "attack") &&
        !eng::utf8::ascii_lower_contains(anim_name, "melee"))
        return;
    _attacking = false;
    // Without this, _play would take a second identical attack for one still running and skip it.
    _current_anim.clear();
}

eng::AnimationPlayer* Player::_find_animation_player(eng::Node* node) { return eng::find_animation_player(node); }

eng::Skeleton3D* Player::_find_skeleton(eng::Node* node) { return eng::find_skeleton(node); }

}  // namespace game
