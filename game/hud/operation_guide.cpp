/*
 * Builds a mask and a picture once, hidden, and shows or hides them by animating the control's own
 * opacity. open_panel and close both go through fade_to, which keeps one tween. closing_ covers
 * the time from close until its fade ends, when the guide is still visible but is_open is already
 * false; the hiding happens only at the end of that fade.
 */
#include "game/hud/operation_guide.h"

#include "engine/core/input_event.h"
#include "engine/core/tween.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/hud_images.h"

namespace game {

OperationGuide::OperationGuide() : eng::ui::Control(NODE_NAME) {
    set_full_rect();
    mouse_filter = eng::ui::MouseFilter::Stop;
    mask_ = make_child<eng::ui::ColorRect>("Mask", MASK_COLOR);
    mask_->set_full_rect();
    mask_->mouse_filter = eng::ui::MouseFilter::Ignore;
    picture_ = make_child<eng::ui::TextureRect>("Picture");
    picture_->set_full_rect(SCREEN_MARGIN);
    picture_->expand_mode = eng::ui::ExpandMode::IgnoreSize;
    picture_->stretch_mode = eng::ui::StretchMode::KeepAspectCentered;
    picture_->mouse_filter = eng::ui::MouseFilter::Ignore;
    // Flat-coloured drawn art, shown over the whole screen: it reads the same at 16 bits.
    const std::shared_ptr<eng::ui::ImageTexture> picture = hud_images::load(PICTURE);
    if (picture) picture->set_compact_on_gpu(true);
    picture_->set_texture(picture);
    hide();
}

// The running tween is killed first, so that two fades do not both write the opacity. A fade
// starts from the present alpha: closing while the fade-in is at 0.5 runs from 0.5 to 0 without a
// jump. The callbacks test a NodeRef because the guide may be gone when they run.
void OperationGuide::fade_to(float alpha, double seconds, bool hide_after) {
    if (fade_) fade_->kill();
    fade_ = create_tween();
    const eng::NodeRef<OperationGuide> self(this);
    fade_->tween_method(
        [self](double a) {
            if (OperationGuide* g = self.get()) g->modulate.a = float(a);
        },
        double(modulate.a), double(alpha), seconds);
    if (!hide_after) return;
    fade_->finished.connect([self] {
        OperationGuide* g = self.get();
        if (!g) return;
        g->hide();
        g->modulate.a = 1.0f;
        g->closing_ = false;
    });
}

void OperationGuide::open_panel() {
    if (!is_inside_tree()) return;
    closing_ = false;
    show();
    mouse_filter = eng::ui::MouseFilter::Stop;
    modulate.a = 0.0f;
    fade_to(1.0f, FADE_IN, false);
}

void OperationGuide::close() {
    if (!is_visible() || closing_) return;
    closing_ = true;
    fade_to(0.0f, FADE_OUT, true);
}

void OperationGuide::_gui_input(eng::InputEvent& event) {
    // Every pointer event stops here while the guide covers the screen.
    accept_event();
    // The event is already accepted here, so a press during the fade-out is swallowed without
    // starting a second close.
    if (!is_open()) return;
    const bool press = event.kind == eng::InputEvent::Kind::MouseWheel ||
                       (event.kind == eng::InputEvent::Kind::MouseButton &&
                        static_cast<eng::MouseButtonEvent&>(event).pressed) ||
                       (event.kind == eng::InputEvent::Kind::Touch && static_cast<eng::TouchEvent&>(event).pressed);
    if (press) close();
}

}  // namespace game
