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

size_t spread(uint64_t key) {
    key ^= key >> 31;
    key *= 0x9e3779b97f4a7c15ull;
    key ^= key >> 29;
    return size_t(key);
}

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
    for (Cell& c : cells_) c.head = NONE;
    occupied_cells_ = 0;
    far_.clear();
    moved_.clear();
    seen_group_changes_ = eng::Node::group_changes();

    // The heroes' side first, then the monsters; a unit in both groups is found among the
    // few that came before the monsters.
    // The heroes met so far, and the next place in the monsters' group once the heroes are
    // in. One capture with `this`: the walk's function keeps two pointers without the heap.
    struct Count {
        size_t heroes = 0;
        uint32_t npc_rank = NONE;
    } count;
    auto add = [this, &count](eng::Node* n) {
        auto* placed = dynamic_cast<eng::Node3D*>(n);
        if (!placed) return;
        const uint32_t rank = count.npc_rank == NONE ? NONE : count.npc_rank++;
        for (size_t i = 0; i < count.heroes; ++i)
            if (units_[i].node == placed) {
                if (units_[i].npc_rank == NONE) units_[i].npc_rank = rank;
                return;
            }
        units_.push_back(Unit{placed, placed->id()});
        units_.back().npc_rank = rank;
    };
    tree_.for_each_in_group("player", add);
    count.heroes = units_.size();
    count.npc_rank = 0;
    tree_.for_each_in_group("npc", add);

    // Every unit in a cell of its own is the most the table and the lists can hold.
    reserve_cells(units_.size());
    far_.reserve(units_.size());
    moved_.reserve(units_.size());
    found_.reserve(units_.size());
    for (uint32_t slot = 0; slot < units_.size(); ++slot) {
        units_[slot].node->set_placement_watcher(this, slot);
        file(slot);
    }
}

void UnitGrid::reserve_cells(size_t cells) {
    size_t size = 64;
    while (size < (cells + 1) * 2) size *= 2;
    if (size <= cells_.size()) return;
    std::vector<Cell> old = std::move(cells_);
    cells_.assign(size, Cell{});
    occupied_cells_ = 0;
    for (const Cell& c : old)
        if (c.head != NONE) cells_[take_cell(c.key)].head = c.head;
}

uint32_t UnitGrid::find_cell(uint64_t key) const {
    if (cells_.empty()) return NONE;
    const size_t mask = cells_.size() - 1;
    for (size_t i = spread(key) & mask;; i = (i + 1) & mask) {
        if (cells_[i].head == NONE) return NONE;
        if (cells_[i].key == key) return uint32_t(i);
    }
}

uint32_t UnitGrid::take_cell(uint64_t key) {
    if ((occupied_cells_ + 1) * 2 > cells_.size()) reserve_cells(occupied_cells_ + 1);
    const size_t mask = cells_.size() - 1;
    size_t i = spread(key) & mask;
    for (; cells_[i].head != NONE; i = (i + 1) & mask)
        if (cells_[i].key == key) return uint32_t(i);
    cells_[i].key = key;
    ++occupied_cells_;
    return uint32_t(i);
}

void UnitGrid::free_cell(uint32_t at) {
    const size_t mask = cells_.size() - 1;
    size_t hole = at;
    for (size_t i = (hole + 1) & mask; cells_[i].head != NONE; i = (i + 1) & mask) {
        // A later cell of the run moves into the hole unless its own place lies cyclically
        // after the hole and up to where it stands (then the hole does not cut its way there).
        const size_t home = spread(cells_[i].key) & mask;
        const bool stays = hole < i ? (home > hole && home <= i) : (home > hole || home <= i);
        if (stays) continue;
        cells_[hole] = cells_[i];
        hole = i;
    }
    cells_[hole].head = NONE;
    --occupied_cells_;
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
    Cell& c = cells_[take_cell(u.cell)];
    u.next = c.head;
    c.head = slot;
}

void UnitGrid::unfile(uint32_t slot) {
    Unit& u = units_[slot];
    if (u.far) {
        auto at = std::find(far_.begin(), far_.end(), slot);
        if (at == far_.end()) return;
        *at = far_.back();
        far_.pop_back();
        return;
    }
    const uint32_t at = find_cell(u.cell);
    if (at == NONE) return;
    for (uint32_t* link = &cells_[at].head; *link != NONE; link = &units_[*link].next) {
        if (*link != slot) continue;
        *link = u.next;
        u.next = NONE;
        if (cells_[at].head == NONE) free_cell(at);
        return;
    }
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
    find_near(centre, radius);
    for (uint32_t slot : found_) out.push_back(units_[slot].node);
}

void UnitGrid::gather_npcs(const glm::vec3& centre, double radius, std::vector<eng::Node*>& out) {
    find_near(centre, radius);
    std::erase_if(found_, [this](uint32_t slot) { return units_[slot].npc_rank == NONE; });
    // Only a hero that is also a monster stands out of the group's order in the list.
    std::sort(found_.begin(), found_.end(),
              [this](uint32_t a, uint32_t b) { return units_[a].npc_rank < units_[b].npc_rank; });
    for (uint32_t slot : found_) out.push_back(units_[slot].node);
}

void UnitGrid::find_near(const glm::vec3& centre, double radius) {
    bring_up_to_date();
    found_.clear();
    const double r = radius + BORDER_SLACK + std::abs(radius) * 1e-5;
    int32_t cx = 0, cz = 0;
    if (!(r >= 0.0) || r > GRID_LIMIT || !cell_of(centre, cx, cz)) {
        for (uint32_t slot = 0; slot < units_.size(); ++slot) found_.push_back(slot);
        return;
    }
    const int32_t x0 = cell_index(double(centre.x) - r), x1 = cell_index(double(centre.x) + r);
    const int32_t z0 = cell_index(double(centre.z) - r), z1 = cell_index(double(centre.z) + r);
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
                const uint32_t at = find_cell(key(x, z));
                if (at == NONE) continue;
                for (uint32_t slot = cells_[at].head; slot != NONE; slot = units_[slot].next) found_.push_back(slot);
            }
        found_.insert(found_.end(), far_.begin(), far_.end());
        std::sort(found_.begin(), found_.end());
    }
}

}  // namespace game
