/*
 * Gives the ghost its attachment points as nodes at fixed offsets under the model, which owns
 * them; without a model none are made.
 */
#include "game/npc/ghost_npc.h"

namespace game {

GhostNpc::GhostNpc(const eng::Dict& exports) : Npc(exports) { set_name("GhostNpc"); }

void GhostNpc::_setup_bone_attachments() {
    eng::Node3D* model = _model.get();
    if (!model) return;
    // Children of the model root, so the model's scale applies to the offsets.
    auto point = [model](const char* name, glm::vec3 at) {
        auto* n = model->make_child<eng::Node3D>(name);
        n->set_position(at);
        return n;
    };
    // A "torso" node of the model is preferred, so what hangs there moves with it; the fixed point
    // stands in when there is none.
    if (auto* torso = dynamic_cast<eng::Node3D*>(model->find_child("torso"))) _attach_torso = torso;
    else _attach_torso = point("AttachTorso", {0.0f, 0.16f, 0.0f});
    _attach_right = point("AttachRight", {0.13f, 0.16f, 0.0f});
    _attach_left = point("AttachLeft", {-0.13f, 0.16f, 0.0f});
    _attach_head = point("AttachHead", {0.0f, float(GHOST_HEAD_Y), 0.0f});
    _attach_neck = point("AttachNeck", {0.0f, float(GHOST_NECK_Y), 0.0f});
}

}  // namespace game
