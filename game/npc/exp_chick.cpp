/*
 * Sends attack and shot names to one configurable animation and releases the attack lock when that
 * clip ends. A type entry replaces the animation taken from the exports, unless its text is empty
 * or missing.
 */
#include "game/npc/exp_chick.h"

#include "game/npc/monster.h"
#include "game/npc/npc_config.h"

namespace game {

ExpChick::ExpChick(const eng::Dict& exports) : Npc(exports), _attack_anim(eng::text(exports, "attack_anim", "eat")) {
    set_name("ExpChick");
}

void ExpChick::apply_type_config(std::string_view type_id) {
    Npc::apply_type_config(type_id);
    const eng::Var found = eng::dict_of(npc::load_npc_config(), "types").get(eng::Var(type_id));
    if (!found.is_dict()) return;
    const eng::Var anim = found.as_dict().get("attack_anim");
    if (anim.is_text() && !anim.as_text().empty()) _attack_anim = anim.as_text();
}

std::string ExpChick::_resolve_anim(std::string_view name) const {
    if (name.starts_with("attack") || name.find("-shoot") != std::string_view::npos) return Npc::_resolve_anim(_attack_anim);
    return Npc::_resolve_anim(name);
}

void ExpChick::_on_anim_finished(std::string_view anim_name) {
    Npc::_on_anim_finished(anim_name);
    // The tail comes back lower-cased, so the configured name is lowered too: "Eat" becomes "eat"
    // and matches a finished "CharacterArmature|Eat".
    std::string attack = _attack_anim;
    for (char& c : attack) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (Monster::_anim_tail(anim_name) != attack) return;
    _attacking = false;
    _atk_lock_timer = 0.0;
    _current_anim.clear();
}

}  // namespace game
