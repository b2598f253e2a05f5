#pragma once
// The controls guide ("OperationGuide"): one full-screen picture explaining the controls,
// over a near-black mask, on its own layer above the HUD and every screen. It fades in when
// opened and out on any press; while shown it takes every pointer event, so the press that
// closes it reaches nothing beneath. It is not one of the player's screens: it locks no play
// and closes nothing.

#include <memory>

#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"

namespace eng {
class Tween;
}
namespace eng::ui {
class ColorRect;
class TextureRect;
}  // namespace eng::ui

namespace game {

class OperationGuide : public eng::ui::Control, public OperationGuideView {
public:
    static constexpr const char* NODE_NAME = "OperationGuide";
    static constexpr const char* LAYER_NAME = "GuideLayer";
    static constexpr int LAYER = 200;
    static constexpr const char* PICTURE = "asserts/UI/operation_guide.png";
    static constexpr float MASK_ALPHA = 0.94f;
    static constexpr eng::ui::Color MASK_COLOR{0.02f, 0.02f, 0.03f, MASK_ALPHA};
    static constexpr float SCREEN_MARGIN = 12;
    static constexpr double FADE_IN = 0.16;
    static constexpr double FADE_OUT = 0.1;

    OperationGuide();
    const char* kind() const override { return "OperationGuide"; }

    /// Shows the guide, fading in from transparent (nothing before it is in the tree).
    void open_panel() override;
    /// Fades out, then hides.
    void close() override;
    /// Shown and not closing.
    bool is_open() const override { return is_visible() && !closing_; }
    bool closing() const { return closing_; }
    eng::ui::TextureRect* picture() const { return picture_; }

protected:
    void _gui_input(eng::InputEvent& event) override;

private:
    void fade_to(float alpha, double seconds, bool hide_after);

    eng::ui::ColorRect* mask_ = nullptr;
    eng::ui::TextureRect* picture_ = nullptr;
    std::shared_ptr<eng::Tween> fade_;
    bool closing_ = false;
};

}  // namespace game
