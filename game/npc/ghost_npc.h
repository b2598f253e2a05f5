#pragma once
// The ghost body (`scripts/ghost_npc`): the character body whose attachment points hang
// on fixed places of its model instead of skeleton bones, since the ghost has none.

#include "game/npc/npc.h"

namespace game {

class GhostNpc : public Npc {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/ghost_npc";

    explicit GhostNpc(const eng::Dict& exports = eng::Dict());

protected:
    void _setup_bone_attachments() override;
};

}  // namespace game
