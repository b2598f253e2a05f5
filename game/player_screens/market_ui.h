#pragma once
// The trading house "夜巡交易行": items handed to the auctioneer (the account's stash on the
// game server), priced, listed, bought by other players for diamonds, cancelled, taken
// back and claimed from the mailbox. Everything traded lives on the server; the screen keeps
// copies of the last lists it loaded and mirrors the account's diamonds into the player.
//
// A hand-over goes through the player's `deposit_to_stash`: the unit leaves the backpack in
// a save before the request, so an item is never both in the backpack and in the stash, and
// a listing takes nothing more out of the backpack.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <memory>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "engine/ui/types.h"
#include "game/inventory/player_panels.h"

namespace eng::ui {
class Button;
class HBoxContainer;
class Label;
class LineEdit;
class ScrollContainer;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class Player;

class MarketUI : public eng::ui::Control, public PlayerPanel {
public:
    static constexpr const char* NAME = "MarketUI";
    static constexpr std::array<std::string_view, 1> BLOCKED_SLOTS = {"consume"};
    static constexpr std::array<std::string_view, 4> BLOCKED_TYPES = {"pet_egg", "pet_slot_scroll",
                                                                      "pet_storage_scroll", "pet_revive_potion"};
    static constexpr const char* CLOSED_REASON = "交易行休业中";
    static constexpr eng::ui::Color SUCCESS{0.45f, 0.9f, 0.5f, 1.0f};
    static constexpr eng::ui::Color FAILURE{1.0f, 0.45f, 0.4f, 1.0f};
    static constexpr eng::ui::Color NEUTRAL{0.75f, 0.76f, 0.8f, 1.0f};

    MarketUI();
    const char* kind() const override { return NAME; }

    eng::NodeRef<Player> player;

    /// Starts on "browse" with an empty hint, delivers what waits in the pending file, refreshes.
    void open_panel() override;
    /// Starts a refresh (health check, log-in, account, the page's lists, the diamond mirror, render).
    void refresh() override;

    // ---- what it shows (tests read these) ----
    const std::string& page() const { return _page; }
    bool busy() const { return _busy; }
    /// True while any refresh, or the bounds request of pricing, is under way.
    bool loading() const { return _refreshes > 0; }
    std::string hint_text() const;
    eng::ui::Color hint_color() const { return _hint_color; }
    const eng::Array& listings() const { return _listings; }
    const eng::Array& my_items() const { return _my_items; }
    const eng::Array& mails() const { return _mails; }
    const eng::Array& pick_items() const { return _pick_items; }
    int64_t server_diamond() const { return _server_diamond; }
    int64_t price_lo() const { return _price_lo; }
    int64_t price_hi() const { return _price_hi; }
    eng::ui::LineEdit* price_field() const { return price_field_; }
    eng::ui::Label* balance_label() const { return balance_; }
    eng::ui::HBoxContainer* tab_row() const { return tabs_; }
    eng::ui::Button* tab_button(std::string_view page) const;
    eng::ui::VBoxContainer* body() const { return body_; }

    // ---- actions (the buttons call these; each is inert while busy or on a stale row) ----
    void _on_tab(const std::string& page);
    void _on_start_listing();
    void _on_back_to_mine();
    void _on_pick(int64_t index);
    void _on_price_stash(int64_t index);
    void _on_confirm_listing();
    void _on_cancel_price();
    void _on_buy(int64_t index);
    void _on_cancel_listing(int64_t index);
    void _on_take_back(int64_t index);
    void _on_claim(int64_t index);
    void _on_claim_all();

    /// The brief of a stats record: "攻12  暴击15%", or "无附加属性".
    static std::string _item_brief(const eng::Dict& stats);
    /// A listing's stats: its `stats_json` parsed when present (anything but an object gives
    /// none), else its `stats` object.
    static eng::Dict listing_stats(const eng::Dict& listing);
    /// A price typed in the field: the trimmed text when it is all digits, else nothing.
    static std::optional<int64_t> parse_price(std::string_view text);
    /// The backpack slots that may be handed over, as pick entries {slot, type, stats, count}.
    static eng::Array _collect_tradable_slots(const Player& player);

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    void build();
    void _render();
    void _set_closed();
    void _set_hint(const std::string& text, eng::ui::Color color);
    void _show_error(const eng::Dict& reply);
    void _sync_balance();
    /// Runs a refresh and lets the caller wait for it.
    eng::Future<bool> _refresh_now();

    eng::Task _refresh_async(eng::Promise<bool> done);
    eng::Task _refresh_steps();
    eng::Task _hand_over(eng::Dict entry);
    eng::Task _enter_price(std::string uid, std::string type, eng::Dict stats);
    eng::Task _list(int64_t price);
    eng::Task _buy(eng::Dict listing);
    eng::Task _cancel(eng::Dict listing);
    eng::Task _take_back(eng::Dict item);
    eng::Task _claim(eng::Dict mail);
    eng::Task _claim_all(eng::Array mails);

    void render_closed();
    void render_browse();
    void render_mine();
    void render_mail();
    void render_pick();
    void render_price();

    std::string _page{"browse"};
    bool _busy = false;
    int _refreshes = 0;
    eng::Array _listings, _my_items, _mails, _pick_items;
    std::string _price_uid, _price_type;
    eng::Dict _price_stats;
    int64_t _price_lo = 1, _price_hi = 1;
    int64_t _price_slot = -1;
    int64_t _server_diamond = 0;
    bool _market_open = false;
    eng::ui::Color _hint_color = NEUTRAL;

    std::vector<std::unique_ptr<eng::Node>> _discarded;
    eng::ui::Label* balance_ = nullptr;
    eng::ui::Label* hint_ = nullptr;
    eng::ui::HBoxContainer* tabs_ = nullptr;
    eng::ui::ScrollContainer* scroll_ = nullptr;
    eng::ui::VBoxContainer* body_ = nullptr;
    eng::ui::LineEdit* price_field_ = nullptr;
};

}  // namespace game
