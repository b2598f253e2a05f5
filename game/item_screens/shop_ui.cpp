/*
 * Draws a giver's shop and passes its trades on to the player. `build` makes the fixed widgets
 * once; `refresh` then refills the goods and recycle lists from the shop tables and the bag after
 * a trade. What was sold sits in one visit record shared by all instances, which `sell` fills,
 * `buy_back` empties entry by entry and `finish_visit` drops. The main panel and the sold dialog
 * take turns on screen, while the item card opens over either of them.
 */
#include "game/item_screens/shop_ui.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/hud_images.h"
#include "game/hud/message_log.h"
#include "game/hud/side_buttons.h"
#include "game/hud/ui_widgets.h"
#include "game/item_screens/modal_dialog.h"
#include "game/items/item_db.h"
#include "game/items/item_display.h"
#include "game/items/set_db.h"
#include "game/items/shop_system.h"
#include "game/player/player.h"
#include "game/hud/screen_frame.h"

namespace game {

namespace {

using namespace eng::ui;

constexpr Color GOLD_TEXT{1.0f, 0.85f, 0.35f, 1.0f};
constexpr Color TITLE_COLOR{1.0f, 0.9f, 0.6f, 1.0f};
constexpr Color PLAIN{0.9f, 0.9f, 0.92f, 1.0f};
constexpr Color PRICE{0.55f, 0.95f, 0.55f, 1.0f};
constexpr Color WARNING{1.0f, 0.66f, 0.26f, 1.0f};
constexpr Color DANGER_FILL{0.62f, 0.13f, 0.13f, 1.0f};
constexpr Color DANGER_HOVER{0.78f, 0.24f, 0.24f, 1.0f};
constexpr Color DANGER_BORDER{1.0f, 0.55f, 0.55f, 1.0f};
constexpr Color DANGER_TEXT{1.0f, 0.94f, 0.94f, 1.0f};
constexpr float FRAME_MARGIN = 40;
constexpr float ICON_SIZE = 40;
/// Room left beside a list for its scroll bar.
constexpr int SCROLL_BAR_ROOM = 18;

constexpr const char* HINT =
    "卖给俺的东西按优惠价收：1 级价 × 装备等级 × 折扣（箭矢 / 药水按支、个计价，不看等级）。关店时会再给你最后一次机会，把这次卖给俺的东西原价买回去。";
constexpr const char* SOLD_WARNING =
    "点「不卖了」按原回收价买回（要多花刚才那笔钱）。\n点「再看看」先回商店接着逛，清单一直留着；点「结束交易」或右上角「×」之后，剩下的东西就被俺带走啦，再也找不回来。";

/// The visit: the giver whose shop it is and what was sold to him since it began.
struct Visit {
    // Remains set after a visit is finished; `open_shop` compares it with the next giver.
    std::string giver;
    // One entry for each distinct item, in the order of first sale. An entry keeps the unit price
    // paid, and that is the price asked when it is bought back.
    std::vector<ShopUI::SoldEntry> sold;
    // False from the first sale until the visit is finished. While it is false, opening the same
    // giver's shop again keeps the list.
    bool settled = true;
    // Last entry id handed out. Ids start at 1 and are not reused within a visit, so a row's
    // button can't hit a different entry after others were removed.
    int64_t seq = 0;
};

// A single static record, so the list outlives the screen: a ShopUI built later goes on with the
// same visit.
Visit& visit() {
    static Visit v;
    return v;
}

// Makes a button in the shared action style that takes no keyboard focus. The tooltip is left
// alone when none is given.
Button* action(Control& parent, const std::string& name, const std::string& text, const char* tooltip = nullptr) {
    auto* b = parent.make_child<Button>(name, text);
    ui_widgets::apply_action_button_style(*b);
    b->focus_mode = FocusMode::None;
    if (tooltip) b->tooltip_text = tooltip;
    return b;
}

/// The look of the two controls that finish a visit.
void apply_danger_style(Button& b) {
    b.add_theme_stylebox_override("normal", make_flat_style(DANGER_FILL, 6, 2, DANGER_BORDER, 12, 5));
    b.add_theme_stylebox_override("hover", make_flat_style(DANGER_HOVER, 6, 2, DANGER_BORDER, 12, 5));
    b.add_theme_stylebox_override("pressed", make_flat_style(DANGER_HOVER, 6, 2, DANGER_BORDER, 12, 5));
    b.add_theme_stylebox_override("hover_pressed", make_flat_style(DANGER_HOVER, 6, 2, DANGER_BORDER, 12, 5));
    for (const char* key : {"font_color", "font_hover_color", "font_pressed_color", "font_hover_pressed_color", "font_focus_color"})
        b.add_theme_color_override(key, DANGER_TEXT);
}

// The label ignores the mouse, so presses and drags on the text go to what lies under it.
Label* text_label(Control& parent, const std::string& name, std::string text, int size = 16, Color color = PLAIN) {
    Label* l = ui_widgets::add_label(parent, name, std::move(text), size, color);
    l->mouse_filter = MouseFilter::Ignore;
    return l;
}

/// The type's icon on a button, or the first character of its name when it has none.
Button* icon_button(Control& parent, const std::string& type, IconCache& icons) {
    Button* b = action(parent, "Icon", "", "点击查看物品信息");
    b->set_custom_minimum_size({ICON_SIZE, ICON_SIZE});
    if (auto tex = icons.get(item_db::get_equip_icon(type))) {
        b->set_icon(tex);
        b->expand_icon = true;
    } else {
        const std::string name = item_db::get_equip_name(type);
        // Takes the whole first character, not its first byte. In UTF-8 the following bytes of a
        // character have the form 10xxxxxx, so n moves on while it meets them: for a name starting
        // with a three-byte Chinese character it goes 1, 2, 3 and stops. An empty name leaves the
        // button without text.
        size_t n = name.empty() ? 0 : 1;
        while (n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) ++n;
        b->set_text(name.substr(0, n));
    }
    return b;
}

// A vertical list that can also be pulled with the mouse and takes the height left over in its
// column.
ScrollContainer* drag_scroll(Control& parent, const std::string& name) {
    auto* s = parent.make_child<ScrollContainer>(name);
    s->horizontal_scroll_mode = ScrollMode::Disabled;
    s->drag_with_mouse = true;
    s->set_v_size_flags(SIZE_EXPAND_FILL);
    return s;
}

/// " Lv.%d", or nothing for a consumable.
std::string level_part(const std::string& type, const eng::Dict& stats) {
    if (item_db::is_consume(type)) return {};
    return eng::format(" Lv.%d", item_db::get_stats_level(stats));
}

/// What this shop pays for one such item; an item without stats is priced by its type.
int64_t unit_price(const std::string& type, const eng::Dict& stats, const std::string& giver) {
    // The price is worked out from a stats record, so an item without one is given a minimal
    // record holding just its type.
    return shop_system::recycle_price(stats.empty() ? eng::Dict{{"type", type}} : stats, giver);
}

// Multiplies counts and prices without overflow. A factor of zero or less gives 0; a product that
// would pass INT64_MAX gives INT64_MAX. The check divides first because signed overflow is
// undefined in C++. For a = 30 and b = 40 the bound is far away and the result is 1200.
int64_t saturating_mul(int64_t a, int64_t b) {
    if (a <= 0 || b <= 0) return 0;
    return a > INT64_MAX / b ? INT64_MAX : a * b;
}

int64_t sold_total_gold() {
    int64_t sum = 0;
    for (const ShopUI::SoldEntry& e : visit().sold) {
        const int64_t part = saturating_mul(e.unit, e.count);
        // The sum is never negative, so INT64_MAX - sum can't overflow and the comparison shows
        // whether the next part still fits.
        sum = part > INT64_MAX - sum ? INT64_MAX : sum + part;
    }
    return sum;
}

}  // namespace

ShopUI::ShopUI() : Control(NAME) {}
ShopUI::~ShopUI() = default;

// ---- the visit ----------------------------------------------------------------------------------

const std::string& ShopUI::visit_giver() { return visit().giver; }
// Refers to the live list: selling, buying back or ending the visit changes it under the caller,
// so copy it to keep it.
const std::vector<ShopUI::SoldEntry>& ShopUI::sold_entries() { return visit().sold; }
bool ShopUI::visit_settled() { return visit().settled; }
// Puts the shared record back to its initial state: no giver, no entries, settled, ids from 1
// again. No widget is redrawn by this.
void ShopUI::reset_visit() { visit() = Visit{}; }
const std::string& ShopUI::giver_id() const { return visit().giver; }

// ---- texts --------------------------------------------------------------------------------------

std::string ShopUI::stats_text(const std::string& type, const eng::Dict& stats) {
    std::string entries;
    for (const item_display::StatLine& line : item_display::stat_lines()) {
        const double value = item_display::stat_value(stats, line.key);
        // Leaves out lines flagged `card_only` and values that are zero apart from floating-point
        // noise: 0.00005 is dropped, 0.01 is shown.
        if (line.card_only || std::fabs(value) < 0.0001) continue;
        if (!entries.empty()) entries += "  ";
        entries += eng::format("[color=%s]%s[/color]", STAT_COLOR,
                               item_display::stat_text(line, value, item_display::PercentStyle::SignedRounded));
    }
    std::string out;
    if (!item_db::is_consume(type)) out += eng::format("等级: Lv.%d\n", item_db::get_stats_level(stats));
    // The heading is written even without any entry, followed by the word for "none".
    out += "属性: " + (entries.empty() ? std::string("无") : entries);
    const std::string set_id = item_db::get_equip_set_id(type);
    if (!set_id.empty()) {
        out += eng::format("\n[color=%s]%s（%d 件）：%s[/color]", SET_COLOR, set_db::get_set_name(set_id),
                           set_db::get_set_pieces(set_id).size(), item_display::set_piece_names(set_id));
        std::vector<int64_t> tiers = set_db::get_set_tiers(set_id);
        // The tiers are sorted so that the bonuses read from the smallest set size up, whatever
        // order the table gives: 4, 2 becomes 2, 4.
        std::sort(tiers.begin(), tiers.end());
        for (const int64_t tier : tiers) {
            const std::string desc = set_db::get_set_bonus_desc(set_id, tier);
            // A tier without a description gets no line.
            if (!desc.empty()) out += eng::format("\n[color=%s]  %d 件套：%s[/color]", SET_COLOR, tier, desc);
        }
    }
    return out;
}

// The text of the card's name label. An item of a set has the set's name in colour markup before
// its own, so the target must be a rich text label. A count below 1 is shown as ×1.
std::string ShopUI::name_line(const std::string& type, int64_t count) {
    const std::string name = item_db::get_equip_name(type);
    const int64_t n = std::max<int64_t>(1, count);
    const std::string set_id = item_db::get_equip_set_id(type);
    if (!set_id.empty())
        return eng::format("[color=%s]%s[/color] %s ×%d", SET_COLOR, set_db::get_set_name(set_id), name, n);
    return eng::format("%s ×%d", name, n);
}

std::string ShopUI::type_line(const std::string& type) {
    return eng::format("类型: %s    %s", item_display::slot_desc(item_db::get_equip_slot(type)), item_db::get_equip_desc(type));
}

// The label names just the limits that exist; a limit of 0 means there is none. With a total limit
// of 5, 2 bought and no weekly limit, the bracket holds 5 and 2 alone. Without a player the bought
// counts read 0.
std::string ShopUI::goods_label(int64_t i) const {
    const std::string& giver = visit().giver;
    const std::string name = item_db::get_equip_name(shop_system::good_type(giver, i));
    const int64_t c = shop_system::good_count(giver, i);
    const int64_t l = shop_system::buy_limit(giver, i);
    const int64_t w = shop_system::buy_limit_weekly(giver, i);
    Player* p = player.get();
    const int64_t b = p ? p->shop_bought_count(giver, i) : 0;
    const int64_t wb = p ? p->shop_bought_weekly_count(giver, i) : 0;
    if (l > 0 && w > 0) return eng::format("%s ×%d（限购 %d，已购 %d；每周限购 %d，本周已购 %d）", name, c, l, b, w, wb);
    if (l > 0) return eng::format("%s ×%d（限购 %d，已购 %d）", name, c, l, b);
    if (w > 0) return eng::format("%s ×%d（每周限购 %d，本周已购 %d）", name, c, w, wb);
    return eng::format("%s ×%d", name, c);
}

// ---- building -----------------------------------------------------------------------------------

void ShopUI::_ready() {
    Control::_ready();
    screen_frame::make_full_view(*this);
    build();
}

void ShopUI::build() {
    // The widgets are made once. The flag also guards the methods that use the widget pointers,
    // which are null before this has run.
    if (built_) return;
    built_ = true;
    // The default title stands until `refresh` puts in the giver's own.
    const screen_frame::Frame frame = screen_frame::add_frame(*this, std::string(shop_system::DEFAULT_TITLE), {.margin = {FRAME_MARGIN, FRAME_MARGIN}});
    main_ = frame.panel;
    VBoxContainer* outer = frame.column;
    HBoxContainer* header = frame.title_row;
    title_ = frame.title;
    gold_ = text_label(*header, "Gold", "金币 0", 18, GOLD_TEXT);
    gold_->set_h_size_flags(SIZE_EXPAND_FILL);
    close_ = header->add_child(ui_widgets::make_close_button());
    close_->pressed.connect([this] { close_pressed(); }, this);

    Label* hint = text_label(*outer, "Hint", HINT, 14, TITLE_COLOR);
    hint->set_autowrap_mode(AutowrapMode::Char);
    hint->set_h_size_flags(SIZE_EXPAND_FILL);

    auto* pending = outer->make_child<HBoxContainer>("Pending");
    pending_ = pending;
    pending->set_separation(12);
    action(*pending, "Open", "查看回收清单", "打开本次卖给俺的东西，可以按原价买回")->pressed.connect([this] { open_sold_dialog(); }, this);
    pending_label_ = text_label(*pending, "Label", "", 16, WARNING);
    // Shown by `update_pending` as soon as something has been sold.
    pending->hide();

    scroll_ = drag_scroll(*outer, "Scroll");
    auto* margin = scroll_->make_child<MarginContainer>("Margin");
    margin->set_margins(0, 0, SCROLL_BAR_ROOM, 0);
    margin->set_h_size_flags(SIZE_EXPAND_FILL);
    margin->mouse_filter = MouseFilter::Pass;
    auto* body = margin->make_child<VBoxContainer>("Body");
    body->set_h_size_flags(SIZE_EXPAND_FILL);
    body->set_separation(6);
    text_label(*body, "GoodsTitle", "出售", 18, TITLE_COLOR);
    goods_ = body->make_child<VBoxContainer>("Goods");
    goods_->set_separation(4);
    body->make_child<HSeparator>("Sep");
    text_label(*body, "RecycleTitle", "回收（背包里未加锁的物品）", 18, TITLE_COLOR);
    recycle_ = body->make_child<VBoxContainer>("Recycle");
    recycle_->set_separation(4);

    build_sold_dialog();
    build_card();
}

void ShopUI::build_card() {
    card_ = make_child<ModalDialog>("ItemCard");
    card_->setup("", {420, 200});
    eng::Node* title_row = card_->title_label()->parent();
    // The card's name needs colour markup, which the dialog's plain title label does not render.
    // That label is hidden and a rich text label takes its place in the row.
    card_->title_label()->hide();
    auto* icon = title_row->make_child<TextureRect>("CardIcon");
    // New children are appended after the close button, so the icon is moved to place 0 and the
    // name to place 1. The row then reads icon, name, close button.
    title_row->move_child(icon, 0);
    icon->set_custom_minimum_size({48, 48});
    icon->expand_mode = ExpandMode::IgnoreSize;
    icon->stretch_mode = StretchMode::KeepAspectCentered;
    card_icon_ = icon;
    auto* name = title_row->make_child<RichTextLabel>("CardName");
    title_row->move_child(name, 1);
    name->set_fit_content(true);
    name->set_autowrap(true);
    name->set_h_size_flags(SIZE_EXPAND_FILL);
    // The rich texts let the pointer through, as the plain labels do.
    name->mouse_filter = MouseFilter::Ignore;
    card_name_ = name;
    card_type_ = text_label(*card_->content(), "TypeLine", "", 15);
    card_type_->set_autowrap_mode(AutowrapMode::Char);
    card_type_->set_h_size_flags(SIZE_EXPAND_FILL);
    auto* stats = card_->content()->make_child<RichTextLabel>("Stats");
    stats->set_fit_content(true);
    stats->set_autowrap(true);
    stats->set_h_size_flags(SIZE_EXPAND_FILL);
    stats->mouse_filter = MouseFilter::Ignore;
    card_stats_ = stats;
    card_->hide();
}

void ShopUI::build_sold_dialog() {
    // Clicking beside the card does nothing here: only its buttons end or leave the list.
    auto* layer = make_child<Control>("SoldDialog");
    sold_layer_ = layer;
    layer->set_full_rect();
    // Stops presses beside the card, so they don't reach anything beneath while the list is open.
    layer->mouse_filter = MouseFilter::Stop;
    auto* dim = layer->make_child<ColorRect>("Dim", Color(0, 0, 0, 0.6f));
    dim->set_full_rect();
    dim->mouse_filter = MouseFilter::Ignore;
    auto* center = layer->make_child<CenterContainer>("Center");
    center->set_full_rect();
    center->mouse_filter = MouseFilter::Ignore;
    auto* card = center->make_child<PanelContainer>("Card");
    card->set_custom_minimum_size({560, 420});
    auto style = make_flat_style(screen_frame::FILL, 10, 2, screen_frame::BORDER);
    style->set_content_margin_all(14);
    card->add_theme_stylebox_override("panel", style);
    card->mouse_filter = MouseFilter::Stop;
    auto* column = card->make_child<VBoxContainer>("Column");
    column->set_separation(8);

    auto* header = column->make_child<HBoxContainer>("Header");
    Label* title = text_label(*header, "Title", "本次回收", 20, Color(1, 1, 1, 1));
    title->set_h_size_flags(SIZE_EXPAND_FILL);
    sold_close_ = action(*header, "Close", "×", "结束交易（剩下的东西再也找不回来）");
    sold_close_->set_custom_minimum_size({ui_widgets::CLOSE_SIZE, ui_widgets::CLOSE_SIZE});
    apply_danger_style(*sold_close_);
    // The red cross and the red finish button do the same thing: both end the visit and give up
    // what is left in the list. Only the plain button beside them returns to the shop.
    sold_close_->pressed.connect([this] { finish_visit(); }, this);

    sold_total_ = text_label(*column, "Total", "", 16, GOLD_TEXT);
    ScrollContainer* scroll = drag_scroll(*column, "Scroll");
    scroll->set_custom_minimum_size({0, 220});
    auto* rows_margin = scroll->make_child<MarginContainer>("Margin");
    rows_margin->set_margins(0, 0, SCROLL_BAR_ROOM, 0);
    rows_margin->set_h_size_flags(SIZE_EXPAND_FILL);
    rows_margin->mouse_filter = MouseFilter::Pass;
    sold_rows_ = rows_margin->make_child<VBoxContainer>("Rows");
    sold_rows_->set_h_size_flags(SIZE_EXPAND_FILL);
    sold_rows_->set_separation(4);

    Label* warning = text_label(*column, "Warning", SOLD_WARNING, 14, WARNING);
    warning->set_autowrap_mode(AutowrapMode::Char);
    warning->set_h_size_flags(SIZE_EXPAND_FILL);

    auto* buttons = column->make_child<HBoxContainer>("Buttons");
    buttons->alignment = BoxAlignment::End;
    buttons->set_separation(12);
    sold_back_ = action(*buttons, "Back", "再看看", "先不结算，回商店继续逛（清单一直留着）");
    sold_back_->pressed.connect([this] { keep_browsing(); }, this);
    sold_finish_ = action(*buttons, "Finish", "结束交易", "结束交易（没买回的东西再也找不回来）");
    apply_danger_style(*sold_finish_);
    sold_finish_->pressed.connect([this] { finish_visit(); }, this);
    layer->hide();
}

// Takes the rows out at once but destroys them later. A refresh is often started by a button
// inside one of these rows, and freeing that button while its `pressed` signal is still running
// would destroy the handler under its own feet.
void ShopUI::retire_children(Control& box) {
    while (box.child_count() > 0) retired_.push_back(box.remove_child(box.child(0)));
    // The deferred call clears everything retired so far, so several rebuilds in a row are covered
    // by the first one. The reference turns null if the screen is destroyed before the call.
    // Outside a tree the rows wait in `retired_`.
    if (eng::SceneTree* t = tree()) {
        const eng::NodeRef<ShopUI> self(this);
        t->call_deferred([self] {
            if (ShopUI* ui = self.get()) ui->retired_.clear();
        });
    }
}

// ---- opening and refreshing ---------------------------------------------------------------------

void ShopUI::open_shop(const std::string& giver_id) {
    Visit& v = visit();
    if (v.giver != giver_id) {
        // Another giver: the last one's unsettled sales leave with him.
        const int64_t left = int64_t(v.sold.size());
        // The count must be taken before the list is cleared below. The notice appears only if
        // something was still open to buying back.
        if (!v.settled && left > 0)
            if (Player* p = player.get()) p->_show_toast(eng::format("交易结束：%d 件东西被俺带走啦", left));
    }
    // A new visit begins after a settled one or with another giver. Coming back to the same giver
    // with open sales keeps the list and its ids.
    if (v.settled || v.giver != giver_id) {
        v.sold.clear();
        v.seq = 0;
        v.settled = true;
    }
    // Set after the comparisons above, which still need the previous giver, and before `refresh`,
    // which reads the new one.
    v.giver = giver_id;
    // The shop may be opened before its widgets exist, hence the null checks; `refresh` returns
    // early in that case too.
    if (sold_layer_) sold_layer_->hide();
    if (main_) main_->show();
    // Every opening shows the goods for sale first, whatever list was read last time.
    if (scroll_) scroll_->set_v_scroll(0);
    refresh();
}

void ShopUI::refresh() {
    if (!built_) return;
    const std::string& giver = visit().giver;
    title_->set_text(shop_system::title(giver));
    if (Player* p = player.get()) gold_->set_text(eng::format("金币 %d", p->gold));
    // The card is closed because the samples and bag slots it was opened from are about to be
    // rebuilt.
    close_card();
    rebuild_goods();
    rebuild_recycle();
    update_pending();
    // The sold list is redrawn only while it is on screen; `open_sold_dialog` rebuilds it anyway
    // before showing it.
    if (sold_layer_->is_visible()) rebuild_sold_rows();
}

void ShopUI::rebuild_goods() {
    retire_children(*goods_);
    // Samples and goods share their index. They are made anew with the rows, so a card opened
    // twice between two refreshes shows the same stats.
    samples_.clear();
    const std::string& giver = visit().giver;
    const eng::Array goods = shop_system::goods(giver);
    if (goods.empty()) {
        text_label(*goods_, "Empty", "（空）", 15);
        return;
    }
    Player* p = player.get();
    for (int64_t i = 0; i < goods.size(); ++i) {
        const std::string type = shop_system::good_type(giver, i);
        const int64_t level = shop_system::good_level(giver, i);
        // A good without a type still gets an empty sample, or the later goods would be shown with
        // the wrong stats.
        samples_.push_back(type.empty() ? eng::Dict() : item_db::gen_item_stats(type, level, level));
        auto* row = goods_->make_child<HBoxContainer>(eng::format("Good%d", i));
        row->set_separation(10);
        icon_button(*row, type, icons_)->pressed.connect([this, i] { open_goods_card(i); }, this);
        Label* name = text_label(*row, "Name", goods_label(i));
        name->set_h_size_flags(SIZE_EXPAND_FILL);
        name->set_autowrap_mode(AutowrapMode::Char);
        text_label(*row, "Price", eng::format("%d 金币", shop_system::good_price(giver, i)), 16, PRICE)
            ->set_custom_minimum_size({90, 0});
        const int64_t l = shop_system::buy_limit(giver, i);
        const int64_t w = shop_system::buy_limit_weekly(giver, i);
        const int64_t b = p ? p->shop_bought_count(giver, i) : 0;
        const int64_t wb = p ? p->shop_bought_weekly_count(giver, i) : 0;
        // Either limit alone is enough to sell a good out: 5 of 5 in total closes it even if the
        // weekly limit has room. A limit of 0 is not checked.
        const bool sold_out = (l > 0 && b >= l) || (w > 0 && wb >= w);
        Button* buy = action(*row, "Buy", sold_out ? "已售罄" : "购买");
        buy->set_disabled(sold_out);
        buy->pressed.connect([this, i] { buy_once(i); }, this);
        Button* ten = action(*row, "Buy10", "买10", "连买 10 份（金币不够或限购满即停）");
        // Offered only when each existing limit has room for the full batch. With a limit of 12
        // and 3 bought, 9 remain, too few for ten, while the single purchase stays open. Gold is
        // not checked here.
        ten->set_disabled((l > 0 && l - b < BUY_TEN) || (w > 0 && w - wb < BUY_TEN));
        ten->pressed.connect([this, i] { buy_many(i, BUY_TEN); }, this);
    }
}

void ShopUI::rebuild_recycle() {
    retire_children(*recycle_);
    // Cleared together with the rows, so it always lists the slots on display and their counts.
    recycle_stacks_.clear();
    Player* p = player.get();
    if (!p) return;
    const std::string& giver = visit().giver;
    // Stops at the smaller of the capacity and the array's size, the same bounds `sell` checks
    // before it trades.
    const int64_t n = std::min<int64_t>(p->inventory_capacity, p->inventory.size());
    for (int64_t s = 0; s < n; ++s) {
        const eng::Var& entry = p->inventory[s];
        if (!entry.is_dict()) continue;
        const eng::Dict record = entry.as_dict();
        const std::string type = eng::text(record, "type");
        if (!shop_system::is_recyclable(eng::Var(type))) continue;
        const eng::Dict stats = eng::dict_of(record, "stats");
        // The lock may sit in the item's stats or on the bag record; either one keeps the item off
        // the list.
        if (item_db::is_stats_locked(stats) || eng::flag(record, "locked")) continue;
        const int64_t unit = unit_price(type, stats, giver);
        // An item this giver pays nothing for gets no row.
        if (unit <= 0) continue;
        // A record with a missing, zero or negative count is taken as one item.
        const int64_t held = std::max<int64_t>(1, eng::whole(record, "count", 1));
        recycle_stacks_.push_back({s, held});
        auto* row = recycle_->make_child<HBoxContainer>(eng::format("Recycle%d", s));
        row->set_separation(10);
        icon_button(*row, type, icons_)->pressed.connect([this, s] { open_recycle_card(s); }, this);
        const std::string name = item_db::get_equip_name(type) + level_part(type, stats);
        Label* label = text_label(*row, "Name", held > 1 ? eng::format("%s ×%d", name, held) : name);
        label->set_h_size_flags(SIZE_EXPAND_FILL);
        text_label(*row, "Price", eng::format("%d 金币/%s", unit, item_db::is_ammo(type) ? "支" : "件"), 16, PRICE)
            ->set_custom_minimum_size({110, 0});
        // With a single item this button would do the same as the next one, so it is left out.
        if (held > 1) action(*row, "SellOne", "卖 1")->pressed.connect([this, s] { sell(s, 1); }, this);
        // The count is the one seen when the row was built; `sell` limits it again to what the
        // slot holds at the time of the press.
        action(*row, "SellAll", "全卖")->pressed.connect([this, s, held] { sell(s, held); }, this);
    }
    if (recycle_stacks_.empty()) text_label(*recycle_, "Empty", "（空）", 15);
}

void ShopUI::update_pending() {
    const size_t n = visit().sold.size();
    // The bar shows only while there is something to buy back. The number counts entries, so a
    // stack sold as one entry counts once.
    pending_->set_visible(n > 0);
    pending_label_->set_text(eng::format("卖给俺的 %d 件还没结算，随时能按原价买回", int64_t(n)));
}

void ShopUI::rebuild_sold_rows() {
    retire_children(*sold_rows_);
    const Visit& v = visit();
    sold_total_->set_text(eng::format("这趟卖给俺 %d 件，共 %d 金币", int64_t(v.sold.size()), sold_total_gold()));
    if (v.sold.empty()) {
        text_label(*sold_rows_, "Empty", "（都买回来了，这里空啦）", 15);
        return;
    }
    for (const SoldEntry& e : v.sold) {
        // The buttons hold the entry's id, not its position or address, because both can change
        // when entries are added or removed.
        const int64_t id = e.id;
        auto* row = sold_rows_->make_child<HBoxContainer>(eng::format("Sold%d", id));
        row->set_separation(10);
        icon_button(*row, e.type, icons_)->pressed.connect([this, id] { open_sold_card(id); }, this);
        Label* name = text_label(*row, "Name", eng::format("%s%s ×%d", item_db::get_equip_name(e.type), level_part(e.type, e.stats), e.count));
        name->set_h_size_flags(SIZE_EXPAND_FILL);
        text_label(*row, "Gold", eng::format("%d 金币", saturating_mul(e.unit, e.count)), 16, PRICE);
        action(*row, "Buyback", "不卖了")->pressed.connect([this, id] { buy_back(id); }, this);
    }
}

// ---- the card -----------------------------------------------------------------------------------

void ShopUI::show_card(const std::string& type, eng::Dict stats, int64_t count, const std::vector<std::string>& price_lines) {
    if (!card_ || type.empty()) return;
    // Fills in stats for an item that carries none, at the player's level or at level 1 without a
    // player. The parameter is a copy, so the caller's record is untouched.
    if (stats.empty()) {
        const Player* p = player.get();
        stats = item_db::gen_item_stats(type, p ? p->level : 1);
    }
    card_icon_->set_texture(icons_.get(item_db::get_equip_icon(type)));
    card_name_->set_text(name_line(type, count));
    card_type_->set_text(type_line(type));
    std::string text = stats_text(type, stats);
    for (const std::string& line : price_lines) text += "\n" + line;
    card_stats_->set_text(text);
    // The card goes to the end of the child order, past the sold dialog, since it can be opened
    // from that dialog's rows as well.
    move_child(card_, child_count() - 1);
    card_->open_modal();
}

void ShopUI::close_card() {
    // Hides the card directly, so its `closed` signal is not emitted.
    if (card_) card_->hide();
}

void ShopUI::open_goods_card(int64_t i) {
    // An index outside the current samples is ignored, which covers a call made before the first
    // refresh.
    if (i < 0 || i >= int64_t(samples_.size())) return;
    const std::string& giver = visit().giver;
    const std::string type = shop_system::good_type(giver, i);
    const int64_t c = shop_system::good_count(giver, i);
    std::vector<std::string> lines{eng::format("售价: %d 金币 / 份（%d %s）", shop_system::good_price(giver, i), c, c > 1 ? "支" : "件")};
    // Consumables and ammunition get no note about their level and varying stats.
    if (!item_db::is_consume(type) && !item_db::is_ammo(type))
        lines.push_back(eng::format("铺子里的货都是 Lv.%d 白板，买到的属性会在数值上下浮动", item_db::get_stats_level(samples_[size_t(i)])));
    show_card(type, samples_[size_t(i)], c, lines);
}

namespace {
std::vector<std::string> recycle_lines(int64_t unit, int64_t count) {
    const char* word = count > 1 ? "支" : "件";
    std::vector<std::string> lines{eng::format("回收价: %d 金币 / %s", unit, word)};
    // The total is added only for a stack: 40 items at 3 gold give a line with 120.
    if (count > 1) lines.push_back(eng::format("共 %d %s，全卖可得 %d 金币", count, word, saturating_mul(unit, count)));
    return lines;
}
}  // namespace

void ShopUI::open_recycle_card(int64_t slot) {
    Player* p = player.get();
    // The bag can change after the row was built, so the slot is checked again before its record
    // is read.
    if (!p || slot < 0 || slot >= p->inventory.size() || !p->inventory[slot].is_dict()) return;
    const eng::Dict record = p->inventory[slot].as_dict();
    const std::string type = eng::text(record, "type");
    const eng::Dict stats = eng::dict_of(record, "stats");
    const int64_t held = std::max<int64_t>(1, eng::whole(record, "count", 1));
    show_card(type, stats, held, recycle_lines(unit_price(type, stats, visit().giver), held));
}

void ShopUI::open_sold_card(int64_t id) {
    // Uses the unit price stored at the sale, not a newly computed one. An id no longer in the
    // list opens nothing.
    for (const SoldEntry& e : visit().sold)
        if (e.id == id) show_card(e.type, e.stats, e.count, recycle_lines(e.unit, e.count));
}

// ---- trades -------------------------------------------------------------------------------------

void ShopUI::buy_once(int64_t i) {
    Player* p = player.get();
    if (!p) return;
    p->buy_shop_item(visit().giver, i);
    // Redraws whether or not the purchase went through, so the gold, the limits and the bag rows
    // match the player again.
    refresh();
}

// Buys up to n units one at a time and stops at the first limit reached or purchase refused; what
// was bought until then is kept. The inventory update, the toast and the log entry come once for
// the whole batch.
void ShopUI::buy_many(int64_t i, int64_t n) {
    Player* p = player.get();
    if (!p) return;
    // A copy, so that the whole batch and its messages stay with one giver even if the visit
    // record changes on the way.
    const std::string giver = visit().giver;
    const int64_t l = shop_system::buy_limit(giver, i);
    const int64_t w = shop_system::buy_limit_weekly(giver, i);
    const int64_t price = shop_system::good_price(giver, i);
    int64_t bought = 0, spent = 0;
    for (int64_t k = 0; k < n; ++k) {
        // The bought counts are read again for each unit, as every purchase may raise them.
        if (l > 0 && p->shop_bought_count(giver, i) >= l) break;
        if (w > 0 && p->shop_bought_weekly_count(giver, i) >= w) break;
        if (!p->buy_shop_item(giver, i, true, true)) break;
        ++bought;
        spent = price > INT64_MAX - spent ? INT64_MAX : spent + price;
    }
    if (bought == 0) return;
    p->_on_inventory_changed();
    // The player's refresh reaches this screen while it is open; a screen driven while
    // closed redraws itself.
    p->_refresh_panels();
    if (!p->_shop_open) refresh();
    const std::string name = item_db::get_equip_name(shop_system::good_type(giver, i));
    // One unit may hold several items: 4 units of 50 arrows at 30 gold are reported as 200 items
    // for 120 gold.
    const int64_t items = saturating_mul(bought, shop_system::good_count(giver, i));
    p->_show_toast(eng::format("买下 %s ×%d（-%d 金币）", name, items, spent));
    p->_log_message(MessageLog::KIND_ITEM, eng::format("商店购买：%s ×%d（-%d 金币）", name, items, spent));
}

void ShopUI::sell(int64_t slot, int64_t n) {
    Player* p = player.get();
    if (!p || slot < 0 || slot >= p->inventory_capacity || slot >= p->inventory.size() || !p->inventory[slot].is_dict()) return;
    const eng::Dict record = p->inventory[slot].as_dict();
    const std::string type = eng::text(record, "type");
    // A deep copy made before the sale, since the sale may change or remove the bag's record. The
    // list needs the stats unchanged to give the same item back.
    const eng::Dict stats = eng::dict_of(record, "stats").duplicate(true);
    const std::string giver = visit().giver;
    // Priced before the sale as well, while the record is at hand. This price goes into the list.
    const int64_t unit = unit_price(type, stats, giver);
    const int64_t held = std::max<int64_t>(1, eng::whole(record, "count", 1));
    // Sells at least one and at most what is there: asked for 40 with 12 held, it sells 12; asked
    // for 0, it sells 1.
    const int64_t sold = std::clamp<int64_t>(n, 1, held);
    // A refused sale leaves the list alone; the screen is redrawn in case the row was out of date.
    if (!p->sell_shop_item(slot, giver, sold)) {
        refresh();
        return;
    }
    Visit& v = visit();
    // The same item with equal stats joins its earlier entry. Selling 1 arrow and then 39 gives
    // one entry of 40, which is bought back as a whole. A sword with other stats gets an entry of
    // its own.
    auto same = std::find_if(v.sold.begin(), v.sold.end(), [&](const SoldEntry& e) {
        return e.type == type && eng::Var(e.stats) == eng::Var(stats);
    });
    if (same != v.sold.end()) {
        same->count += sold;
    } else {
        v.sold.push_back({++v.seq, type, stats, sold, unit});
        // From here on the list must survive closing and reopening the same giver's shop. Joining
        // an existing entry needs no change, because the flag is already false then.
        v.settled = false;
    }
    refresh();
}

void ShopUI::buy_back(int64_t id) {
    Player* p = player.get();
    if (!p) return;
    Visit& v = visit();
    auto it = std::find_if(v.sold.begin(), v.sold.end(), [id](const SoldEntry& e) { return e.id == id; });
    // An entry that is already gone is ignored, so a second press on the same row buys nothing
    // twice.
    if (it == v.sold.end()) return;
    // Copied because the purchase may set off a refresh, and a reference into the list might not
    // survive it.
    const SoldEntry entry = *it;
    // If the player can't take the entry back, it stays in the list and can be tried again.
    if (!p->buyback_sold_item(entry.type, entry.stats, entry.count, entry.unit)) return;
    // The player's refresh may have run meanwhile; look the entry up again before removing it.
    v.sold.erase(std::remove_if(v.sold.begin(), v.sold.end(), [id](const SoldEntry& e) { return e.id == id; }), v.sold.end());
    rebuild_sold_rows();
    update_pending();
}

// ---- the end of a visit -------------------------------------------------------------------------

void ShopUI::close_pressed() {
    // With nothing sold the shop closes straight away; otherwise the list is shown first as a last
    // chance to buy things back.
    if (visit().sold.empty()) finish_visit();
    else open_sold_dialog();
}

void ShopUI::open_sold_dialog() {
    if (!built_) return;
    // The rows are brought up to date before the dialog appears, because sales made while it was
    // hidden did not redraw them.
    rebuild_sold_rows();
    main_->hide();
    sold_layer_->show();
}

// Swaps the panels back and leaves the visit alone: the entries stay and remain unsettled.
void ShopUI::keep_browsing() {
    if (!built_) return;
    sold_layer_->hide();
    main_->show();
}

void ShopUI::finish_visit() {
    Visit& v = visit();
    // Counted before the list is cleared, for the toast at the end.
    const int64_t left = int64_t(v.sold.size());
    v.sold.clear();
    v.settled = true;
    if (built_) {
        sold_layer_->hide();
        // The main panel is made visible again although the shop is closing, so the next opening
        // does not start with it hidden.
        main_->show();
        update_pending();
    }
    Player* p = player.get();
    if (!p) return;
    // The list is already empty and settled when the player closes the shop, so anything reacting
    // to that sees a finished visit.
    p->set_shop_open(false);
    if (left > 0) p->_show_toast(eng::format("交易结束：%d 件东西被俺带走啦", left));
}

}  // namespace game
