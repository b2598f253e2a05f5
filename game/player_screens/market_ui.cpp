/*
 * Runs the auction screen: it fetches listings, stashed items and mails from the server, draws one
 * page of them at a time, and carries out sales, purchases and claims. `_page` decides both what
 * `_refresh_steps` fetches and what `_render` draws; "pick", "price" and "closed" are drawn from
 * data already held. A press goes to an `_on_...` handler that checks its preconditions and starts
 * a coroutine, which holds `_busy` across its transfer and then refreshes or redraws. Rows carry
 * only an index into the current list, so handlers check the range and copy the record before
 * anything waits.
 */
#include "game/player_screens/market_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/json.h"
#include "engine/core/utf8.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "game/base/transfer_steps.h"
#include "game/hud/side_buttons.h"
#include "game/hud/ui_widgets.h"
#include "game/items/item_db.h"
#include "game/netcode/server_api.h"
#include "game/player/player.h"
#include "game/player_screens/server_mail.h"
#include "game/hud/screen_frame.h"

namespace game {

namespace {

using namespace eng::ui;

constexpr Color FRAME_BORDER{0.55f, 0.45f, 0.25f, 1.0f};
constexpr Color SECTION{1.0f, 0.85f, 0.45f, 1.0f};
constexpr Color ROW_TEXT{0.92f, 0.93f, 0.97f, 1.0f};
constexpr Color BRIEF{0.68f, 0.72f, 0.8f, 1.0f};
constexpr Color PRICE{0.55f, 0.85f, 1.0f, 1.0f};
constexpr Color ROW_FILL{0.14f, 0.15f, 0.19f, 0.95f};
constexpr float BACKDROP_ALPHA = 0.6f;
constexpr float FRAME_MARGIN = 24;
constexpr int TITLE_FONT = 22;
constexpr int SECTION_FONT = 17;
constexpr int ROW_FONT = 16;
constexpr int BRIEF_FONT = 13;
constexpr int HINT_FONT = 14;
constexpr int CLOSED_FONT = 26;

constexpr const char* CLOSED_LINE =
    "拍卖师这会儿不在摊位上。可能是服务器维护、网络不通，或是还没到营业时间（08:00 - 22:00）。";
constexpr const char* MINE_TIP = "上架前物品会先交给拍卖师保管，成交/撤单后退到领取箱。";
constexpr const char* NO_PICKS = "背包里没有可交易的装备（消耗品与宠物道具不能上架）";
/// Said beside a full bag when the server has already let the item go.
constexpr const char* KEPT_NOTE = "，物品已暂存，清理后重新打开交易行即可补发";

// `page` is both the value kept in `_page` and the tail of the button's node name, so "mine" is
// found again as "Tab_mine". The pages "pick", "price" and "closed" have no tab, and on them no
// tab looks pressed.
struct Tab {
    const char* page;
    const char* text;
};
constexpr std::array<Tab, 3> TABS = {{{"browse", "浏览"}, {"mine", "我的挂单"}, {"mail", "领取箱"}}};

// `key` is looked up in an item's stats; `percent` marks a value stored as a fraction and shown
// times 100.
struct StatLabel {
    const char* key;
    const char* label;
    bool percent;
};
constexpr std::array<StatLabel, 6> BRIEF_STATS = {{
    {"attack", "攻", false},
    {"defense", "防", false},
    {"magic_attack", "魔攻", false},
    {"magic_resist", "魔抗", false},
    {"hp", "血", false},
    {"crit", "暴击", true},
}};

// Texts for listings that are no longer on sale. "ON_SALE" is absent because `render_mine` gives
// it a working button instead.
struct StateText {
    const char* state;
    const char* text;
};
constexpr std::array<StateText, 3> LISTING_STATES = {{{"SOLD", "已售出"}, {"CANCELLED", "已撤单"}, {"EXPIRED", "已流拍"}}};

// Wraps between characters, since Chinese text has no spaces to break at. The label gets no name
// here; a caller that needs one sets it afterwards.
Label* line(Control& parent, const std::string& text, int size, Color color) {
    Label* l = ui_widgets::add_label(parent, "", text, size, color);
    l->set_autowrap_mode(AutowrapMode::Char);
    return l;
}

// Names need to be unique only among siblings, which is why every row can have its own "Buy" or
// "Claim".
Button* action(Control& parent, const std::string& name, const std::string& text) {
    auto* b = parent.make_child<Button>(name, text);
    ui_widgets::apply_action_button_style(*b);
    b->focus_mode = FocusMode::None;
    return b;
}

/// One framed row: a text column that takes the width, then whatever the caller adds.
HBoxContainer* item_row(Control& parent, const std::string& name, const std::string& title, const std::string& brief,
                        VBoxContainer** texts = nullptr) {
    PanelContainer* frame = screen_frame::add_card(parent, name.c_str(), ROW_FILL, Color(0.3f, 0.32f, 0.4f, 1.0f), 8);
    HBoxContainer* row = screen_frame::add_row(*frame, "Row", 10);
    VBoxContainer* column = screen_frame::add_column(*row, "Texts", 2);
    // The text column takes the spare width, which pushes the price and buttons added later to the
    // right edge.
    column->set_h_size_flags(SIZE_EXPAND_FILL);
    line(*column, title, ROW_FONT, ROW_TEXT);
    line(*column, brief, BRIEF_FONT, BRIEF);
    if (texts) *texts = column;
    return row;
}

Label* price_tag(Control& row, int64_t price) {
    Label* l = ui_widgets::add_label(row, "Price", eng::format("%d 钻", price), ROW_FONT, PRICE);
    l->set_vertical_alignment(VAlign::Center);
    return l;
}

std::string name_line(const std::string& type, int64_t level, int64_t qty) {
    return eng::format("%s Lv.%d ×%d", item_db::get_equip_name(type), level, qty);
}

// A refresh replaces a list before it redraws, so an old row can still be pressed when its index
// no longer exists. The index is signed so that -1 is refused too.
bool in_range(const eng::Array& list, int64_t index) { return index >= 0 && index < list.size(); }

// The caller has to check the index first. The deep copy lets a coroutine keep its record while a
// refresh swaps the list; a member that is not a record gives an empty one.
eng::Dict copy_of_list_member(const eng::Array& list, int64_t index) {
    return list[index].is_dict() ? list[index].as_dict().duplicate(true) : eng::Dict();
}

/// The reply's list when the reply is ok, as copies, else empty; members that are not records are dropped.
eng::Array list_of(const eng::Dict& reply, const char* key) {
    eng::Array out;
    // A refused reply yields an empty list, so the page shows nothing rather than the previous
    // rows.
    if (!eng::flag(reply, "ok")) return out;
    // Dropping everything but records here is what lets the render functions call `as_dict()` on a
    // member without testing it.
    for (const eng::Var& v : eng::array_of(reply, key))
        if (v.is_dict()) out.push_back(v.as_dict().duplicate(true));
    return out;
}

}  // namespace

MarketUI::MarketUI() : eng::ui::Control(NAME) {}

// The child controls exist only after this has run. Before that their pointers are null, which is
// why `tab_button`, `hint_text`, `_set_hint` and `_render` test for it.
void MarketUI::_ready() {
    eng::ui::Control::_ready();
    screen_frame::make_full_view(*this);
    build();
}

// Works for a single frame after a render: it destroys the rows `_render` took out, then switches
// itself off until the next render switches it on again.
void MarketUI::_process(double delta) {
    eng::ui::Control::_process(delta);
    _discarded.clear();
    set_process(false);
}

// Builds the lasting parts once: title row, tabs, hint and scroll area. Later renders replace only
// what is inside `body_`, so the hint and the balance label survive them.
void MarketUI::build() {
    const screen_frame::Frame frame = screen_frame::add_frame(
        *this, "夜巡交易行", {.backdrop_alpha = BACKDROP_ALPHA, .margin = {FRAME_MARGIN, FRAME_MARGIN}, .border = FRAME_BORDER});
    VBoxContainer* outer = frame.column;
    HBoxContainer* head = frame.title_row;
    balance_ = ui_widgets::add_label(*head, "Balance", "钻石 —", SECTION_FONT, PRICE);
    balance_->set_vertical_alignment(VAlign::Center);
    balance_->set_h_size_flags(SIZE_EXPAND_FILL);
    Button* close = head->add_child(ui_widgets::make_close_button());
    // Closing goes through the player rather than hiding the screen here. Without a player the
    // press does nothing.
    close->pressed.connect([this] {
        if (Player* p = player.get()) p->toggle_market();
    }, this);

    tabs_ = outer->make_child<HBoxContainer>("Tabs");
    tabs_->set_separation(8);
    tabs_->mouse_filter = MouseFilter::Pass;
    for (const Tab& tab : TABS) {
        Button* b = action(*tabs_, std::string("Tab_") + tab.page, tab.text);
        // Toggle mode gives the button a pressed look but also flips it on each press, so
        // `_on_tab` and `_render` set the look again from `_page`.
        b->set_toggle_mode(true);
        const std::string page = tab.page;
        // The pressed look follows the page; a press only asks for the page.
        b->pressed.connect([this, page] { _on_tab(page); }, this);
    }

    hint_ = ui_widgets::add_label(*outer, "Hint", "", HINT_FONT, NEUTRAL);
    hint_->set_autowrap_mode(AutowrapMode::Char);

    scroll_ = screen_frame::add_scroll(*outer, "BodyScroll");
    body_ = scroll_->make_child<VBoxContainer>("Body");
    body_->set_separation(6);
    body_->set_h_size_flags(SIZE_EXPAND_FILL);
    body_->mouse_filter = MouseFilter::Pass;
}

// Null before the tabs are built and for a page that has no tab, such as "pick"; callers test the
// result.
Button* MarketUI::tab_button(std::string_view page) const {
    return tabs_ ? dynamic_cast<Button*>(tabs_->find_child(std::string("Tab_") + std::string(page), false)) : nullptr;
}

std::string MarketUI::hint_text() const { return hint_ ? hint_->get_text() : std::string(); }

void MarketUI::_set_hint(const std::string& text, Color color) {
    // Kept even while there is no label, so that `_hand_over` can read the colour back together
    // with the text.
    _hint_color = color;
    if (!hint_) return;
    hint_->set_text(text);
    hint_->set_font_color(color);
}

// The server's own message comes first; the text for the error code is used only when the reply
// carries none.
void MarketUI::_show_error(const eng::Dict& reply) {
    const std::string msg = eng::text(reply, "msg");
    _set_hint(msg.empty() ? ServerAPI::err_text(ServerAPI::err_of(reply)) : msg, FAILURE);
}

// ---- the texts of items and mails ----------------------------------------------------------------

std::string MarketUI::_item_brief(const eng::Dict& stats) {
    // The order is that of BRIEF_STATS, not of the record, and keys outside that table are not
    // shown. An attack of 12 and a crit of 0.05 give "攻12  暴击5%"; a record with nothing to show
    // gives the fallback text.
    std::string out;
    for (const StatLabel& s : BRIEF_STATS) {
        const eng::Var v = stats.get(s.key);
        if (!v.is_num()) continue;
        const double value = v.as_real();
        // Infinite and not-a-number values are skipped along with those that are practically zero.
        if (!std::isfinite(value) || std::abs(value) < 0.0001) continue;
        if (!out.empty()) out += "  ";
        out += s.percent ? eng::format("%s%.0f%%", s.label, value * 100.0) : eng::format("%s%.0f", s.label, value);
    }
    return out.empty() ? "无附加属性" : out;
}

// `stats_json`, when present, decides alone: if it is not text or does not parse to a record the
// result is empty, and `stats` is not consulted. Only a listing without that key is read from
// `stats`.
eng::Dict MarketUI::listing_stats(const eng::Dict& listing) {
    if (listing.has("stats_json")) {
        const eng::Var raw = listing.get("stats_json");
        if (!raw.is_text()) return {};
        const eng::Var parsed = eng::json::parse_or_null(raw.as_text());
        return parsed.is_dict() ? parsed.as_dict() : eng::Dict();
    }
    const eng::Var stats = listing.get("stats");
    return stats.is_dict() ? stats.as_dict() : eng::Dict();
}

// Surrounding blanks are allowed, so " 250 " gives 250, while an empty text, "-5" and "1.5" give
// nothing. Whether the price lies within the allowed bounds is checked by `_on_confirm_listing`.
std::optional<int64_t> MarketUI::parse_price(std::string_view text) {
    const std::string digits = eng::utf8::trim(text);
    // "12abc" is no price of 12; eighteen digits keep the number inside a whole number.
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    // Cannot throw: only digits are left, and the largest eighteen-digit number,
    // 999999999999999999, is below the 64-bit limit of about 9.22e18.
    return std::stoll(digits);
}

// Takes a snapshot of the backpack: empty slots and records without a type are passed over, then
// blocked types, then blocked equipment categories. Each entry keeps its slot number, by which
// `_on_pick` finds the item again.
eng::Array MarketUI::_collect_tradable_slots(const Player& player) {
    eng::Array out;
    for (int64_t slot = 0; slot < player.inventory.size(); ++slot) {
        const eng::Var v = player.inventory[slot];
        if (!v.is_dict()) continue;
        const eng::Dict record = v.as_dict();
        const std::string type = eng::text(record, "type");
        if (type.empty()) continue;
        if (std::find(BLOCKED_TYPES.begin(), BLOCKED_TYPES.end(), type) != BLOCKED_TYPES.end()) continue;
        const std::string category = item_db::get_equip_slot(type);
        if (std::find(BLOCKED_SLOTS.begin(), BLOCKED_SLOTS.end(), category) != BLOCKED_SLOTS.end()) continue;
        // The stats are deep copies, so the page does not change when the backpack does. A
        // missing, zero or negative count becomes 1.
        out.push_back(eng::Dict{{"slot", slot},
                                {"type", type},
                                {"stats", eng::dict_of(record, "stats").duplicate(true)},
                                {"count", std::max<int64_t>(1, eng::whole(record, "count", 1))}});
    }
    return out;
}

// ---- opening and refreshing ----------------------------------------------------------------------

void MarketUI::open_panel() {
    // Each opening starts at the listings, whatever page was left. The hint is cleared before the
    // recovery below, whose message has to stay readable; a refresh that succeeds leaves the hint
    // alone.
    _page = "browse";
    _set_hint("", NEUTRAL);
    // A taken-back item that found no room waits in the pending file; it arrives here once there is.
    if (Player* p = player.get()) {
        const eng::Dict recovered = p->recover_tapgift_pending();
        if (eng::flag(recovered, "recovered"))
            _set_hint(eng::text(recovered, "msg"), eng::flag(recovered, "ok") ? SUCCESS : FAILURE);
    }
    refresh();
}

void MarketUI::refresh() { _refresh_now(); }

// The form for coroutines that must go on after the refresh; `refresh` is the same thing with the
// future ignored.
eng::Future<bool> MarketUI::_refresh_now() {
    eng::Promise<bool> done;
    eng::Future<bool> f = done.future();
    start(_refresh_async(done));
    return f;
}

// Empties the three server lists so nothing from an earlier visit can be acted on. The balance
// keeps the last number the server gave, and the hint is not touched.
void MarketUI::_set_closed() {
    _page = "closed";
    _market_open = false;
    _listings = eng::Array();
    _my_items = eng::Array();
    _mails = eng::Array();
    _render();
}

// Wraps the steps so that every early end in them still lowers the count and resolves the promise,
// also when the market turned out to be closed. `_refreshes` is a count because refreshes can
// overlap: a tab press starts one without waiting for another.
eng::Task MarketUI::_refresh_async(eng::Promise<bool> done) {
    ++_refreshes;
    co_await _refresh_steps();
    --_refreshes;
    done.resolve(true);
}

// Each step depends on the one before: reach the server, log in, settle unfinished transfers, read
// the account, then fetch the page's lists. The first that fails ends on the closed page. After a
// wait the server object is looked up again before use, because it may have gone in the meantime.
eng::Task MarketUI::_refresh_steps() {
    ServerAPI* api = server_api(tree());
    if (!api) {
        _set_closed();
        co_return;
    }
    const bool up = co_await api->probe(true);
    // The lookup runs only when the probe succeeded, and it replaces the pointer held from before
    // the wait.
    if (!up || !(api = server_api(tree()))) {
        _set_closed();
        co_return;
    }
    const bool logged_in = co_await api->ensure_login();
    if (!logged_in || !(api = server_api(tree()))) {
        _set_closed();
        // The server is there but does not take this device's key: say so, not "closed".
        if ((api = server_api(tree())) && !api->login_refusal().empty())
            _set_hint(ServerAPI::err_text(api->login_refusal()), FAILURE);
        co_return;
    }
    // A hand-over whose reply was lost is finished before the stash is shown.
    if (Player* p = player.get()) co_await p->settle_server_outbox();
    if (!(api = server_api(tree()))) {
        _set_closed();
        co_return;
    }
    const eng::Dict me = co_await api->me();
    if (eng::flag(me, "ok")) {
        // Changed only by a good reply, so a failed one leaves the last known balance. A negative
        // number is taken as 0.
        _server_diamond = std::max<int64_t>(0, eng::whole(eng::dict_of(me, "account"), "diamond", 0));
        _market_open = eng::flag_true_only(me, "market_open");
    } else {
        // Without an account reply it is unknown whether trading is open, and that counts as
        // closed.
        _market_open = false;
    }
    if (!_market_open || !(api = server_api(tree()))) {
        _set_closed();
        co_return;
    }
    // The closed page has nothing to fetch, so a successful reconnect moves on to the listings.
    if (_page == "closed") _page = "browse";

    // `_page` is read only now, after the waits above, so a tab pressed meanwhile decides what is
    // fetched. On "pick" and "price" no list is requested; only the balance and the drawing are
    // renewed.
    if (_page == "browse") {
        _listings = list_of(co_await api->listings(), "listings");
    } else if (_page == "mine") {
        // This page needs two replies, the player's listings and the stash. If the server object
        // is gone between them, the stash is shown empty.
        _listings = list_of(co_await api->my_listings(50), "listings");
        if ((api = server_api(tree()))) _my_items = list_of(co_await api->inventory(), "items");
        else _my_items = eng::Array();
    } else if (_page == "mail") {
        _mails = list_of(co_await api->mailbox(), "mails");
    }
    _sync_balance();
    _render();
}

// The server's number replaces the local one: 120 here and 80 there ends as 80, saved at once.
// Equal numbers return early, so an ordinary refresh writes no save.
void MarketUI::_sync_balance() {
    Player* p = player.get();
    if (!p || p->diamond == _server_diamond) return;
    p->diamond = _server_diamond;
    p->save_now();
}

// ---- rendering -----------------------------------------------------------------------------------

void MarketUI::_render() {
    // Draws the page from scratch out of `_page` and the lists held; it asks the server for
    // nothing.
    if (!body_) return;
    // Focus is given up while the field is still in the tree, before the loop below takes it out.
    if (price_field_ && price_field_->has_focus()) price_field_->release_focus();
    // Out of the tree at once, so the new rows take their names; freed at the next frame, as a
    // row's own button may be the one that asked for this render.
    for (eng::Node* child : std::vector<eng::Node*>(body_->children().begin(), body_->children().end()))
        _discarded.push_back(body_->remove_child(child));
    // Lets `_process` run at the next frame, where the removed rows are destroyed.
    set_process(true);
    // The field is among the removed rows now, so the pointer must not outlive this render;
    // `render_price` sets it anew.
    price_field_ = nullptr;
    for (const Tab& tab : TABS)
        if (Button* b = tab_button(tab.page)) b->set_pressed_no_signal(_page == tab.page);
    balance_->set_text(eng::format("钻石 %d", _server_diamond));
    // On the closed page the tabs would lead nowhere, so the reconnect button is the way on.
    tabs_->set_visible(_page != "closed");

    // The render functions only append to the emptied `body_`. A page name missing from this chain
    // would leave it blank.
    if (_page == "closed") render_closed();
    else if (_page == "browse") render_browse();
    else if (_page == "mine") render_mine();
    else if (_page == "mail") render_mail();
    else if (_page == "pick") render_pick();
    else if (_page == "price") render_price();
    // The new content starts at its top rather than at the scroll position of the page before.
    scroll_->set_v_scroll(0);
}

// The reason label is given a name afterwards, as `line` creates labels without one. Reconnecting
// runs the whole refresh again, from the probe onwards.
void MarketUI::render_closed() {
    line(*body_, CLOSED_REASON, CLOSED_FONT, FAILURE)->set_name("ClosedReason");
    line(*body_, CLOSED_LINE, ROW_FONT, ROW_TEXT);
    action(*body_, "Reconnect", "重新连接")->pressed.connect([this] { refresh(); }, this);
}

void MarketUI::render_browse() {
    line(*body_, eng::format("在售挂单（%d）", _listings.size()), SECTION_FONT, SECTION);
    if (_listings.empty()) {
        line(*body_, "暂时没有人上架物品", ROW_FONT, BRIEF);
        return;
    }
    for (int64_t i = 0; i < _listings.size(); ++i) {
        const eng::Dict l = _listings[i].as_dict();
        HBoxContainer* row = item_row(*body_, eng::format("Listing%d", i),
                                      name_line(eng::text(l, "type"), eng::whole(l, "level", 1), eng::whole(l, "qty", 1)),
                                      _item_brief(listing_stats(l)));
        price_tag(*row, eng::whole(l, "unit_price", 0));
        // The button remembers the index, not the listing; `_on_buy` checks it against the list as
        // it stands at the press.
        action(*row, "Buy", "购买")->pressed.connect([this, i] { _on_buy(i); }, this);
    }
}

// Shows two lists, each with its own heading and its own line for being empty: `_my_items`, held
// by the auctioneer and not yet priced, and `_listings`, which on this page holds the player's
// own.
void MarketUI::render_mine() {
    auto* bar = body_->make_child<HBoxContainer>("MineBar");
    bar->set_separation(10);
    bar->mouse_filter = MouseFilter::Pass;
    action(*bar, "StartListing", "+ 上架新物品")->pressed.connect([this] { _on_start_listing(); }, this);
    Label* tip = line(*bar, MINE_TIP, BRIEF_FONT, BRIEF);
    tip->set_h_size_flags(SIZE_EXPAND_FILL);
    tip->set_vertical_alignment(VAlign::Center);

    line(*body_, eng::format("待上架（拍卖师保管中 · %d）", _my_items.size()), SECTION_FONT, SECTION);
    if (_my_items.empty()) line(*body_, "没有寄存在拍卖师处的物品", ROW_FONT, BRIEF);
    for (int64_t i = 0; i < _my_items.size(); ++i) {
        const eng::Dict it = _my_items[i].as_dict();
        const eng::Dict stats = eng::dict_of(it, "stats");
        HBoxContainer* row = item_row(*body_, eng::format("Stash%d", i),
                                      name_line(eng::text(it, "type"), eng::whole(it, "level", 1), eng::whole(it, "qty", 1)),
                                      _item_brief(stats));
        action(*row, "Price", "定价上架")->pressed.connect([this, i] { _on_price_stash(i); }, this);
        action(*row, "TakeBack", "取回")->pressed.connect([this, i] { _on_take_back(i); }, this);
    }

    line(*body_, eng::format("在售挂单（%d）", _listings.size()), SECTION_FONT, SECTION);
    if (_listings.empty()) line(*body_, "还没有挂出的物品", ROW_FONT, BRIEF);
    for (int64_t i = 0; i < _listings.size(); ++i) {
        const eng::Dict l = _listings[i].as_dict();
        HBoxContainer* row = item_row(*body_, eng::format("Mine%d", i),
                                      name_line(eng::text(l, "type"), eng::whole(l, "level", 1), eng::whole(l, "qty", 1)),
                                      _item_brief(listing_stats(l)));
        price_tag(*row, eng::whole(l, "unit_price", 0));
        const std::string state = eng::text(l, "state");
        // Only a listing still on sale can be cancelled. For the others the same place holds a
        // disabled button that merely states the outcome.
        if (state == "ON_SALE") {
            action(*row, "State", "撤单")->pressed.connect([this, i] { _on_cancel_listing(i); }, this);
            continue;
        }
        // Starts from the raw state, so one the table does not know is shown as the server sent
        // it, while "SOLD" becomes "已售出".
        std::string shown = state;
        for (const StateText& s : LISTING_STATES)
            if (state == s.state) shown = s.text;
        action(*row, "State", shown)->set_disabled(true);
    }
}

void MarketUI::render_mail() {
    line(*body_, eng::format("领取箱（%d）", _mails.size()), SECTION_FONT, SECTION);
    if (_mails.empty()) {
        line(*body_, "暂无待领物品", ROW_FONT, BRIEF);
        return;
    }
    // Drawn only when there is mail, as the empty case has returned above.
    action(*body_, "ClaimAll", "全部领取")->pressed.connect([this] { _on_claim_all(); }, this);
    for (int64_t i = 0; i < _mails.size(); ++i) {
        auto* frame = body_->make_child<HBoxContainer>(eng::format("Mail%d", i));
        frame->set_separation(10);
        frame->mouse_filter = MouseFilter::Pass;
        Label* desc = line(*frame, server_mail::mail_desc(_mails[i].as_dict()), ROW_FONT, ROW_TEXT);
        desc->set_h_size_flags(SIZE_EXPAND_FILL);
        desc->set_vertical_alignment(VAlign::Center);
        action(*frame, "Claim", "领取")->pressed.connect([this, i] { _on_claim(i); }, this);
    }
}

void MarketUI::render_pick() {
    line(*body_, "选择要上架的装备", SECTION_FONT, SECTION);
    // No early return here: the back button below has to appear even when there is nothing to
    // pick.
    if (_pick_items.empty()) line(*body_, NO_PICKS, ROW_FONT, BRIEF);
    for (int64_t i = 0; i < _pick_items.size(); ++i) {
        const eng::Dict e = _pick_items[i].as_dict();
        const eng::Dict stats = eng::dict_of(e, "stats");
        // The count is shown only above one: 3 adds " ×3", and 1 adds nothing. The level comes
        // from the stats, because backpack entries have no level field of their own as listings
        // do.
        const int64_t count = eng::whole(e, "count", 1);
        HBoxContainer* row = item_row(
            *body_, eng::format("Pick%d", i),
            eng::format("%s Lv.%d%s", item_db::get_equip_name(eng::text(e, "type")), eng::whole(stats, "level", 1),
                        count > 1 ? eng::format(" ×%d", count) : std::string()),
            _item_brief(stats));
        action(*row, "HandOver", "上架")->pressed.connect([this, i] { _on_pick(i); }, this);
    }
    action(*body_, "Back", "返回")->pressed.connect([this] { _on_back_to_mine(); }, this);
}

void MarketUI::render_price() {
    line(*body_, "定价", SECTION_FONT, SECTION);
    line(*body_, eng::format("%s Lv.%d", item_db::get_equip_name(_price_type), eng::whole(_price_stats, "level", 1)),
         ROW_FONT, ROW_TEXT);
    line(*body_, _item_brief(_price_stats), BRIEF_FONT, BRIEF);
    line(*body_, eng::format("允许单价：%d ~ %d 钻石", _price_lo, _price_hi), ROW_FONT, PRICE);
    price_field_ = body_->make_child<LineEdit>("PriceField");
    price_field_->digits_only = true;
    // Filled in with the lowest allowed price. The field takes digits only, yet the text still
    // goes through `parse_price`, which also handles an empty field and one that is too long.
    price_field_->set_text(std::to_string(_price_lo));
    price_field_->set_font_size(ROW_FONT);
    price_field_->set_custom_minimum_size({220, 40});
    price_field_->set_h_size_flags(SIZE_SHRINK_BEGIN);
    // Enter in the field takes the same path as the confirm button, checks included.
    price_field_->text_submitted.connect([this](const std::string&) { _on_confirm_listing(); }, this);
    auto* buttons = body_->make_child<HBoxContainer>("PriceButtons");
    buttons->set_separation(10);
    buttons->mouse_filter = MouseFilter::Pass;
    action(*buttons, "ConfirmListing", "确认上架")->pressed.connect([this] { _on_confirm_listing(); }, this);
    action(*buttons, "CancelPrice", "取消")->pressed.connect([this] { _on_cancel_price(); }, this);
}

// ---- actions -------------------------------------------------------------------------------------

void MarketUI::_on_tab(const std::string& page) {
    if (page == _page) {
        // Pressing the current tab changes nothing, its pressed look included.
        if (Button* b = tab_button(page)) b->set_pressed_no_signal(true);
        return;
    }
    // Set before the refresh so that the right lists are fetched. The old page's rows stay on view
    // until the replies arrive, which is why handlers such as `_on_buy` also check the page.
    _page = page;
    _set_hint("", NEUTRAL);
    refresh();
}

// Reads only the local backpack, so the page appears without a request. It is refused during a
// transfer, which may be changing that same backpack.
void MarketUI::_on_start_listing() {
    Player* p = player.get();
    if (!p || _busy) return;
    _pick_items = _collect_tradable_slots(*p);
    _page = "pick";
    _render();
}

// Needs no refresh: picking changes nothing on the server, so the lists fetched earlier are simply
// drawn again.
void MarketUI::_on_back_to_mine() {
    _page = "mine";
    _render();
}

void MarketUI::_on_pick(int64_t index) {
    Player* p = player.get();
    if (_busy || !p || !in_range(_pick_items, index) || !server_api(tree())) return;
    const eng::Dict entry = copy_of_list_member(_pick_items, index);
    // A row stands for what its slot held when the page was built; a slot that changed since is not handed over.
    const int64_t slot = eng::whole(entry, "slot", -1);
    // A slot number outside the backpack gives an empty value, which the test below treats like a
    // slot whose item has gone: the list is collected anew and nothing is handed over.
    const eng::Var now = slot >= 0 && slot < p->inventory.size() ? p->inventory[slot] : eng::Var();
    if (!now.is_dict() || eng::text(now.as_dict(), "type") != eng::text(entry, "type")) {
        _pick_items = _collect_tradable_slots(*p);
        _render();
        return;
    }
    start(_hand_over(entry));
}

// The entry is taken by value because the coroutine outlives the press that started it. The server
// object and the player were checked by `_on_pick` and are used before the first wait; afterwards
// the player is looked up again.
eng::Task MarketUI::_hand_over(eng::Dict entry) {
    _busy = true;
    _set_hint("正在交给拍卖师…", NEUTRAL);
    ServerAPI* api = server_api(tree());
    Player* p = player.get();
    const int64_t slot = eng::whole(entry, "slot", -1);
    // The seconds alone would give two hand-overs from one slot within a second the same key,
    // and the server would answer the second with the first's item.
    const std::string key = eng::format("deposit-%s-%d-%d-%s", api->open_id(), slot,
                                        int64_t(eng::clock::unix_time()), transfer_steps::new_id('d'));
    const eng::Dict reply = co_await p->deposit_to_stash(slot, key);
    // Released before the reply is judged, so that a failure leaves the screen usable.
    _busy = false;
    // A reply without a uid counts as failed even when it names no error, since pricing needs the
    // uid.
    if (!eng::text(reply, "error").empty() || eng::text(reply, "uid").empty()) {
        _show_error(reply);
        // The rows follow the backpack: a refused unit is back, a lost reply left it with the server.
        if (Player* now = player.get()) _pick_items = _collect_tradable_slots(*now);
        const std::string hint = hint_text();
        const Color colour = _hint_color;
        _render();
        _set_hint(hint, colour);
        co_return;
    }
    _price_slot = slot;
    // The unit is with the server by now. If the bounds cannot be had, it can still be priced or
    // taken back from the "mine" page.
    co_await _enter_price(eng::text(reply, "uid"), eng::text(reply, "type"), eng::dict_of(reply, "stats"));
}

// Reached both after a hand-over and from an item already in the stash. The pricing fields and the
// page are set only once the bounds have arrived, so a failure leaves the current page standing
// with an error above it.
eng::Task MarketUI::_enter_price(std::string uid, std::string type, eng::Dict stats) {
    ServerAPI* api = server_api(tree());
    if (!api || uid.empty()) {
        _set_hint("物品数据异常", FAILURE);
        co_return;
    }
    // Counted as a refresh and not as `_busy`, because asking for bounds moves no item.
    ++_refreshes;
    const eng::Dict bounds = co_await api->bounds_by_item(uid);
    --_refreshes;
    if (!eng::text(bounds, "error").empty() || !eng::flag(bounds, "ok")) {
        _show_error(bounds);
        co_return;
    }
    _price_uid = uid;
    _price_type = type;
    _price_stats = stats.duplicate(true);
    // A bound missing from the reply becomes 1.
    _price_lo = eng::whole(bounds, "min", 1);
    _price_hi = eng::whole(bounds, "max", 1);
    _page = "price";
    _set_hint("", NEUTRAL);
    _render();
}

void MarketUI::_on_price_stash(int64_t index) {
    if (_busy || !in_range(_my_items, index)) return;
    const eng::Dict it = copy_of_list_member(_my_items, index);
    _price_slot = -1;
    start(_enter_price(eng::text(it, "uid"), eng::text(it, "type"), eng::dict_of(it, "stats")));
}

void MarketUI::_on_confirm_listing() {
    // An empty uid means there is nothing being priced: `_list` clears it on success, so a further
    // confirm cannot list the same unit again.
    if (_busy || _price_uid.empty() || _page != "price") return;
    const std::optional<int64_t> price = parse_price(price_field_ ? price_field_->get_text() : std::string());
    // Both bounds are allowed: with 10 and 50, the prices 10 and 50 pass, while 9 and 51 are
    // refused.
    if (!price || *price < _price_lo || *price > _price_hi) {
        _set_hint(eng::format("单价需在 %d ~ %d 之间", _price_lo, _price_hi), FAILURE);
        return;
    }
    if (!server_api(tree())) return;
    start(_list(*price));
}

eng::Task MarketUI::_list(int64_t price) {
    _busy = true;
    _set_hint("正在上架…", SUCCESS);
    const eng::Dict reply = co_await server_api(tree())->list_item(_price_uid, price, 1);
    _busy = false;
    if (!eng::text(reply, "error").empty() || !eng::flag(reply, "ok")) {
        _show_error(reply);
        co_return;
    }
    // The backpack gave the unit up at the hand-over: the listing takes nothing more from it.
    _price_slot = -1;
    _price_uid.clear();
    _page = "mine";
    _set_hint("上架成功", SUCCESS);
    // Waited for, so that the save below comes after the refresh has brought the server's balance
    // in.
    co_await _refresh_now();
    if (Player* p = player.get()) p->save_now();
}

// Fetches again, unlike `_on_back_to_mine`, because a hand-over may have put the item into the
// stash since the lists were read.
void MarketUI::_on_cancel_price() {
    _page = "mine";
    refresh();
}

void MarketUI::_on_buy(int64_t index) {
    // `_listings` holds other people's listings on "browse" and the player's own on "mine", so the
    // page has to match before the index means anything.
    if (_busy || !in_range(_listings, index) || _page != "browse" || !server_api(tree())) return;
    const eng::Dict listing = copy_of_list_member(_listings, index);
    const int64_t price = eng::whole(listing, "unit_price", 0);
    // Compared with the balance of the last refresh, to spare a request that would be refused. A
    // balance equal to the price is enough.
    if (_server_diamond < price) {
        _set_hint(eng::format("钻石不足（需要 %d）", price), FAILURE);
        return;
    }
    start(_buy(listing));
}

eng::Task MarketUI::_buy(eng::Dict listing) {
    _busy = true;
    _set_hint("正在购买…", SUCCESS);
    ServerAPI* api = server_api(tree());
    const std::string id = eng::text(listing, "id");
    // The key holds only the account and the listing, so trying the same purchase again sends the
    // same key. This differs from `_hand_over`, where each attempt is a transfer of its own and
    // gets a fresh key.
    const eng::Dict reply = co_await api->buy_listing(id, eng::format("buy-%s-%s", api->open_id(), id));
    _busy = false;
    if (!eng::text(reply, "error").empty() || !eng::flag(reply, "ok")) {
        _show_error(reply);
        co_return;
    }
    // A purchase arrives as mail, so the screen turns to the mailbox and the refresh fetches it.
    _page = "mail";
    _set_hint("购买成功，请在领取箱领取", SUCCESS);
    co_await _refresh_now();
    if (Player* p = player.get()) p->save_now();
}

void MarketUI::_on_cancel_listing(int64_t index) {
    // The counterpart of the page check in `_on_buy`: only on "mine" does the index point to one
    // of the player's own listings.
    if (_busy || !in_range(_listings, index) || _page != "mine" || !server_api(tree())) return;
    start(_cancel(copy_of_list_member(_listings, index)));
}

eng::Task MarketUI::_cancel(eng::Dict listing) {
    _busy = true;
    const eng::Dict reply = co_await server_api(tree())->cancel_listing(eng::text(listing, "id"));
    _busy = false;
    if (!eng::text(reply, "error").empty() || !eng::flag(reply, "ok")) {
        _show_error(reply);
        co_return;
    }
    _set_hint("已撤单，物品退到领取箱", SUCCESS);
    // Not waited for, as nothing here depends on its outcome.
    refresh();
}

void MarketUI::_on_take_back(int64_t index) {
    Player* p = player.get();
    if (_busy || !p || !in_range(_my_items, index) || !server_api(tree())) return;
    const eng::Dict item = copy_of_list_member(_my_items, index);
    const std::string type = eng::text(item, "type");
    // Room is checked before the server is asked, because a withdrawn item has already left the
    // stash. Building items go into a bag of their own, hence the two messages.
    if (!p->can_receive_item_type(type)) {
        _set_hint(item_db::is_build(type) ? "建造背包已满，先清理出空格" : "背包已满，先清理出空格", FAILURE);
        return;
    }
    start(_take_back(item));
}

// There are three outcomes. Not withdrawn: the item is still in the stash and the error is shown.
// Withdrawn and ok: it is in the bag. Withdrawn but not ok: it found no room and waits until
// `open_panel` recovers it.
eng::Task MarketUI::_take_back(eng::Dict item) {
    _busy = true;
    const eng::Dict taken = co_await player.get()->withdraw_from_stash(eng::text(item, "uid"));
    _busy = false;
    if (!eng::flag(taken, "withdrawn")) {
        _show_error(taken);
        co_return;
    }
    const std::string type = eng::text(taken, "type");
    const bool build = item_db::is_build(type);
    if (eng::flag(taken, "ok")) _set_hint(build ? "已取回建造背包" : "已取回背包", SUCCESS);
    else _set_hint(std::string(build ? "建造背包已满，先清理出空格" : "背包已满，先清理出空格") + KEPT_NOTE, FAILURE);
    co_await _refresh_now();
    if (Player* p = player.get()) p->save_now();
}

void MarketUI::_on_claim(int64_t index) {
    if (_busy || !player.get() || !in_range(_mails, index) || _page != "mail") return;
    start(_claim(copy_of_list_member(_mails, index)));
}

// The message is shown for success and failure alike, and the mailbox is fetched again either way,
// so the rows match what the server still holds.
eng::Task MarketUI::_claim(eng::Dict mail) {
    _busy = true;
    const eng::Dict r = co_await player.get()->server_claim(mail);
    _busy = false;
    _set_hint(eng::text(r, "msg"), eng::flag(r, "ok") ? SUCCESS : FAILURE);
    refresh();
}

void MarketUI::_on_claim_all() {
    if (_busy || !player.get() || _page != "mail") return;
    // Works on a deep copy, because a refresh may replace `_mails` while the claims are still
    // going on.
    start(_claim_all(_mails.duplicate(true)));
}

// Claims the mails one after another under a single `_busy`. One that fails does not stop the
// rest, but losing the player does, so the player is looked up again for every mail.
eng::Task MarketUI::_claim_all(eng::Array mails) {
    _busy = true;
    std::string last_ok;
    bool any = false;
    for (const eng::Var& v : mails) {
        Player* p = player.get();
        if (!p) break;
        if (!v.is_dict()) continue;
        const eng::Dict r = co_await p->server_claim(v.as_dict());
        if (eng::flag(r, "ok")) {
            any = true;
            // Each success overwrites the message: if the second of three mails fails, the third
            // one's text is shown.
            last_ok = eng::text(r, "msg");
        }
    }
    _busy = false;
    // When no claim succeeded the hint is left as it was.
    if (any) _set_hint(last_ok, SUCCESS);
    refresh();
}

}  // namespace game
