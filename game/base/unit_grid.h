#pragma once
// The units that skill, aura and target searches look at — the members of the group
// "player" then of "npc", each once, that have a place in the world — filed by the ground
// cell they stand in, so a search around a point reads the few cells near it instead of
// every unit of the scene.
//
// The list of units is made again when any node joins or leaves a group; a unit is filed
// again when its global transform changes (each unit reports it through its placement
// watcher), so a search made in the middle of a step sees every unit where it stands now.
// A search hands out candidates in list order (the order a full scan of the groups meets
// them); it never misses a unit within the radius and may give some just outside it, so
// the caller keeps its own exact distance test.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"

namespace game {

class UnitGrid : public eng::TreeService, private eng::PlacementWatcher {
public:
    /// Side of a ground cell in metres.
    static constexpr float CELL = 8.0f;

    explicit UnitGrid(eng::SceneTree& tree) : tree_(tree) {}
    ~UnitGrid() override;
    UnitGrid(const UnitGrid&) = delete;
    UnitGrid& operator=(const UnitGrid&) = delete;

    static UnitGrid& of(eng::SceneTree& tree) { return tree.service<UnitGrid>(); }

    /// Appends the units whose flat distance (height ignored) from `centre` may be at most
    /// `radius`, in list order. An odd radius or centre (not finite, negative) gives every unit.
    void gather(const glm::vec3& centre, double radius, std::vector<eng::Node*>& out);
    /// Appends every unit, in list order.
    void gather_all(std::vector<eng::Node*>& out);
    /// Appends the members of the group "npc" whose flat distance from `centre` may be at most
    /// `radius`, in the group's own order (a hero that is also a member comes where the group
    /// has it). An odd radius or centre gives every member.
    void gather_npcs(const glm::vec3& centre, double radius, std::vector<eng::Node*>& out);

private:
    static constexpr uint32_t NONE = ~uint32_t(0);
    struct Unit {
        eng::Node3D* node = nullptr;
        eng::NodeId id = 0;
        uint64_t cell = 0;
        uint32_t next = NONE;  ///< the next unit filed in the same cell
        uint32_t npc_rank = NONE;  ///< its place in the group "npc", NONE for a hero outside it
        bool far = false;   ///< placed where no cell holds it (not finite, or beyond the grid)
        bool moved = false;  ///< waiting in `moved_` to be filed again
    };
    /// A cell that holds units: its key and the first of its units (NONE marks a free place).
    struct Cell {
        uint64_t key = 0;
        uint32_t head = NONE;
    };

    void placement_changed(eng::Node3D& node, uint32_t tag) override;
    /// Fills `found_` with the slots of the units near `centre`, in list order.
    void find_near(const glm::vec3& centre, double radius);
    /// Makes the list again when group membership changed, and files again the units that moved.
    void bring_up_to_date();
    void rebuild();
    void release_watches();
    void file(uint32_t slot);
    void unfile(uint32_t slot);
    static bool cell_of(const glm::vec3& p, int32_t& cx, int32_t& cz);
    static uint64_t key(int32_t cx, int32_t cz) { return (uint64_t(uint32_t(cx)) << 32) | uint32_t(cz); }
    /// The place of the cell `key` in `cells_`, or NONE when no unit stands in it.
    uint32_t find_cell(uint64_t key) const;
    /// The place of the cell `key`, taken when it holds no unit yet.
    uint32_t take_cell(uint64_t key);
    /// Frees an emptied cell's place, moving later ones of its run back so none is lost.
    void free_cell(uint32_t at);
    /// Room for at least `cells` occupied cells at half load (the table is made again only to grow).
    void reserve_cells(size_t cells);

    eng::SceneTree& tree_;
    uint64_t seen_group_changes_ = ~uint64_t(0);
    std::vector<Unit> units_;
    /// The occupied cells, found by key with linear probing in a table of a power-of-two
    /// size kept at most half full. A cell's place is freed when its last unit leaves, and the
    /// table is sized for every unit at once, so units walking into new ground make nothing.
    std::vector<Cell> cells_;
    size_t occupied_cells_ = 0;
    std::vector<uint32_t> far_;
    std::vector<uint32_t> moved_;
    std::vector<uint32_t> found_;
    bool all_moved_ = false;
};

}  // namespace game
