#pragma once
// The run state of every module back to where a program starts: each save section's
// new-game reset, walked through the one table, and what a new game keeps (the save
// system's counters, the update notice, the compliance rules, the platform settings, the
// cloud buffer and the cloud's archive table, the time capsule, the server calls under way),
// with the rules connected as the game connects them at start.

#include "engine/core/scene_tree.h"
#include "game/base/cloud_buffer.h"
#include "game/base/save_sections.h"
#include "game/base/save_system.h"
#include "game/game_setup.h"
#include "game/netcode/announcement.h"
#include "game/combat/stealth_util.h"
#include "game/netcode/server_outbox.h"
#include "game/store_platform/anti_addiction.h"
#include "game/store_platform/cloud_save.h"
#include "game/store_platform/taptap_config.h"
#include "game/store_platform/time_capsule.h"
#include "game/world_events/world_announcement.h"

namespace testing_support {

/// `tree`: the tree whose registered town is reset; none resets the detached record.
inline void reset_run(const eng::SceneTree* tree = nullptr) {
    game::game_setup::register_save_sections();
    game::game_setup::connect_rules();
    game::save_sections::reset_all(tree);
    game::save_system::reset_for_tests();
    game::announcement::reset();
    game::anti_addiction::reset_state();
    game::taptap_config::reset();
    game::cloud_buffer::reset();
    game::cloud_save::reset();
    game::time_capsule::reset(false);
    game::stealth_util::reset();
    game::server_outbox::reset();
    game::WorldAnnounce::reset_class_state();
}

}  // namespace testing_support
