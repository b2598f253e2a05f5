#pragma once
// What the world's scenes ask of the bodies they place, meet and count: the player's
// hero, restored state, camera exchange and screens; a character's configuration,
// patrol and removal; any body's facing; whether a bucket member is gone. One place,
// so the drivers, portals, props and spawners ask the same way.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "game/quests/quest_giver.h"

namespace eng {
class Node3D;
}

namespace game::scene_bodies {

// ---- the player ----------------------------------------------------------------------------
/// Set before the body enters its scene: it applies that hero's profile when it does.
void set_character_id(eng::Node* player, const std::string& id);
/// Restores the player from a save record; with `restore_transform` also its place and facing.
void apply_saved_state(eng::Node* player, const eng::Dict& record, bool restore_transform);
/// The screen pixels of camera drag gathered since the last call (both set back to 0).
glm::vec2 take_camera_drag(eng::Node* player);
/// The camera's yaw, which the player turns its movement input by.
void set_camera_yaw(eng::Node* player, double yaw);
/// The player and its summoned pets: what the camera's rays look through.
std::vector<const eng::Node*> camera_ignored(const eng::Node* player);
/// The same, appended to `out`.
void camera_ignored(const eng::Node* player, std::vector<const eng::Node*>& out);
/// The update notice when it is due, then the welcome line (each nothing when missing).
void maybe_show_announcement(eng::Node* player);
void show_welcome(eng::Node* player);
/// One of the player's screens, the world map or the operation guide is open.
bool panel_open(const eng::Node* player);
/// Opens the world map, or closes it when it is open (the player's screens may refuse).
void toggle_world_map(eng::Node* player);
/// Opens the world-boss board; false when the player has no such screen.
bool show_world_boss_board(eng::Node* player, const std::string& region_id, const std::string& board_title);

/// The player is attacking, holds a valid aim lock, or is the target of a character.
bool fighting(const eng::Node* player);
/// Asks the player to open a screen for a character; a screen the player lacks answers
/// "not opened".
Opened show_screen(eng::Node* player, TouchScreen screen, eng::Node* npc, const std::string& giver_id);
/// Opens the quest dialog of the giver on one quest topic; false when it did not open.
bool show_quest_topic(eng::Node* player, eng::Node* npc, const std::string& giver_id, const std::string& quest_id,
                      const std::string& key);
/// Opens the time capsule screen (nothing when the player has none).
void show_time_capsule(eng::Node* player);
/// Whether the player has the operation guide, and opening it.
bool offers_operation_guide(const eng::Node* player);
void show_operation_guide(eng::Node* player);

// ---- characters ------------------------------------------------------------------------------
/// The same body with the ghost variant of the character body (equipment on fixed anchors).
std::unique_ptr<eng::Node3D> ghost_variant(std::unique_ptr<eng::Node3D> body);
/// Levels drawn from lv_min..lv_max (both 0: the type's own), then the type's configuration.
void configure_character(eng::Node* body, std::string_view type_id, int lv_min, int lv_max);
void set_patrol_home(eng::Node* body, const glm::vec3& home);
void link_player(eng::Node* body, eng::Node* player);
/// A character's level (0 for anything else).
int64_t level_of(const eng::Node* body);
void set_patrol_radius(eng::Node* body, double radius);
/// Turns the body itself to `yaw`, its model keeping the yaw it was built with.
void set_body_yaw(eng::Node* body, double yaw);
/// Turns the character's model to `yaw` (false when it has no model); its `model_y_offset`.
bool set_model_yaw(eng::Node* body, double yaw);
double model_y_offset(const eng::Node* body);
/// The character stands idle; holding its patrol keeps it where it is.
bool is_idle(const eng::Node* body);
void hold_patrol(eng::Node* body, bool hold);
/// Whether the body is a character that answers `despawn` (the player never does).
bool answers_despawn(const eng::Node* body);
/// Removes a character silently: no drops, experience or death handling. A character that
/// refuses (a town citizen, one already dead) stays.
void despawn(eng::Node* body);

// ---- any body -----------------------------------------------------------------------------------
/// The body's facing yaw: 0 faces north (−z), −π/2 east, π/2 west.
double facing_yaw(const eng::Node* body);
/// Turns the body to face `yaw`.
void set_facing_yaw(eng::Node* body, double yaw);
/// A bucket member is gone once it no longer exists or is dead.
bool is_gone(const eng::Node* member);

}  // namespace game::scene_bodies
