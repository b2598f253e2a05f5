#include "game/world/deep_cell.h"

#include "engine/io/resource_loader.h"

namespace game::deep_cell {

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
