// What a plain character shows of its gear: the models of its hand items, hat, armour and
// necklace on the attachment points, placed by the shared mount table of the character
// models. Boots have no model. Monster bodies place their gear by their own tables
// (monster_gear.cpp).

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/render/model_instance.h"
#include "game/items/equipment_mounts.h"
#include "game/items/item_db.h"
#include "game/items/mesh_normals.h"
#include "game/npc/npc.h"

namespace game {

namespace {

constexpr const char* WEAPON_LOAD_ERROR = "无法加载 NPC 武器模型: ";
constexpr const char* HAT_LOAD_ERROR = "无法加载 NPC 帽子模型: ";
constexpr const char* ARMOR_LOAD_ERROR = "无法加载 NPC 盔甲模型: ";
constexpr const char* ACCESSORY_LOAD_ERROR = "无法加载 NPC 首饰模型: ";

void free_children(eng::Node* point) {
    if (!point) return;
    for (eng::Node* child : point->children()) child->queue_free();
}

// The slot's type, or the table's default type for an empty slot.
std::string type_or(const eng::Dict& stats, const char* fallback) {
    const std::string type = eng::text(stats, "type");
    return type.empty() ? std::string(fallback) : type;
}

// Frees what hangs on the point and hangs the record's model there.
void mount(eng::Node3D* point, const kenney_characters_mount::Mount& record, const char* load_error) {
    kenney_characters_mount::hang_mount(point, record, load_error);
}

}  // namespace

void Npc::_equip_weapon(std::string_view hand, std::string_view type) {
    const std::string h = hand == "right" ? "right" : "left";
    mount(h == "right" ? _attach_right.get() : _attach_left.get(),
          kenney_characters_mount::get_weapon_mount(std::string(type), h), WEAPON_LOAD_ERROR);
}

void Npc::_unequip_weapon(std::string_view hand) {
    free_children(hand == "right" ? _attach_right.get() : _attach_left.get());
}

void Npc::_equip_hat_model() {
    mount(_attach_head.get(), kenney_characters_mount::get_hat_mount(type_or(_equip_hat_stats, "hat")), HAT_LOAD_ERROR);
}

void Npc::_unequip_hat_model() { free_children(_attach_head.get()); }

void Npc::_equip_armor_model() {
    mount(_attach_torso.get(), kenney_characters_mount::get_armor_mount(type_or(_equip_armor_stats, "armor_golden")),
          ARMOR_LOAD_ERROR);
}

void Npc::_unequip_armor_model() { free_children(_attach_torso.get()); }

void Npc::_equip_accessory_model() {
    mount(_attach_neck.get(), kenney_characters_mount::get_accessory_mount(type_or(_equip_accessory_stats, "necklace")),
          ACCESSORY_LOAD_ERROR);
}

void Npc::_unequip_accessory_model() { free_children(_attach_neck.get()); }

void Npc::_rebuild_equip_visual() {
    _equip_weapon("right", eng::text(_equip_right_stats, "type"));
    _equip_weapon("left", eng::text(_equip_left_stats, "type"));
    if (!_equip_hat_stats.empty()) _equip_hat_model();
    if (!_equip_armor_stats.empty()) _equip_armor_model();
    if (!_equip_accessory_stats.empty()) _equip_accessory_model();
}

}  // namespace game
