/*
 * Shows the camera distance in metres on a slider at the right edge of the screen and stores it as
 * a multiple of `CAMERA_BASE_DISTANCE`. The constructor lays out the parts; `_ready` sets the
 * range, loads the stored value and only then listens for changes, each of which updates the
 * setting and the text.
 */
#include "game/hud/camera_distance_slider.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/ui/label.h"
#include "engine/ui/range.h"
#include "game/hud/hud_compass.h"
#include "game/settings/settings.h"

namespace game {

static_assert(CameraDistanceSlider::MAP_BUTTON_RIGHT == HudCompass::WIDTH + HudCompass::EDGE_MARGIN.x,
              "the slider keeps its gap to the compass's map button");

// Both side anchors sit on the parent's right edge, so the strip keeps its width and its gap to
// that edge when the parent is resized. Only the slider takes the mouse.
CameraDistanceSlider::CameraDistanceSlider() : eng::ui::Control(NODE_NAME) {
    mouse_filter = eng::ui::MouseFilter::Ignore;
    set_anchor(eng::ui::SIDE_LEFT, 1.0f);
    set_anchor(eng::ui::SIDE_RIGHT, 1.0f);
    set_offset(eng::ui::SIDE_LEFT, -RIGHT - WIDTH);
    set_offset(eng::ui::SIDE_RIGHT, -RIGHT);
    set_offset(eng::ui::SIDE_TOP, TOP);
    set_offset(eng::ui::SIDE_BOTTOM, TOP + HEIGHT);

    auto* caption = make_child<eng::ui::Label>("Caption", "相机距离");
    caption->set_size({SLIDER_X, HEIGHT});
    caption->set_vertical_alignment(eng::ui::VAlign::Center);
    caption->set_font_size(15);
    caption->set_shadow({0, 0, 0, 0.9f}, {1, 1});
    caption->mouse_filter = eng::ui::MouseFilter::Ignore;

    slider_ = make_child<eng::ui::HSlider>("Slider");
    slider_->set_position({SLIDER_X, 0});
    slider_->set_size({SLIDER_W, HEIGHT});
    slider_->mouse_filter = eng::ui::MouseFilter::Stop;
    // The arrow keys walk the hero: a dragged slider must not keep them.
    slider_->focus_mode = eng::ui::FocusMode::None;

    value_ = make_child<eng::ui::Label>("Value");
    value_->set_position({VALUE_X, 0});
    value_->set_size({WIDTH - VALUE_X, HEIGHT});
    value_->set_vertical_alignment(eng::ui::VAlign::Center);
    value_->set_font_size(15);
    value_->set_font_color(VALUE_COLOR);
    value_->set_shadow({0, 0, 0, 0.9f}, {1, 1});
    value_->mouse_filter = eng::ui::MouseFilter::Ignore;
}

void CameraDistanceSlider::_ready() {
    eng::ui::Control::_ready();
    slider_->set_min(SLIDER_MIN);
    slider_->set_max(SLIDER_MAX);
    slider_->set_step(SLIDER_STEP);
    settings::load_all();
    // Factor to metres, the inverse of the division in the handler below. A stored distance
    // outside the range is clamped for display only; the setting stays as it is until the slider
    // moves.
    slider_->set_value_no_signal(std::clamp(settings::camera_distance() * CAMERA_BASE_DISTANCE, SLIDER_MIN, SLIDER_MAX));
    // Read back from the slider, so the text matches the value it actually holds.
    show_value(slider_->get_value());
    // Only now: building writes nothing.
    slider_->value_changed.connect(
        [this](double metres) {
            settings::set_camera_distance(metres / CAMERA_BASE_DISTANCE);
            show_value(metres);
        },
        this);
}

// One decimal: 12.34 reads "12.3 m".
void CameraDistanceSlider::show_value(double metres) { value_->set_text(eng::format("%.1f m", metres)); }

}  // namespace game
