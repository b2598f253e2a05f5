/*
 * Lets the humanoid monster build its labels and then restyles them; the base calls come first
 * because they fill the label pointers read here.
 */
#include "game/npc/monster_boss.h"

#include "engine/render/label3d.h"

namespace game {

MonsterBoss::MonsterBoss(const eng::Dict& exports) : MonsterHumanoid(exports) { set_name("MonsterBoss"); }

void MonsterBoss::_build_name_label() {
    MonsterHumanoid::_build_name_label();
    if (eng::Label3D* name = _name_label.get()) {
        name->font_size = BOSS_NAME_FONT_SIZE;
        name->outline_size = BOSS_NAME_OUTLINE;
        name->modulate = BOSS_NAME_COLOR;
    }
}

void MonsterBoss::_build_hp_label() {
    // The hit points keep the common size; the shield and stun hints grow.
    MonsterHumanoid::_build_hp_label();
    for (eng::Label3D* hint : {_shield_label.get(), _stun_label.get()})
        if (hint) hint->font_size = BOSS_HINT_FONT_SIZE;
}

void MonsterBoss::_update_name_color() {
    // The base version is not called, so no state of the boss can bring in another colour through
    // this method.
    if (eng::Label3D* name = _name_label.get()) name->modulate = BOSS_NAME_COLOR;
}

}  // namespace game
