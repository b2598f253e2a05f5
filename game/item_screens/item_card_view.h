#pragma once
// The widgets the item information card is shown in, under the bag of the inventory and of
// the pet detail window: a scroll of fixed height holding the name line and the stats block
// (rich text, wrapped to the width) with the plain type line between them. What they say is
// item_card.h's.

namespace eng::ui {
class Control;
class Label;
class RichTextLabel;
class ScrollContainer;
}  // namespace eng::ui

namespace game::item_card {

struct View {
    eng::ui::ScrollContainer* scroll = nullptr;
    eng::ui::RichTextLabel* name = nullptr;
    eng::ui::Label* type = nullptr;
    eng::ui::RichTextLabel* stats = nullptr;
};

/// Adds the card's scroll, `height` tall, under `parent`, its stats block named `stats_name`;
/// none of its texts takes the pointer.
View add_view(eng::ui::Control& parent, float height, const char* stats_name);

}  // namespace game::item_card
