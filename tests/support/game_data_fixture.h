#pragma once
// A clean start for the game's data modules: a fresh user data folder, every module's
// run-long state forgotten, the rules connected as the game connects them, and (on
// request) a data root of the test's own making.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "game/base/character_catalog.h"
#include "game/base/data_loader.h"
#include "game/base/word_filter.h"
#include "game/combat/level_system.h"
#include "game/combat/skill_db.h"
#include "game/game_setup.h"
#include "game/items/item_db.h"
#include "game/items/set_db.h"
#include "game/items/shop_system.h"
#include "game/npc/npc_config.h"
#include "game/pets/pet_db.h"
#include "game/quests/quest_system.h"
#include "game/settings/settings.h"
#include "game/siege/siege_system.h"
#include "game/town/build_db.h"

class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        user_dir_ = eng::paths::make_temp_dir("startup_user_");
        ASSERT_FALSE(user_dir_.empty());
        eng::paths::set_user_dir(user_dir_);
        forget_module_state();
        game::game_setup::connect_rules();  // the shops ask the quests, as in the game
    }

    void TearDown() override {
        forget_module_state();
        eng::paths::set_data_root("");
        eng::paths::set_user_dir("");
        std::error_code ec;
        std::filesystem::remove_all(user_dir_, ec);
        if (!data_root_.empty()) std::filesystem::remove_all(data_root_, ec);
    }

    /// Points game paths ("data/x.json") at an empty folder of this test.
    void use_own_data_root() {
        data_root_ = eng::paths::make_temp_dir("startup_data_");
        ASSERT_FALSE(data_root_.empty());
        eng::paths::set_data_root(data_root_);
    }

    /// Writes a file under the data root in force, by its game path.
    void write_data(std::string_view game_path, std::string_view bytes) {
        const std::filesystem::path file = eng::paths::resolve(game_path);
        eng::files::make_dirs(file.parent_path().string());
        ASSERT_TRUE(eng::files::write_atomic(file.string(), bytes)) << file;
    }

    void remove_data(std::string_view game_path) { eng::files::remove(eng::paths::resolve(game_path)); }

    const std::string& user_dir() const { return user_dir_; }

private:
    static void forget_module_state() {
        game::DataLoader::clear_cache_for_tests();
        game::word_filter::reset();
        game::settings::reset();
        game::level_system::reset();
        game::character_catalog::reset();
        game::quest_system::forget_defs();
        game::npc::reset();
        game::pet_db::reset();
        game::item_db::reset();
        game::skill_db::reset();
        game::set_db::reset();
        game::shop_system::reset();
        game::build_db::reset();
        game::SiegeSystem::reset_class_state();
    }

    std::string user_dir_;
    std::string data_root_;
};
