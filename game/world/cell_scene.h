#pragma once
// A scene that shows one cell of a grid at a time (the deep forest): the cell it shows,
// for the screens that name and mark it.

#include <string>

namespace game {

class CellScene {
public:
    virtual ~CellScene() = default;
    /// The id of the cell shown ("SE", "C", …); empty when none is known.
    virtual std::string current_cell_id() const = 0;
};

}  // namespace game
