/*
 * Plays sound effects by event name and gives the buttons in the tree their click. play turns an
 * event into a file path, takes the clip from a cache or the loader, and starts it on the next
 * player of a ring; play_skill first maps a skill id to an event. While the manager is in the tree
 * it follows the node_added and node_removed signals to keep wired_ in step with the buttons
 * present, and a press comes back through play.
 */
#include "game/base/sound_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/audio/decibels.h"
#include "engine/core/format.h"
#include "engine/core/node_registry.h"
#include "engine/core/scene_tree.h"
#include "engine/io/resource_loader.h"
#include "engine/ui/pressable.h"

namespace game {

namespace {

// One effect event with the skills that share it; skill_sfx turns these rows round into a lookup
// by skill id.
struct SkillGroup {
    std::string_view event;
    std::initializer_list<std::string_view> skills;
};

// Every skill id the skill table knows, grouped by the effect it sounds like.
const SkillGroup SKILL_GROUPS[] = {
    {"skill_fire", {"fireball", "fire_field", "guard_fire_ball", "samadhi_fire", "ignite", "bow_red_burst",
                    "bow_orange_rain"}},
    {"skill_thunder", {"lightning_chain", "guard_thunder_ball", "thunder_strike", "thunder_call", "bow_yellow_flash"}},
    {"skill_ice", {"ice_cone", "ice_wall", "bow_blue_ice"}},
    {"skill_earth", {"heavy_blow", "bow_gold_holy"}},
    {"skill_holy", {"full_armament", "holy_light", "repel_wave", "heal", "great_heal", "mass_heal", "laser",
                    "last_stand", "cleanse", "angel_light", "mana_gift", "transfusion"}},
    {"skill_dark", {"plague", "mana_burn", "black_hole", "life_drain", "mana_drain", "bow_black_hole"}},
    {"skill_wind", {"tornado"}},
    {"skill_melee_skill", {"arc_slash", "triple_slash", "backstab", "mugging", "sneak_attack", "execute",
                           "bow_silver_pierce"}},
    {"skill_buff", {"sneak", "berserk", "lifesteal_aura", "thorns_aura", "invincible", "eagle_eye", "swift_feet",
                    "mana_aura", "poison_immunity", "dexterous_hands", "taunt", "life_aura", "defensive_stance",
                    "bloodlust", "ally_shield", "swift_hands", "spike_field", "crit_up", "crit_damage_up", "hp_up",
                    "mana_up", "attack_up", "magic_up", "defense_up", "magic_resist_up", "crit_resist_up",
                    "crit_reduce_up", "reckless", "scholar", "phys_tank", "magic_tank", "tank", "glass_cow",
                    "mana_shield", "mana_feedback", "skill_combo", "refresh", "bow_pink_cupid"}},
    {"skill_debuff", {"coat_poison", "guard_poison_ball", "poison_mist", "weaken", "forbid_heal", "mana_destroy",
                      "silence", "slow", "lost", "bow_green_poison", "bow_purple_weaken"}},
    {"skill_heal", {"revive"}},
    {"skill_teleport", {"blink"}},
    {"skill_aoe", {"meteor", "earthquake", "self_destruct"}},
};

}  // namespace

// Built once, on the first call, and shared from then on. Keys and values are views of string
// literals, which outlive the map.
const std::unordered_map<std::string_view, std::string_view>& SoundManager::skill_sfx() {
    static const auto table = [] {
        std::unordered_map<std::string_view, std::string_view> t;
        // emplace keeps the entry that is already there, so a skill listed in two groups would
        // sound like the earlier one.
        for (const SkillGroup& g : SKILL_GROUPS)
            for (std::string_view id : g.skills) t.emplace(id, g.event);
        return t;
    }();
    return table;
}

SoundManager::SoundManager() : Node(std::string(NODE_NAME)) {
    for (int i = 0; i < POOL_SIZE; ++i) {
        // Ownership of the player passes to the node as its parent; pool_ keeps only the raw
        // pointer, valid while the child stays.
        auto player = std::make_unique<eng::AudioStreamPlayer>(eng::format("Sfx%d", i));
        player->set_bus(std::string(BUS));
        pool_[i] = add_child(std::move(player));
    }
}

SoundManager* SoundManager::find(const eng::SceneTree* tree) {
    return tree ? dynamic_cast<SoundManager*>(tree->shared_node(NODE_NAME)) : nullptr;
}

eng::AudioStreamPlayer* SoundManager::pool_player(int index) const {
    // An index outside 0 to 15 gives null instead of reading past the array.
    return index >= 0 && index < POOL_SIZE ? pool_[index] : nullptr;
}

std::string SoundManager::path_of(std::string_view event) {
    // Only names in PATHS become a path: "ui_click" gives "audio/sfx/ui_click.wav", while a
    // misspelt event gives an empty string, which play takes as nothing to do.
    if (std::find(PATHS.begin(), PATHS.end(), event) == PATHS.end()) return {};
    return std::string(SFX_DIR) + std::string(event) + ".wav";
}

void SoundManager::play(std::string_view event, double volume, double pitch) {
    std::string path = path_of(event);
    if (path.empty()) return;
    eng::ResourceLoader& loader = eng::resources();
    if (!loader.exists(path)) return;

    auto cached = clips_.find(path);
    std::shared_ptr<eng::AudioClip> clip;
    if (cached != clips_.end()) {
        clip = cached->second;
    } else {
        // A failed load is not remembered: the next call tries the file again.
        clip = loader.load_as<eng::AudioClip>(path);
        if (!clip) return;
        clips_.emplace(path, clip);
    }

    // The pool is a ring: the next player is taken even when it still sounds, so a
    // seventeenth sound cuts the oldest off instead of searching for a free one.
    eng::AudioStreamPlayer* player = pool_[cursor_];
    // After the last slot the cursor wraps: (15 + 1) % 16 is 0.
    cursor_ = (cursor_ + 1) % POOL_SIZE;

    // NaN would pass through std::clamp unchanged, since comparisons with it are false, so it is
    // replaced before the clamps below.
    if (std::isnan(volume)) volume = 1.0;
    if (std::isnan(pitch)) pitch = 1.0;
    player->set_stream(clip);
    // The floor of 0.0001, about -80 dB, keeps the logarithm finite for a zero or negative volume;
    // the cap of 2.0 is about +6 dB.
    player->set_volume_db(eng::linear_to_db(std::clamp(volume, 0.0001, 2.0)));
    player->set_pitch_scale(std::clamp(pitch, 0.5, 2.0));
    player->play();
}

void SoundManager::play_skill(std::string_view skill_id) {
    const auto& table = skill_sfx();
    auto it = table.find(skill_id);
    play(it == table.end() ? DEFAULT_SKILL : it->second);
}

void SoundManager::wire(eng::Node* node) {
    auto* button = dynamic_cast<eng::Pressable*>(node);
    // The id check makes wiring repeatable: a button met both by the node_added signal and by the
    // walk in wire_subtree is connected once.
    if (!button || wired_.count(node->id())) return;
    wired_[node->id()] = button->pressed_signal().connect([this] { play("ui_click"); }, this);
}

void SoundManager::unwire(eng::Node* node) {
    auto it = wired_.find(node->id());
    if (it == wired_.end()) return;
    // Unwired on leaving, wired again on entering: a button never clicks twice.
    if (auto* button = dynamic_cast<eng::Pressable*>(node)) button->pressed_signal().disconnect(it->second);
    wired_.erase(it);
}

void SoundManager::wire_subtree(eng::Node* node) {
    wire(node);
    for (eng::Node* child : node->children()) wire_subtree(child);
}

void SoundManager::_enter_tree() {
    // Buttons freed while the manager was away are gone from every tree.
    std::erase_if(wired_, [](const auto& entry) { return eng::node_from_id(entry.first) == nullptr; });
    // Both handlers are connected before the walk over the existing tree; wire ignores whatever
    // the signal has already brought in.
    node_added_ = tree()->node_added.connect([this](eng::Node* n) { wire(n); }, this);
    node_removed_ = tree()->node_removed.connect([this](eng::Node* n) { unwire(n); }, this);
    // Buttons that were in the tree before the manager came get their click too.
    wire_subtree(tree()->root());
}

// Stops following the tree but keeps wired_, so on re-entry wire skips the buttons it still holds
// instead of connecting them a second time.
void SoundManager::_exit_tree() {
    tree()->node_added.disconnect(node_added_);
    tree()->node_removed.disconnect(node_removed_);
    node_added_ = node_removed_ = 0;
}

}  // namespace game
