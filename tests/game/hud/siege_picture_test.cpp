// The siege row over the player's demo scene, in its warning and in battle, and the open
// world-boss board, drawn offscreen: each inks its own place on the screen.

#include <gtest/gtest.h>

#include "engine/ui/canvas_layer.h"
#include "game/hud/siege_hud.h"
#include "game/player/player.h"
#include "game/player_screens/world_boss_board_ui.h"
#include "game/siege/siege_state.h"
#include "game/siege/siege_system.h"
#include "game/town/build_state.h"
#include "hud_picture_fixture.h"

namespace {

using game::SiegeSystem;

// The test shoots the same scene four times and counts the pixels that changed between two
// pictures inside a rectangle. The picture without a siege comes first and is the base for the
// later ones, so the operation guide is closed before it. The phases are set by hand on the siege
// system, and a run of 0.3 s lets the HUD catch up before the next picture.
class SiegePicture : public testing_support::HudPictureTest {};

TEST_F(SiegePicture, TheSiegeRowAndTheBoardInkTheirPlaces) {
    if (IsSkipped()) return;
    auto* town = tree.add_shared_node(std::make_unique<game::BuildState>());
    game::siege_state::get_system(&tree);
    p->close_operation_guide();
    const std::vector<uint8_t> bare = shoot("siege_none.png");

    town->add_placed("lord_manor", "scenes/GreenCity", {0, 0, 0}, 0.0);
    town->reconcile_city(nullptr);
    SiegeSystem::set_phase("warn", "scenes/GreenCity");
    SiegeSystem::state().set("wave", eng::Array{eng::Dict{{"type", "green_blob"}, {"level", 3}}});
    run_for(0.3);
    const std::vector<uint8_t> warn = shoot("siege_warn.png");
    const eng::ui::Rect2 row({170, 112}, {game::SiegeHud::ROW_W, game::SiegeHud::ROW_H});
    EXPECT_GT(ink(bare, warn, row), 300) << "the red countdown and the button";

    SiegeSystem::set_phase("battle", "scenes/GreenCity");
    SiegeSystem::set_live_monsters(7, 9);
    run_for(0.3);
    const std::vector<uint8_t> battle = shoot("siege_battle.png");
    EXPECT_GT(ink(bare, battle, row), 200) << "the battle line";
    // Both pictures could differ from the bare one and still show the same line, so they are also
    // compared with each other.
    EXPECT_GT(ink(warn, battle, row), 100) << "another line than the warning's";

    // Phase and town go back to what they were when the bare picture was shot, so the ink counted
    // next belongs to the board.
    SiegeSystem::set_phase("idle", "");
    town->placed.clear();
    run_for(0.3);
    p->show_world_boss_board("green", "");
    const std::vector<uint8_t> board = shoot("world_boss_board.png");
    EXPECT_GT(ink(bare, board, eng::ui::Rect2({340, 130}, {600, 460})), 20000) << "the board's panel and text";
}

}  // namespace
