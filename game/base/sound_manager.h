#pragma once
// The game's sound effects by event name, from a fixed table of files under
// audio/sfx/, played on a pool of 16 players on the SFX bus; skill ids map to
// effect events; every button in the game clicks. A shared node under the root.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/core/node.h"

namespace eng {
class AudioClip;
class AudioStreamPlayer;
class SceneTree;
}  // namespace eng

namespace game {

class SoundManager : public eng::Node {
public:
    static constexpr std::string_view NODE_NAME = "SoundManager";
    static constexpr std::string_view BUS = "SFX";
    static constexpr int POOL_SIZE = 16;
    static constexpr std::string_view DEFAULT_SKILL = "skill_generic";
    static constexpr std::string_view SFX_DIR = "audio/sfx/";

    /// The 28 sound events; each plays audio/sfx/<event>.wav.
    static constexpr std::array<std::string_view, 28> PATHS = {
        "atk_sword",     "atk_staff",      "atk_bow",         "atk_spear",         "atk_shield",
        "atk_glove",     "atk_arrow_nock", "skill_fire",      "skill_thunder",     "skill_ice",
        "skill_earth",   "skill_holy",     "skill_dark",      "skill_wind",        "skill_melee_skill",
        "skill_buff",    "skill_debuff",   "skill_heal",      "skill_teleport",    "skill_aoe",
        "skill_generic", "item_drop",      "item_pickup",     "item_use",          "potion_drink",
        "ui_click",      "pet_death",      "player_death",
    };

    /// Skill id to effect event; ids not listed play DEFAULT_SKILL.
    static const std::unordered_map<std::string_view, std::string_view>& skill_sfx();

    SoundManager();
    const char* kind() const override { return "SoundManager"; }

    /// The manager under the tree's root, or null (headless runs may have none).
    static SoundManager* find(const eng::SceneTree* tree);

    /// The file of an event, or empty when the event is not in the table.
    static std::string path_of(std::string_view event);
    /// Plays the event once on the next pooled player; volume is linear, pitch a speed factor.
    /// @note An unknown event or a file that is missing or does not load plays nothing and
    ///       leaves the pool as it was.
    void play(std::string_view event, double volume = 1.0, double pitch = 1.0);
    /// Plays the skill's event, or DEFAULT_SKILL for a skill not in the table.
    void play_skill(std::string_view skill_id);

    /// The player the next sound takes.
    int cursor() const { return cursor_; }
    /// Buttons whose presses click now: those in the tree.
    int wired_button_count() const { return int(wired_.size()); }
    eng::AudioStreamPlayer* pool_player(int index) const;

    void _enter_tree() override;
    void _exit_tree() override;

private:
    void wire(eng::Node* node);
    void wire_subtree(eng::Node* node);
    void unwire(eng::Node* node);

    std::array<eng::AudioStreamPlayer*, POOL_SIZE> pool_{};
    int cursor_ = 0;
    std::unordered_map<std::string, std::shared_ptr<eng::AudioClip>> clips_;
    /// Each wired button's click connection, by the button's id; a button that leaves the
    /// tree is dropped, so screens rebuilt whole do not pile up ids.
    std::unordered_map<eng::NodeId, eng::ConnectionId> wired_;
    eng::ConnectionId node_added_ = 0;
    eng::ConnectionId node_removed_ = 0;
};

}  // namespace game
