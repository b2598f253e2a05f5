#pragma once
// What the town's people ask of the bodies they live in and of the player they serve.
// The character body (`scenes/NPC`) implements CitizenBody and the player body
// implements CitizenPlayer, so the refugee, citizen, gear, companion and knight rules
// never name a body: they make one from the character scene and find the role by
// dynamic_cast. A body that is not a character (a stand-in of a test, a broken scene)
// is simply not dressed, placed or followed.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/var.h"

namespace eng {
class Node;
class Node3D;
class SceneTree;
}  // namespace eng

namespace game {

class CitizenBody {
public:
    virtual ~CitizenBody() = default;

    // ---- configuration, before the body enters the scene ----
    /// The level the type configuration rolls between; equal ends give exactly that level.
    virtual void set_level_range(int64_t low, int64_t high) = 0;
    /// Copies the character type's entry onto the body; an unknown type is reported and changes nothing.
    virtual void apply_type_config(std::string_view type_id) = 0;
    /// Makes the body the town citizen of the record (uid, profession, guard flag, name).
    virtual void configure_as_citizen(const eng::Dict& record) = 0;
    virtual void set_no_equip_drop(bool on) = 0;

    // ---- placement ----
    virtual void set_patrol_home(const glm::vec3& position) = 0;
    virtual void set_patrol_radius(double radius) = 0;
    virtual void set_player(eng::Node* player) = 0;
    /// The visual model, whose turn about the vertical axis is the body's facing; null without one.
    virtual eng::Node3D* facing_model() const = 0;

    // ---- who it is ----
    virtual bool is_citizen() const = 0;
    virtual std::string body_citizen_uid() const = 0;
    virtual std::string self_type_id() const = 0;
    virtual bool is_dead() const = 0;

    // ---- following and removal ----
    virtual bool is_following() const = 0;
    /// Runs the companion hooks when the flag changes.
    virtual void set_follow_enabled(bool on) = 0;
    virtual void set_no_despawn(bool on) = 0;
    /// Silent removal; refused while `no_despawn` is set or when dead.
    virtual void despawn() = 0;

    // ---- level ----
    virtual int64_t unit_level() const = 0;
    virtual int64_t body_exp() const = 0;
    /// Sets level and experience, then recomputes growth and the name label.
    virtual void set_level_and_exp(int64_t level, int64_t exp) = 0;

    // ---- equipment ----
    virtual void clear_all_equipment() = 0;
    /// 1 into a free slot, 0 stacked onto the left hand, -1 refused.
    virtual int _try_equip_type(const std::string& type, const eng::Dict& stats) = 0;
    virtual void _refresh_set_bonus() = 0;
    virtual void _refresh_skill_repo() = 0;
    virtual void _rebuild_equip_visual() = 0;
    virtual double hp() const = 0;
    virtual void set_hp(double value) = 0;
    virtual double _total_max_hp() const = 0;
    virtual void _update_hp_label() = 0;
    /// The knight's own gift rule: { equipped, replaced, discarded, exp }.
    virtual eng::Dict accept_gift_items(const eng::Array& records) = 0;
};

class CitizenPlayer {
public:
    virtual ~CitizenPlayer() = default;

    /// The player's level, which sets the refugees' chains.
    virtual int64_t unit_level() const = 0;
    /// The player body's facing: forward is (−sin yaw, 0, −cos yaw).
    virtual double facing_yaw() const = 0;
    /// Writes the save; whether it reached the disk.
    virtual bool save_now() = 0;
    /// Claims the quest and pays its reward; false when it was not ready.
    virtual bool grant_quest_reward(const std::string& quest_id) = 0;
    /// One of the player's screens is open.
    virtual bool panel_open() const = 0;
    /// Opens the citizen's card; false when refused (a siege) or when the card cannot open.
    virtual bool show_citizen_panel(eng::Node* citizen, const std::string& uid) = 0;
    /// The backpack itself (a shared list; an empty slot holds null) and its usable slots.
    virtual eng::Array backpack_items() const = 0;
    virtual int64_t backpack_capacity() const = 0;
    /// The backpack's refresh after a change.
    virtual void _on_inventory_changed() = 0;
};

}  // namespace game

namespace game::citizen_bodies {

/// A character body from the character scene, configured as the type at a level between
/// `low` and `high`, not yet in a scene; null (with a warning) when the scene cannot be
/// made or the type is not in the character-type table.
std::unique_ptr<eng::Node3D> make(const eng::SceneTree* tree, std::string_view type_id, int64_t low, int64_t high);
/// Whether the character-type table lists the type.
bool known_type(std::string_view type_id);
/// The living members of the node group "npc" that answer the role, in group order.
/// @note Members queued for freeing are left out.
std::vector<CitizenBody*> live(const eng::SceneTree* tree);
/// The body's node (the role answers a character body, which is one).
eng::Node3D* node_of(CitizenBody* body);

}  // namespace game::citizen_bodies
