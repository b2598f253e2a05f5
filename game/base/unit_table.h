#pragma once
// A per-unit table of a rule module, keyed by the unit's node id (ids are never reused).
// Records of freed units are dropped now and then as the table grows, so a long run that
// spawns and frees thousands of monsters keeps only the living ones.

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"

namespace game {

/// What a record kept for the next unit is reset to: a fresh value. A record type whose
/// storage is worth keeping (its lists' room) declares a `reset_record` of its own beside it.
template <class T>
void reset_record(T& record) {
    record = T();
}

template <class T>
class UnitTable {
public:
    /// The record of the unit, or null.
    T* find(eng::NodeId id) {
        auto it = map_.find(id);
        return it == map_.end() ? nullptr : &it->second;
    }
    const T* find(eng::NodeId id) const {
        auto it = map_.find(id);
        return it == map_.end() ? nullptr : &it->second;
    }
    /// The record of the unit, made (default) when absent.
    T& operator[](eng::NodeId id) {
        if (auto it = map_.find(id); it != map_.end()) return it->second;
        if (map_.size() >= next_prune_) prune_freed();
        if (spare_.empty()) return map_[id];
        // A record kept from an earlier unit: its storage comes back with a fresh value.
        auto node = std::move(spare_.back());
        spare_.pop_back();
        node.key() = id;
        return map_.insert(std::move(node)).position->second;
    }
    bool erase(eng::NodeId id) {
        if (spare_.size() == spare_.capacity()) return map_.erase(id) > 0;
        auto node = map_.extract(id);
        if (node.empty()) return false;
        reset_record(node.mapped());  // what the record held goes now, as with a plain erase
        spare_.push_back(std::move(node));
        return true;
    }
    void clear() {
        map_.clear();
        next_prune_ = PRUNE_FLOOR;
    }
    /// Room for `units` records: the table's buckets and, up to that many, records made
    /// now and kept, so units taking and dropping records in a fight make none. A table
    /// never given room frees what it erases.
    void reserve(size_t units) {
        // Asked again as more units get ready: the buckets only ever grow here.
        if (float(map_.bucket_count()) * map_.max_load_factor() < float(units)) map_.reserve(units);
        if (spare_.capacity() < units) spare_.reserve(units);
        while (map_.size() + spare_.size() < units) {
            // Made under a key no unit has (ids start at 1), then taken out at once.
            map_.try_emplace(NO_UNIT);
            spare_.push_back(map_.extract(NO_UNIT));
        }
    }
    size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }
    auto begin() { return map_.begin(); }
    auto end() { return map_.end(); }

    /// Drops the records whose unit is freed.
    void prune_freed() {
        std::erase_if(map_, [](const auto& kv) { return eng::node_from_id(kv.first) == nullptr; });
        next_prune_ = std::max(PRUNE_FLOOR, map_.size() * 2);
    }

private:
    static constexpr size_t PRUNE_FLOOR = 256;
    static constexpr eng::NodeId NO_UNIT = 0;
    std::unordered_map<eng::NodeId, T> map_;
    /// Records erased from the table kept for the next units (see `reserve`).
    std::vector<typename std::unordered_map<eng::NodeId, T>::node_type> spare_;
    size_t next_prune_ = PRUNE_FLOOR;
};

}  // namespace game
