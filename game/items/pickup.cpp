/*
 * Runs the life of an item lying in the world, from its model, trigger and floating name to its
 * removal. _ready builds the children and connects the contact signal; the physics step then
 * settles and offers the item once, and afterwards turns, blinks, fades and finally frees it by
 * age. Contacts from the first-step query and from the signal meet in _on_body_entered, where
 * taken_ lets a single handover through. A pickup without a model can still be collected and still
 * expires.
 */
#include "game/items/pickup.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/log.h"
#include "engine/physics/character_body_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_world.h"
#include "engine/render/label3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "game/base/drop_placement.h"
#include "game/base/sound_manager.h"
#include "game/items/item_collector.h"
#include "game/items/item_db.h"
#include "game/items/mesh_normals.h"

namespace game {

namespace {

float real_export(const eng::Dict& exports, const char* key, float fallback) {
    return float(eng::num(exports, key, fallback));
}

// `node` must not be null. Collecting the references once spares the fade from searching the
// model's tree at each step.
void gather_geometry(eng::Node* node, std::vector<eng::NodeRef<eng::GeometryInstance3D>>& out) {
    if (auto* g = dynamic_cast<eng::GeometryInstance3D*>(node)) out.emplace_back(g);
    for (eng::Node* child : node->children()) gather_geometry(child, out);
}

}  // namespace

Pickup::Pickup(const eng::Dict& exports) : eng::Area3D("Pickup") {
    // Each setting passes its current value as the fallback, so an export that is missing keeps
    // the default from the class.
    pickup_type = eng::text(exports, "pickup_type", pickup_type);
    amount = eng::whole(exports, "amount", amount);
    equip_stats = eng::dict_of(exports, "equip_stats");
    float_height = real_export(exports, "float_height", float_height);
    spin_speed = real_export(exports, "spin_speed", spin_speed);
    lifetime = real_export(exports, "lifetime", lifetime);
    fade_duration = real_export(exports, "fade_duration", fade_duration);
    blink_duration = real_export(exports, "blink_duration", blink_duration);
    blink_hz = real_export(exports, "blink_hz", blink_hz);
}

eng::Node3D* Pickup::visual() const { return visual_.get(); }
eng::Label3D* Pickup::label() const { return label_.get(); }

void Pickup::_ready() {
    set_collision_layer(0);
    set_collision_mask(WATCHED_MASK);

    build_visual();
    // Has to follow build_visual, which sets the model. The label is not part of this list and
    // fades through its own colour.
    if (eng::Node3D* v = visual()) gather_geometry(v, geometry_);

    auto trigger = std::make_unique<eng::CollisionShape3D>(eng::Shape::box(TRIGGER_SIZE), "Trigger");
    trigger->set_position({0.0f, float_height, 0.0f});
    trigger_ = add_child(std::move(trigger));

    build_label();

    // The filter holds for the recorded step only. A body that refused the item then is not asked
    // twice in that step, but is asked again when it enters in a later one.
    body_entered.connect(
        [this](eng::CollisionObject3D* body) {
            // The first step's overlap pass already offered the item to a body standing
            // inside; the world reports that same contact as an entry in the same step.
            const bool same_contact =
                tree() && tree()->physics_frames() == first_step_frame_ &&
                std::find(offered_on_first_step_.begin(), offered_on_first_step_.end(), body->id()) !=
                    offered_on_first_step_.end();
            if (!same_contact) _on_body_entered(body);
        },
        this);

    settle();
    if (SoundManager* sounds = SoundManager::find(tree())) sounds->play("item_drop");
}

void Pickup::build_visual() {
    const std::string path = item_db::get_equip_model(pickup_type);
    if (path.empty()) {
        // Returning here leaves visual() null; _ready goes on to add the trigger and the label.
        eng::log::error(NO_MODEL_ERROR + pickup_type);
        return;
    }
    std::string why;
    std::unique_ptr<eng::Node3D> model = eng::instantiate_model_file(path, &why);
    if (!model) {
        eng::log::error(MODEL_LOAD_ERROR + path);
        return;
    }
    model->set_name("Visual");
    model->set_scale(glm::vec3(float(item_db::get_equip_pickup_scale(pickup_type))));
    model->set_position({0.0f, float_height, 0.0f});
    eng::Node3D* placed = add_child(std::move(model));
    mesh_normals::fix(placed, path, item_db::get_material(pickup_type));
    visual_ = placed;
}

void Pickup::build_label() {
    // Above the top of the model in the pickup's own frame, never below the float height.
    float top = float_height;
    // The bounds are unscaled, so the height is multiplied by the model's scale. A model top at
    // 0.4 with scale 1.5 and float height 0.5 gives 0.5 + 0.6 = 1.1, and the label sits at 1.45
    // with its gap. Without a model it sits at 0.85.
    if (eng::Node3D* v = visual()) top = std::max(top, float_height + eng::model_bounds(v).end().y * v->scale().y);
    auto label = std::make_unique<eng::Label3D>("NameLabel");
    label->text = item_db::get_equip_name(pickup_type);
    label->font_size = LABEL_FONT_SIZE;
    label->outline_size = LABEL_OUTLINE_SIZE;
    label->outline_modulate = {0.0f, 0.0f, 0.0f, 1.0f};
    label->modulate = LABEL_COLOR;
    label->billboard = true;
    label->no_depth_test = true;
    label->cast_shadow = eng::ShadowCasting::Off;
    label->set_position({0.0f, top + LABEL_GAP, 0.0f});
    label_ = add_child(std::move(label));
}

void Pickup::settle() {
    const glm::vec3 here = global_position();
    const glm::vec3 rest = drop_placement::resolve(this, here);
    const glm::vec3 d = rest - here;
    // Compares squared lengths: the limit 0.0001 stands for a distance of 0.01, so a shift of
    // 0.005 (0.000025 squared) leaves the pickup where it is.
    if (glm::dot(d, d) > PLACE_EPSILON_SQ) {
        set_global_position(rest);
        _placed = true;
    }
}

void Pickup::offer_to_overlapping_bodies() {
    eng::PhysicsWorld* world = eng::PhysicsWorld::of(this);
    eng::CollisionShape3D* trigger = trigger_.get();
    if (!world || !trigger) return;
    // The world reports who overlaps the trigger only after this step: ask it directly.
    eng::ShapeQuery query;
    query.shape = trigger->shape();
    query.transform = trigger->global_transform();
    query.filter.mask = collision_mask();
    // Recorded before any offer, since the signal handler compares its own step with this number
    // to recognise a repeated contact.
    first_step_frame_ = tree()->physics_frames();
    for (eng::CollisionObject3D* body : world->intersect_shape(query)) {
        if (!dynamic_cast<eng::CharacterBody3D*>(body)) continue;
        // The id is noted whether or not the body takes the item. The loop also runs on after a
        // handover, and taken_ turns the remaining bodies away.
        offered_on_first_step_.push_back(body->id());
        _on_body_entered(body);
    }
}

void Pickup::_physics_process(double delta) {
    if (!_placed) {
        _placed = true;
        settle();
        offer_to_overlapping_bodies();
        // The pickup is already queued for deletion, so it neither turns nor ages any more.
        if (taken_) return;
    }

    eng::Node3D* v = visual();
    // Scaled by the step time: 90 degrees per second is 1.5 degrees in a step of 1/60 s.
    if (v) v->rotate_y(glm::radians(spin_speed * float(delta)));

    _age += delta;
    // Ages summed from 1/60 s steps land a hair short of whole seconds: that is still the time.
    const double removal = double(lifetime) + double(fade_duration);
    // Checked before the model is needed, so a pickup without one is removed on time too.
    if (removal - _age <= 1e-9) {
        queue_free();
        return;
    }
    // Blinking and fading are skipped without a model, and the label then stays fully shown until
    // removal.
    if (!v) return;

    // Fading is tested before blinking and so ends it. With the defaults removal is at 63,
    // blinking starts at 63 - 5 = 58 and gives way to the fade at 60.
    if (_age > lifetime) {
        // The last blink may have left the nodes hidden, and a hidden model would show no fade.
        set_shown(true);
        // At age 61.5 with the defaults t is 1.5 / 3 = 0.5: the model is half transparent and the
        // label has alpha 0.5. The condition avoids dividing by a zero duration.
        const double t = fade_duration > 0.0f ? std::clamp((_age - lifetime) / fade_duration, 0.0, 1.0) : 1.0;
        for (const auto& ref : geometry_)
            if (eng::GeometryInstance3D* g = ref.get()) g->transparency = float(t);
        if (eng::Label3D* l = label()) l->modulate = {LABEL_COLOR.r, LABEL_COLOR.g, LABEL_COLOR.b, float(1.0 - t)};
    } else if (_age > removal - blink_duration && blink_hz > 0.0f) {
        // The phase runs from the pickup's age: 0.2 s shown in every third of a second.
        const double period = 1.0 / blink_hz;
        // With 3 blinks a second, age 58.1 is 0.1 s into its period and shown, while 58.25 is 0.25
        // s in and hidden.
        set_shown(std::fmod(_age, period) < 0.6 * period);
    }
}

void Pickup::set_shown(bool shown) {
    if (eng::Node3D* v = visual()) v->set_visible(shown);
    if (eng::Label3D* l = label()) l->set_visible(shown);
}

void Pickup::_on_body_entered(eng::CollisionObject3D* body) {
    // queue_free does not delete at once, so contacts can still arrive after a handover; taken_
    // stops them from giving the item out twice.
    if (taken_ || !dynamic_cast<eng::CharacterBody3D*>(body)) return;
    auto* collector = dynamic_cast<ItemCollector*>(body);
    if (!collector) return;
    // The collector decides. When it returns false nothing changes here, and the item stays for
    // this body or another to try later.
    if (collector->pickup(pickup_type, amount, equip_stats)) {
        taken_ = true;
        queue_free();
    }
}

}  // namespace game
