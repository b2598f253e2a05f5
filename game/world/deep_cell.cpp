/*
 * Looks cells, neighbours and quotas up by scanning the grid's constant tables, and turns model
 * rows into resource paths. The cell pointers and id views returned refer to those tables, so they
 * stay valid after the call. A step off the grid needs no bounds check: the row and column match
 * no cell, which becomes an empty id.
 */
#include "game/world/deep_cell.h"

#include "engine/io/resource_loader.h"

namespace game::deep_cell {

const Cell* find_cell(std::string_view id) {
    for (const Cell& cell : CELLS)
        if (cell.id == id) return &cell;
    return nullptr;
}

const Cell* cell_at(int r, int c) {
    for (const Cell& cell : CELLS)
        if (cell.r == r && cell.c == c) return &cell;
    return nullptr;
}

glm::vec2 grid_offset(const Cell& cell) {
    // x follows the column and y the row: NW gives (0 − 1, 0 − 1) × 96 = (−96, −96).
    return GRID_CENTER + glm::vec2(float(cell.c - CENTER_COL), float(cell.r - CENTER_ROW)) * (2.0f * CELL_HALF);
}

std::string_view neighbor_id(Side side, int r, int c) {
    switch (side) {
        case Side::N: --r; break;
        case Side::S: ++r; break;
        case Side::W: --c; break;
        case Side::E: ++c; break;
    }
    const Cell* cell = cell_at(r, c);
    return cell ? cell->id : std::string_view();
}

std::vector<Quota> quotas_of(std::string_view cell) {
    std::vector<Quota> out;
    for (const Quota& q : CELL_MONSTERS)
        if (q.cell == cell) out.push_back(q);
    return out;
}

std::string model_path(const DecorModel& model) { return std::string(model.folder) + std::string(model.file); }

std::vector<std::string> warm_paths() {
    std::vector<std::string> out;
    auto add_existing = [&out](const DecorModel& model) {
        std::string path = model_path(model);
        if (eng::resources().exists(path)) out.push_back(std::move(path));
    };
    for (const auto* table : {&TREES, &ROCKS, &DECOR})
        for (const DecorModel& model : *table) add_existing(model);
    add_existing(SIGNPOST);
    return out;
}

}  // namespace game::deep_cell
