/*
 * Dresses the demo hero, fills his backpack and opens one item screen chosen by the `screen`
 * export. All of it happens in `_ready`, after the base demo's own: worn items first, then the
 * bag, then a branch for the chosen screen. The forge, shop and skill branches return early; any
 * other value falls through to the inventory, with the compare dialog on top for
 * "inventory_compare".
 */
#include "game/item_screens/item_screens_demo.h"

#include "engine/core/scene_tree.h"
#include "game/item_screens/forge_ui.h"
#include "game/item_screens/inventory_ui.h"
#include "game/item_screens/shop_ui.h"
#include "game/item_screens/skill_repo_ui.h"
#include "game/items/forge_system.h"
#include "game/items/item_db.h"
#include "game/player/player.h"

namespace game {

namespace {

eng::Dict forged_gold_sword(int64_t level) {
    eng::Dict stats = item_db::gen_item_stats("gold_sword", level);
    forge_system::set_enhance(stats, 11);
    stats.set(forge_system::STAT_SOCKETS_KEY, 2);
    // The gem's 0.12 goes in twice: added to the sword's own fire amp here and recorded in the gem
    // list below. A sword rolled with 0.05 ends at 0.17.
    stats.set("elem_amp_fire", eng::num(stats, "elem_amp_fire", 0.0) + 0.12);
    stats.set(forge_system::STAT_GEMS_KEY, eng::Array{eng::Dict{{"key", "elem_amp_fire"}, {"value", 0.12}}});
    return stats;
}

}  // namespace

ItemScreensDemo::ItemScreensDemo(const eng::Dict& exports)
    : PlayerDemo(exports), screen(eng::text(exports, "screen", "inventory")) {
    set_name("ItemScreensDemo");
}

void ItemScreensDemo::_ready() {
    PlayerDemo::_ready();
    Player* p = player();
    // Without a player there is nothing to dress or open, so the rest is skipped.
    if (!p) return;

    p->equip_right = Player::W::GOLD_SWORD;
    p->equip_right_stats = forged_gold_sword(p->level);
    p->equip_right_stats.set("type", "gold_sword");
    p->_equip_weapon("right", "gold_sword");
    p->equip_left = Player::_type_to_weapon_enum("shield_round");
    p->equip_left_stats = item_db::gen_item_stats("shield_round", p->level);
    p->_equip_weapon("left", "shield_round");
    p->equip_armor_stats = item_db::gen_item_stats("armor_golden", p->level);
    p->_equip_armor_model();

    // The gold sword is added first because the compare branch below picks slot 0 as the bag's
    // gold sword.
    for (const char* type : {"gold_sword", "helmet_golden", "boots_golden", "shield_golden", "sword", "necklace"})
        p->_inventory_add(type, item_db::gen_item_stats(type, p->level), 1, true);
    p->_inventory_add("potion", eng::Dict(), 12, true);
    p->_inventory_add("potion_blue", eng::Dict(), 6, true);
    p->_inventory_add("rune_stone", eng::Dict(), 3, true);
    p->_inventory_add("socket_stone", eng::Dict(), 2, true);
    p->_inventory_add("skill_book_fireball", item_db::gen_item_stats("skill_book_fireball", p->level), 1, true);
    const int64_t locked = p->_inventory_add("arrows", eng::Dict(), 40, true);
    // A negative slot means the arrows found no place, and then there is nothing to lock.
    if (locked >= 0) p->set_item_locked(locked, true);
    p->_on_inventory_changed();

    if (screen == "forge") {
        // The forge page with the worn +11 sword picked.
        p->set_forge_open(true);
        if (auto* forge = dynamic_cast<ForgeUI*>(p->_forge_ui.get())) {
            forge->show_page("forge");
            forge->select_target(0);
        }
        return;
    }
    if (screen == "shop") {
        // The blacksmith's shop with the card of his first good open.
        p->add_gold(500);
        p->show_shop(nullptr, "blacksmith");
        if (auto* shop = dynamic_cast<ShopUI*>(p->_shop_ui.get())) shop->open_goods_card(0);
        return;
    }
    if (screen == "skill_repo") {
        // The passive tab: two active and two passive skills learned, one passive worn.
        p->_learned_skills = eng::Array{"arc_slash", "triple_slash", "attack_up", "hp_up"};
        // The skills were written straight into the player's list, so the screen is refreshed
        // before it is opened.
        p->_refresh_skill_repo();
        p->set_skill_repo_open(true);
        if (auto* repo = dynamic_cast<SkillRepoUI*>(p->_skill_ui.get())) repo->show_tab("passive");
        p->equip_passive_at("attack_up", 0);
        return;
    }
    p->set_inventory_open(true);
    if (screen == "inventory_compare") {
        // The bag's gold sword against the forged one in the right hand.
        if (auto* ui = dynamic_cast<InventoryUI*>(p->_inv_ui.get())) {
            const eng::NodeRef<InventoryUI> ref(ui);
            // Runs deferred, after `_ready` has returned; the node reference yields null if the
            // screen is gone by then. The slot must be selected before the compare button is
            // pressed, since the comparison is about the selected item.
            tree()->call_deferred([ref] {
                InventoryUI* inv = ref.get();
                if (!inv) return;
                inv->_refresh();
                inv->select_slot(inv->inv_slot(0));
                inv->_on_compare_btn_pressed();
            });
        }
    }
}

}  // namespace game
