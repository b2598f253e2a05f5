#pragma once
// The rising, fading texts over units (damage numbers, heals, "禁疗"...). Many show every
// second of a fight, so their labels are kept: each parent of units gets one holder node
// whose labels are shown for one text, moved and faded each frame, and hidden when done,
// ready for the next text. Nothing is made or freed per text once the holder has enough.

#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace eng {
class Label3D;
class Node;
}  // namespace eng

namespace game::floating_text_pool {

/// The holder's name under the units' parent.
inline constexpr std::string_view HOLDER_NAME = "FloatingTexts";
/// The tallest an overhead label (a name, hit points, a bubble) is drawn on the screen, in
/// pixels: at the camera's usual distances a label stays below it; a body right by the
/// camera keeps its name at this size instead of growing over the view.
inline constexpr float OVERHEAD_LABEL_MAX_PX = 64.0f;

struct Text {
    std::string_view text;
    int font_size = 72;
    int outline = 16;
    glm::vec4 colour{1.0f};
    float pixel_size = 0.005f;
    /// Where it starts, in world space.
    glm::vec3 start{0.0f};
    /// How far it rises over its life: in the parent's space, or in world space when `world_rise`.
    glm::vec3 rise{0.0f};
    bool world_rise = false;
    double seconds = 1.0;
};

/// Shows a text under `parent` (in its holder, made on first use): it moves from `start` by
/// `rise` and fades from its colour's alpha to 0 in `seconds`, then hides. Steps with the
/// frames also while nodes are paused, the way tweens do. Null without a parent in a tree.
eng::Label3D* show(eng::Node* parent, const Text& text);

/// The texts showing under `parent` now, oldest first (replaces `out`'s contents).
void showing(const eng::Node* parent, std::vector<eng::Label3D*>& out);
std::vector<eng::Label3D*> showing(const eng::Node* parent);

}  // namespace game::floating_text_pool
