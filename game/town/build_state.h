#pragma once
// The town's record for the whole run: the placed buildings of every scene, the
// build bag, the refugee pool, the citizens, the companion slot, the town store and
// the city scene. One node named "BuildState" under the tree's root outlives scene
// changes; `build_state_ref::get_state` finds it.

#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/var.h"

namespace eng {
class SceneTree;
}

namespace game {

class BuildState : public eng::Node {
public:
    static constexpr std::string_view NODE_NAME = "BuildState";
    /// The smallest build bag, in stacks.
    static constexpr int64_t BUILD_CAPACITY_BASE = 60;
    /// Store slots that watched ads can add.
    static constexpr int64_t TOWN_STORE_AD_SLOTS = 10;
    /// The city hall's build id.
    static constexpr std::string_view CITY_HALL_TYPE = "lord_manor";
    /// The quest whose reward is the lord manor.
    static constexpr std::string_view LORD_MANOR_QUEST = "frost_manor_grant";

    BuildState() : eng::Node(std::string(NODE_NAME)) {}

    eng::Array placed;          ///< { uid, type, scene, pos, yaw, hp, beds, ever_occupied, name? }, placement order
    eng::Array bag;             ///< { type, count }: one stack per type, in order of first arrival
    int64_t bag_capacity = BUILD_CAPACITY_BASE;  ///< stacks, not pieces
    eng::Dict refugee_pool;
    eng::Array citizens;
    std::string team_slot;      ///< the companion slot; empty when nobody follows
    eng::Array town_store;
    int64_t town_store_ad_extra = 0;  ///< 0 .. TOWN_STORE_AD_SLOTS
    bool continuous_place = true;     ///< keep placing the same type while the bag holds it
    std::string city_scene;           ///< where the city hall stands; empty without a city

    /// Every field back to its initial value.
    void reset();
    /// The ten save keys, deep copies: a snapshot later changes do not reach.
    eng::Dict collect_save_state() const;
    /// Restores the save's `build` object; an empty one resets. Missing or malformed
    /// parts take their empty defaults.
    /// @note Takes deep copies: later changes of the town never reach the saved object.
    void apply_saved_state(const eng::Dict& saved);

    /// After a continue: a lord manor lost with a rolled-back town must be earnable again,
    /// so LORD_MANOR_QUEST, when done while the town owns no lord manor, is no longer accepted.
    void reoffer_lost_lord_manor() const;

    /// Whether the town owns a city hall: one in the bag or one placed in any scene.
    bool has_lord_manor() const;
    /// Placed city halls, all scenes together.
    int64_t lord_manor_placed_count() const;

    /// The placed buildings recorded under a scene file, in placement order.
    eng::Array placed_in_scene(std::string_view scene_path) const;

    /// Pieces of the type over all its stacks.
    int64_t bag_count(std::string_view type) const;
    bool bag_is_full() const;
    /// Adds to the type's stack, or appends a new stack while there is room.
    /// @note A count of 0 or less succeeds without change; a type already held is
    ///       always accepted, also in a full bag.
    bool add_to_bag(std::string_view type, int64_t count = 1);
};

namespace build_state_ref {

/// The record registered under the tree's root as "BuildState", or null.
BuildState* find(const eng::SceneTree* tree);
/// The record registered under the tree's root as "BuildState", else one detached
/// record kept for the run. Never null; ask again on every use rather than keeping it.
BuildState& get_state(const eng::SceneTree* tree);

}  // namespace build_state_ref

}  // namespace game
