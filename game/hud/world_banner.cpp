/*
 * Scrolls queued announcements across the HUD one at a time. The node sleeps, hidden and with
 * processing off, until the queue signals a push; _process then either moves the current text left
 * or counts down the pause before it takes the next item. The playing flag, offset and text width
 * link these steps, and _start_item sets them together. An empty take puts the node back to sleep,
 * so it is the push signal that wakes it again.
 */
#include "game/hud/world_banner.h"

#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/text/text_layout.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "game/world_events/world_announcement.h"

namespace game {

WorldBanner::WorldBanner() : eng::ui::Panel("WorldBanner") {}

WorldAnnounce* WorldBanner::_queue() const { return world_announce(is_inside_tree() ? tree() : nullptr); }

std::string WorldBanner::current_text() const { return _label ? _label->get_text() : std::string(); }

void WorldBanner::_ready() {
    set_anchor(eng::ui::SIDE_LEFT, SIDE_ANCHOR);
    set_anchor(eng::ui::SIDE_RIGHT, 1.0f - SIDE_ANCHOR);
    set_anchor(eng::ui::SIDE_TOP, TOP_ANCHOR);
    set_anchor(eng::ui::SIDE_BOTTOM, TOP_ANCHOR);
    set_offset(eng::ui::SIDE_LEFT, 0.0f);
    set_offset(eng::ui::SIDE_RIGHT, 0.0f);
    set_offset(eng::ui::SIDE_TOP, 0.0f);
    set_offset(eng::ui::SIDE_BOTTOM, BANNER_H);
    // Touches pass through to the controls beneath; text beyond the strip is not drawn.
    mouse_filter = eng::ui::MouseFilter::Ignore;
    clip_contents = true;

    auto bg = std::make_shared<eng::ui::StyleBoxFlat>();
    bg->bg_color = BG_COLOR;
    bg->set_corner_radius_all(BG_RADIUS);
    add_theme_stylebox_override("panel", bg);

    _label = make_child<eng::ui::Label>("BannerText");
    _label->mouse_filter = eng::ui::MouseFilter::Ignore;
    _label->set_font_size(FONT_SIZE);
    _label->set_vertical_alignment(eng::ui::VAlign::Center);
    // Outside text is shown as it is: never read as markup, never wrapped.
    _label->set_autowrap_mode(eng::ui::AutowrapMode::Off);
    _label->set_outline(8, eng::ui::Color{0.0f, 0.0f, 0.0f, 0.95f});
    _label->set_font_color(DEFAULT_COLOR);

    hide();
    set_process(false);
    // Items pushed before this node was ready have already signalled, so the queue is also checked
    // once here; otherwise they would wait for the next push.
    if (WorldAnnounce* queue = _queue()) {
        queue->pushed.connect([this](int64_t) { _on_pushed(); }, this);
        if (queue->has_next()) {
            _gap_timer = 0.0;
            set_process(true);
        }
    }
}

float WorldBanner::_strip_width() const {
    // Before layout the own size is zero, so the width comes from the canvas: 1280 px gives 1280 ×
    // 0.8 = 1024.
    if (get_size().x > 0.0f) return get_size().x;
    if (const eng::ui::GuiService* gui = eng::ui::GuiService::of(this))
        return gui->canvas_size().x * (1.0f - 2.0f * SIDE_ANCHOR);
    return 0.0f;
}

void WorldBanner::_on_pushed() {
    if (_playing) return;  // the new item waits its turn
    // A push during the pause between two items cuts the pause short, and the next frame takes an
    // item.
    _gap_timer = 0.0;
    set_process(true);
}

void WorldBanner::_start_item(const eng::Dict& item) {
    _label->set_text(eng::text(item, "text"));
    _label->set_font_color(item.has("color") ? WorldAnnounce::item_color(item) : DEFAULT_COLOR);
    _text_width = eng::fonts::measure_width(_label->get_text(), _label->font()) + TEXT_PAD;
    _offset = _strip_width();
    _label->set_size({_text_width, BANNER_H});
    _label->set_position({_offset, 0.0f});
    _playing = true;
    show();
    set_process(true);
}

void WorldBanner::_process(double delta) {
    if (_playing) {
        // Scaled by the frame time, so the pace is the same at any frame rate: a 1024 px strip and
        // a 208 px text take 1232 / 130, about 9.5 s.
        _offset -= SPEED * float(delta);
        _label->set_position({_offset, 0.0f});
        if (_offset + _text_width > 0.0f) return;
        // The text's right end has passed the strip's left edge.
        _playing = false;
        _label->set_text({});
        _text_width = 0.0f;
        _gap_timer = GAP;
        hide();
        return;
    }
    _gap_timer -= delta;
    if (_gap_timer > 0.0) return;
    _gap_timer = 0.0;
    WorldAnnounce* queue = _queue();
    const eng::Dict item = queue ? queue->take_next() : eng::Dict();
    if (item.empty()) {
        hide();
        set_process(false);
        return;
    }
    _start_item(item);
}

}  // namespace game
