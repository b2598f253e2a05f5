// The pieces of the player's fighting side that the loops run on their own: the shield's
// end, mana restored by regeneration and potions, and the start of a basic attack.

#include <algorithm>

#include "engine/render/mesh_instance.h"
#include "game/base/floating_text.h"
#include "game/combat/slows.h"
#include "game/items/item_db.h"
#include "game/player/player.h"

namespace game {

namespace {

struct AttackSound {
    Player::W kind;
    const char* event;
};
/// The sound of a swing by what the hand holds; anything else sounds like a sword.
constexpr std::array<AttackSound, 7> ATTACK_SOUNDS = {{
    {Player::W::SWORD, "atk_sword"},
    {Player::W::GOLD_SWORD, "atk_sword"},
    {Player::W::BOW, "atk_bow"},
    {Player::W::SPEAR, "atk_spear"},
    {Player::W::STAFF, "atk_staff"},
    {Player::W::SHIELD, "atk_shield"},
    {Player::W::GLOVE, "atk_glove"},
}};

const char* attack_sound(Player::W kind) {
    if (kind == Player::W::ARROWS) return "atk_arrow_nock";
    for (const AttackSound& row : ATTACK_SOUNDS)
        if (row.kind == kind) return row.event;
    return "atk_sword";
}

}  // namespace

void Player::_clear_shield() {
    _shield = 0.0;
    _shield_max = 0.0;
    _shield_timer = 0.0;
    if (eng::MeshInstance3D* sphere = _shield_visual.get()) sphere->queue_free();
    _shield_visual.reset();
    _update_hud();
}

void Player::_update_stealth_visual() {
    // How a stealthed hero looks comes with the stealth rules; until then the model stays as it is.
}

void Player::_restore_mana(double amount, bool throttled) {
    const double before = _mana;
    _mana = std::min(_mana + amount, _total_max_mana());
    const double gained = _mana - before;
    if (gained > 0.001) {
        if (throttled) floating_text::regen(this, "mp", gained);
        else _spawn_mana_text(gained);
    }
    _update_hud();
}

void Player::_attack() {
    _cooldown = attack_cooldown / skill_effects::total_attack_speed(this);

    // Two bows shoot with both hands; else a main weapon wins, then anything but arrows.
    std::string hand = "right";
    W kind = W::NONE;
    eng::Dict stats;
    if (equip_right == W::BOW && equip_left == W::BOW) {
        hand = "both", kind = equip_right, stats = equip_right_stats;
    } else if (equip_right != W::NONE && item_db::is_main_weapon(equip_right_stats)) {
        kind = equip_right, stats = equip_right_stats;
    } else if (equip_left != W::NONE && item_db::is_main_weapon(equip_left_stats)) {
        hand = "left", kind = equip_left, stats = equip_left_stats;
    } else if (equip_right != W::NONE && equip_right != W::ARROWS) {
        kind = equip_right, stats = equip_right_stats;
    } else if (equip_left != W::NONE && equip_left != W::ARROWS) {
        hand = "left", kind = equip_left, stats = equip_left_stats;
    }

    std::string anim_type = item_db::get_equip_anim(eng::text(stats, "type"));
    if (anim_type.empty()) anim_type = "melee";
    _play(anim_type == "shoot" ? "holding-" + hand + "-shoot" : "attack-melee-" + hand);
    _attacking = true;

    _sfx_play(attack_sound(kind));
}

}  // namespace game
