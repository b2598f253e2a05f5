/*
 * Loads the player scene when the node becomes ready, places the body as its own child, and
 * dresses it by handing it a small saved-state record built from the three exported strings.
 */
#include "game/player/player_demo.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/base/character_catalog.h"
#include "game/items/item_db.h"
#include "game/player/player.h"

namespace game {

PlayerDemo::PlayerDemo(const eng::Dict& exports)
    : eng::Node3D("PlayerDemo"),
      character_id(eng::text(exports, "character_id")),
      right(eng::text(exports, "right", "sword")),
      hat(eng::text(exports, "hat", "hat")) {}

// Null until `_ready` has stood the body up, and still null after a failed load.
Player* PlayerDemo::player() const { return dynamic_cast<Player*>(player_.get()); }

void PlayerDemo::_ready() {
    std::unique_ptr<eng::Node> loaded = tree()->load_scene(Player::SCENE_PATH);
    auto* body = dynamic_cast<Player*>(loaded.get());
    if (!body) {
        eng::log::error(eng::format("[PlayerDemo] 无法创建玩家: %s", Player::SCENE_PATH));
        return;
    }
    // Ownership passes to the `unique_ptr<Player>` below; without the release two owners would
    // delete the same node. On the failed path above, `loaded` still frees whatever it holds.
    loaded.release();
    const std::vector<std::string> heroes = character_catalog::ids();
    // Set before the body joins the tree. An empty id takes the catalogue's first hero, and stays
    // empty if the catalogue is empty too.
    body->set_character_id(character_id.empty() && !heroes.empty() ? heroes.front() : character_id);
    Player* p = add_child(std::unique_ptr<Player>(body));
    player_ = p;
    if (eng::Node* spawn = find_child("PlayerSpawn")) {
        if (auto* marker = dynamic_cast<eng::Node3D*>(spawn)) p->set_global_position(marker->global_position());
    }

    // What a scene driver does with a saved record: the worn items come back with their models.
    eng::Dict equip;
    // An empty type leaves its slot out of the record altogether.
    if (!right.empty())
        equip.set("right", eng::Dict{{"w", int(Player::_type_to_weapon_enum(right))},
                                     {"type", right},
                                     {"stats", item_db::gen_item_stats(right, p->level)},
                                     {"count", 1}});
    if (!hat.empty())
        equip.set("hat", eng::Dict{{"w", 0}, {"type", hat}, {"stats", item_db::gen_item_stats(hat, p->level)}, {"count", 1}});
    p->apply_saved_state(eng::Dict{{"player", eng::Dict{{"equip", equip}, {"player_name", p->player_name}}}}, false);
    p->show_notice("获得 " + item_db::get_equip_name(right), "item");
}

}  // namespace game
