#pragma once
// Pieces the pet warehouse and the pet keeper's screen share: the label and badge makers,
// the small framed button and the "✕", the search field, the per-type avatar cache and the
// dimmed look of a dead pet.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/ui/texture.h"
#include "engine/ui/types.h"

namespace game {
class Player;
}
namespace eng::ui {
class Button;
class LineEdit;
class Control;
class Label;
class TextureRect;
}  // namespace eng::ui

namespace game::pet_screen_widgets {

/// A dead (or recalled) pet's avatar: grey and translucent.
constexpr eng::ui::Color DIMMED{0.55f, 0.55f, 0.55f, 0.8f};
constexpr eng::ui::Color SHADOW{0, 0, 0, 1};

/// A label that ignores the pointer; with a shadow it carries a black drop shadow 1 px down and right.
eng::ui::Label* label(eng::ui::Control& parent, const std::string& text, int size, eng::ui::Color colour,
                      bool shadow = true, const std::string& name = {});
/// A pointer-ignoring label without shadow; an outline of its own colour when `outline` > 0.
eng::ui::Label* badge(eng::ui::Control& parent, const std::string& text, int size, eng::ui::Color colour,
                      int outline = 0, const std::string& name = {});
/// A small framed button with a filled background that never takes keyboard focus, at least
/// `width` wide and `height` high.
eng::ui::Button* button(eng::ui::Control& parent, const std::string& text, float width = 0, float height = 0,
                        const std::string& name = {});
/// A search field ("搜索 名字 / 种类", with a clear button); like every text field it holds
/// the keyboard while focused and has the long-press edit menu.
eng::ui::LineEdit* search_field(eng::ui::Control& parent, const std::string& name, float width);
/// A small "✕" (at least 22 × 20) without background or border in any state: light red
/// text, a stronger red when hovered or pressed, a dark outline, never focused.
eng::ui::Button* x_button(eng::ui::Control& parent, const std::string& tooltip, const std::string& name);
/// A dark red fill for buttons that cannot be undone.
void make_dangerous(eng::ui::Button& button);
/// A square avatar of the type's icon (aspect kept, centred), ignoring the pointer.
eng::ui::TextureRect* avatar(eng::ui::Control& parent, eng::ui::TexturePtr texture, float side, bool dimmed = false);

/// Pet type icons by type id, loaded on first use; a missing file is remembered as none.
class AvatarCache {
public:
    eng::ui::TexturePtr get(const std::string& type_id);
    size_t size() const { return cache_.size(); }

private:
    std::map<std::string, eng::ui::TexturePtr> cache_;
};

}  // namespace game::pet_screen_widgets
