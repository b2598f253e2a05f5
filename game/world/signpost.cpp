/*
 * Keeps one label hidden above the post, shows it when a player body enters the trigger, and lets
 * a countdown in _process hide it again. The label has to exist before a body can enter, so _ready
 * builds it before connecting the area.
 */
#include "game/world/signpost.h"

#include "engine/physics/area_3d.h"
#include "engine/render/label3d.h"

namespace game {

namespace {

constexpr glm::vec4 BUBBLE_COLOR{1.0f, 0.95f, 0.62f, 1.0f};

}  // namespace

SignpostHint::SignpostHint(const eng::Dict& exports) : eng::Node3D("SignpostHint") {
    hint_text = eng::text(exports, "hint_text");
}

void SignpostHint::_ready() {
    auto* label = make_child<eng::Label3D>("Bubble");
    label->font_size = BUBBLE_FONT_SIZE;
    label->outline_size = BUBBLE_OUTLINE;
    label->outline_modulate = {0.0f, 0.0f, 0.0f, 1.0f};
    label->billboard = true;
    label->no_depth_test = true;
    label->modulate = BUBBLE_COLOR;
    label->set_position({0.0f, BUBBLE_Y, 0.0f});
    label->hide();
    bubble = label;
    // Without an `Area` child nothing is connected and the sign stays silent.
    if (auto* area = dynamic_cast<eng::Area3D*>(find_child("Area", false)))
        area->body_entered.connect([this](eng::CollisionObject3D* body) { on_body_entered(body); }, this);
}

void SignpostHint::on_body_entered(eng::CollisionObject3D* body) {
    if (!body || !body->is_in_group("player") || hint_text.empty()) return;
    eng::Label3D* label = bubble.get();
    if (!label) return;
    // Every entry starts the 2.5 s again; standing inside does not.
    label->text = hint_text;
    label->show();
    countdown = BUBBLE_DURATION;
}

void SignpostHint::_process(double delta) {
    // Zero doubles as the idle state, so the label is hidden once, on the frame that crosses it,
    // and not touched again until the next entry.
    if (countdown <= 0.0) return;
    countdown -= delta;
    if (countdown <= 0.0) {
        countdown = 0.0;
        if (eng::Label3D* label = bubble.get()) label->hide();
    }
}

}  // namespace game
