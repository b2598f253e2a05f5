/*
 * Builds the target's model, collision box and hit-point label in _ready, then sends both kinds of
 * hit through lose, which lowers _hp, redraws the label, spawns a floating number and asks for
 * removal at 0. The standing label is a child of the target, while each number hangs on the
 * target's parent. _hp is the state that hits change; the label's text and colour are derived from
 * it in refresh_label.
 */
#include "game/npc/training_target.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/tween.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/label3d.h"
#include "engine/render/model_instance.h"
#include "game/base/hp_display.h"

namespace game {

namespace {

constexpr int LABEL_FONT_SIZE = 64, LABEL_OUTLINE = 18;
constexpr int NUMBER_FONT_SIZE = 72, CRIT_FONT_SIZE = 100, NUMBER_OUTLINE = 16;
constexpr float NUMBER_HEIGHT = 1.5f, NUMBER_SPREAD = 0.3f;
constexpr float PIXEL_SIZE = 0.005f;

// Shared by the standing label and the floating numbers. Without the depth test, the model in
// front does not hide the text. The parent owns the label; the returned pointer is borrowed.
eng::Label3D* make_label(eng::Node* parent, const char* name, int font_size, int outline) {
    auto* label = parent->make_child<eng::Label3D>(name);
    label->font_size = font_size;
    label->outline_size = outline;
    label->outline_modulate = {0.0f, 0.0f, 0.0f, 1.0f};
    label->billboard = true;
    label->no_depth_test = true;
    label->pixel_size = PIXEL_SIZE;
    label->cast_shadow = eng::ShadowCasting::Off;
    return label;
}

}  // namespace

TrainingTarget::TrainingTarget(const eng::Dict& exports)
    : eng::StaticBody3D("TrainingTarget"),
      max_hp(eng::num(exports, "max_hp", 100.0)),
      target_scale(eng::num(exports, "target_scale", 2.5)) {}

// _hp is filled here rather than in the constructor, so a max_hp assigned before this call still
// counts.
void TrainingTarget::_ready() {
    add_to_group(GROUP);
    set_collision_layer(LAYER);
    set_collision_mask(0);
    _hp = max_hp;

    std::string error;
    if (std::unique_ptr<eng::Node3D> model = eng::instantiate_model_file(MODEL_PATH, &error)) {
        model->set_scale(glm::vec3(float(target_scale)));
        add_child(std::move(model));
    } else {
        // A missing model is logged and no more: the box and label below are still made, so the
        // target can be hit without it.
        eng::log::error(std::string(MODEL_LOAD_ERROR) + MODEL_PATH);
    }

    auto* box = make_child<eng::CollisionShape3D>(eng::Shape::box(BOX_SIZE), "Box");
    // Raised by half its height, 0.75, so the box spans 0 to 1.5 above the node's origin.
    box->set_position({0.0f, BOX_SIZE.y * 0.5f, 0.0f});

    eng::Label3D* label = make_label(this, "HpLabel", LABEL_FONT_SIZE, LABEL_OUTLINE);
    label->set_position({0.0f, LABEL_HEIGHT, 0.0f});
    _hp_label = eng::NodeRef<eng::Label3D>(label);
    refresh_label();
}

double TrainingTarget::take_damage(double amount, eng::Node*, bool is_crit, std::string_view) {
    // A negative hit would heal the dummy; it counts as a hit of nothing.
    return lose(std::max(0.0, amount), is_crit);
}

double TrainingTarget::take_skill_damage(double phys, double magic, eng::Node*, bool is_crit, std::string_view) {
    // The floor applies to the sum, not to each part: 0.3 and 0.2 make a hit of 1.
    return lose(std::max(1.0, phys + magic), is_crit);
}

// Returns the hit points really lost, not the size of the hit: with 10 left, a hit of 25 returns
// 10 while the floating number shows 25.
double TrainingTarget::lose(double amount, bool is_crit) {
    const double before = _hp;
    _hp = std::max(0.0, _hp - amount);
    refresh_label();
    float_number(amount, is_crit);
    if (_hp <= 0.0) queue_free();
    return before - _hp;
}

glm::vec4 TrainingTarget::label_colour(double ratio) {
    const float t = float(std::clamp(ratio, 0.0, 1.0));
    // Blends each channel linearly: a ratio of 0.5 gives (0.6, 0.6, 0.25, 1).
    return HP_EMPTY_COLOR + (HP_FULL_COLOR - HP_EMPTY_COLOR) * t;
}

eng::Label3D* TrainingTarget::hp_label() const { return _hp_label.get(); }

void TrainingTarget::refresh_label() {
    eng::Label3D* label = _hp_label.get();
    if (!label) return;
    label->text = std::to_string(ui_widgets::hp_display(_hp));
    // The lower bound on the divisor keeps a max_hp of 0 from dividing by zero.
    label->modulate = label_colour(_hp / std::max(max_hp, 0.0001));
}

void TrainingTarget::float_number(double amount, bool is_crit) {
    eng::Node* parent = this->parent();
    if (!parent || !is_inside_tree()) return;
    // Hung on the parent so that the last hit's number can finish rising after the target is gone.
    eng::Label3D* label = make_label(parent, "HitNumber", is_crit ? CRIT_FONT_SIZE : NUMBER_FONT_SIZE, NUMBER_OUTLINE);
    // The fraction is cut off, so 12.9 shows 12. Infinite and NaN amounts show 0, and the clamp
    // keeps the cast to int64_t in range.
    const double shown = std::isfinite(amount) ? std::trunc(amount) : 0.0;
    const std::string number = eng::format("%d", int64_t(std::clamp(shown, -1e15, 1e15)));
    label->text = is_crit ? "暴击 " + number : number;
    label->modulate = is_crit ? CRIT_COLOR : HIT_COLOR;
    const glm::vec3 start =
        global_position() + glm::vec3(float(rng_.randf_range(-NUMBER_SPREAD, NUMBER_SPREAD)), NUMBER_HEIGHT, 0.0f);
    label->set_global_position(start);

    std::shared_ptr<eng::Tween> tween = label->create_tween();
    // The rise and the fade run together; the chained callback frees the label once both have
    // ended.
    tween->set_parallel(true);
    tween->tween_property<glm::vec3>([label] { return label->global_position(); },
                                     [label](glm::vec3 p) { label->set_global_position(p); },
                                     start + glm::vec3(0.0f, NUMBER_RISE, 0.0f), NUMBER_SECONDS);
    tween->tween_property<float>([label] { return label->modulate.a; }, [label](float a) { label->modulate.a = a; }, 0.0f,
                                 NUMBER_SECONDS);
    tween->chain().tween_callback([label] { label->queue_free(); });
}

void TrainingTarget::write_digest(eng::StateDigest& digest) const { digest.add(_hp); }

}  // namespace game
