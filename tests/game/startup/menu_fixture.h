#pragma once
// A clean start for the main menu: a fresh user folder, every run-state module and
// the platform modules back to their start, no store plug-in, no Android switch.

#include <string_view>

#include "engine/core/json.h"
#include "game/base/game_state.h"
#include "game/base/save_system.h"
#include "game/codex/codex_state.h"
#include "game/quests/daily_system.h"
#include "game/quests/quest_system.h"
#include "game/store_platform/anti_addiction.h"
#include "game/store_platform/taptap_config.h"
#include "game/world/scene_portal.h"
#include "support/game_data_fixture.h"
#include "support/reset_run.h"

class MenuTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        testing_support::reset_run();
    }
    void TearDown() override {
        testing_support::reset_run();
        GameDataTest::TearDown();
    }

    /// Writes save.json as the save system would find it.
    void write_save(const eng::Dict& record) { write_save_text(eng::json::print(record)); }
    void write_save_text(std::string_view text) {
        ASSERT_TRUE(eng::files::write_atomic(game::save_system::save_path(), text));
    }
};
