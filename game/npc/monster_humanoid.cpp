/*
 * Picks a bone from candidate lists for each of five gear points and hangs the point there;
 * without a skeleton it warns and makes none.
 */
#include "game/npc/monster_humanoid.h"

#include "engine/core/log.h"
#include "engine/render/skeleton3d.h"

namespace game {

MonsterHumanoid::MonsterHumanoid(const eng::Dict& exports) : Monster(exports) { set_name("MonsterHumanoid"); }

void MonsterHumanoid::_setup_bone_attachments() {
    if (!_skeleton.get()) {
        eng::log::warning(std::string(NO_SKELETON_WARNING) + model_path);
        return;
    }
    // Head and neck share this bone; separate points let a hat and a necklace hang there together.
    const std::string head = _first_bone(HEAD_BONES);
    _attach_right = _make_attachment("AttachRight", _first_bone(HAND_BONES_R));
    _attach_left = _make_attachment("AttachLeft", _first_bone(HAND_BONES_L));
    _attach_head = _make_attachment("AttachHead", head);
    _attach_torso = _make_attachment("AttachTorso", _first_bone(TORSO_BONES));
    _attach_neck = _make_attachment("AttachNeck", head);
}

}  // namespace game
