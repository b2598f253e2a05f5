// The skill repository: the skills the player can use now, rebuilt whole from what the
// hero wears and has learned, and the fit of the passive loadout to it.

#include <algorithm>

#include "game/codex/codex_state.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_db.h"
#include "game/items/forge_system.h"
#include "game/items/item_db.h"
#include "game/items/set_db.h"
#include "game/player/player.h"

namespace game {

namespace {

void add_skill(eng::Array& repo, const eng::Var& id) {
    if (!id.is_text() || id.text_ref().empty() || repo.has(id)) return;
    repo.push_back(id);
}

}  // namespace

void Player::_refresh_skill_repo() {
    const std::array<const eng::Dict*, 6> worn = {&equip_right_stats, &equip_left_stats, &equip_boots_stats,
                                                  &equip_hat_stats,   &equip_armor_stats, &equip_accessory_stats};
    eng::Array repo;

    for (const eng::Dict* slot : worn)
        if (!slot->empty())
            for (const eng::Var& id : item_db::get_equip_skills(eng::text(*slot, "type"))) add_skill(repo, id);

    for (const eng::Dict* slot : worn)
        if (!slot->empty())
            for (const eng::Var& id : forge_system::get_forge_skills(*slot)) add_skill(repo, id);

    for (const auto& [id, entry] : set_db::load_set_config()) {
        const std::string set_id = id.as_text();
        const int64_t tier = get_set_active(set_id);
        if (tier <= 0) continue;
        for (const eng::Var& skill : set_db::get_set_bonus_skills_upto(set_id, tier)) add_skill(repo, skill);
    }

    for (const eng::Var& id : _learned_skills) add_skill(repo, id);

    // A skill that leaves the repository loses its cooldown: it is ready at once if it comes back.
    for (const eng::Var& id : _skill_cooldowns.keys())
        if (!repo.has(id)) _skill_cooldowns.erase(id);

    // The live list is kept and filled anew, so every reader holding it sees the change.
    skill_repo_.clear();
    skill_repo_.append_array(repo);

    if (passive_equipped_.is_array()) _normalize_passive_equipped();

    for (const eng::Var& id : skill_repo_) codex_state::unlock_skill(id.as_text());

    skill_repo_changed.emit();
}

int64_t Player::passive_slot_count() const {
    return PASSIVE_BASE_SLOTS + std::clamp<int64_t>(passive_ad_unlocked, 0, PASSIVE_AD_SLOTS) +
           std::clamp<int64_t>(passive_scroll_expand, 0, PASSIVE_SCROLL_MAX);
}

int64_t Player::passive_locked_slot_count() const {
    return std::clamp<int64_t>(PASSIVE_AD_SLOTS - passive_ad_unlocked, 0, PASSIVE_AD_SLOTS);
}

eng::Array Player::learned_passive_ids() const {
    eng::Array ids;
    for (const eng::Var& id : skill_repo_) {
        if (!id.is_text() || id.text_ref().empty() || ids.has(id)) continue;
        const eng::Dict entry = skill_db::get_skill_entry(id.text_ref());
        if (!entry.empty() && passive_skills::is_passive(entry)) ids.push_back(id);
    }
    return ids;
}

void Player::_normalize_passive_equipped() {
    if (!passive_equipped_.is_array()) return;
    const int64_t n = passive_slot_count();
    const eng::Array allowed = learned_passive_ids();
    const eng::Array old = passive_equipped_.as_array();
    eng::Array fitted;
    fitted.resize(n);
    for (int64_t i = 0; i < n; ++i) fitted[i] = "";
    for (int64_t i = 0; i < std::min(n, old.size()); ++i) {
        const eng::Var& id = old[i];
        if (!id.is_text() || id.text_ref().empty() || !allowed.has(id)) continue;
        if (fitted.slice(0, i).has(id)) continue;
        fitted[i] = id;
    }
    passive_equipped_ = fitted;
}

bool Player::expand_passive_slot() {
    if (passive_scroll_expand >= PASSIVE_SCROLL_MAX) return false;
    ++passive_scroll_expand;
    if (passive_equipped_.is_array()) _normalize_passive_equipped();
    save_now();
    passive_loadout_changed.emit();
    return true;
}

}  // namespace game
