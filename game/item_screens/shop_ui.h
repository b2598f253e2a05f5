#pragma once
// The trading overlay of every character who keeps a shop ("ShopUI"): the goods for sale
// (one purchase or ten in a row, under the lifetime and weekly limits), the backpack items
// this shop takes back, an item card with price lines, and the sold list of the current
// visit, from which every sale can be bought back at the price it fetched until the visit
// is finished. The trades themselves, with their checks, toasts and log lines, are the
// player's; prices and limits are the shop rules'.
//
// The visit outlives the screen: the screen is rebuilt with every player body, so a scene
// change would otherwise drop sales the pending bar promised could be bought back. It lives
// in this module's run state (never saved; a new game and the main menu drop it through
// `reset_visit`), keyed by the giver whose shop it is.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"
#include "game/item_screens/icon_cache.h"

namespace eng::ui {
class Button;
class Label;
class RichTextLabel;
class ScrollContainer;
class TextureRect;
class VBoxContainer;
class HBoxContainer;
class PanelContainer;
}  // namespace eng::ui

namespace game {

class ModalDialog;
class Player;

class ShopUI : public eng::ui::Control, public PlayerPanel, public ShopView {
public:
    static constexpr const char* NAME = "ShopUI";
    static constexpr int BUY_TEN = 10;
    static constexpr const char* SET_COLOR = "#6fd08c";
    static constexpr const char* STAT_COLOR = "#a8dcff";

    /// One line of the sold list: an item sold this visit, as it was before the sale.
    struct SoldEntry {
        int64_t id = 0;
        std::string type;
        eng::Dict stats;
        int64_t count = 0;
        int64_t unit = 0;
    };

    ShopUI();
    ~ShopUI() override;
    const char* kind() const override { return "ShopUI"; }

    eng::NodeRef<Player> player;

    void open_shop(const std::string& giver_id) override;
    void refresh() override;

    void buy_once(int64_t index);
    /// Up to `n` purchases in a row, stopping at a limit or the first refusal; one toast and
    /// one log line for the lot.
    void buy_many(int64_t index, int64_t n = BUY_TEN);
    void sell(int64_t slot, int64_t n);
    void buy_back(int64_t entry_id);
    /// The header's close button: finishes an empty visit at once, else shows the sold list.
    void close_pressed();
    void open_sold_dialog();
    /// "再看看": back to the shop, the list kept.
    void keep_browsing();
    /// "结束交易" / "×": whatever was not bought back is gone, and the shop closes.
    void finish_visit();

    void open_goods_card(int64_t index);
    void open_recycle_card(int64_t slot);
    void open_sold_card(int64_t entry_id);
    void close_card();

    // ---- the visit (run state) ----------------------------------------------------------------
    static const std::string& visit_giver();
    static const std::vector<SoldEntry>& sold_entries();
    static bool visit_settled();
    /// Forgets the visit: for a new game and the main menu.
    static void reset_visit();

    // ---- texts ------------------------------------------------------------------------------------
    /// The card's stats block: level line, the coloured stats and the set block.
    static std::string stats_text(const std::string& type, const eng::Dict& stats);
    /// The card's name line in markup.
    static std::string name_line(const std::string& type, int64_t count);
    static std::string type_line(const std::string& type);
    /// The goods row's name with its limits.
    std::string goods_label(int64_t index) const;

    // ---- read by tests and the demo ---------------------------------------------------------------
    eng::ui::VBoxContainer* goods_list() const { return goods_; }
    eng::ui::VBoxContainer* recycle_list() const { return recycle_; }
    eng::ui::Control* main_panel() const { return main_; }
    eng::ui::Control* pending_bar() const { return pending_; }
    eng::ui::Label* pending_label() const { return pending_label_; }
    eng::ui::Label* title_label() const { return title_; }
    eng::ui::Label* gold_label() const { return gold_; }
    eng::ui::Control* sold_dialog() const { return sold_layer_; }
    eng::ui::VBoxContainer* sold_list() const { return sold_rows_; }
    eng::ui::Label* sold_total() const { return sold_total_; }
    eng::ui::Button* sold_close() const { return sold_close_; }
    eng::ui::Button* sold_finish() const { return sold_finish_; }
    eng::ui::Button* sold_back() const { return sold_back_; }
    eng::ui::Button* close_button() const { return close_; }
    ModalDialog* card() const { return card_; }
    eng::ui::RichTextLabel* card_name() const { return card_name_; }
    eng::ui::Label* card_type() const { return card_type_; }
    eng::ui::RichTextLabel* card_stats() const { return card_stats_; }
    const std::string& giver_id() const;

    void _ready() override;

private:
    void build();
    void build_card();
    void build_sold_dialog();
    void rebuild_goods();
    void rebuild_recycle();
    void rebuild_sold_rows();
    void update_pending();
    void show_card(const std::string& type, eng::Dict stats, int64_t count, const std::vector<std::string>& price_lines);
    /// Children taken down while one of their buttons is being pressed live until the next frame.
    void retire_children(eng::ui::Control& box);

    bool built_ = false;
    eng::ui::Control* main_ = nullptr;
    eng::ui::ScrollContainer* scroll_ = nullptr;
    eng::ui::Label* title_ = nullptr;
    eng::ui::Label* gold_ = nullptr;
    eng::ui::Button* close_ = nullptr;
    eng::ui::Control* pending_ = nullptr;
    eng::ui::Label* pending_label_ = nullptr;
    eng::ui::VBoxContainer* goods_ = nullptr;
    eng::ui::VBoxContainer* recycle_ = nullptr;
    std::vector<eng::Dict> samples_;
    /// The stack size of every recycle row when the list was built, by slot.
    std::vector<std::pair<int64_t, int64_t>> recycle_stacks_;

    ModalDialog* card_ = nullptr;
    eng::ui::TextureRect* card_icon_ = nullptr;
    eng::ui::RichTextLabel* card_name_ = nullptr;
    eng::ui::Label* card_type_ = nullptr;
    eng::ui::RichTextLabel* card_stats_ = nullptr;

    eng::ui::Control* sold_layer_ = nullptr;
    eng::ui::Label* sold_total_ = nullptr;
    eng::ui::VBoxContainer* sold_rows_ = nullptr;
    eng::ui::Button* sold_close_ = nullptr;
    eng::ui::Button* sold_back_ = nullptr;
    eng::ui::Button* sold_finish_ = nullptr;

    std::vector<std::unique_ptr<eng::Node>> retired_;
    IconCache icons_;
};

}  // namespace game
