// The skill repository: the skills the player can use now, rebuilt whole from what the
// hero wears and has learned, and the passive loadout: which passives act, in how many
// slots, opened by ad, VIP and scrolls.

#include <algorithm>

#include "engine/core/format.h"
#include "game/codex/codex_state.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_db.h"
#include "game/items/forge_system.h"
#include "game/items/item_db.h"
#include "game/items/set_db.h"
#include "game/player/player.h"

namespace game {

namespace {

// Rebuilds the usable skills from worn gear, forging, active sets and learned skills, then fits
// the passive slots to the result. A skill offered by several sources is listed once, at the place
// of the first. passive_equipped_ holds no array until a loadout is created; from then on it has
// one text id per slot, with an empty text for a free one. Edits call ensure_passive_loadout first
// and finish in _after_passive_loadout_change, which clears caches, lowers hit points and mana to
// the new maxima and signals. Unlocking a slot instead raises a counter, refits the array, saves
// and signals.
void add_skill(eng::Array& repo, const eng::Var& id) {
    if (!id.is_text() || id.text_ref().empty() || repo.has(id)) return;
    repo.push_back(id);
}

}  // namespace

void Player::_refresh_skill_repo() {
    const std::array<const eng::Dict*, 6> worn = {&equip_right_stats, &equip_left_stats, &equip_boots_stats,
                                                  &equip_hat_stats,   &equip_armor_stats, &equip_accessory_stats};
    // Built aside, so the cooldown pass below compares against the finished list while skill_repo_
    // still holds the old one.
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
        // A set without an active tier contributes nothing.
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

    // Comes after the refill, because the allowed passives are read from skill_repo_. Without an
    // array it is skipped, which leaves the first creation to ensure_passive_loadout.
    if (passive_equipped_.is_array()) _normalize_passive_equipped();

    for (const eng::Var& id : skill_repo_) codex_state::unlock_skill(id.as_text());

    // Signalled last, so listeners find the list, the cooldowns and the passive slots already in
    // agreement.
    skill_repo_changed.emit();
}

int64_t Player::passive_slot_count() const {
    // Both counters are clamped on reading, so a value out of range can neither add slots beyond
    // the limits nor take base slots away.
    return PASSIVE_BASE_SLOTS + std::clamp<int64_t>(passive_ad_unlocked, 0, PASSIVE_AD_SLOTS) +
           std::clamp<int64_t>(passive_scroll_expand, 0, PASSIVE_SCROLL_MAX);
}

int64_t Player::passive_locked_slot_count() const {
    return std::clamp<int64_t>(PASSIVE_AD_SLOTS - passive_ad_unlocked, 0, PASSIVE_AD_SLOTS);
}

// Draws on the whole repository, not just on learned skills: a passive granted by gear can be
// equipped, and stops being allowed once that gear is off.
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
    // Every slot starts as an empty text, so the new array has no slot without a text value.
    for (int64_t i = 0; i < n; ++i) fitted[i] = "";
    // Ids keep their slot and are not moved up to close gaps. With three slots, [a, "", a, b]
    // becomes [a, "", ""]: the second a is a repeat and b lies past the end.
    for (int64_t i = 0; i < std::min(n, old.size()); ++i) {
        const eng::Var& id = old[i];
        if (!id.is_text() || id.text_ref().empty() || !allowed.has(id)) continue;
        if (fitted.slice(0, i).has(id)) continue;
        fitted[i] = id;
    }
    // The variable now holds a new array, so one fetched before this call no longer reflects the
    // loadout.
    passive_equipped_ = fitted;
}

// ---- the passive loadout ------------------------------------------------------------------------

void Player::ensure_passive_loadout() {
    if (passive_equipped_.is_array()) {
        _normalize_passive_equipped();
        return;
    }
    // The empty array must be stored first, since normalizing returns at once when there is none.
    passive_equipped_ = eng::Array();
    _normalize_passive_equipped();
    // Creating a loadout signals a change; the refit of an existing one above does not.
    _after_passive_loadout_change();
}

int64_t Player::_passive_slot_index_of(std::string_view skill_id) const {
    if (!passive_equipped_.is_array() || skill_id.empty()) return -1;
    const eng::Array slots = passive_equipped_.as_array();
    for (int64_t i = 0; i < slots.size(); ++i)
        if (slots[i].is_text() && slots[i].text_ref() == skill_id) return i;
    return -1;
}

int64_t Player::_first_empty_passive_slot() const {
    if (!passive_equipped_.is_array()) return -1;
    const eng::Array slots = passive_equipped_.as_array();
    for (int64_t i = 0; i < slots.size(); ++i)
        if (!slots[i].is_text() || slots[i].text_ref().empty()) return i;
    return -1;
}

bool Player::equip_passive_at(const std::string& skill_id, int64_t index) {
    // Tested before the loadout is touched, so an unknown or active skill changes nothing.
    if (skill_id.empty() || !learned_passive_ids().has(skill_id)) return false;
    ensure_passive_loadout();
    // Fetched after ensure_passive_loadout, which may replace the array. The writes below go
    // straight into the stored loadout, so nothing is assigned back.
    eng::Array slots = passive_equipped_.as_array();
    const int64_t n = slots.size();
    int64_t target = index;
    // An index outside the slots, such as −1, asks for the first free one. If none is free the
    // call is refused, even for a skill already equipped.
    if (target < 0 || target >= n) {
        target = _first_empty_passive_slot();
        if (target < 0) {
            _show_toast("被动技能格已满");
            return false;
        }
    }
    const int64_t from = _passive_slot_index_of(skill_id);
    if (from == target) return false;
    // The occupant trades places with the newcomer; a newcomer from outside pushes it out.
    const eng::Var occupant = slots[target];
    // In [a, b, ""], putting b into slot 0 gives [b, a, ""], while putting in c, which is not
    // equipped, gives [c, b, ""].
    if (from >= 0) slots[from] = occupant.is_text() ? occupant : eng::Var("");
    slots[target] = skill_id;
    _after_passive_loadout_change();
    return true;
}

bool Player::move_passive_slot(int64_t from, int64_t to) {
    ensure_passive_loadout();
    eng::Array slots = passive_equipped_.as_array();
    const int64_t n = slots.size();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return false;
    // The source must hold a skill, but the target may be empty: the swap below then acts as a
    // plain move.
    if (!slots[from].is_text() || slots[from].text_ref().empty()) return false;
    const eng::Var moved = slots[from];
    slots[from] = slots[to];
    slots[to] = moved;
    _after_passive_loadout_change();
    return true;
}

bool Player::unequip_passive_at(int64_t index) {
    ensure_passive_loadout();
    eng::Array slots = passive_equipped_.as_array();
    if (index < 0 || index >= slots.size()) return false;
    if (!slots[index].is_text() || slots[index].text_ref().empty()) return false;
    // The slot is emptied, not removed, so the others keep their positions.
    slots[index] = "";
    _after_passive_loadout_change();
    return true;
}

void Player::_after_passive_loadout_change() {
    // Caches go first, so the maxima read next can't rest on values from the old loadout.
    passive_skills::clear_caches();
    // Taking off a passive that raised a maximum lowers the value with it; none raises it.
    _hp = std::min(_hp, _total_max_hp());
    _mana = std::min(_mana, _total_max_mana());
    passive_loadout_changed.emit();
}

bool Player::unlock_passive_ad_slot() {
    if (passive_ad_unlocked >= PASSIVE_AD_SLOTS) return false;
    ++passive_ad_unlocked;
    // The counter is already raised, so the refit makes the array one slot longer and the new slot
    // starts empty.
    if (passive_equipped_.is_array()) _normalize_passive_equipped();
    save_now();
    passive_loadout_changed.emit();
    return true;
}

bool Player::expand_passive_slot() {
    if (passive_scroll_expand >= PASSIVE_SCROLL_MAX) return false;
    ++passive_scroll_expand;
    if (passive_equipped_.is_array()) _normalize_passive_equipped();
    save_now();
    passive_loadout_changed.emit();
    return true;
}

void Player::request_unlock_passive_ad_slot() {
    // Checked ahead of VIP status and the ad, so no ad is started when there is nothing left to
    // unlock.
    if (passive_locked_slot_count() <= 0) {
        _show_toast("被动技能格已全部解锁");
        return;
    }
    if (is_vip_active()) {
        // The message appears only if the unlock succeeded, and its count already includes the new
        // slot.
        if (unlock_passive_ad_slot())
            _show_toast(eng::format("VIP 特权：已直接领取被动技能格（%d/%d）", passive_ad_unlocked, PASSIVE_AD_SLOTS));
        return;
    }
    // The unlock placement is shared with the backpack's, whose reward name the ad side may expect.
    begin_ad_flow("unlock_passive_slot", AD_UNLOCK_SLOT_SPACE_ID(), AD_UNLOCK_SLOT_REWARD_NAME,
                  AD_UNLOCK_SLOT_REWARD_AMOUNT, "未成年人暂不开放广告解锁");
}

}  // namespace game
