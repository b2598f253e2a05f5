// A save record of any shape through the continue: the record's frame, then every
// module's restore in the save-section table's order, then the player record applied
// to a real hero body with its place (where the body's clamps live), then every
// module's write of the record back and the body's own record. Tampered records get
// each module's own clamps and defaults, never a crash; the new game's reset puts the
// run back between inputs.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "game/base/save_sections.h"
#include "game/base/save_system.h"
#include "game/combat/level_system.h"
#include "game/game_setup.h"
#include "game/player/player.h"
#include "game/startup/menu_flow.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

eng::SceneTree& tree() {
    static eng::SceneTree* tree = [] {
        eng::paths::set_user_dir(eng::paths::make_temp_dir("fuzz_save_restore_"));
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        auto* t = new eng::SceneTree();
        game::game_setup::install(*t);
        t->change_scene_to_node(std::make_unique<eng::Node3D>("World"), "scenes/FuzzWorld");
        t->step(0.0);
        return t;
    }();
    return *tree;
}

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// The record applied to a fresh hero as a continue does, place and all: whatever the
/// record holds, the body keeps its numbers inside the game's bounds and writes a record
/// that reads back.
void apply_to_a_hero(eng::SceneTree& t, const eng::Dict& record) {
    auto body = std::make_unique<game::Player>();
    body->set_character_id("male_a");
    game::Player* p = t.current_scene()->add_child(std::move(body));
    t.step(1.0 / 60.0);
    p->apply_saved_state(record, true);
    t.step(1.0 / 60.0);
    fuzz::check(p->level >= 1 && p->level <= game::level_system::max_level(), "a restored level outside 1..the cap");
    fuzz::check(p->gold >= 0, "restored gold below 0");
    fuzz::check(std::isfinite(p->_hp) && p->_hp >= 0.0 && p->_hp <= std::max(0.0, p->_total_max_hp()),
                "restored hit points outside 0..the maximum");
    fuzz::check(finite(p->global_position()), "a restored place that is not finite");
    fuzz::check(p->inventory.size() <= game::Player::MAX_INVENTORY_CAPACITY, "a backpack above its ceiling");
    const eng::json::ParseResult back = eng::json::parse(eng::json::print(p->collect_save_state()));
    fuzz::check(back.ok && back.value.is_dict(), "the restored body writes a record that does not read back");
    p->queue_free();
    t.step(0.0);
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
    apply_to_a_hero(t, save.record);

    eng::Dict written;
    game::save_sections::write_all(written, {nullptr, &t});
    const eng::json::ParseResult back = eng::json::parse(eng::json::print(written));
    fuzz::check(back.ok, "a restored run writes a record that does not read back: " + back.error);

    game::save_sections::reset_all(&t);
    return 0;
}
