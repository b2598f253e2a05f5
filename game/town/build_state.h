#pragma once
// The town's record for the whole run: the placed buildings of every scene, the
// build bag, the refugee pool, the citizens with their beds, the companion slot, the
// town store and the city scene. One node named "BuildState" under the tree's root
// outlives scene changes; `build_state_ref::get_state` finds it.
//
// The record stores and answers: it checks no geometry, spawns nothing and shows
// nothing. Entries are JSON-shaped objects handed out by reference (a change through
// a returned entry is a change of the record); after a restore every number in them
// is a plain JSON number, so readers convert. It calls out once, to the player's
// `clear_return_point` when the city is lost, and emits `store_capacity_changed`.

#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/var.h"
#include "game/base/lord_manor_holder.h"

namespace eng {
class SceneTree;
}

namespace game {

class BuildState : public eng::Node, public LordManorHolder {
public:
    static constexpr std::string_view NODE_NAME = "BuildState";
    /// The smallest build bag, in stacks.
    static constexpr int64_t BUILD_CAPACITY_BASE = 60;
    /// The largest build bag: nothing in the game grows it past its start.
    static constexpr int64_t BUILD_CAPACITY_MAX = BUILD_CAPACITY_BASE;
    /// The most pieces one bag stack holds: the largest whole number that a save's
    /// numbers (reals) carry exactly, so a count reads back as it was written.
    static constexpr int64_t BAG_STACK_MAX = int64_t(1) << 53;
    /// Pieces the town store holds before any ad slot.
    static constexpr int64_t TOWN_STORE_CAPACITY_BASE = 15;
    /// Store slots that watched ads can add, one piece each.
    static constexpr int64_t TOWN_STORE_AD_SLOTS = 10;
    /// The fullest store: no stack of it can hold more pieces.
    static constexpr int64_t TOWN_STORE_CAPACITY_MAX = TOWN_STORE_CAPACITY_BASE + TOWN_STORE_AD_SLOTS;
    /// The city hall's build id: the one the bag is searched for.
    static constexpr std::string_view CITY_HALL_TYPE = "lord_manor";
    /// The quest whose reward is the lord manor.
    static constexpr std::string_view LORD_MANOR_QUEST = "frost_manor_grant";
    /// Longest building name, in characters.
    static constexpr int64_t PLACED_NAME_MAX = 12;
    static constexpr std::string_view BUILDING_UID_PREFIX = "b_";
    static constexpr std::string_view CITIZEN_UID_PREFIX = "c_";
    /// The companion slot's value while the apprentice knight follows.
    static constexpr std::string_view KNIGHT_SLOT = "apprentice_knight";

    static constexpr const char* HALL_EXISTS = "城主府已建立，不可重复建造";
    static constexpr const char* NEED_HALL = "需先放置城主府建立你的城池";
    static constexpr const char* OUTSIDE_CITY = "只能在城主府所在的城池内建造";

    BuildState() : eng::Node(std::string(NODE_NAME)) {}

    eng::Array placed;          ///< { uid, type, scene, pos, yaw, hp, beds, ever_occupied, name? }, placement order
    eng::Array bag;             ///< { type, count }: one stack per type, in order of first arrival
    int64_t bag_capacity = BUILD_CAPACITY_BASE;  ///< stacks, not pieces
    eng::Dict refugee_pool;     ///< slot key -> the refugee waiting there
    eng::Array citizens;        ///< { uid, born_at, name, profession, level, scene, house_uid, bed_index, gear_pool, last_produce, … }
    std::string team_slot;      ///< the companion slot: a citizen uid, "apprentice_knight", or empty
    eng::Array town_store;      ///< { type, stats, count, producer_uid? }
    int64_t town_store_ad_extra = 0;  ///< 0 .. TOWN_STORE_AD_SLOTS
    bool continuous_place = true;     ///< keep placing the same type while the bag holds it
    std::string city_scene;           ///< where the city hall stands; empty without a city

    /// The store gained an ad slot.
    eng::Signal<> store_capacity_changed;

    // ---- saving ---------------------------------------------------------------------------

    /// Every field back to its initial value.
    void reset();
    /// The ten save keys, deep copies: a snapshot later changes do not reach.
    eng::Dict collect_save_state() const;
    /// Restores the save's `build` object; an empty one resets. Missing or malformed
    /// parts take their empty defaults, and what a tampered save could break is mended:
    /// elements that are not objects and empty bag stacks are dropped, citizens get a
    /// gear pool and a production clock, buildings their hit points and bed lists.
    /// Counts and capacities come back within the game's own ranges, stacks of one type
    /// (of one type and producer, for a stackable store item) are joined as adding joins
    /// them, and a building whose uid is taken (or that has none) gets a new one. Lists
    /// longer than their capacity keep what they hold: adding refuses new entries then.
    /// @note Takes deep copies: later changes of the town never reach the saved object.
    void apply_saved_state(const eng::Dict& saved);

    // ---- the city -------------------------------------------------------------------------

    /// After a continue: a lord manor lost with a rolled-back town must be earnable again,
    /// so LORD_MANOR_QUEST, when done while the town owns no lord manor, is no longer accepted.
    void reoffer_lost_lord_manor() const;
    /// Whether a city hall stands in any scene, the one with `exclude_uid` not counted.
    bool has_city(std::string_view exclude_uid = {}) const;
    void set_city(std::string_view scene) { city_scene = std::string(scene); }
    void clear_city() { city_scene.clear(); }
    /// The city-hall rules of placing: { ok, reason }. A hall may stand anywhere but only
    /// once (a hall being moved passes its own uid); everything else needs a hall and
    /// its city's scene. `scene_buildable` is the placer's own test and changes nothing here.
    eng::Dict can_place(std::string_view type, std::string_view scene, bool scene_buildable,
                        std::string_view exclude_uid = {}) const;
    /// `city_scene` follows the first city hall placed; when none is left, it is cleared
    /// and the player (a TownPlayer, when given) drops its return point, once per lost city.
    void reconcile_city(eng::Node* player);
    /// Whether the town owns a city hall: a lord manor in the bag or a city hall placed anywhere.
    bool has_lord_manor() const override;
    /// Placed city halls, all scenes together.
    int64_t lord_manor_placed_count() const;

    // ---- placed buildings -----------------------------------------------------------------

    /// Appends a building at full hit points with its catalogue number of free beds; no checks.
    eng::Dict add_placed(std::string_view type, std::string_view scene, const glm::vec3& pos, double yaw);
    /// The entry, or an empty object.
    eng::Dict get_placed(std::string_view uid) const;
    /// The player's name for the building, else its catalogue name; empty without an entry.
    std::string placed_name(std::string_view uid) const;
    /// Stores the name trimmed and cut to PLACED_NAME_MAX characters; nothing left removes it.
    /// @note False only when there is no such building.
    bool set_placed_name(std::string_view uid, std::string_view name);
    /// Removes the building and puts one of its type back into the bag (beyond capacity if need be).
    eng::Dict recycle(std::string_view uid);
    /// Lowers the hit points by the amount (never below 0, a negative amount is 0): { hp, dead }.
    /// @note The entry stays: removing a destroyed building is the caller's step.
    eng::Dict damage_placed(std::string_view uid, double amount);
    /// Removes the building; nothing goes back to the bag.
    eng::Dict destroy_placed(std::string_view uid) { return remove_placed(uid); }
    void relocate(std::string_view uid, const glm::vec3& pos, double yaw);
    void rotate_entry(std::string_view uid, double yaw);
    /// Takes the first entry with the uid out of `placed`: the entry, or an empty object.
    eng::Dict remove_placed(std::string_view uid);
    /// The placed buildings recorded under a scene file, in placement order.
    eng::Array placed_in_scene(std::string_view scene_path) const;

    // ---- the build bag --------------------------------------------------------------------

    /// Pieces of the type over all its stacks.
    int64_t bag_count(std::string_view type) const;
    bool bag_is_full() const;
    /// Adds to the type's stack, or appends a new stack while there is room.
    /// @note A count of 0 or less succeeds without change; a type already held is
    ///       always accepted, also in a full bag. A stack stops at BAG_STACK_MAX.
    bool add_to_bag(std::string_view type, int64_t count = 1);
    /// Takes pieces from the type's stacks in bag order and drops emptied stacks.
    /// @note Too few pieces: false and nothing changes.
    bool remove_from_bag(std::string_view type, int64_t count = 1);
    /// Like add_to_bag, but a new type always gets its stack, also past the capacity.
    void refund_to_bag(std::string_view type, int64_t count = 1);
    /// Whether the placer keeps placing the type: the switch is on, the bag holds one,
    /// and it is not a city hall while a city stands.
    bool should_continue_placing(std::string_view type) const;

    // ---- population -----------------------------------------------------------------------

    /// Beds over every placed building.
    int64_t pop_capacity() const;
    int64_t house_count() const;
    int64_t pop_used() const { return citizens.size(); }
    int64_t pop_free() const;
    /// The guards' uids, in list order.
    eng::Array guard_uids() const;

    // ---- citizens -------------------------------------------------------------------------

    /// Stores a deep copy of the data as a new citizen with the next uid and `born_at` now;
    /// a missing gear pool becomes empty, a missing production clock starts at birth.
    /// @note Takes no bed.
    eng::Dict add_citizen(const eng::Dict& data);
    /// The citizen itself, so writes reach the town; empty for an empty or unknown uid.
    eng::Dict citizen_by_uid(std::string_view uid) const;
    eng::Array citizens_in_scene(std::string_view scene_path) const;
    /// The citizen leaves (a death): its bed is freed; the companion slot and the store stay.
    eng::Dict remove_citizen(std::string_view uid);
    /// The citizen is sent away: removed, out of the companion slot, its store stacks gone.
    eng::Dict exile_citizen(std::string_view uid);
    /// Every citizen of the house leaves and its beds are freed: deep copies, last in list first.
    eng::Array dismiss_citizens_of_house(std::string_view house_uid);

    // ---- the companion slot ---------------------------------------------------------------

    const std::string& teamed_uid() const { return team_slot; }
    void set_teamed_uid(std::string_view uid) { team_slot = std::string(uid); }
    /// Empties the slot when the uid is empty or is the one in it.
    void clear_teamed_uid(std::string_view uid = {});
    /// The citizen in the slot; empty for no one or the apprentice knight.
    eng::Dict teamed_citizen() const;

    // ---- beds -----------------------------------------------------------------------------

    /// The lowest free bed of the preferred house when it has one, else of the first house
    /// with one: { house_uid, bed_index }, or { "", -1 } when every bed is taken. With a
    /// scene, only houses recorded under that scene count.
    /// @note Writes the bed only; the caller writes the citizen's record.
    eng::Dict occupy_bed(std::string_view uid, std::string_view prefer_house_uid = {}, std::string_view scene = {});
    /// In that house, the first bed holding the uid becomes free.
    void release_bed(std::string_view house_uid, std::string_view uid);
    int64_t bed_free(std::string_view house_uid) const;
    /// A house someone once slept in and nobody sleeps in now.
    bool house_abandoned(std::string_view house_uid) const;
    /// Moves the citizen to another house's bed in its own city: { ok, reason, from_house,
    /// from_bed, to_house, to_bed }. A refusal changes nothing.
    eng::Dict move_citizen_bed(std::string_view uid, std::string_view to_house_uid, int64_t to_bed);

    // ---- the town store -------------------------------------------------------------------

    /// The store itself; the claim rules walk and shrink it.
    eng::Array store_items() const { return town_store; }
    /// Pieces the store holds: the base plus the ad slots.
    int64_t store_capacity() const;
    /// Pieces stored (each stack counts at least 1).
    int64_t store_count() const;
    /// Stores up to `count` pieces (at least 1) as far as there is room: the number taken.
    /// Stackable types join the stack of the same type and producer; a type that does not
    /// stack starts a stack of 1 per piece, so each piece keeps its own stats.
    int64_t store_add(std::string_view type, const eng::Dict& stats, int64_t count = 1, std::string_view producer_uid = {});
    /// The producer's stacks in store order; empty for the empty uid.
    eng::Array store_items_of(std::string_view producer_uid) const;
    /// Takes up to `count` pieces (at least 1) of one stack: { type, stats (a copy), count },
    /// or an empty object for an index holding no stack. An emptied stack is removed.
    eng::Dict store_take(int64_t index, int64_t count = 1);
    /// One more ad slot: false when all are there; else emits `store_capacity_changed`.
    bool expand_store_ad();

private:
    void _restore_bag(const eng::Array& saved);
    void _restore_store(const eng::Array& saved);
    /// After a restore: each building's uid is its own.
    void _give_taken_uids_new_ones();
};

namespace build_state_ref {

/// The record registered under the tree's root as "BuildState", or null.
BuildState* find(const eng::SceneTree* tree);
/// The record registered under the tree's root as "BuildState", else one detached
/// record kept for the run. Never null; ask again on every use rather than keeping it.
BuildState& get_state(const eng::SceneTree* tree);

}  // namespace build_state_ref

}  // namespace game
