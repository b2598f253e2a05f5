// Gear on the monster bodies. The monster pack's tables are written for a model scale of
// 2 and a bone scale of 1; every offset and scale is multiplied by the mount factor
// 2 / (model_scale × 100), which undoes the pack's hundredfold bones. The flying body has
// its own weapon and hat rows, the humanoid places weapons in the model's space so that a
// tilted hand bone does not turn them, and the boss enlarges its gear.

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/model_instance.h"
#include "engine/render/skeleton3d.h"
#include "game/items/equipment_mounts.h"
#include "game/items/item_db.h"
#include "game/items/mesh_normals.h"
#include "game/npc/monster.h"
#include "game/npc/monster_boss.h"
#include "game/npc/monster_flying.h"
#include "game/npc/monster_humanoid.h"

namespace game {

namespace {

constexpr double PI = 3.14159265358979323846;

constexpr std::array<std::string_view, 9> MATERIALS = {"wood",     "bronze", "silver",   "golden",  "sapphire",
                                                       "amethyst", "ruby",   "obsidian", "diamond"};
constexpr std::array<std::string_view, 10> COLORS = {"red",  "orange", "yellow", "green",  "blue",
                                                     "pink", "purple", "black",  "silver", "gold"};

/// Which types a row covers: exact ids, a family of a prefix and a series, or a rule.
struct Types {
    std::vector<std::string_view> ids;
    std::string_view prefix;                   ///< "" for none
    std::span<const std::string_view> series;  ///< suffixes after the prefix
    bool (*rule)(std::string_view) = nullptr;

    bool covers(std::string_view type) const {
        if (rule && rule(type)) return true;
        if (std::find(ids.begin(), ids.end(), type) != ids.end()) return true;
        if (prefix.empty() || !type.starts_with(prefix)) return false;
        return std::find(series.begin(), series.end(), type.substr(prefix.size())) != series.end();
    }
};

/// One row: the offset's x follows the hand (s = +1 right, -1 left), so does a turn about y.
struct Row {
    Types types;
    glm::vec3 offset;
    glm::vec3 rot;
    glm::vec3 scale;
    bool mirror_rot_y = false;
};

Types ids(std::initializer_list<std::string_view> list) { return Types{list, {}, {}}; }
Types family(std::string_view prefix, std::span<const std::string_view> series,
             std::initializer_list<std::string_view> extra = {}) {
    return Types{extra, prefix, series};
}
glm::vec3 uniform(float s) { return glm::vec3(s); }

// The material swords: "gold_sword" and "<material>_sword" for the other eight.
bool is_material_sword(std::string_view type) {
    if (type == "gold_sword") return true;
    if (!type.ends_with("_sword")) return false;
    const std::string_view m = type.substr(0, type.size() - 6);
    return m != "golden" && std::find(MATERIALS.begin(), MATERIALS.end(), m) != MATERIALS.end();
}
const Types MATERIAL_SWORDS{{}, {}, {}, &is_material_sword};

const std::vector<Row>& monster_weapon_rows() {
    static const std::vector<Row> rows = {
        {ids({"bow"}), {-0.16f, -0.23f, 0.045f}, {0, -50, 0}, uniform(1.0f), true},
        {ids({"sword"}), {-0.25f, 0, 0.1f}, {90, 0, 0}, uniform(1.0f)},
        {MATERIAL_SWORDS, {-0.25f, 0, 0.1f}, {90, 0, 0}, uniform(0.3f)},
        {family("claymore_", MATERIALS), {-0.25f, 0, 0}, {90, 0, 0}, uniform(0.12f)},
        {family("axe_double_", MATERIALS), {-0.25f, 0, 0.1f}, {90, 0, 0}, uniform(0.28f)},
        {ids({"spear"}), {-0.25f, 0, 0.1f}, {90, 0, 0}, uniform(1.0f)},
        {ids({"shield_round"}), {-0.15f, 0.1f, 0.15f}, {0, 0, 0}, uniform(1.0f)},
        {ids({"shield_rect", "shield_fangtian"}), {-0.25f, -0.1f, 0.15f}, {0, 0, 0}, uniform(1.0f)},
        {family("shield_", MATERIALS), {-0.25f, 0, 0.15f}, {0, 0, 0}, uniform(0.15f)},
        {ids({"arrows"}), {-0.25f, -0.05f, 0.05f}, {90, 0, 0}, uniform(0.6f)},
        {family("mage_glove_", COLORS, {"glove"}), {-0.25f, 0, 0.1f}, {0, 0, 0}, uniform(0.25f)},
        {ids({"staff"}), {-0.25f, 0, 0.1f}, {90, 0, 0}, uniform(0.3f)},
        {ids({"smith_hammer"}), {-0.25f, 0, 0.12f}, {90, 0, 0}, uniform(2.0f)},
        {family("magic_wand_", COLORS, {"magic_wand"}), {-0.25f, 0, 0.1f}, {90, 0, 0}, uniform(0.06f)},
        {family("ice_staff_", COLORS, {"ice_staff"}), {-0.25f, 0, 0.1f}, {90, 0, 0}, uniform(0.13f)},
        {family("wood_bow_", COLORS, {"wood_bow"}), {-0.16f, -0.15f, 0.05f}, {-90, 0, 0}, uniform(0.3f)},
        {family("wood_arrow_", COLORS, {"wood_arrow"}), {-0.25f, -0.05f, 0.05f}, {0, 0, 0}, uniform(0.45f)},
    };
    return rows;
}

// The flyer's own rows, looked at before the monster's; it has no glove row.
const std::vector<Row>& flying_weapon_rows() {
    static const std::vector<Row> rows = {
        {ids({"bow"}), {-0.16f, -0.2f, 0.045f}, {0, -50, 0}, uniform(1.0f), true},
        {ids({"sword", "spear"}), {-0.55f, -0.02f, 0}, {90, 0, 0}, uniform(1.0f)},
        {MATERIAL_SWORDS, {-0.55f, -0.02f, 0}, {90, 0, 0}, uniform(0.3f)},
        {ids({"shield_round"}), {-0.55f, 0.13f, 0}, {0, 0, 0}, uniform(1.0f)},
        {ids({"shield_rect", "shield_fangtian"}), {-0.55f, -0.07f, 0}, {0, 0, 0}, uniform(1.0f)},
        {family("shield_", MATERIALS), {-0.55f, 0.03f, 0}, {0, 0, 0}, uniform(0.15f)},
        {ids({"arrows"}), {-0.55f, -0.02f, 0.05f}, {90, 0, 0}, uniform(0.6f)},
        {ids({"staff"}), {-0.5f, -0.15f, 0.22f}, {90, 0, 0}, uniform(0.3f)},
    };
    return rows;
}

const Row MONSTER_HAT_DEFAULT{ids({}), {0.09f, 0.38f, 0.08f}, {0, 0, 0}, uniform(0.2f)};
const std::vector<Row>& monster_hat_rows() {
    static const std::vector<Row> rows = {
        {family("mage_hat_", COLORS), {0, 0.24f, 0}, {0, 0, 0}, uniform(0.12f)},
        {family("helmet_", MATERIALS), {0.02f, 0.45f, 0}, {0, 0, 0}, uniform(0.008f)},
        {family("top_hat_", COLORS), {0, 0.44f, 0}, {0, 0, 0}, uniform(0.22f)},
        {family("helm_", COLORS), {0, 0.54f, 0}, {0, 0, 0}, uniform(0.44f)},
        {family("frog_hat_", COLORS), {0, 0.23f, 0}, {0, 0, 0}, uniform(0.75f)},
    };
    return rows;
}

// A flyer's hats lie forward on its head; mage hats take the default.
const Row FLYING_HAT_DEFAULT{ids({}), {0.09f, 0, -0.1f}, {-90, 0, 0}, uniform(0.18f)};
const std::vector<Row>& flying_hat_rows() {
    static const std::vector<Row> rows = {
        {family("helmet_", MATERIALS), {0.02f, 0.36f, 0}, {-90, 0, 0}, uniform(0.0072f)},
        {family("top_hat_", COLORS), {0, 0.44f, 0}, {-90, 0, 0}, uniform(0.22f)},
        {family("helm_", COLORS), {0, 0.54f, 0}, {-90, 0, 0}, uniform(0.44f)},
        {family("frog_hat_", COLORS), {0, 0.23f, 0}, {-90, 0, 0}, uniform(0.75f)},
    };
    return rows;
}

const Row* find_row(const std::vector<Row>& rows, std::string_view type) {
    for (const Row& r : rows)
        if (r.types.covers(type)) return &r;
    return nullptr;
}

// The record of a row, its offset and scale times the factor, its x (and a y turn) by the hand.
Monster::GearMount from_row(std::string_view type, const Row* row, double f, float s = 1.0f) {
    Monster::GearMount m;
    m.equip_type = std::string(type);
    if (!type.empty()) m.path = item_db::get_equip_model(type);
    if (!row) {
        // No row: no offset, no turn, scale 1 in the pack's units, so it too follows the factor.
        m.scale = glm::vec3(float(f));
        return m;
    }
    m.offset = glm::vec3(row->offset.x * s, row->offset.y, row->offset.z) * float(f);
    m.rot_deg = {row->rot.x, row->mirror_rot_y ? row->rot.y * s : row->rot.y, row->rot.z};
    m.scale = row->scale * float(f);
    return m;
}

float hand_sign(std::string_view hand) { return hand == "right" ? 1.0f : -1.0f; }

/// The gear model at `path` under `point`, in place of what hung there; nothing for no point or no path,
/// and nothing (its load error said) for a model that does not load.
eng::Node3D* attach_gear_model(eng::Node3D* point, const std::string& path) {
    return kenney_characters_mount::hang_model(point, path, Monster::GEAR_LOAD_ERROR);
}

glm::mat3 rotation_of_degrees(const glm::vec3& deg) {
    return eng::basis_from_euler(deg * float(PI / 180.0));
}

}  // namespace

// ---- monster ------------------------------------------------------------------------------------

double Monster::_mount_factor() const { return 2.0 / (model_scale * 100.0); }

Monster::GearMount Monster::_weapon_mount(std::string_view type, std::string_view hand) const {
    return from_row(type, find_row(monster_weapon_rows(), type), _mount_factor(), hand_sign(hand));
}

Monster::GearMount Monster::_hat_mount(std::string_view type) const {
    const Row* row = find_row(monster_hat_rows(), type);
    return from_row(type, row ? row : &MONSTER_HAT_DEFAULT, _mount_factor());
}

Monster::GearMount Monster::_armor_mount(std::string_view type) const {
    static const Row fallback{ids({}), {0, 0.1f, -0.01f}, {0, 0, 0}, {0.4f, 0.25f, 0.62f}};
    static const Row cape{ids({}), {0, 0.12f, -0.02f}, {0, 0, 0}, {0.42f, 0.48f, 0.25f}};
    static const Row leather{ids({}), {0, 0.066f, 0}, {0, 0, 0}, {0.45f, 0.33f, 0.58f}};
    const Row* row = type.starts_with("cape_") ? &cape : type == "armor_leather" ? &leather : &fallback;
    return from_row(type, row, _mount_factor());
}

Monster::GearMount Monster::_accessory_mount(std::string_view type) const {
    static const Row fallback{ids({}), {0.007f, -0.1f, 0.12f}, {0, 180, 0}, {0.32f, 0.32f, 0.3f}};
    static const Row mage{ids({}), {0, -0.25f, 0.05f}, {0, 0, 0}, uniform(0.03f)};
    return from_row(type, type.starts_with("mage_necklace_") ? &mage : &fallback, _mount_factor());
}

void Monster::_mount_item(eng::Node3D* point, const GearMount& mount) {
    eng::Node3D* item = attach_gear_model(point, mount.path);
    if (!item) return;
    item->set_position(mount.offset);
    item->set_rotation_degrees(mount.rot_deg);
    item->set_scale(mount.scale);
    if (equip_scale != 1.0) item->set_scale(item->scale() * float(equip_scale));
    mesh_normals::fix(item, mount.path, item_db::get_material(mount.equip_type));
}

void Monster::_equip_weapon(std::string_view hand, std::string_view type) {
    const bool right = hand == "right";
    _mount_item(right ? _attach_right.get() : _attach_left.get(), _weapon_mount(type, right ? "right" : "left"));
}

void Monster::_equip_hat_model() {
    const std::string type = eng::text(_equip_hat_stats, "type");
    _mount_item(_attach_head.get(), _hat_mount(type.empty() ? "hat" : type));
}

void Monster::_equip_armor_model() {
    const std::string type = eng::text(_equip_armor_stats, "type");
    _mount_item(_attach_torso.get(), _armor_mount(type.empty() ? "armor_golden" : type));
}

void Monster::_equip_accessory_model() {
    const std::string type = eng::text(_equip_accessory_stats, "type");
    _mount_item(_attach_neck.get(), _accessory_mount(type.empty() ? "necklace" : type));
}

// ---- flying -------------------------------------------------------------------------------------

Monster::GearMount MonsterFlying::_weapon_mount(std::string_view type, std::string_view hand) const {
    if (const Row* own = find_row(flying_weapon_rows(), type)) return from_row(type, own, _mount_factor(), hand_sign(hand));
    // A glove has no row of the flyer's: it hangs unturned at the point.
    if (type == "glove" || type.starts_with("mage_glove_")) return from_row(type, nullptr, _mount_factor());
    return Monster::_weapon_mount(type, hand);
}

Monster::GearMount MonsterFlying::_hat_mount(std::string_view type) const {
    const Row* row = find_row(flying_hat_rows(), type);
    return from_row(type, row ? row : &FLYING_HAT_DEFAULT, _mount_factor());
}

// ---- humanoid -----------------------------------------------------------------------------------

Monster::GearMount MonsterHumanoid::_weapon_mount(std::string_view type, std::string_view hand) const {
    GearMount m = Monster::_weapon_mount(type, hand);
    const float s = hand_sign(hand);
    m.model_space = true;
    m.scale *= 100.0f;
    if (type == "bow") m.offset = {0.08f * s, 0, 0.12f};
    else if (type == "shield_round" || type == "shield_rect" || type == "shield_fangtian" || type == "shield_golden")
        m.offset = {0.1f * s, 0, 0.12f};
    else m.offset = {0.08f * s, 0, 0.09f};
    return m;
}

void MonsterHumanoid::_mount_item(eng::Node3D* point, const GearMount& mount) {
    if (!mount.model_space) {
        Monster::_mount_item(point, mount);
        return;
    }
    eng::Node3D* item = attach_gear_model(point, mount.path);
    if (!item) return;

    // The point in the model's space; the item sits at the bone plus the offset there,
    // with the table's turn and size, whatever the bone's own tilt and scale.
    if (auto* bone = dynamic_cast<eng::BoneAttachment3D*>(point)) bone->follow();
    eng::Node3D* body_model = _model.get();
    const eng::Transform3D model_xf = body_model ? body_model->global_transform() : global_transform();
    const eng::Transform3D point_in_model = model_xf.inverse() * point->global_transform();
    const glm::mat3 scale_basis(glm::vec3(mount.scale.x, 0, 0), glm::vec3(0, mount.scale.y, 0),
                                glm::vec3(0, 0, mount.scale.z));
    const eng::Transform3D wanted(rotation_of_degrees(mount.rot_deg) * scale_basis,
                                  point_in_model.origin + mount.offset);
    item->set_transform(point_in_model.inverse() * wanted);

    if (equip_scale != 1.0) item->set_scale(item->scale() * float(equip_scale));
    mesh_normals::fix(item, mount.path, item_db::get_material(mount.equip_type));
}

// ---- boss ---------------------------------------------------------------------------------------

Monster::GearMount MonsterBoss::_weapon_mount(std::string_view type, std::string_view hand) const {
    GearMount m = MonsterHumanoid::_weapon_mount(type, hand);
    m.offset *= float(BOSS_EQUIP_BOOST);
    m.scale *= float(BOSS_EQUIP_BOOST);
    return m;
}

Monster::GearMount MonsterBoss::_hat_mount(std::string_view type) const {
    GearMount m = Monster::_hat_mount(type);
    const float f = float(_mount_factor());
    const bool helmet = type.starts_with("helmet_");
    m.offset = helmet ? glm::vec3(0.02f, 0.45f + float(BOSS_HAT_LIFT), 0.0f) * f
                      : glm::vec3(0.09f, 0.38f + float(BOSS_HAT_LIFT), 0.08f) * f;
    m.scale *= float(helmet ? BOSS_HELM_BOOST : BOSS_HAT_BOOST);
    return m;
}

Monster::GearMount MonsterBoss::_armor_mount(std::string_view type) const {
    GearMount m = Monster::_armor_mount(type);
    m.scale *= float(BOSS_ARMOR_BOOST);
    return m;
}

}  // namespace game
