/*
 * Looks up where a worn item's model goes in fixed tables, then loads that model and hangs it on a
 * character. A type gets its path from `base` and its numbers from the first table row that lists
 * it, or from a default when no row does. The getters build a fresh `Mount` and touch no scene.
 * `hang_mount` takes such a record, lets `hang_model` replace the model under the attachment
 * point, and places the new one. The tables are built once, on first use; the lookup function is
 * shared state, read whenever a mount is made for a non-empty type.
 */
#include "game/items/equipment_mounts.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/render/model_instance.h"
#include "game/items/item_db.h"
#include "game/items/mesh_normals.h"

namespace game::kenney_characters_mount {

namespace {

// Empty at start, and an empty function tests false, so `base` then asks the item catalogue.
std::function<std::string(const std::string&)> g_lookup;

constexpr std::array<std::string_view, 10> COLORS = {"red",  "orange", "yellow", "green",  "blue",
                                                     "pink", "purple", "black",  "silver", "gold"};
constexpr std::array<std::string_view, 9> MATERIALS = {"wood",     "bronze", "silver",   "golden",  "sapphire",
                                                       "amethyst", "ruby",   "obsidian", "diamond"};

/// One row of a table: which types it covers and where their models sit.
struct Row {
    // Full type names, compared whole by `find_row`. A fallback row leaves the list empty because
    // it is used without a search.
    std::vector<std::string> types;
    glm::vec3 offset;
    glm::vec3 rot;
    glm::vec3 scale;
    bool vector_scale = false;
    bool mirror_x = true;        ///< hand items: x offsets follow the hand
    bool mirror_rot_y = false;   ///< the bow turns the other way in the left hand
};

// Joins the prefix to each name, so the prefix must bring its own underscore. With `with_bare` the
// plain name comes first, less one trailing underscore: "wood_bow_" gives "wood_bow", then
// "wood_bow_red", "wood_bow_orange" and so on, eleven names for the ten colours.
std::vector<std::string> family(std::string_view prefix, const auto& names, bool with_bare = false) {
    std::vector<std::string> out;
    if (with_bare) {
        std::string bare(prefix);
        if (!bare.empty() && bare.back() == '_') bare.pop_back();
        out.push_back(bare);
    }
    for (std::string_view n : names) out.push_back(std::string(prefix) + std::string(n));
    return out;
}

std::vector<std::string> material_swords() {
    // The one family written material first, and with "gold" where the others say "golden".
    return {"wood_sword", "bronze_sword", "silver_sword", "gold_sword", "sapphire_sword",
            "amethyst_sword", "ruby_sword", "obsidian_sword", "diamond_sword"};
}

// The offsets are those of the right hand, hence the negative x; `get_weapon_mount` flips them for
// the left. A scale here must be equal on the three axes, since that method leaves
// `scale_is_vector` false and `hang_mount` then uses x alone.
const std::vector<Row>& weapon_rows() {
    static const std::vector<Row> rows = {
        {{"bow"}, {-0.16f, -0.23f, 0.045f}, {0, -50, 0}, glm::vec3(1), false, true, true},
        {{"sword"}, {-0.25f, -0.05f, 0.1f}, {90, 0, 0}, glm::vec3(1)},
        {material_swords(), {-0.25f, -0.05f, 0.1f}, {90, 0, 0}, glm::vec3(0.3f)},
        {family("claymore_", MATERIALS), {-0.25f, 0, 0}, {90, 0, 0}, glm::vec3(0.12f)},
        {family("axe_double_", MATERIALS), {-0.25f, 0, 0.1f}, {90, 0, 0}, glm::vec3(0.28f)},
        {{"spear"}, {-0.25f, -0.05f, 0.1f}, {90, 0, 0}, glm::vec3(1)},
        {{"smith_hammer"}, {-0.25f, 0, 0.12f}, {90, 0, 0}, glm::vec3(2)},
        {{"shield_round"}, {-0.15f, 0.1f, 0.15f}, {0, 0, 0}, glm::vec3(1)},
        {{"shield_rect", "shield_fangtian"}, {-0.25f, -0.1f, 0.15f}, {0, 0, 0}, glm::vec3(1)},
        {family("shield_", MATERIALS), {-0.25f, 0, 0.15f}, {0, 0, 0}, glm::vec3(0.15f)},
        {{"arrows"}, {-0.25f, -0.05f, 0.05f}, {90, 0, 0}, glm::vec3(0.6f)},
        {family("wood_arrow_", COLORS, true), {-0.25f, -0.05f, 0.05f}, {0, 0, 0}, glm::vec3(0.45f)},
        {family("wood_bow_", COLORS, true), {-0.16f, -0.15f, 0.05f}, {-90, 0, 0}, glm::vec3(0.3f)},
        {family("magic_wand_", COLORS, true), {-0.25f, 0, 0.1f}, {90, 0, 0}, glm::vec3(0.06f)},
        {family("ice_staff_", COLORS, true), {-0.25f, 0, 0.1f}, {90, 0, 0}, glm::vec3(0.13f)},
        {{"staff"}, {-0.25f, 0, 0.1f}, {90, 0, 0}, glm::vec3(0.3f)},
    };
    return rows;
}

// A glove type missing from this list would be searched for in the weapon rows instead and, not
// being there, get the default mount.
std::vector<std::string> glove_types() {
    std::vector<std::string> t = {"glove"};
    for (std::string_view c : COLORS) t.push_back("mage_glove_" + std::string(c));
    return t;
}

// The first row that lists the type wins, so a type given twice gets the earlier numbers. The
// pointer leads into `rows`, which must outlive it; the callers pass static tables.
const Row* find_row(const std::vector<Row>& rows, const std::string& type) {
    for (const Row& r : rows)
        for (const std::string& t : r.types)
            if (t == type) return &r;
    return nullptr;
}

Mount base(const std::string& type) {
    Mount m;
    m.equip_type = type;
    // An empty type skips the lookup and keeps an empty path, which `hang_model` takes as nothing
    // to hang.
    if (!type.empty()) m.path = g_lookup ? g_lookup(type) : item_db::get_equip_model(type);
    return m;
}

// The path depends on the type alone, so a type in no row still shows its own model, only at the
// fallback's place and size.
Mount from_row(const std::string& type, const Row* row, const Row& fallback) {
    Mount m = base(type);
    const Row& r = row ? *row : fallback;
    m.offset = r.offset;
    m.rot_deg = r.rot;
    m.scale = r.scale;
    m.scale_is_vector = r.vector_scale;
    return m;
}

}  // namespace

void set_model_lookup(std::function<std::string(const std::string& type)> lookup) { g_lookup = std::move(lookup); }

Mount get_weapon_mount(const std::string& type, const std::string& hand) {
    Mount m = base(type);
    bool left = hand == "left";
    static const std::vector<std::string> gloves = glove_types();
    if (std::find(gloves.begin(), gloves.end(), type) != gloves.end()) {
        // Gloves are given per hand; the left one is the right one mirrored through its scale.
        m.offset = left ? glm::vec3(0.25f, 0, 0.1f) : glm::vec3(-0.25f, 0, 0.1f);
        m.rot_deg = left ? glm::vec3(0, 60, 0) : glm::vec3(0, -60, 0);
        // The negative x does the mirroring and needs the vector flag set below: without it
        // `hang_mount` would spread -0.3 over the three axes and flip the model along each.
        m.scale = left ? glm::vec3(-0.3f, 0.3f, 0.3f) : glm::vec3(0.3f);
        m.scale_is_vector = left;
        return m;
    }
    const Row* row = find_row(weapon_rows(), type);
    if (!row) return m;  // default row: no offset, no turn, scale 1
    float s = left ? -1.0f : 1.0f;
    m.offset = {row->offset.x * s, row->offset.y, row->offset.z};
    m.rot_deg = {row->rot.x, row->mirror_rot_y ? row->rot.y * s : row->rot.y, row->rot.z};
    m.scale = row->scale;
    return m;
}

// Names are matched whole, so "helm_red" and "helmet_wood" find different rows, and the default
// "hat", being in no row, gets the fallback. The helmets need the vector scale: 0.01, 0.008 and
// 0.009 would otherwise become 0.01 on each axis.
Mount get_hat_mount(const std::string& type) {
    static const Row fallback{{}, {0.09f, 0.28f, 0.08f}, {0, 0, 0}, glm::vec3(0.2f), true};
    static const std::vector<Row> rows = {
        {family("mage_hat_", COLORS), {0, 0.24f, 0}, {0, 0, 0}, glm::vec3(0.12f), true},
        {family("helmet_", MATERIALS), {0.005f, 0.4f, 0}, {0, 0, 0}, {0.01f, 0.008f, 0.009f}, true},
        {family("top_hat_", COLORS), {0, 0.44f, 0}, {0, 0, 0}, glm::vec3(0.22f), true},
        {family("helm_", COLORS), {0, 0.24f, -0.02f}, {0, 180, 0}, {1.5f, 1.2f, 1.2f}, true},
        {family("frog_hat_", COLORS), {0, 0.23f, 0}, {0, 0, 0}, glm::vec3(0.75f), true},
    };
    return from_row(type, find_row(rows, type), fallback);
}

Mount get_armor_mount(const std::string& type) {
    static const Row fallback{{}, {0, 0.1f, -0.01f}, {0, 0, 0}, {0.4f, 0.25f, 0.62f}, true};
    static const std::vector<Row> rows = {
        {family("cape_", COLORS), {0, 0.03f, -0.03f}, {-12, 0, 0}, {0.3f, 0.32f, 0.5f}, true},
        {{"armor_leather"}, {0, 0.066f, 0}, {0, 0, 0}, {0.45f, 0.33f, 0.58f}, true},
    };
    return from_row(type, find_row(rows, type), fallback);
}

Mount get_accessory_mount(const std::string& type) {
    static const Row fallback{{}, {0.007f, -0.1f, 0.12f}, {0, 0, 0}, {0.32f, 0.32f, 0.3f}, true};
    static const std::vector<Row> rows = {
        {family("mage_necklace_", COLORS), {0, 0, 0.07f}, {30, 0, 0}, glm::vec3(0.03f), true},
    };
    return from_row(type, find_row(rows, type), fallback);
}

std::unique_ptr<eng::Node> load_model(const eng::Node& anchor, const std::string& path) {
    if (path.empty()) return nullptr;
    // Tested before the tree, since a model file can be read without one. The endings are
    // case-sensitive: "sword.GLB" is taken for a scene path.
    if (path.ends_with(".glb") || path.ends_with(".gltf")) return eng::instantiate_model_file(path);
    if (!anchor.is_inside_tree()) return nullptr;
    return anchor.tree()->load_scene(path);
}

eng::Node3D* hang_model(eng::Node3D* point, const std::string& path, std::string_view load_error) {
    if (!point) return nullptr;
    // The old children go before the path is looked at, so an empty path or a failed load also
    // takes the former model away.
    for (eng::Node* child : point->children()) child->queue_free();
    if (path.empty()) return nullptr;
    std::unique_ptr<eng::Node> loaded = load_model(*point, path);
    // Null both when nothing was loaded and when the root is not a `Node3D`; in the second case
    // `loaded` still owns the node and frees it on return.
    auto* model = dynamic_cast<eng::Node3D*>(loaded.get());
    if (!model) {
        eng::log::error(std::string(load_error) + path);
        return nullptr;
    }
    // Let go only after the cast has succeeded, then owned again under the `Node3D` type. The
    // caller gets a borrowed pointer and must not delete it.
    loaded.release();
    return point->add_child(std::unique_ptr<eng::Node3D>(model));
}

eng::Node3D* hang_mount(eng::Node3D* point, const Mount& record, std::string_view load_error) {
    eng::Node3D* item = hang_model(point, record.path, load_error);
    if (!item) return nullptr;
    item->set_position(record.offset);
    item->set_rotation_degrees(record.rot_deg);
    // A vector scale, such as a mirrored left-hand item, is used as it stands.
    item->set_scale(record.scale_is_vector ? record.scale : glm::vec3(record.scale.x));
    mesh_normals::fix(item, record.path, item_db::get_material(record.equip_type));
    return item;
}

}  // namespace game::kenney_characters_mount
