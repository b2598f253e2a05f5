/*
 * Builds the widget tree of the item card and hands back pointers to the parts its owner fills.
 * Everything hangs under one scroll, in a column that runs name, type, stats, and no text is set
 * here. The two rich text labels share one helper, so they wrap and size alike.
 */
#include "game/item_screens/item_card_view.h"

#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "game/hud/screen_frame.h"

namespace game::item_card {

namespace {

constexpr int NAME_AND_STATS_FONT = 15;
constexpr int TYPE_FONT = 14;

// The label grows with its text and does not scroll by itself; the surrounding scroll moves all
// three texts together.
eng::ui::RichTextLabel* add_rich(eng::ui::Control& parent, const char* name) {
    auto* label = parent.make_child<eng::ui::RichTextLabel>(name);
    label->set_fit_content(true);
    label->scroll_active = false;
    label->set_autowrap(true);
    label->set_h_size_flags(eng::ui::SIZE_EXPAND_FILL);
    label->mouse_filter = eng::ui::MouseFilter::Ignore;
    label->set_font_size(NAME_AND_STATS_FONT);
    return label;
}

}  // namespace

View add_view(eng::ui::Control& parent, float height, const char* stats_name) {
    using namespace eng::ui;
    View view;
    view.scroll = parent.make_child<ScrollContainer>("InfoScroll");
    view.scroll->set_custom_minimum_size({0, height});
    // With no sideways scrolling the column keeps to the width of the scroll, and long lines wrap
    // instead.
    view.scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    view.scroll->vertical_scroll_mode = ScrollMode::Auto;
    VBoxContainer* texts = screen_frame::add_column(*view.scroll, "InfoTexts", 4);
    texts->set_h_size_flags(SIZE_EXPAND_FILL);
    view.name = add_rich(*texts, "InfoName");
    view.type = texts->make_child<Label>("InfoType");
    view.type->set_autowrap_mode(AutowrapMode::Word);
    view.type->set_h_size_flags(SIZE_EXPAND_FILL);
    view.type->mouse_filter = MouseFilter::Ignore;
    view.type->set_font_size(TYPE_FONT);
    view.stats = add_rich(*texts, stats_name);
    return view;
}

}  // namespace game::item_card
