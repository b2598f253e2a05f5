#pragma once
// The daily dungeon screen ("DailyDungeonUI"), opened at the training mentor: one card per
// dungeon of its table with the dungeon's name and notes, the state of its daily quest and
// the day's entries, and the buttons to enter, to win one more entry by the rewarded ad,
// and to claim the daily quest. Colours carry the meaning: green while entries are left,
// red-orange for a hard block, grey for hints and for a block the refresh can still lift.
//
// The screen decides nothing: the player's operations check, spend and toast. Its cards
// are rebuilt on every opening, after a claim, and when a granted refresh reopens it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/ui/control.h"
#include "engine/ui/types.h"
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

/// One dungeon the mentor's screen offers.
struct DailyDungeon {
    const char* id;
    const char* name;  ///< empty shows "副本"
    int required_level;
    const char* quest_id;  ///< empty: no quest line and no claim button
    /// Entries and the refresh follow the daily system; else the card has no entry count
    /// and no refresh button.
    bool daily_system;
    void (Player::*enter)();
    /// Notes, one line each between the "；" separators.
    const char* desc;
};

class DailyDungeonUI : public eng::ui::Control, public DailyDungeonView {
public:
    static constexpr const char* NODE_NAME = "DailyDungeonUI";
    static constexpr eng::ui::Color C_OK{0.45f, 0.9f, 0.5f, 1.0f};
    static constexpr eng::ui::Color C_WARN{1.0f, 0.45f, 0.3f, 1.0f};
    static constexpr eng::ui::Color C_HINT{0.7f, 0.72f, 0.78f, 1.0f};
    static constexpr eng::ui::Color C_TITLE{1.0f, 0.84f, 0.4f, 1.0f};
    static constexpr eng::ui::Color C_TEXT{0.94f, 0.95f, 0.97f, 1.0f};
    static constexpr float BACKDROP_ALPHA = 0.6f;

    DailyDungeonUI();
    const char* kind() const override { return NODE_NAME; }

    Player* player = nullptr;

    /// The dungeons of the screen, in card order.
    static const std::vector<DailyDungeon>& dungeons();

    /// Kept from the opener; the screen works the same without one.
    void set_npc(eng::Node* npc) override { npc_ = eng::NodeRef<eng::Node>(npc); }
    /// A new day's reset, then `refresh`, then shows the screen.
    void open_daily() override;
    /// One card per dungeon, built anew.
    void refresh();

    void press_enter(int index);
    void press_refresh(int index);
    void press_claim(int index);
    void close_screen();

    eng::Node* npc() const { return npc_.get(); }
    eng::ui::Button* close_button = nullptr;
    /// The cards of the last refresh, in table order.
    eng::ui::VBoxContainer* list = nullptr;

private:
    bool level_ok(const DailyDungeon& dungeon) const;
    void add_card(int index, const DailyDungeon& dungeon);

    eng::NodeRef<eng::Node> npc_;
};

}  // namespace game::player_screens
