// The basic attack, a swing that hits every enemy in a box in front of the hero or one
// arrow sent from the held stack, and the items the hero walks over or is handed, which
// go into the backpack or the town's building bag.

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "game/codex/codex_state.h"
#include "game/combat/passive_triggers.h"
#include "game/combat/poison.h"
#include "game/combat/skill_fx.h"
#include "game/combat/slows.h"
#include "game/effects/arrow.h"
#include "game/inventory/player_panels.h"
#include "game/items/item_db.h"
#include "game/combat/stealth_util.h"
#include "game/player/player.h"
#include "game/town/build_state.h"

namespace game {

namespace {

struct AttackSound {
    Player::W kind;
    const char* event;
};
/// The sound of a swing by what the hand holds; anything else sounds like a sword.
constexpr std::array<AttackSound, 8> ATTACK_SOUNDS = {{
    {Player::W::SWORD, "atk_sword"},
    {Player::W::GOLD_SWORD, "atk_sword"},
    {Player::W::BOW, "atk_bow"},
    {Player::W::SPEAR, "atk_spear"},
    {Player::W::STAFF, "atk_staff"},
    {Player::W::SHIELD, "atk_shield"},
    {Player::W::GLOVE, "atk_glove"},
    {Player::W::ARROWS, "atk_arrow_nock"},
}};

const char* attack_sound(Player::W kind) {
    for (const AttackSound& row : ATTACK_SOUNDS)
        if (row.kind == kind) return row.event;
    return "atk_sword";
}

/// How the hand's item attacks ("shoot", "melee", …); "melee" for a bare hand.
std::string attack_anim(const eng::Dict& stats) {
    std::string anim = item_db::get_equip_anim(eng::text(stats, "type"));
    return anim.empty() ? "melee" : anim;
}

/// The model's +z axis in the world, made flat and unit length; world +z without a model.
glm::vec3 flat_forward(const eng::Node3D* model) {
    glm::vec3 f = model ? model->global_basis()[2] : glm::vec3(0.0f, 0.0f, 1.0f);
    f.y = 0.0f;
    return glm::dot(f, f) > 1e-12f ? glm::normalize(f) : glm::vec3(0.0f, 0.0f, 1.0f);
}

}  // namespace

// ---- the basic attack ---------------------------------------------------------------------------

void Player::_attack() {
    _break_stealth("主动攻击，潜行解除");

    _cooldown = attack_cooldown / skill_effects::total_attack_speed(this);

    const auto [hand, kind, stats] = attack_hand();
    // A bow whose arrows are spent is swung like any other weapon: a hero who runs dry in
    // the field fights on, and the automatic combat already closes in to a swing's reach.
    const std::string held_anim = attack_anim(stats);
    const bool dry_bow = held_anim == "shoot" && kind == W::BOW && arrow_hand().empty();
    const std::string anim_type = dry_bow ? "melee" : held_anim;
    const std::string clip = anim_type == "shoot" ? "holding-" + hand + "-shoot" : "attack-melee-" + hand;
    _play(clip);
    _attacking = true;
    // Without the clip no finished animation would ever end the attack, and the hero would
    // never walk or stand idle again: it ends with the cooldown instead.
    attack_without_clip_ = _resolve_anim(clip).empty();

    _sfx_play(attack_sound(kind));

    if (anim_type == "melee") {
        _do_melee_damage(hand);
    } else if (anim_type == "shoot" && kind == W::BOW) {
        _fire_arrow();
        _update_hud();
    }
}

Player::AttackHand Player::attack_hand() const {
    // Two bows shoot with both hands; else a main weapon wins, then anything but arrows.
    if (equip_right == W::BOW && equip_left == W::BOW) return {"both", equip_right, equip_right_stats};
    if (equip_right != W::NONE && item_db::is_main_weapon(equip_right_stats))
        return {"right", equip_right, equip_right_stats};
    if (equip_left != W::NONE && item_db::is_main_weapon(equip_left_stats)) return {"left", equip_left, equip_left_stats};
    if (equip_right != W::NONE && equip_right != W::ARROWS) return {"right", equip_right, equip_right_stats};
    if (equip_left != W::NONE && equip_left != W::ARROWS) return {"left", equip_left, equip_left_stats};
    return {};
}

void Player::request_attack() {
    // A dead hero swings at nothing: the death screen is not a player screen.
    if (_dead || gameplay_locked() || _cooldown > 0.0) return;
    _attack();
}

double Player::auto_basic_attack_range() const {
    const AttackHand held = attack_hand();
    if (held.kind == W::BOW && attack_anim(held.stats) == "shoot" && _held_arrows() > 0)
        return ARROW_BASE_RANGE + _total_stat("range");
    return std::max(0.8, _total_stat("melee_range"));
}

void Player::_do_melee_damage(const std::string&) {
    eng::Node3D* model = _model.get();
    eng::PhysicsWorld* world = eng::PhysicsWorld::of(this);
    if (!model || !world) return;

    const double damage = _total_attack();
    const double reach = _total_stat("melee_range");
    const double lifesteal = _total_stat("lifesteal");
    const glm::vec3 forward = flat_forward(model);

    // 1.4 wide and high, reach + 0.4 long: from 0.2 behind the hero to 0.2 past its reach.
    eng::ShapeQuery query;
    query.shape = eng::Shape::box({MELEE_BOX_SIZE, MELEE_BOX_SIZE, float(reach) + 0.4f});
    query.transform = eng::Transform3D(eng::basis_looking_at(-forward),
                                       global_position() + glm::vec3(0.0f, MELEE_BOX_Y, 0.0f) +
                                           forward * float(reach * 0.5));
    query.filter.mask = MELEE_MASK;
    query.filter.exclude = {this};
    query.max_results = MELEE_MAX_TARGETS;

    double dealt = 0.0;
    for (eng::CollisionObject3D* body : world->intersect_shape(query)) {
        if (body == this) continue;
        CombatUnit* target = combat_unit_of(body);
        if (!target || stealth_util::is_stealthed(body) || !skill_fx::is_enemy_of(this, body)) continue;

        const CritRoll roll = roll_crit_damage(damage, body);
        const passive_skills::ProcRoll proc = passive_skills::roll_proc(this, body);
        const double out = proc.proc ? roll.dmg * proc.mult : roll.dmg;

        const double lost = target->take_damage(out, this, roll.crit);
        dealt += lost;

        if (lost > 0.0) poison::on_physical_damage(this, body, out);

        passive_skills::on_basic_hit(this, body);

        skill_fx::notify_pet_assist(this, body);
    }

    // What a target's shield took was never lost, so it feeds no lifesteal.
    if (dealt > 0.0 && lifesteal > 0.0) _heal(dealt * lifesteal);
}

std::string Player::arrow_hand() const {
    if (equip_right == W::ARROWS && equip_right_count > 0) return "right";
    if (equip_left == W::ARROWS && equip_left_count > 0) return "left";
    return {};
}

std::string Player::_usable_arrow_scene(const std::string& path) const {
    // Reported once a run: every scene's hero would repeat the same line.
    static std::string reported;
    std::string error;
    if (is_inside_tree() && tree()->load_scene(path, &error)) return path;
    if (reported != path) {
        reported = path;
        eng::log::error("[Player] 箭矢场景无法载入：" + path + (error.empty() ? "" : "（" + error + "）"));
    }
    return {};
}

void Player::_fire_arrow() {
    eng::Node3D* model = _model.get();
    if (_arrow_scene.empty() || !model || !is_inside_tree()) return;
    const std::string hand = arrow_hand();
    if (hand.empty()) return;

    const glm::vec3 aim = _lock_aim_enabled() && _lock_target_valid() ? _lock_aim_dir() : flat_forward(model);
    const double damage = ARROW_BASE_DAMAGE + _total_attack();
    const double range = ARROW_BASE_RANGE + _total_stat("range");

    // No arrow made, none spent: the hand keeps what it could not shoot.
    std::unique_ptr<eng::Node> made = tree()->load_scene(_arrow_scene);
    if (!made || !parent()) return;
    eng::Node* arrow = parent()->add_child(std::move(made));
    if (auto* placed = dynamic_cast<eng::Node3D*>(arrow))
        placed->set_global_position(global_position() + aim * 0.6f + glm::vec3(0.0f, 1.0f, 0.0f));
    if (auto* shot = dynamic_cast<Arrow*>(arrow)) shot->shoot(aim, damage, range, this);

    // An arrow that was made leaves the hand, even one that cannot fly.
    const bool right = hand == "right";
    int64_t& count = right ? equip_right_count : equip_left_count;
    --count;
    if (count <= 0) {
        _unequip_weapon(hand);
        (right ? equip_right : equip_left) = W::NONE;
        (right ? equip_right_stats : equip_left_stats) = eng::Dict();
        count = 1;
    }

    _on_inventory_changed();
}

// ---- pickups ------------------------------------------------------------------------------------

bool Player::pickup(const std::string& type_id, int64_t amount, const eng::Dict& stats) {
    // A single item is one whatever amount it was dropped with (a ground pickup of a sword may
    // say 0); of a stackable type, a count below one neither adds nor takes away.
    const bool stackable = item_db::is_stackable(type_id);
    if (!stackable) amount = 1;
    if (amount < 1) return false;

    if (item_db::is_build(type_id)) return _build_pickup(type_id, amount);

    const int64_t count = amount;

    // The backpack keeps a record of its own; the giver's stats stay the giver's.
    if (_inventory_add(type_id, stats.duplicate(true), count) < 0) {
        _show_toast("背包已满");
        return false;
    }

    const std::string name = item_db::get_equip_name(type_id);
    if (stackable) {
        _show_toast(eng::format("捡起 %d %s", count, name));
        _log_message("item", eng::format("获得 %s ×%d", name, count));
    } else {
        _show_toast(eng::format("捡起 %s", name));
        _log_message("item", eng::format("获得 %s", name));
    }

    if (codex_state::is_equipment(type_id)) codex_state::unlock_equipment(type_id);

    _sfx_play("item_pickup");
    _update_hud();
    return true;
}

bool Player::pickup(std::string_view type, int64_t count, const eng::Dict& stats) {
    return pickup(std::string(type), count, stats);
}

bool Player::_build_pickup(const std::string& type, int64_t amount) {
    if (amount < 1) return false;
    if (!build_state_ref::get_state(is_inside_tree() ? tree() : nullptr).add_to_bag(type, amount)) {
        _show_toast("建造背包已满");
        return false;
    }
    const std::string name = item_db::get_equip_name(type);
    if (auto* hotbar = dynamic_cast<BuildHotbarView*>(_build_bag_ui.get())) hotbar->refresh();
    _show_toast(eng::format("捡起建造物 %s ×%d", name, amount));
    _log_message("item", eng::format("获得建造物 %s ×%d", name, amount));
    _update_hud();
    return true;
}

}  // namespace game
