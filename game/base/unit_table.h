#pragma once
// A per-unit table of a rule module, keyed by the unit's node id (ids are never reused).
// Records of freed units are dropped now and then as the table grows, so a long run that
// spawns and frees thousands of monsters keeps only the living ones.

#include <algorithm>
#include <cstddef>
#include <unordered_map>

#include "engine/core/node.h"

namespace game {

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
        if (map_.size() >= next_prune_ && !map_.contains(id)) prune_freed();
        return map_[id];
    }
    bool erase(eng::NodeId id) { return map_.erase(id) > 0; }
    void clear() {
        map_.clear();
        next_prune_ = PRUNE_FLOOR;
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
    std::unordered_map<eng::NodeId, T> map_;
    size_t next_prune_ = PRUNE_FLOOR;
};

}  // namespace game
