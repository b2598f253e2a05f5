#pragma once
// The performance overlay ("PerfHud"): four light-green lines in the lower-left corner with
// the frame rate, the last frame's draw calls, objects and triangles, and the CPU time of
// the last frame step and physics step. Shown only while the `debug_hud` setting is on; it
// refreshes its text four times a second and takes no pointer input.

#include <cstdint>
#include <string>

#include "engine/ui/control.h"

namespace eng::ui {
class Label;
}

namespace game {

class PerfHud : public eng::ui::Control {
public:
    static constexpr const char* NODE_NAME = "PerfHud";
    static constexpr double REFRESH = 0.25;
    static constexpr float MARGIN = 12;
    static constexpr int FONT_SIZE = 15;
    static constexpr eng::ui::Color C_TEXT{0.72f, 0.95f, 0.72f, 1.0f};

    PerfHud();
    const char* kind() const override { return "PerfHud"; }

    void set_enabled(bool on);
    bool is_enabled() const { return enabled_; }
    /// The four lines now, from the tree's and the renderer's figures.
    std::string compose() const;
    const std::string& text() const;
    /// How many times the text was written (tests).
    int refreshes() const { return refreshes_; }

    /// "999", "15k", "1000k", "2.4M".
    static std::string compact(int64_t count);

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    void refresh_text();

    eng::ui::Label* label_ = nullptr;
    bool enabled_ = false;
    double acc_ = 0.0;
    int refreshes_ = 0;
};

}  // namespace game
