// Using an item from the backpack: one operation for every kind of item (potions, the
// backpack expansion, eggs, the pet scrolls and tokens, revival items, the teleport
// scrolls, the slot scrolls, the swap lamp and skill books). The type's cooldown gates
// the use; the kind carries out its effect; then one item is taken, the cooldown starts,
// one line goes to the message log and the game is saved.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "game/citizens/apprentice_knight_spawner.h"
#include "game/combat/healing.h"
#include "game/combat/level_system.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_db.h"
#include "game/items/item_db.h"
#include "game/pets/pet_db.h"
#include "game/base/transfer_steps.h"
#include "game/player/player.h"
#include "game/player/player_hud.h"
#include "game/quests/quest_system.h"
#include "game/base/scene_travel.h"
#include "game/base/unique_revival.h"

namespace game {

namespace {

/// How long portals ignore a player who arrives by scroll.
constexpr int64_t TELEPORT_ARRIVAL_SUPPRESS_MS = 2000;

/// What one use has to work with: the item and its catalogue entry.
struct Use {
    Player& p;
    std::string type;
    eng::Dict stats;
    eng::Dict base;
    std::string name;

    /// The value of the stats, else the catalogue's base, else the fallback.
    double value(std::string_view key, double fallback) const {
        if (const eng::Var* v = stats.find(eng::Var(key)); v && v->is_num() && std::isfinite(v->as_real())) return v->as_real();
        return base_value(key, fallback);
    }
    double base_value(std::string_view key, double fallback) const {
        if (const eng::Var* v = base.find(eng::Var(key)); v && v->is_num() && std::isfinite(v->as_real())) return v->as_real();
        return fallback;
    }
    double stats_value(std::string_view key) const {
        const eng::Var* v = stats.find(eng::Var(key));
        return v && v->is_num() && std::isfinite(v->as_real()) ? v->as_real() : 0.0;
    }
};

/// The kind's log line when it went through; none when it refused (with its own toast, if any).
using Outcome = std::optional<std::string>;

/// Made whole toward zero, within the range of a whole number.
int64_t whole(double v) {
    if (!(v > -9.0e18)) return std::numeric_limits<int64_t>::min();
    if (!(v < 9.0e18)) return std::numeric_limits<int64_t>::max();
    return int64_t(v);
}

/// The quest report of the scrolls that quests ask for.
void report_use(Player& p, const std::string& type) {
    if (!quest_system::notify_use_item(type).empty()) p._refresh_panels();
}

// ---- the kinds, in the order of dispatch -----------------------------------------------------------

Outcome heal_potion(Use& u) {
    const double heal = u.stats_value("heal");
    // A dead hero is not brought back by a potion: the potion stays.
    if (heal <= 0.0 || u.p._dead) return std::nullopt;
    skill_effects::heal_unit(&u.p, heal);
    u.p._update_hud();
    u.p._show_toast(eng::format("使用红药水，恢复 %d 生命", whole(heal)));
    u.p._sfx_play("potion_drink");
    return eng::format("使用 %s，恢复 %d 生命", u.name, whole(heal));
}

Outcome mana_potion(Use& u) {
    const double mana = u.stats_value("mana_restore");
    if (mana <= 0.0 || u.p._dead) return std::nullopt;
    u.p._restore_mana(mana);
    u.p._show_toast(eng::format("使用蓝药水，恢复 %d 魔法", whole(mana)));
    u.p._sfx_play("potion_drink");
    return eng::format("使用 %s，恢复 %d 魔法", u.name, whole(mana));
}

Outcome exp_potion(Use& u) {
    if (u.p._dead) {
        u.p._show_toast("阵亡状态无法使用经验药水");
        return std::nullopt;
    }
    if (u.p.level >= level_system::max_level()) {
        u.p._show_toast(eng::format("已满级（Lv.%d），无法再获得经验", u.p.level));
        return std::nullopt;
    }
    const int64_t amount = whole(u.value("exp", 0.0));
    if (amount <= 0) return std::nullopt;
    u.p.gain_exp(amount);
    u.p._show_toast(eng::format("使用经验药水，获得 %d 经验", amount));
    u.p._sfx_play("potion_drink");
    return eng::format("使用 %s，获得 %d 经验", u.name, amount);
}

Outcome backpack_expansion(Use& u) {
    const double raw = u.value("capacity_bonus", 5.0);
    if (raw <= 0.0) return std::nullopt;
    const int64_t bonus = whole(raw);
    if (u.p.backpack_total_slots() + bonus > Player::MAX_INVENTORY_CAPACITY || !u.p._grow_backpack(bonus)) {
        u.p._show_toast(eng::format("背包容量已满（上限 %d 格），无法继续扩容", Player::MAX_INVENTORY_CAPACITY));
        return std::nullopt;
    }
    u.p._show_toast(eng::format("背包容量 +%d（当前 %d 格）", bonus, u.p.inventory_capacity));
    return eng::format("使用 %s，背包容量 +%d", u.name, bonus);
}

Outcome pet_egg(Use& u) {
    Player& p = u.p;
    const double hp_cost = u.value("hp_cost", 10.0);
    if (p._dead || p._hp <= 1.0) {
        p._show_toast("生命过低，无法孵化宠物蛋");
        return std::nullopt;
    }
    if (p._pet_warehouse.size() >= p.pet_capacity) {
        p._show_toast(eng::format("宠物栏已满（%d/%d）：先扩展或寄存", p._pet_warehouse.size(), p.pet_capacity));
        return std::nullopt;
    }
    // Slimes and platformers hatch only from their own eggs; every other egg draws at random.
    std::string pet_type = eng::text(u.base, "pet_type");
    if (pet_type.empty() || pet_db::get_pet_entry(pet_type).empty()) pet_type = pet_db::random_pet_id();
    if (pet_type.empty()) {
        p._show_toast("没有可用的宠物类型");
        return std::nullopt;
    }

    // Hatching costs hit points but never takes the player below 1.
    const double cost = std::min(hp_cost, p._hp - 1.0);
    p._hp = std::max(1.0, p._hp - cost);
    p._update_hud();
    p._sfx_play("item_use");
    if (!p.add_pet_to_warehouse(pet_type, 1)) {
        p._hp = std::max(1.0, p._hp + cost);
        p._update_hud();
        return std::nullopt;
    }

    if (const eng::Var* aptitude = u.base.find("aptitude"); aptitude && aptitude->is_num()) {
        const int64_t fixed = std::clamp<int64_t>(whole(aptitude->as_real()), 1, 100);
        p._pet_warehouse.back().as_dict().set("aptitude", fixed);
        p._show_toast(eng::format("悟性 %d（%s 已锁定）", fixed, u.name));
    }
    const eng::Dict pet_entry = pet_db::get_pet_entry(pet_type);
    const std::string line = eng::format("使用 %s，孵化出 %s", u.name, eng::text(pet_entry, "name", pet_type));
    p.notify_quest_action("hatch_pet");
    return line;
}

Outcome pet_capacity_scroll(Use& u) {
    const bool warehouse = u.type == "pet_slot_scroll";
    // The form that takes no scroll and saves nothing: this use does both once.
    if (!u.p.expand_pet_capacity(warehouse ? "warehouse" : "storage", false)) return std::nullopt;
    return eng::format(warehouse ? "使用 %s，宠物栏 +%d" : "使用 %s，寄存仓库 +%d", u.name, Player::PET_CAPACITY_STEP);
}

Outcome battle_slot_token(Use& u) {
    const int64_t target = u.type == Player::BATTLE_SLOT_TOKEN_2 ? 2 : 3;
    const eng::Dict result = u.p.unlock_battle_slot(target, false);
    if (!eng::flag_true_only(result, "ok")) {
        u.p._show_toast(eng::text(result, "reason", "无法解锁"));
        return std::nullopt;
    }
    return eng::format("使用 %s，解锁第 %d 出战栏", u.name, target);
}

Outcome pet_revive_potion(Use& u) {
    u.p._show_toast("请对宠物面板里的阵亡宠物使用，或找宠物管家复活");
    return std::nullopt;
}

Outcome npc_revival(Use& u) {
    const bool everywhere = u.type == "npc_revive_all";
    eng::Node* scene = u.p.is_inside_tree() ? u.p.tree()->current_scene() : nullptr;
    int64_t revived = 0;
    if (auto* driver = dynamic_cast<UniqueReviver*>(scene); driver && driver->offers_unique_revival())
        revived = driver->revive_unique_npcs(everywhere);
    else if (everywhere) revived = apprentice_knight_spawner::revive_knight_anywhere() ? 1 : 0;
    if (revived <= 0) {
        u.p._show_toast("当前没有需要复活的NPC");
        return std::nullopt;
    }
    u.p._show_toast(eng::format("使用%s，复活了 %d 个NPC", u.name, revived));
    u.p._sfx_play("potion_drink");
    return eng::format("使用 %s，复活了 %d 个唯一NPC", u.name, revived);
}

/// The scene travel of the player's tree; null while the player stands in none.
SceneTravel* travel_of(const Player& p) { return p.is_inside_tree() ? scene_travel_of(p.tree()) : nullptr; }

/// The shared tail of the two teleport scrolls: the arrival waits for the next scene, and
/// the change comes at the end of the frame, after the scroll is taken and the game saved.
void teleport_by_scroll(Player& p, SceneTravel& travel, const std::string& type, const std::string& scene,
                        const glm::vec3& arrival, const char* label) {
    travel.arrive_at(arrival, TELEPORT_ARRIVAL_SUPPRESS_MS);
    report_use(p, type);
    travel.teleport_deferred(*p.tree(), scene, label);
}

Outcome return_scroll(Use& u) {
    // A path read from a save opens nothing unless a scene stands behind it.
    SceneTravel* travel = travel_of(u.p);
    if (u.p.bound_return_scene.empty() || !travel || !travel->is_scene_target(u.p.bound_return_scene)) {
        u.p._show_toast("尚未登记回城点，先找绿缘城主登记");
        return std::nullopt;
    }
    teleport_by_scroll(u.p, *travel, u.type, u.p.bound_return_scene, u.p.bound_return_pos, "使用回城卷轴");
    u.p._show_toast("使用回城卷轴，传送回登记的回城点");
    return eng::format("使用 %s，传送回登记的回城点", u.name);
}

Outcome random_teleport_scroll(Use& u) {
    SceneTravel* travel = travel_of(u.p);
    const std::string here = travel ? u.p.tree()->current_scene_path() : std::string();
    const eng::Dict dest = travel ? travel->random_portal(here) : eng::Dict();
    const std::string scene = eng::text(dest, "scene");
    const eng::Array pos = eng::array_of(dest, "pos");
    if (scene.empty() || pos.size() < 3 || !travel->is_scene_target(scene)) {
        u.p._show_toast("附近没有可传送的传送门");
        return std::nullopt;
    }
    const glm::vec3 arrival(float(pos[0].as_real()), float(pos[1].as_real()), float(pos[2].as_real()));
    teleport_by_scroll(u.p, *travel, u.type, scene, arrival, "使用随机传送卷轴");
    u.p._show_toast("使用随机传送卷轴，随机传送到了新的场景");
    return eng::format("使用 %s，随机传送到了新的场景", u.name);
}

Outcome skill_slot_scroll(Use& u) {
    if (!u.p.can_unlock_next_skill_slot()) {
        u.p._show_toast("可解封的技能格已全部解封，剩余技能格需升级解锁");
        return std::nullopt;
    }
    u.p.unlock_next_skill_slot();
    report_use(u.p, u.type);
    return eng::format("使用 %s，解封了一个新的自动战斗技能格", u.name);
}

Outcome passive_slot_scroll(Use& u) {
    if (!u.p.expand_passive_slot()) {
        u.p._show_toast(eng::format("被动技能装备格已扩展到上限（共 %d 格）", u.p.passive_slot_count()));
        return std::nullopt;
    }
    report_use(u.p, u.type);
    return eng::format("使用 %s，被动技能装备格 +1（共 %d 格，含扩展卷轴 +%d）", u.name, u.p.passive_slot_count(),
                       u.p.passive_scroll_expand);
}

Outcome soul_crystal_lamp(Use& u) {
    const int64_t swap = whole(u.value("char_swap", 1.0));
    if (swap <= 0) return std::nullopt;
    u.p.char_swap_left = u.p.char_swap_left > std::numeric_limits<int64_t>::max() - swap
                             ? std::numeric_limits<int64_t>::max()
                             : u.p.char_swap_left + swap;
    u.p._refresh_char_swap_ui();
    u.p._show_toast(eng::format("交换角色次数 +%d（剩余 %d 次）", swap, u.p.char_swap_left));
    return eng::format("使用 %s，交换角色次数 +%d", u.name, swap);
}

Outcome skill_book(Use& u) {
    if (!u.base.has("skill_id")) return std::nullopt;
    std::string skill = eng::text(u.stats, "skill_id");
    if (skill.empty()) skill = eng::text(u.base, "skill_id");
    if (skill.empty() || !Player::_skill_exists(skill)) return std::nullopt;
    const std::string skill_name = skill_db::get_skill_name(skill);
    // Only a book learns for good: a skill the gear grants can still be learned.
    if (u.p._learned_skills.has(skill)) {
        u.p._show_toast(eng::format("已习得 %s，无需重复使用", skill_name));
        return std::nullopt;
    }
    u.p._learned_skills.push_back(skill);
    u.p._refresh_skill_repo();
    const bool passive = passive_skills::is_passive(skill_db::get_skill_entry(skill));
    u.p._show_toast(u.p.passive_equipped().is_array() && passive
                        ? eng::format("习得 %s（被动），到技能仓库装备后生效", skill_name)
                        : eng::format("习得 %s", skill_name));
    return eng::format("使用 %s，习得 %s", u.name, skill_name);
}

struct Kind {
    std::array<std::string_view, 4> types;
    Outcome (*use)(Use&);
};
/// The kinds by type id, in the order of dispatch; a type of no row is a skill book or nothing.
constexpr std::array<Kind, 14> KINDS = {{
    {{"potion"}, heal_potion},
    {{"potion_blue"}, mana_potion},
    {{"potion_exp"}, exp_potion},
    {{"backpack"}, backpack_expansion},
    {{"pet_egg", "slime_egg", "slime_egg_gold", "platformer_egg"}, pet_egg},
    {{"pet_slot_scroll", "pet_storage_scroll"}, pet_capacity_scroll},
    {{"battle_slot_token_2", "battle_slot_token_3"}, battle_slot_token},
    {{"pet_revive_potion"}, pet_revive_potion},
    {{"npc_revive_scene", "npc_revive_all"}, npc_revival},
    {{"return_scroll"}, return_scroll},
    {{"random_teleport_scroll"}, random_teleport_scroll},
    {{"skill_slot_unlock_scroll"}, skill_slot_scroll},
    {{"passive_slot_scroll"}, passive_slot_scroll},
    {{"soul_crystal_lamp"}, soul_crystal_lamp},
}};

Outcome (*kind_of(std::string_view type))(Use&) {
    for (const Kind& kind : KINDS)
        if (std::find(kind.types.begin(), kind.types.end(), type) != kind.types.end()) return kind.use;
    return skill_book;
}

bool drinks_own_sound(std::string_view type) { return type == "potion" || type == "potion_blue" || type == "potion_exp"; }

}  // namespace

double Player::item_cooldown_left(std::string_view type) const {
    const eng::Var* left = _item_cooldowns.find(eng::Var(type));
    return left && left->is_num() ? std::max(0.0, left->as_real()) : 0.0;
}

bool Player::use_potion(int64_t slot) {
    // 1.
    if (slot < 0 || slot >= inventory_capacity || slot >= inventory.size() || !inventory[slot].is_dict()) return false;

    // 2.
    eng::Dict record = inventory[slot].as_dict();
    const std::string type = eng::text(record, "type");
    Use use{*this, type, eng::dict_of(record, "stats"), item_db::get_equip_base(type), item_db::get_equip_name(type)};

    // 3. Before every guard of the kinds: a cooling item says only that.
    if (const double left = item_cooldown_left(type); left > 0.0) {
        _show_toast(eng::format("%s 冷却中（%.1fs）", use.name, left));
        return false;
    }

    // 4.
    const Outcome line = kind_of(type)(use);
    if (!line) return false;

    // 5.
    if (!drinks_own_sound(type)) _sfx_play("item_use");

    // 6.
    const int64_t left = eng::whole(record, "count", 1) - 1;
    if (left <= 0) inventory[slot] = eng::Var();
    else record.set("count", left);

    // 7.
    _on_inventory_changed();

    // 8.
    if (const double cooldown = item_db::get_use_cooldown(type); cooldown > 0.0) _item_cooldowns.set(type, cooldown);

    // 9.
    _log_message("use", *line);

    // 10. The two potions reach the file with the next save of any kind.
    transfer_steps::reached("used");
    if (type != "potion" && type != "potion_blue") save_now();
    transfer_steps::reached("saved");
    return true;
}

}  // namespace game
