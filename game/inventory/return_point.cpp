// The return point (the scene and place the return scroll carries the player to) and the
// registered cities whose teleports the player has unlocked; once a lord manor stands in
// the town, the return point belongs to its door. Beside them, two grants: the items a
// quest gives on acceptance and the endless dungeon's record rewards.

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "game/base/game_state.h"
#include "game/base/scene_titles.h"
#include "game/items/item_db.h"
#include "game/player/player.h"
#include "game/quests/quest_system.h"
#include "game/town/build_state.h"

namespace game {

namespace {

void add_city(eng::Array& cities, const std::string& path) {
    if (!cities.has(path)) cities.push_back(path);
}

}  // namespace

bool Player::owns_lord_manor() const {
    return build_state_ref::get_state(is_inside_tree() ? tree() : nullptr).lord_manor_placed_count() > 0;
}

bool Player::is_city_registered(std::string_view scene_suffix) const {
    for (const eng::Var& path : _city_registered)
        if (path.is_text() && path.text_ref().ends_with(scene_suffix)) return true;
    return false;
}

void Player::register_return_point() {
    const std::string path = is_inside_tree() && tree()->current_scene() ? tree()->current_scene_path() : std::string();
    if (path.empty()) {
        _show_toast("无法登记当前位置");
        return;
    }
    if (owns_lord_manor()) {
        // The manor keeps the return point; the lord only opens the city's teleport.
        add_city(_city_registered, path);
        save_now();
        _show_toast("已解锁前往本城的传送（回城点仍在家中的城主府）");
        _log_message("level", eng::format("登记城市传送：%s（回城点保留城主府）", scene_titles::title_of(path)));
        return;
    }
    bound_return_scene = path;
    bound_return_pos = global_position();
    add_city(_city_registered, path);
    save_now();
    // The player reads the place's title; the path stays in the save.
    const std::string title = scene_titles::title_of(path);
    _show_toast(eng::format("已登记回城点：%s", title));
    _log_message("level", eng::format("登记回城点：%s", title));
}

void Player::bind_return_point(const std::string& scene_path, const glm::vec3& pos) {
    bound_return_scene = scene_path;
    bound_return_pos = pos;
    save_now();
    _log_message("level", eng::format("城主府绑定回城点：%s", scene_titles::title_of(scene_path)));
}

void Player::clear_return_point() {
    bound_return_scene.clear();
    bound_return_pos = glm::vec3(0.0f);
    save_now();
    _log_message("level", "回城点已清空（城主府损毁）");
}

void Player::grant_accept_items(const std::string& quest_id) {
    const eng::Var accept = quest_system::def(quest_id).get("on_accept");
    if (!accept.is_array()) return;
    eng::Array left_out;
    for (const eng::Var& element : accept.as_array()) {
        if (!element.is_dict()) continue;
        const eng::Dict grant = element.as_dict();
        const std::string type = eng::text(grant, "type");
        if (type.empty() || item_db::get_equip_entry(type).empty()) continue;
        const int64_t count = std::max<int64_t>(1, eng::whole(grant, "count", 1));
        const std::string name = item_db::get_equip_name(type);
        // What does not fit is said as what it is, not announced as received.
        if (_inventory_add(type, item_db::gen_item_stats(type, level), count, true) < 0) {
            left_out.push_back(eng::format("%s ×%d", name, count));
            continue;
        }
        _show_toast(eng::format("获得 %s ×%d", name, count));
        _log_message("item", eng::format("接取任务获赠：%s ×%d", name, count));
    }
    if (!left_out.empty()) {
        std::string list;
        for (const eng::Var& item : left_out) list += (list.empty() ? "" : "、") + item.as_text();
        const std::string text = eng::format("背包已满，未能放入：%s", list);
        _show_toast(text);
        _log_message("item", text);
    }
    _on_inventory_changed();
    save_now();
}

eng::Dict Player::grant_dungeon_record_rewards() {
    const eng::Dict claimable = game_state::dungeon_claimable();
    struct Pending {
        std::string type;
        int64_t count;
    };
    std::vector<Pending> pending;
    for (const char* type : {"pet_egg", "backpack"}) {
        const int64_t count = std::max<int64_t>(0, eng::whole(claimable, type, 0));
        if (count > 0 && !item_db::get_equip_entry(type).empty()) pending.push_back({type, count});
    }
    if (pending.empty()) return eng::Dict();

    // Room is counted as the adds will take it: one slot per single item, one per new stack.
    int64_t needed = 0;
    for (const Pending& item : pending) {
        if (!item_db::is_stackable(item.type)) {
            needed += item.count;
            continue;
        }
        bool open_stack = false;
        for (int64_t i = 0; i < std::min(inventory_capacity, inventory.size()) && !open_stack; ++i)
            open_stack = inventory[i].is_dict() && !_item_locked(inventory[i]) &&
                         eng::text(inventory[i].as_dict(), "type") == item.type;
        if (!open_stack) ++needed;
    }
    int64_t free_slots = 0;
    for (int64_t i = 0; i < std::min(inventory_capacity, inventory.size()); ++i)
        if (inventory[i].is_null()) ++free_slots;
    if (needed > free_slots) {
        _show_toast("背包满了，清出空位再来领取纪录奖励");
        return eng::Dict();
    }

    eng::Dict granted;
    std::string notes;
    for (const Pending& item : pending) {
        _inventory_add(item.type, item_db::gen_item_stats(item.type, level), item.count);
        granted.set(item.type, item.count);
        notes += (notes.empty() ? "" : "、") + eng::format("%s ×%d", item_db::get_equip_name(item.type), item.count);
    }
    // Floors beyond the last full step count toward the next reward of each kind.
    game_state::set_dungeon_claimed(game_state::dungeon_record());

    const std::string message = "地牢纪录奖励：" + notes;
    _show_toast("领取" + message);
    _log_message("item", "领取" + message);
    _refresh_panels();
    save_now();
    return granted;
}

}  // namespace game
