// Using an item from the backpack: the red and blue potions, the passive slot scroll, the
// soul crystal lamp and the skill books. A used item loses one from its stack.

#include "engine/core/format.h"
#include "game/combat/skill_db.h"
#include "game/items/item_db.h"
#include "game/player/player.h"

namespace game {

namespace {

/// The skill a skill book teaches: the item's own `skill_id`, else its catalogue base's.
std::string book_skill(const std::string& type, const eng::Dict& stats) {
    const std::string own = eng::text(stats, "skill_id");
    return own.empty() ? eng::text(item_db::get_equip_base(type), "skill_id") : own;
}

}  // namespace

bool Player::use_potion(int64_t slot) {
    if (slot < 0 || slot >= inventory.size() || !inventory[slot].is_dict()) return false;
    const eng::Dict record = inventory[slot].as_dict();
    const std::string type = eng::text(record, "type");
    const eng::Dict stats = record.get("stats").is_dict() ? record.get("stats").as_dict() : eng::Dict();
    const std::string name = item_db::get_equip_name(type);

    if (type == "potion" || type == "potion_blue") {
        // A dead hero is revived, not healed: the potion stays in the backpack.
        if (_dead) return false;
        if (type == "potion") _heal(eng::num(stats, "heal", 0.0));
        else _restore_mana(eng::num(stats, "mana_restore", 0.0));
    } else if (type == "passive_slot_scroll") {
        if (!expand_passive_slot()) {
            _show_toast(eng::format("被动技能装备格已扩展到上限（共 %d 格）", passive_slot_count()));
            return false;
        }
        _log_message("item", eng::format("使用 %s，被动技能装备格 +1（共 %d 格，含扩展卷轴 +%d）", name,
                                         passive_slot_count(), passive_scroll_expand));
    } else if (type == "soul_crystal_lamp") {
        const eng::Var own = stats.get("char_swap");
        const eng::Dict base = item_db::get_equip_base(type);
        const int64_t gain = own.is_num() ? eng::whole(stats, "char_swap", 0)
                                             : (base.has("char_swap") ? eng::whole(base, "char_swap", 0) : 1);
        if (gain <= 0) return false;
        char_swap_left += gain;
        _refresh_char_swap_ui();
        _show_toast(eng::format("交换角色次数 +%d（剩余 %d 次）", gain, char_swap_left));
        _log_message("item", eng::format("使用 %s，交换角色次数 +%d", name, gain));
    } else if (const std::string skill = book_skill(type, stats); !skill.empty()) {
        const eng::Dict entry = skill_db::get_skill_entry(skill);
        if (entry.empty()) return false;
        const std::string skill_name = skill_db::get_skill_name(skill);
        if (_learned_skills.has(skill)) {
            _show_toast(eng::format("已习得 %s，无需重复使用", skill_name));
            return false;
        }
        _learned_skills.push_back(skill);
        _refresh_skill_repo();
        _show_toast(passive_equipped_.is_array() && eng::flag(entry, "passive")
                        ? eng::format("习得 %s（被动），到技能仓库装备后生效", skill_name)
                        : eng::format("习得 %s", skill_name));
        _log_message("item", eng::format("使用 %s，习得 %s", name, skill_name));
    } else {
        return false;
    }

    const int64_t left = eng::whole(record, "count", 1) - 1;
    if (left <= 0) {
        inventory[slot] = eng::Var();
    } else {
        eng::Dict kept = record;
        kept.set("count", left);
    }
    _on_inventory_changed();
    if (type != "potion" && type != "potion_blue") save_now();
    return true;
}

}  // namespace game
