#pragma once
// The old blacksmith's screen ("ForgeUI"): his menu, the forge page where one piece of gear
// is picked and fed one of the four forge stones, and his daily commission. The forge rules
// decide every outcome; the screen checks that a stone is there, takes it only once the rule
// has worked, shows and logs the outcome, removes a destroyed piece, refreshes the player and
// saves after every step so a reload cannot undo a roll.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"
#include "game/item_screens/icon_cache.h"

namespace eng::ui {
class Label;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class ModalDialog;
class Player;

class ForgeUI : public eng::ui::Control, public ForgeView {
public:
    static constexpr const char* NAME = "ForgeUI";
    struct Stone {
        std::string_view key, label;
    };
    static constexpr std::array<Stone, 4> STONE_ORDER = {{
        {"moon_shard", "月亮石"}, {"rune_stone", "强化石"}, {"socket_stone", "打孔石"}, {"rainbow_gem", "七彩宝石"}}};
    struct SlotName {
        std::string_view key, label;
    };
    static constexpr std::array<SlotName, 6> EQUIP_SLOTS = {{
        {"right", "右手"}, {"left", "左手"}, {"boots", "脚部"}, {"hat", "头部"}, {"armor", "身体"}, {"accessory", "首饰"}}};

    struct Target {
        std::string kind;      ///< "slot" or "inv"
        std::string slot_key;  ///< for "slot"
        int64_t idx = -1;      ///< for "inv"
        std::string type;
        eng::Dict stats;       ///< the item's own stats, changed in place by the rules
    };

    ForgeUI();
    ~ForgeUI() override;
    const char* kind() const override { return "ForgeUI"; }

    eng::NodeRef<Player> player;

    void open_forge() override;
    void refresh();
    void show_page(std::string page);

    /// One forge step with the stone `key` on the selected target.
    void forge_with(std::string_view key);
    void select_target(int index);
    void claim_daily();
    void open_stone_dialog(std::string_view key);

    // ---- read by tests and the demo ---------------------------------------------------------
    const std::string& page() const { return _page; }
    int selection() const { return _sel; }
    const std::vector<Target>& targets() const { return _targets; }
    const std::string& result_text() const { return _result_text; }
    bool result_good() const { return _result_good; }
    ModalDialog* stone_dialog() const { return stone_dialog_; }
    eng::ui::VBoxContainer* page_body() const { return body_; }

    /// The forge targets of a player: equipped pieces in slot order, then the backpack's.
    static std::vector<Target> collect_targets(const Player& p);
    /// Stones of that type in the backpack, locked stacks included (a stack counts at least 1).
    static int64_t count_stones(const Player& p, std::string_view key);
    static std::string rate_hint(std::string_view key, const eng::Dict& stats, int64_t player_level);
    static std::string effect_text(std::string_view key, const eng::Dict& stats, int64_t player_level);
    static std::string attribute_line(const eng::Dict& stats);
    /// "强化 +11（蓝光，武器发光）" in markup, coloured from +7.
    static std::string enhance_line(const std::string& type, const eng::Dict& stats);

    void _ready() override;

private:
    void build();
    void build_home();
    void build_forge();
    void build_daily();
    void build_stone_dialog();
    void show_outcome(const std::string& text, bool good);
    void open_shop();
    int64_t player_level() const;

    std::string _page = "home";
    int _sel = -1;
    std::string _result_text;
    bool _result_good = true;
    std::vector<Target> _targets;

    bool built_ = false;
    eng::ui::Label* title_ = nullptr;
    eng::ui::Label* gold_ = nullptr;
    eng::ui::VBoxContainer* body_ = nullptr;
    ModalDialog* stone_dialog_ = nullptr;
    eng::ui::Control* stone_icon_ = nullptr;
    eng::ui::Label* stone_type_ = nullptr;
    eng::ui::Label* stone_effect_ = nullptr;
    /// Pages taken down during a press live until the next frame: the pressed button is among them.
    std::vector<std::unique_ptr<eng::Node>> _old_pages;
    IconCache icons_;
};

}  // namespace game
