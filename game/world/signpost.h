#pragma once
// A signpost (`scripts/signpost`): shows its hint, as a rule where the path beyond it
// leads, as a floating bubble above itself for a few seconds whenever the player walks
// into its trigger area `Area`. Scene files give it `hint_text` and the children
// `Area`, `Model` (an arrow along its −x axis) and `Body` (a solid post).

#include <string>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "engine/scene/node3d.h"

namespace eng {
class Label3D;
class CollisionObject3D;
}  // namespace eng

namespace game {

class SignpostHint : public eng::Node3D {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/signpost";
    static constexpr double BUBBLE_DURATION = 2.5;
    static constexpr float BUBBLE_Y = 2.2f;
    static constexpr int BUBBLE_FONT_SIZE = 56;
    static constexpr int BUBBLE_OUTLINE = 16;

    /// Exports: `hint_text`.
    explicit SignpostHint(const eng::Dict& exports = eng::Dict());

    std::string hint_text;
    /// The bubble built when the sign starts.
    eng::NodeRef<eng::Label3D> bubble;
    /// Seconds the bubble stays up; 0 while it is down.
    double countdown = 0.0;

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    void on_body_entered(eng::CollisionObject3D* body);
};

}  // namespace game
