// The pet body's configuration from its pet type, its growth counted from level 0, and
// the link to its owner.

#include "game/pets/pet.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node_registry.h"
#include "game/base/pet_owner.h"
#include "game/combat/level_system.h"
#include "game/npc/npc_body.h"
#include "game/pets/pet_db.h"

namespace game {

namespace {

// Falls back when the value isn't a number or is NaN or infinite. Zero and negative numbers count
// as given, so callers that need a range must clamp.
double number_or(const eng::Dict& d, const char* key, double fallback) {
    const eng::Var v = d.get(key);
    return v.is_num() && std::isfinite(v.as_real()) ? v.as_real() : fallback;
}

// The finite test comes before the conversion because NaN and infinity have no whole-number value.
int64_t whole_or(const eng::Dict& d, const char* key, int64_t fallback) {
    const eng::Var v = d.get(key);
    return v.is_num() && std::isfinite(v.as_real()) ? v.as_int() : fallback;
}

std::string text_or(const eng::Dict& d, const char* key, std::string_view fallback) {
    const eng::Var v = d.get(key);
    return v.is_text() ? v.as_text() : std::string(fallback);
}

}  // namespace

// Npc reads the exports first, so the assignments here override what it set. Only model_scale
// looks at the exports again, so a scale given there survives.
Pet::Pet(const eng::Dict& exports) : Npc(exports) {
    set_name("Pet");
    is_aggressive = false;
    _race = "pet";
    detection_radius = 12.0;
    reaction_time = 0.0;
    _attack_range = 1.4;
    attack_cooldown = 1.1;
    if (!exports.has("model_scale")) model_scale = 0.5;
    patrol_enabled = false;
    patrol_idle_min = 1.0;
    patrol_idle_max = 4.0;
    patrol_radius = _patrol_radius;
    equip_slot_count = 2;
    random_items = eng::Array{eng::Dict{{"type", "sword"}, {"count", 1}}};
    random_skill_max = 1;
}

// Can be applied again to a configured body: most absent keys return to fixed defaults instead of
// keeping the previous type's value. An attack range of 2.0 from one type goes back to 1.4 if the
// next omits it. The defaults repeat those of the constructor and must be changed together.
void Pet::apply_type_config(std::string_view type_id) {
    // An unknown type is logged and left before any field is written, so the body keeps its
    // earlier configuration.
    const eng::Var found = eng::dict_of(pet_db::load_pet_config(), "types").get(eng::Var(type_id));
    if (!found.is_dict()) {
        eng::log::error(std::string(UNKNOWN_PET_TYPE_ERROR) + std::string(type_id));
        return;
    }
    const eng::Dict entry = found.as_dict();

    _self_type_id = std::string(type_id);
    _is_unique = false;
    // Unlike its neighbours, a missing model keeps the current path; a missing name shows the type
    // id.
    model_path = text_or(entry, "model", model_path);
    npc_name = text_or(entry, "name", type_id);
    // A missing level, 0 or -3 all give 1.
    level = std::max<int64_t>(1, whole_or(entry, "level", 1));
    // Emptied first so that no override of an earlier type lingers; unusable values are then
    // skipped one by one.
    growth_override = eng::Dict();
    for (const auto& [key, value] : eng::dict_of(entry, "growth"))
        if (value.is_num() && std::isfinite(value.as_real())) growth_override.set(key.as_text(), value.as_real());
    // A configured 0 stays 0; just a missing or unusable value gives -1.
    kill_exp_value = number_or(entry, "kill_exp", -1.0);
    // Fixed here, as are reaction_time and patrol_enabled, so these lines ignore any such key in
    // the entry.
    is_aggressive = false;
    _race = text_or(entry, "race", "pet");
    detection_radius = number_or(entry, "detection_radius", 12.0);
    reaction_time = 0.0;
    _attack_range = number_or(entry, "attack_range", 1.4);
    attack_cooldown = number_or(entry, "attack_cooldown", 1.1);
    scale_multiplier = number_or(entry, "scale_multiplier", 1.0);
    model_scale = number_or(entry, "model_scale", 0.5);
    _attack_anim = text_or(entry, "attack_anim", "eat");
    _follow_range = number_or(entry, "follow_range", 8.0);
    _patrol_radius = number_or(entry, "patrol_radius", 5.6);
    // Copies the pet's own radius into the inherited field; an entry of 7 must set both to 7.
    patrol_radius = _patrol_radius;
    _owner_hate = number_or(entry, "owner_hate_multiplier", 2.0);
    patrol_enabled = false;
    patrol_idle_min = 1.0;
    patrol_idle_max = 4.0;
    // Two gear slots, a sword in the random pool and one random skill unless the entry says otherwise.
    npc_body::apply_type(*this, entry, npc_body::TypeDefaults{2, "sword", 1});
}

// Keeps the index within three places: -1 becomes 0 and 5 becomes 2.
void Pet::set_follow_slot_index(int i) { follow_slot_index = std::clamp(i, 0, 2); }

void Pet::set_pet_owner(eng::Node* owner) {
    _owner = eng::NodeRef<>(owner);
    // A null owner clears the reference but skips set_player, so what an earlier owner set there
    // is not undone here.
    if (owner) set_player(owner);
    _refresh_owner_prefix();
}

eng::Node* Pet::get_pet_owner() const {
    eng::Node* owner = _owner.get();
    // A node queued for deletion still exists for a while, yet counts as no owner already.
    return owner && !owner->is_queued_for_deletion() ? owner : nullptr;
}

// Also null when the owner exists but isn't a PetOwner, so one test covers both cases.
PetOwner* Pet::_owner_role() const { return dynamic_cast<PetOwner*>(get_pet_owner()); }

// Rebuilds the stats from the current level and growth_override, so it must run again after either
// changes. The level is clamped before narrowing to int: 0 counts as 1 and 250000 as 100000, while
// the level field itself is untouched.
void Pet::_refresh_growth() {
    _growth_stats =
        level_system::growth_for_levels("npc", 0, int(std::clamp<int64_t>(level, 1, 100000)), growth_override);
}

}  // namespace game
