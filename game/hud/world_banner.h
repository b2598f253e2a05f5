#pragma once
// The scrolling world banner of the player's HUD: a translucent strip across the middle
// 80 % of the screen, its top at 25 % of the height, that scrolls the world announcement
// queue's items from right to left one at a time, hidden between items and while the
// queue is empty. It ignores pointer input and clips its text. Named `WorldBanner`.

#include <string>

#include "engine/core/var.h"
#include "engine/ui/containers.h"
#include "engine/ui/types.h"

namespace eng::ui {
class Label;
}

namespace game {

class WorldAnnounce;

class WorldBanner : public eng::ui::Panel {
public:
    static constexpr float TOP_ANCHOR = 0.25f;
    static constexpr float SIDE_ANCHOR = 0.1f;
    static constexpr float BANNER_H = 34.0f;
    static constexpr float SPEED = 130.0f;
    static constexpr int FONT_SIZE = 22;
    static constexpr double GAP = 2.0;
    static constexpr eng::ui::Color DEFAULT_COLOR{1.0f, 0.92f, 0.55f, 1.0f};
    static constexpr eng::ui::Color BG_COLOR{0.0f, 0.0f, 0.0f, 0.38f};
    static constexpr float BG_RADIUS = 8.0f;
    /// Room kept after the text's measured width.
    static constexpr float TEXT_PAD = 8.0f;

    WorldBanner();

    bool is_playing() const { return _playing; }
    std::string current_text() const;
    float text_offset_x() const { return _offset; }
    float text_width() const { return _text_width; }
    static eng::ui::Color bg_color() { return BG_COLOR; }

    void _ready() override;
    void _process(double delta) override;

private:
    eng::ui::Label* _label = nullptr;
    float _text_width = 0.0f;
    float _offset = 0.0f;
    bool _playing = false;
    double _gap_timer = 0.0;

    WorldAnnounce* _queue() const;
    float _strip_width() const;
    void _start_item(const eng::Dict& item);
    void _on_pushed();
};

}  // namespace game
