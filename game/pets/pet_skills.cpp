// The pet body's nine skill slots and their locks, learning from a skill book, and the
// skill repository made of the slots and what the worn gear and sets grant.

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/codex/codex_state.h"
#include "game/combat/skill_db.h"
#include "game/items/forge_system.h"
#include "game/items/item_db.h"
#include "game/items/set_db.h"
#include "game/pets/pet.h"
#include "game/pets/pet_db.h"

namespace game {

namespace {

// Skill ids reach a fixed row of slots from birth, from a given list or from a learning roll, and
// the row then feeds a wider repository. The row and its locks are made on first use, when their
// size is not SLOTS. set_skill_slots and try_learn_skill both end in _refresh_skill_repo, because
// the repository is a built copy and not a view of the slots. Slots go in before locks, since a
// filled slot refuses a lock.
constexpr int SLOTS = pet_db::SKILL_SLOT_COUNT;

// The first copy of an id keeps its place and later ones are dropped, so the order of the calls
// sets the order of the repository.
void add_unique(eng::Array& list, const eng::Var& id) {
    if (id.is_text() && !id.text_ref().empty() && !list.has(id)) list.push_back(id);
}

// The ids in order, each once, skipping empty ones and ids the skill table lacks.
void add_known(eng::Array& slots, const eng::Array& ids, const char* warning) {
    for (const eng::Var& v : ids) {
        const std::string id = v.as_text();
        if (id.empty() || slots.has(eng::Var(id))) continue;
        if (skill_db::get_skill_entry(id).empty()) {
            eng::log::warning(std::string(warning) + id + "，已跳过");
            continue;
        }
        slots.push_back(id);
    }
}

}  // namespace

void Pet::_init_skill_slots() {
    eng::Array slots;
    add_known(slots, birth_skills, "宠物天生技能含无效 id（skills.json 查无）: ");
    add_known(slots, random_birth_skills, "宠物随机技能含无效 id（skills.json 查无）: ");
    eng::Array nine;
    // Birth skills come first, so an overflow cuts the random ones. Two known ids fill slots 0 and
    // 1 and leave empty text in the rest.
    for (int i = 0; i < SLOTS; ++i) nine.push_back(i < slots.size() ? slots[i] : eng::Var(""));
    _skill_slots = nine;
    if (_skill_slot_locked.size() != SLOTS) _skill_slot_locked = pet_db::roll_birth_skill_locks(_skill_slots);
}

eng::Array Pet::get_skill_slots() {
    if (_skill_slots.size() != SLOTS) _init_skill_slots();
    return _skill_slots.duplicate();
}

void Pet::set_skill_slots(const eng::Var& slots) {
    if (!slots.is_array()) return;
    const eng::Array given = slots.as_array();
    eng::Array nine;
    // Positions hold: a non-text entry leaves its own slot empty and does not shift the later
    // ones.
    for (int i = 0; i < SLOTS; ++i) nine.push_back(i < given.size() && given[i].is_text() ? given[i] : eng::Var(""));
    _skill_slots = nine;
    _refresh_skill_repo();
}

eng::Array Pet::get_skill_slot_locks() {
    // Calling get_skill_slots makes the slots first if need be, as the locks are rolled from them.
    if (_skill_slot_locked.size() != SLOTS) _skill_slot_locked = pet_db::roll_birth_skill_locks(get_skill_slots());
    return _skill_slot_locked.duplicate();
}

void Pet::set_skill_slot_locks(const eng::Var& locks) {
    const eng::Array given = locks.is_array() ? locks.as_array() : eng::Array();
    eng::Array nine;
    for (int i = 0; i < SLOTS; ++i) {
        // A filled slot is stored unlocked whatever the input says, and so is a slot the input is
        // too short to cover.
        const bool filled = i < _skill_slots.size() && !_skill_slots[i].as_text().empty();
        nine.push_back(!filled && i < given.size() && given[i].truthy());
    }
    _skill_slot_locked = nine;
}

eng::Dict Pet::try_learn_skill(const std::string& skill_id) {
    const int64_t chance = std::clamp<int64_t>(aptitude, 1, 100);
    const double roll = eng::random::randf() * 100.0;
    eng::Dict result{{"success", false}, {"skill_id", skill_id}, {"aptitude", chance}, {"roll", roll},
                     {"index", -1},      {"replaced", ""},       {"unlocked", false}};
    // With aptitude 30, a roll of 29.9 learns and 30.0 fails; aptitude 0 or less still counts as
    // 1.
    if (roll >= double(chance)) return result;
    if (_skill_slots.size() != SLOTS) _init_skill_slots();
    if (_skill_slot_locked.size() != SLOTS) _skill_slot_locked = pet_db::roll_birth_skill_locks(_skill_slots);

    const double roll_unlock = eng::random::randf();
    const double roll_pick = eng::random::randf();
    const pet_db::LearnSlot pick = pet_db::pick_learn_slot(_skill_slots, _skill_slot_locked, roll_unlock, roll_pick);
    if (pick.index < 0 || pick.index >= SLOTS) return result;
    std::string replaced;
    // Opening a locked slot replaces nothing; otherwise the old id is read here, before the next
    // assignment overwrites it.
    if (pick.unlocked) _skill_slot_locked[pick.index] = false;
    else replaced = _skill_slots[pick.index].as_text();
    _skill_slots[pick.index] = skill_id;
    _refresh_skill_repo();
    result.set("success", true);
    result.set("index", pick.index);
    result.set("replaced", replaced);
    result.set("unlocked", pick.unlocked);
    return result;
}

void Pet::_refresh_skill_repo() {
    if (_skill_slots.size() != SLOTS) _init_skill_slots();
    _refresh_set_bonus();
    eng::Array repo;
    for (const eng::Var& id : _skill_slots) add_unique(repo, id);
    for (std::string_view slot : GIFT_SLOTS)
        for (const eng::Var& id : item_db::get_equip_skills(eng::text(*_slot_stats(slot), "type"))) add_unique(repo, id);
    for (std::string_view slot : GIFT_SLOTS)
        for (const eng::Var& id : forge_system::get_forge_skills(*_slot_stats(slot))) add_unique(repo, id);
    for (const auto& [set_id, tier] : _set_active)
        for (const eng::Var& id : set_db::get_set_bonus_skills_upto(set_id.as_text(), tier.as_int())) add_unique(repo, id);
    // A skill that leaves the repository loses its cooldown, so it comes back without the old
    // wait.
    for (const eng::Var& id : _skill_cooldowns.keys())
        if (!repo.has(id)) _skill_cooldowns.erase(id);
    _skill_repo = repo;
    for (const eng::Var& id : repo) codex_state::unlock_skill(id.as_text());
}

}  // namespace game
