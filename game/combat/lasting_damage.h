#pragma once
// The bookkeeping burn and poison share: each unit's stacks, the seconds they have left
// and who applied them, kept by node id with the gathered floating number; the frame step
// that drains them through status_drain and counts their time down; and the clearing
// that ends them with their sphere.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/node.h"
#include "game/base/unit_table.h"
#include "game/combat/skill_visuals.h"
#include "game/combat/status_drain.h"

namespace game::lasting_damage {

/// What every lasting damage keeps of a unit; a kind adds its own values to it.
struct Stacks {
    int64_t stacks = 0;
    double time = 0.0;
    eng::NodeRef<> source;
};

/// The records of one kind of lasting damage (Record derives from Stacks) and their numbers.
template <class Record>
class Table {
public:
    Table(status_drain::Kind kind, std::string_view visual_name) : kind_(kind), visual_(visual_name) {}

    /// The unit's record, made when absent.
    Record& at(eng::Node* unit) { return records_[unit->id()]; }
    const Record* find(const eng::Node* unit) const { return unit ? records_.find(unit->id()) : nullptr; }

    /// Advances the unit's record by a physics frame: `per_stack(record, unit)` hit points a
    /// second for each stack are drained, then the time counts down and, once it runs out,
    /// the record ends (the frame that runs out still drains). A record without stacks is
    /// forgotten.
    template <class PerStack>
    void tick(eng::Node* unit, double delta, PerStack per_stack) {
        Record* rec = unit ? records_.find(unit->id()) : nullptr;
        if (!rec) return;
        if (rec->stacks <= 0) {
            forget(unit);
            return;
        }
        const double amount = per_stack(*rec, unit) * double(rec->stacks) * delta;
        status_drain::drain(unit, amount, rec->source.get(), delta, kind_, numbers_[unit->id()]);

        // The drain may have killed the unit, and its death cleared the record.
        rec = records_.find(unit->id());
        if (!rec) return;
        rec->time -= delta;
        if (rec->time <= 0.0) clear(unit);
    }

    /// Ends the unit's record: the record, its gathered number and its sphere.
    void clear(eng::Node* unit) {
        if (!unit) return;
        forget(unit);
        skill_effects::_free_mark(unit, visual_);
    }
    /// Room for the records of `units` units made now, so a fight's first stacks make none.
    void make_room(size_t units) {
        records_.reserve(units);
        numbers_.reserve(units);
    }
    /// Forgets every unit's record (spheres stay on their bodies).
    void clear_all() {
        records_.clear();
        numbers_.clear();
    }

    int64_t stacks_of(const eng::Node* unit) const {
        const Record* rec = find(unit);
        return rec ? rec->stacks : 0;
    }
    double time_left(const eng::Node* unit) const {
        const Record* rec = find(unit);
        return rec ? rec->time : 0.0;
    }

private:
    void forget(eng::Node* unit) {
        records_.erase(unit->id());
        numbers_.erase(unit->id());
    }

    status_drain::Kind kind_;
    std::string_view visual_;
    UnitTable<Record> records_;
    UnitTable<status_drain::Number> numbers_;
};

}  // namespace game::lasting_damage
