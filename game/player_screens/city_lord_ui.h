#pragma once
// A city lord's screen: a small centred menu with the lord's title, what he has to say now,
// and rows of a button with a line beside it. Every lord registers the player's return
// point (or, once a lord manor stands at home, only this city), offers his quests, and
// sells teleports to the other three cities for a flat price; the green city lord also
// opens his caravan's shop. The four lords share this one screen and differ only by the
// table of their own texts, cities and unlock rules.
//
// The screen changes nothing itself: every press goes through the player, whose toasts
// say what happened, and the rows are rebuilt whole after a register or teleport press
// and on every opening. Changes made elsewhere show at the next refresh.

#include <cstdint>
#include <string>

#include "engine/core/node.h"
#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"

namespace eng::ui {
class Button;
class Label;
class VBoxContainer;
}  // namespace eng::ui

namespace game {
class Player;
}

namespace game::player_screens {

enum class Lord { Green, Maple, NorthWaste, Frost };

/// One paid teleport of a lord: where to, and which registration lets the player go.
struct LordTeleport {
    const char* scene;  ///< the destination's scene path
    const char* label;  ///< the destination's name, as the button and the travel caption say it
    /// The player's unlock test for this row; null when gold alone is enough.
    bool (Player::*unlocked)() const;
    const char* text;         ///< the description, with the price and the label
    const char* locked_text;  ///< the description while locked (with the label); null keeps `text`
};

/// What one lord's screen says and offers.
struct LordProfile {
    const char* node_name;
    const char* giver;
    const char* title;
    const char* greeting;
    const char* own_scene;  ///< the file name of his city's scene: registered here ends with it
    void (Player::*set_open)(bool);
    LordTeleport teleports[3];
    bool quest_first;  ///< the quest entry comes before the teleports (else after them)
    bool shop;
    /// The frost lord: puts the manor grant back on offer at each opening, and hides his
    /// quest entry while the town has a lord manor, in the build bag or placed.
    bool manor_keeper;
};

/// The lord's table.
const LordProfile& lord_spec(Lord lord);

class CityLordUI : public eng::ui::Control, public LordView {
public:
    static constexpr const char* REGISTER_TEXT = "登记回城点";
    static constexpr const char* QUEST_TEXT = "谈谈委托";
    static constexpr const char* SHOP_TEXT = "买点东西";
    static constexpr const char* LEAVE_TEXT = "离开";

    explicit CityLordUI(Lord lord);
    const char* kind() const override { return "CityLordUI"; }

    Player* player = nullptr;

    void set_npc(eng::Node* npc) override { npc_ = eng::NodeRef<eng::Node>(npc); }
    /// Refreshes, then shows (the frost lord first reconciles the manor grant).
    void open_lord() override;
    /// Rebuilds the lord's line and every row.
    void refresh();

    const LordProfile& profile() const { return profile_; }
    eng::Node* npc() const { return npc_.get(); }
    /// The price of every teleport, read from the player.
    int64_t teleport_price() const;

    eng::ui::Label* title_label = nullptr;
    eng::ui::Label* line_label = nullptr;
    eng::ui::Button* close_button = nullptr;
    /// The rows of the last refresh, top to bottom (the separator line is no row).
    eng::ui::VBoxContainer* rows = nullptr;

    /// The row's button and its description, by the button's node name ("RegisterButton",
    /// "QuestButton", "TeleportButton0".."2", "ShopButton", "LeaveButton"); null when absent.
    eng::ui::Button* row_button(const std::string& name) const;
    eng::ui::Label* row_text(const std::string& name) const;

    void press_register();
    void press_teleport(int index);
    void press_quest();
    void press_shop();
    void close_screen();

private:
    bool registered_here() const;
    bool manor_placed() const;
    void add_register_row();
    void add_quest_row();
    void add_teleport_rows();
    eng::ui::Button* add_row(const char* name, const std::string& button, const std::string& text);

    const LordProfile& profile_;
    eng::NodeRef<eng::Node> npc_;
};

}  // namespace game::player_screens
