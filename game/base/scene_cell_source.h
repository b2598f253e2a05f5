#pragma once
// What the save asks of a scene root that shows one part of itself at a time (the deep
// forest shows one cell): the part shown. The driver implements it; the save system
// reaches it from a plain node by dynamic_cast.

#include <string>

namespace game {

class SceneCellSource {
public:
    virtual ~SceneCellSource() = default;

    /// The part shown, recorded as the save's `cell` when the save is given none.
    virtual std::string save_cell() const = 0;
};

}  // namespace game
