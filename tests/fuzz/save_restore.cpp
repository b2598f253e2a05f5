// A save record of any shape through the continue: the record's frame, then every
// module's restore in the save-section table's order, then every module's write of
// the record back. Tampered records get each module's own clamps and defaults,
// never a crash; the new game's reset puts the run back between inputs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "game/base/save_sections.h"
#include "game/base/save_system.h"
#include "game/game_setup.h"
#include "game/startup/menu_flow.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

eng::SceneTree& tree() {
    static eng::SceneTree* tree = [] {
        eng::paths::set_user_dir(eng::paths::make_temp_dir("fuzz_save_restore_"));
        auto* t = new eng::SceneTree();
        game::game_setup::install(*t);
        return t;
    }();
    return *tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::SceneTree& t = tree();
    eng::log::Capture quiet;
    const eng::Var parsed = eng::json::parse_or_null(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed.is_dict()) return 0;

    game::save_system::LoadedSave save;
    save.record = parsed.as_dict();
    game::menu_flow::restore_saved_game(&t, save);

    eng::Dict written;
    game::save_sections::write_all(written, {nullptr, &t});
    const eng::json::ParseResult back = eng::json::parse(eng::json::print(written));
    fuzz::check(back.ok, "a restored run writes a record that does not read back: " + back.error);

    game::save_sections::reset_all(&t);
    return 0;
}
