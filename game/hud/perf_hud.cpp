/*
 * Writes rendering and timing figures into one label at a steady pace while enabled. _ready reads
 * the setting and hands it to set_enabled, which switches visibility, processing and text
 * together; _process then adds up frame time until refresh_text puts a new compose() into the
 * label.
 */
#include "game/hud/perf_hud.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/render/render_world.h"
#include "engine/ui/label.h"
#include "game/settings/settings.h"

namespace game {

PerfHud::PerfHud() : eng::ui::Control(NODE_NAME) {
    mouse_filter = eng::ui::MouseFilter::Ignore;
    // Left and right share an anchor and an offset, as do top and bottom, so the box starts as a
    // point 12 in from the lower-left corner and grows upward from there.
    set_anchor(eng::ui::SIDE_LEFT, 0.0f);
    set_anchor(eng::ui::SIDE_RIGHT, 0.0f);
    set_anchor(eng::ui::SIDE_TOP, 1.0f);
    set_anchor(eng::ui::SIDE_BOTTOM, 1.0f);
    set_offset(eng::ui::SIDE_LEFT, MARGIN);
    set_offset(eng::ui::SIDE_RIGHT, MARGIN);
    set_offset(eng::ui::SIDE_TOP, -MARGIN);
    set_offset(eng::ui::SIDE_BOTTOM, -MARGIN);
    grow_vertical = eng::ui::GrowDirection::Begin;
    label_ = make_child<eng::ui::Label>("Text");
    label_->set_font_size(FONT_SIZE);
    label_->set_font_color(C_TEXT);
    label_->set_shadow({0, 0, 0, 1}, {1, 1});
    label_->mouse_filter = eng::ui::MouseFilter::Ignore;
    label_->set_anchor(eng::ui::SIDE_TOP, 1.0f);
    label_->set_anchor(eng::ui::SIDE_BOTTOM, 1.0f);
    label_->grow_vertical = eng::ui::GrowDirection::Begin;
    hide();
    set_process(false);
}

void PerfHud::_ready() {
    eng::ui::Control::_ready();
    settings::load_all();
    set_enabled(settings::debug_hud());
}

void PerfHud::set_enabled(bool on) {
    enabled_ = on;
    set_visible(on);
    set_process(on);
    if (on) {
        // The interval restarts and the text is written at once, so the overlay does not stay
        // blank for its first 0.25 s.
        acc_ = 0.0;
        refresh_text();
    } else {
        label_->set_text("");
    }
}

const std::string& PerfHud::text() const { return label_->get_text(); }

std::string PerfHud::compact(int64_t v) {
    if (v >= 1000000) return eng::format("%.1fM", double(v) / 1000000.0);
    // Whole thousands are rounded: 999999 is below the million limit and gives "1000k", while
    // 1000000 gives "1.0M".
    if (v >= 1000) return eng::format("%.0fk", double(v) / 1000.0);
    return std::to_string(v);
}

std::string PerfHud::compose() const {
    double fps = 0.0;
    eng::RenderCounters counters;
    double frame_s = 0.0, physics_s = 0.0;
    // Outside a tree the figures stay at their zero defaults.
    if (eng::SceneTree* t = tree()) {
        const eng::RenderService& render = t->service<eng::RenderService>();
        fps = render.frames_per_second;
        counters = render.last_frame;
        frame_s = t->last_frame_step_seconds();
        physics_s = t->last_physics_step_seconds();
    }
    return eng::format("FPS %d\nDraw %d  Obj %d\nTri %s\nCPU %.1f + %.1f ms", int64_t(std::lround(fps)),
                       int64_t(counters.draw_calls), int64_t(counters.objects), compact(counters.primitives).c_str(),
                       frame_s * 1000.0, physics_s * 1000.0);
}

void PerfHud::refresh_text() {
    ++refreshes_;
    label_->set_text(compose());
}

void PerfHud::_process(double delta) {
    if (!enabled_) return;
    acc_ += delta;
    // The tiny allowance lets fifteen steps of 1/60 s count as 0.25 even if their sum lands just
    // below it. The excess is dropped, not carried over: steps of 0.1 s refresh every 0.3 s.
    if (acc_ + 1e-9 < REFRESH) return;
    acc_ = 0.0;
    refresh_text();
}

}  // namespace game
