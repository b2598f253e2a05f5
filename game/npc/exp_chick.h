#pragma once
// The experience chick (`scripts/exp_chick`, scene `scenes/ExpChick`): a plain character
// body whose attacks play a configurable animation ("eat" by default), since its model
// has no attack clips.

#include "game/npc/npc.h"

namespace game {

class ExpChick : public Npc {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/exp_chick";
    static constexpr const char* SCENE_PATH = "scenes/ExpChick";

    /// Exports: those of the character body and `attack_anim`.
    explicit ExpChick(const eng::Dict& exports = eng::Dict());

    std::string _attack_anim = "eat";

    /// The character body's configuration, then the entry's `attack_anim`.
    void apply_type_config(std::string_view type_id) override;
    std::string _resolve_anim(std::string_view name) const override;
    std::string_view _clip_variant() const override { return _attack_anim; }
    void _on_anim_finished(std::string_view anim_name) override;
};

}  // namespace game
