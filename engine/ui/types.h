#pragma once
// Small value types of the UI toolkit: colours, rectangles, the 2D transform
// of a control, and the enums that controls are configured with.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/common.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace eng::ui {

/// Red, green, blue, opacity in 0..1.
using Color = glm::vec4;

/// A colour from "#rrggbb", "#rrggbbaa", "rrggbb" or "#rgb"; `ok` false (and white) when it is none of these.
Color color_from_hex(std::string_view hex, bool* ok = nullptr);
/// "rrggbb" (six lower-case hex digits, no '#') of a colour.
std::string color_to_hex(Color c);

struct Rect2 {
    glm::vec2 position{0};
    glm::vec2 size{0};

    Rect2() = default;
    Rect2(glm::vec2 p, glm::vec2 s) : position(p), size(s) {}
    Rect2(float x, float y, float w, float h) : position(x, y), size(w, h) {}

    glm::vec2 end() const { return position + size; }
    glm::vec2 center() const { return position + size * 0.5f; }
    bool has_point(glm::vec2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
    }
    bool has_area() const { return size.x > 0 && size.y > 0; }
    Rect2 intersection(const Rect2& o) const {
        glm::vec2 a = glm::max(position, o.position), b = glm::min(end(), o.end());
        return Rect2(a, glm::max(b - a, glm::vec2(0)));
    }
    bool intersects(const Rect2& o) const { return intersection(o).has_area(); }
    Rect2 grow(float by) const { return Rect2(position - by, size + 2 * by); }
    bool operator==(const Rect2&) const = default;
};

/// A control's placement relative to the canvas: p' = origin + scale * p (pivot and scale, no rotation).
struct Xform {
    glm::vec2 origin{0};
    glm::vec2 scale{1};
    glm::vec2 apply(glm::vec2 p) const { return origin + scale * p; }
    glm::vec2 inverse(glm::vec2 p) const { return (p - origin) / scale; }
    Rect2 apply(const Rect2& r) const { return Rect2(apply(r.position), r.size * scale); }
    Xform operator*(const Xform& child) const { return {apply(child.origin), scale * child.scale}; }
};

/// How a control takes pointer input: Stop takes it and ends it there, Pass takes it and lets the parent
/// see it too, Ignore lets it through to what lies beneath.
enum class MouseFilter { Stop, Pass, Ignore };

/// Size flags of a control inside a container.
enum SizeFlags : int {
    SIZE_SHRINK_BEGIN = 0,
    SIZE_FILL = 1,
    SIZE_EXPAND = 2,
    SIZE_EXPAND_FILL = 3,
    SIZE_SHRINK_CENTER = 4,
    SIZE_SHRINK_END = 8,
};

enum class FocusMode { None, Click, All };
enum class CursorShape { Arrow, IBeam, PointingHand, Cross, Wait, Busy, Drag, CanDrop, Forbidden, Move, HSize, VSize };
enum class GrowDirection { Begin, End, Both };
enum class HAlign { Left, Center, Right, Fill };
enum class VAlign { Top, Center, Bottom, Fill };

/// Anchor presets, as in common toolkits.
enum class LayoutPreset {
    TopLeft, TopRight, BottomLeft, BottomRight,
    CenterLeft, CenterTop, CenterRight, CenterBottom, Center,
    LeftWide, TopWide, RightWide, BottomWide, VCenterWide, HCenterWide,
    FullRect,
};

}  // namespace eng::ui
