#include "game/base/unit_grid.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

/// Beyond this distance from the origin (metres) a unit is kept in the list of far ones.
constexpr double GRID_LIMIT = 1.0e6;
/// A search radius is widened by this much (and a relative part) before cells are picked, so
/// the rounding of the caller's own float distance can never leave a unit on the border out.
constexpr double BORDER_SLACK = 0.05;

int32_t cell_index(double v) { return int32_t(std::floor(v / double(UnitGrid::CELL))); }

}  // namespace

UnitGrid::~UnitGrid() { release_watches(); }

bool UnitGrid::cell_of(const glm::vec3& p, int32_t& cx, int32_t& cz) {
    const double x = p.x, z = p.z;
    if (!(std::abs(x) <= GRID_LIMIT) || !(std::abs(z) <= GRID_LIMIT)) return false;
    cx = cell_index(x);
    cz = cell_index(z);
    return true;
}

void UnitGrid::placement_changed(eng::Node3D& node, uint32_t tag) {
    if (tag >= units_.size() || units_[tag].node != &node || units_[tag].moved) return;
    units_[tag].moved = true;
    moved_.push_back(tag);
}

void UnitGrid::release_watches() {
    for (const Unit& u : units_)
        if (eng::node_from_id(u.id) == u.node && u.node->placement_watcher() == this) u.node->set_placement_watcher(nullptr, 0);
}

void UnitGrid::rebuild() {
    release_watches();
    units_.clear();
    for (auto& entry : cells_) entry.second.clear();
    far_.clear();
    moved_.clear();
    seen_group_changes_ = eng::Node::group_changes();

    // The heroes' side first, then the monsters; a unit in both groups is found among the
    // few that came before the monsters.
    size_t heroes = 0;
    auto add = [this, &heroes](eng::Node* n) {
        auto* placed = dynamic_cast<eng::Node3D*>(n);
        if (!placed) return;
        for (size_t i = 0; i < heroes; ++i)
            if (units_[i].node == placed) return;
        units_.push_back(Unit{placed, placed->id()});
    };
    tree_.for_each_in_group("player", add);
    heroes = units_.size();
    tree_.for_each_in_group("npc", add);

    for (uint32_t slot = 0; slot < units_.size(); ++slot) {
        units_[slot].node->set_placement_watcher(this, slot);
        file(slot);
    }
}

void UnitGrid::file(uint32_t slot) {
    Unit& u = units_[slot];
    int32_t cx = 0, cz = 0;
    u.far = !cell_of(u.node->global_position(), cx, cz);
    if (u.far) {
        far_.push_back(slot);
        return;
    }
    u.cell = key(cx, cz);
    cells_[u.cell].push_back(slot);
}

void UnitGrid::unfile(uint32_t slot) {
    const Unit& u = units_[slot];
    std::vector<uint32_t>* list = &far_;
    if (!u.far) {
        auto it = cells_.find(u.cell);
        if (it == cells_.end()) return;
        list = &it->second;
    }
    auto at = std::find(list->begin(), list->end(), slot);
    if (at == list->end()) return;
    *at = list->back();
    list->pop_back();
}

void UnitGrid::bring_up_to_date() {
    if (seen_group_changes_ != eng::Node::group_changes()) {
        rebuild();
        return;
    }
    for (uint32_t slot : moved_) {
        units_[slot].moved = false;
        unfile(slot);
        file(slot);
    }
    moved_.clear();
}

void UnitGrid::gather_all(std::vector<eng::Node*>& out) {
    bring_up_to_date();
    for (const Unit& u : units_) out.push_back(u.node);
}

void UnitGrid::gather(const glm::vec3& centre, double radius, std::vector<eng::Node*>& out) {
    const double r = radius + BORDER_SLACK + std::abs(radius) * 1e-5;
    int32_t cx = 0, cz = 0;
    if (!(r >= 0.0) || r > GRID_LIMIT || !cell_of(centre, cx, cz)) {
        gather_all(out);
        return;
    }
    bring_up_to_date();
    const int32_t x0 = cell_index(double(centre.x) - r), x1 = cell_index(double(centre.x) + r);
    const int32_t z0 = cell_index(double(centre.z) - r), z1 = cell_index(double(centre.z) + r);
    found_.clear();
    const double box_cells = double(x1 - x0 + 1) * double(z1 - z0 + 1);
    if (box_cells > double(units_.size())) {
        // A wide search over a small crowd: reading each unit's cell is the cheaper way.
        for (uint32_t slot = 0; slot < units_.size(); ++slot) {
            const Unit& u = units_[slot];
            const int32_t ux = int32_t(uint32_t(u.cell >> 32)), uz = int32_t(uint32_t(u.cell));
            if (u.far || (ux >= x0 && ux <= x1 && uz >= z0 && uz <= z1)) found_.push_back(slot);
        }
    } else {
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t z = z0; z <= z1; ++z) {
                auto it = cells_.find(key(x, z));
                if (it != cells_.end()) found_.insert(found_.end(), it->second.begin(), it->second.end());
            }
        found_.insert(found_.end(), far_.begin(), far_.end());
        std::sort(found_.begin(), found_.end());
    }
    for (uint32_t slot : found_) out.push_back(units_[slot].node);
}

}  // namespace game
