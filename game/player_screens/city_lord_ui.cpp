/*
 * Runs one menu screen for four city lords, whose differences are all held in a constant table per
 * lord: texts, destinations, unlock tests and the setter that opens or closes the screen. The
 * constructor builds the fixed frame with an empty list of rows; open_lord and the register and
 * teleport presses call refresh, which throws the rows away and builds them again from the player,
 * the quest system and the town state. Presses are passed on to the player, so the screen keeps no
 * game state of its own.
 */
#include "game/player_screens/city_lord_ui.h"

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/screen_frame.h"
#include "game/hud/ui_widgets.h"
#include "game/player/player.h"
#include "game/quests/quest_system.h"
#include "game/town/build_state.h"

namespace game::player_screens {

namespace {

using namespace eng::ui;
using quest_system::State;

constexpr Color TITLE_COLOR{1.0f, 0.86f, 0.5f, 1.0f};
constexpr Color TEXT_COLOR{0.92f, 0.94f, 0.98f, 1.0f};
constexpr Color HINT_COLOR{0.72f, 0.76f, 0.84f, 1.0f};
constexpr Color FRAME_FILL{0.09f, 0.1f, 0.13f, 0.96f};
constexpr Color FRAME_BORDER{0.9f, 0.75f, 0.4f, 1.0f};
constexpr float BACKDROP_ALPHA = 0.35f;
constexpr float MENU_WIDTH = 560;
constexpr float ROW_BUTTON_WIDTH = 150;
constexpr float ROW_BUTTON_HEIGHT = 42;
constexpr int TITLE_FONT = 22;
constexpr int LINE_FONT = 17;
constexpr int ROW_TEXT_FONT = 14;

// Destinations use the full scene path, while a profile's own city is the bare name, such as
// GreenCity, which registered_here compares with the end of a path.
constexpr const char* GREEN_SCENE = "scenes/GreenCity";
constexpr const char* MAPLE_SCENE = "scenes/MapleCity";
constexpr const char* NORTH_WASTE_SCENE = "scenes/NorthWasteCity";
constexpr const char* FROST_SCENE = "scenes/FrostCity";
constexpr const char* GREEN_LABEL = "绿缘城";
constexpr const char* MAPLE_LABEL = "枫叶城";
constexpr const char* NORTH_WASTE_LABEL = "北荒城";
constexpr const char* FROST_LABEL = "极寒之城";

// Texts for an open destination are formatted with the price and then the city label, so %d must
// come before %s. A locked text gets the label alone.
constexpr const char* PAID_TEXT = "缴纳 %d 金币，直接传送到%s";
constexpr const char* GREEN_LOCKED_TEXT = "需先在%s城主那里登记一次回城点，本城主才敢放你过去";
constexpr const char* NEEDS_BOTH_TEXT = "缴纳 %d 金币，直接传送到%s（金币不足或尚未登记回城点则不可用）";

// The green lord is the one with a shop row, and his quest row comes before the teleports. His
// three destinations also carry a locked text, which replaces the price until the city is
// unlocked.
const LordProfile GREEN_LORD{
    "CityLordUI",
    "green_city_lord",
    "绿缘城主",
    "旅者，需要登记一处回城点，还是看看本城主的商队？",
    "GreenCity",
    &Player::set_city_lord_open,
    {{MAPLE_SCENE, MAPLE_LABEL, &Player::maple_teleport_unlocked, PAID_TEXT, GREEN_LOCKED_TEXT},
     {NORTH_WASTE_SCENE, NORTH_WASTE_LABEL, &Player::north_waste_teleport_unlocked, PAID_TEXT, GREEN_LOCKED_TEXT},
     {FROST_SCENE, FROST_LABEL, &Player::frost_teleport_unlocked, PAID_TEXT, GREEN_LOCKED_TEXT}},
    true,
    true,
    false,
};

// The way back to the green city has no unlock test, so gold alone decides it. No destination has
// a locked text here; each normal text names its own condition instead.
const LordProfile MAPLE_LORD{
    "MapleCityLordUI",
    "maple_city_lord",
    "枫叶城主",
    "旅者，枫叶城的秋色可还入眼？要登记一处回城点，还是让我送你回绿缘城？",
    "MapleCity",
    &Player::set_maple_city_lord_open,
    {{GREEN_SCENE, GREEN_LABEL, nullptr, "缴纳 %d 金币，直接传送到%s（金币不足时不可用）", nullptr},
     {NORTH_WASTE_SCENE, NORTH_WASTE_LABEL, &Player::north_waste_teleport_unlocked,
      "缴纳 %d 金币，直接传送到%s（需先在北荒城主处登记回城点）", nullptr},
     {FROST_SCENE, FROST_LABEL, &Player::frost_teleport_unlocked,
      "缴纳 %d 金币，直接传送到%s（需先在极寒城主处登记回城点）", nullptr}},
    false,
    false,
    false,
};

// The north waste lord lets the player out only once he has registered in this city.
const LordProfile NORTH_WASTE_LORD{
    "NorthWasteCityLordUI",
    "north_waste_city_lord",
    "北荒城主",
    "旅者，北荒的风沙可还痛快？要登记一处回城点，还是让我送你去绿缘城或枫叶城？",
    "NorthWasteCity",
    &Player::set_north_waste_city_lord_open,
    {{GREEN_SCENE, GREEN_LABEL, &Player::north_waste_teleport_unlocked, NEEDS_BOTH_TEXT, nullptr},
     {MAPLE_SCENE, MAPLE_LABEL, &Player::north_waste_teleport_unlocked, NEEDS_BOTH_TEXT, nullptr},
     {FROST_SCENE, FROST_LABEL, &Player::frost_teleport_unlocked, NEEDS_BOTH_TEXT, nullptr}},
    false,
    false,
    false,
};

// The frost lord, likewise, only once the player has registered in the frost city.
const LordProfile FROST_LORD{
    "FrostCityLordUI",
    "frost_city_lord",
    "极寒城主",
    "旅者，极寒的风雪可还刺骨？要登记一处回城点，还是让我送你去绿缘城、枫叶城或北荒城？",
    "FrostCity",
    &Player::set_frost_city_lord_open,
    {{GREEN_SCENE, GREEN_LABEL, &Player::frost_teleport_unlocked, NEEDS_BOTH_TEXT, nullptr},
     {MAPLE_SCENE, MAPLE_LABEL, &Player::frost_teleport_unlocked, NEEDS_BOTH_TEXT, nullptr},
     {NORTH_WASTE_SCENE, NORTH_WASTE_LABEL, &Player::frost_teleport_unlocked, NEEDS_BOTH_TEXT, nullptr}},
    false,
    false,
    true,
};

}  // namespace

// The profiles are constants of this file with static storage, so the returned reference stays
// valid for the whole run.
const LordProfile& lord_spec(Lord lord) {
    switch (lord) {
        case Lord::Maple: return MAPLE_LORD;
        case Lord::NorthWaste: return NORTH_WASTE_LORD;
        case Lord::Frost: return FROST_LORD;
        // Green leaves the switch and shares the final return with any value outside the enum, so
        // a profile is returned in every case.
        case Lord::Green: break;
    }
    return GREEN_LORD;
}

// The screen starts hidden and without rows; nothing can be pressed but the close button until
// refresh has run.
CityLordUI::CityLordUI(Lord lord) : eng::ui::Control(lord_spec(lord).node_name), profile_(lord_spec(lord)) {
    hide();
    const screen_frame::CentredCard card =
        screen_frame::add_centred_card(*this, BACKDROP_ALPHA, FRAME_FILL, FRAME_BORDER, MENU_WIDTH, profile_.title, TITLE_FONT,
                                     TITLE_COLOR);
    VBoxContainer& column = *card.column;
    title_label = card.title;
    close_button = card.close;
    close_button->pressed.connect([this] { close_screen(); }, this);

    line_label = ui_widgets::add_label(column, "Line", profile_.greeting, LINE_FONT, TEXT_COLOR);
    // Chinese text has no spaces to break at, so the line wraps between characters.
    line_label->set_autowrap_mode(AutowrapMode::Char);
    line_label->set_custom_minimum_size({MENU_WIDTH, 0});

    rows = column.make_child<VBoxContainer>("Rows");
    rows->set_separation(8);
    rows->mouse_filter = MouseFilter::Pass;
    ui_widgets::drop_keyboard_focus(*this);
}

// The row texts, the test for enough gold and the teleport call all take the price from here, so
// the price shown is the price passed on.
int64_t CityLordUI::teleport_price() const { return Player::CITY_TELEPORT_COST; }

// The manor quest is reconciled before refresh, because both the spoken line and the quest row are
// read from the quest state it leaves behind.
void CityLordUI::open_lord() {
    if (profile_.manor_keeper && player) player->reconcile_lord_manor_quest();
    refresh();
    show();
}

bool CityLordUI::manor_placed() const { return player && player->owns_lord_manor(); }

// Without a manor the bound return scene is the whole answer, so at most one lord at a time shows
// as registered: "scenes/MapleCity" ends with "MapleCity" and with no other lord's city. A new
// city name must not be the ending of another. With a manor the return point no longer tells this,
// and the city's own registration is asked.
bool CityLordUI::registered_here() const {
    if (!player) return false;
    if (manor_placed()) return player->is_city_registered(profile_.own_scene);
    return player->bound_return_scene.ends_with(profile_.own_scene);
}

// Rebuilds everything that depends on the player or the quests, so it must be called after each
// change to them that the screen should show. Before the constructor has made the row list it does
// nothing.
void CityLordUI::refresh() {
    if (!rows) return;

    // What he says: the lines of the topic he would open, his greeting when there are none.
    const eng::Dict target = quest_system::dialogue_target(profile_.giver);
    const std::string quest = eng::text(target, "quest_id");
    std::string spoken;
    if (!quest.empty()) {
        eng::Array lines = quest_system::lines(quest, eng::text(target, "key", "offer"));
        // A topic without lines of its own falls back to the quest's offer; if that gives no text
        // either, the greeting is used.
        if (lines.empty()) lines = quest_system::lines(quest, "offer");
        spoken = ui_widgets::lines_text(lines);
    }
    line_label->set_text(spoken.empty() ? std::string(profile_.greeting) : spoken);

    // refresh also runs from press_register and press_teleport, while a button in one of these
    // rows is still sending its signal. Deleting the rows on the spot would destroy that button in
    // the middle of its own call.
    ui_widgets::retire_children(*rows);
    add_register_row();
    if (profile_.quest_first) {
        add_quest_row();
        add_teleport_rows();
    } else {
        add_teleport_rows();
        add_quest_row();
    }
    if (profile_.shop) {
        auto* shop = add_row("ShopButton", SHOP_TEXT, "回城卷轴、随机传送卷轴、背包（本城主的商队）");
        shop->pressed.connect([this] { press_shop(); }, this);
    }
    rows->make_child<HSeparator>("LeaveSeparator");
    auto* leave = add_row("LeaveButton", LEAVE_TEXT, "");
    leave->pressed.connect([this] { close_screen(); }, this);
    // The constructor did this for the controls of that time; the buttons just made need it again.
    ui_widgets::drop_keyboard_focus(*rows);
}

// Makes a row called name + "Row" that holds the button under the plain name and a label called
// "Text". row_button and row_text search by these names, so they must change together. The button
// is returned for the caller to connect.
eng::ui::Button* CityLordUI::add_row(const char* name, const std::string& button, const std::string& text) {
    auto* row = rows->make_child<HBoxContainer>(std::string(name) + "Row");
    row->set_separation(12);
    row->mouse_filter = MouseFilter::Pass;
    auto* btn = row->make_child<Button>(name);
    btn->set_text(button);
    btn->set_custom_minimum_size({ROW_BUTTON_WIDTH, ROW_BUTTON_HEIGHT});
    apply_action_button_style(*btn);
    auto* label = ui_widgets::add_label(*row, "Text", text, ROW_TEXT_FONT, HINT_COLOR);
    label->set_autowrap_mode(AutowrapMode::Char);
    // The 12 is the row's separation from above: 560 - 150 - 12 leaves 398 for the text, so button
    // and text together fill the menu width.
    label->set_custom_minimum_size({MENU_WIDTH - ROW_BUTTON_WIDTH - 12, 0});
    label->set_h_size_flags(SIZE_FILL | SIZE_EXPAND);
    label->set_vertical_alignment(VAlign::Center);
    label->mouse_filter = MouseFilter::Ignore;
    // The label is hidden but not left out, so row_text still finds it.
    if (text.empty()) label->hide();
    return btn;
}

// The button has three faces: the offer to register while the city is not registered, then one of
// two "done" texts, depending on whether the player has a manor. Only the first can be pressed.
void CityLordUI::add_register_row() {
    const bool manor = manor_placed();
    const bool here = registered_here();
    const std::string button = !here ? REGISTER_TEXT : manor ? "已解锁传送" : "已登记回城点";
    const char* text = manor ? "你已拥有城主府，回城点固定在家；此处登记仅解锁前往本城的传送"
                             : "把当前所在的位置记为回城点：之后用回城卷轴直接传送回来";
    auto* btn = add_row("RegisterButton", button, text);
    btn->set_disabled(here);
    btn->pressed.connect([this] { press_register(); }, this);
}

// The row is made in every case and only hidden when there is nothing to say, so row_button finds
// it whatever the quest state.
void CityLordUI::add_quest_row() {
    const eng::Dict target = quest_system::dialogue_target(profile_.giver);
    const std::string quest = eng::text(target, "quest_id");
    const State state = quest.empty() ? State::NONE : quest_system::state_of(quest);
    std::string text = "城主的委托";
    if (!quest.empty()) {
        const std::string name = quest_system::quest_name(quest);
        if (state == State::READY) text = eng::format("「%s」：达成啦，来领奖励", name);
        else if (state == State::ACTIVE) text = eng::format("「%s」：%s", name, quest_system::objective_text(quest));
        else if (state == State::NONE) text = eng::format("「%s」：%s", name, quest_system::summary(quest));
    }
    // A finished quest is hidden like a missing one, so the general text set above is not seen for
    // either.
    bool shown = !quest.empty() && state != State::DONE;
    // While a lord manor exists in the town (in the bag or placed) the frost lord has no
    // manor business to talk about.
    if (shown && profile_.manor_keeper && build_state_ref::get_state(is_inside_tree() ? tree() : nullptr).has_lord_manor())
        shown = false;
    auto* btn = add_row("QuestButton", QUEST_TEXT, text);
    btn->pressed.connect([this] { press_quest(); }, this);
    // add_row returns the button, so the row is reached through its parent; hiding the button
    // alone would leave the text standing.
    if (auto* row = dynamic_cast<Control*>(btn->parent())) row->set_visible(shown);
}

void CityLordUI::add_teleport_rows() {
    const int64_t price = teleport_price();
    const int64_t gold = player ? player->gold : 0;
    for (int i = 0; i < 3; ++i) {
        const LordTeleport& to = profile_.teleports[i];
        // A destination without a test is open to any player. The test need not be about the
        // destination: the north waste lord's row for the green city asks for the north waste
        // unlock. Without a player every row is locked.
        const bool unlocked = player && (!to.unlocked || (player->*to.unlocked)());
        const std::string text = (!unlocked && to.locked_text) ? eng::format(to.locked_text, to.label)
                                                               : eng::format(to.text, price, to.label);
        auto* btn = add_row(eng::format("TeleportButton%d", i).c_str(), eng::format("传送%s", to.label), text);
        // Gold equal to the price is enough. A row can be unlocked and still disabled, and then it
        // shows its normal text with the price.
        btn->set_disabled(!unlocked || gold < price);
        btn->pressed.connect([this, i] { press_teleport(i); }, this);
    }
}

// Looks only at the direct children of each row. A pointer got here belongs to a row that the next
// refresh retires, so look it up again instead of keeping it.
eng::ui::Button* CityLordUI::row_button(const std::string& name) const {
    if (!rows) return nullptr;
    for (eng::Node* row : rows->children())
        if (eng::Node* btn = row->find_child(name, false)) return dynamic_cast<eng::ui::Button*>(btn);
    return nullptr;
}

eng::ui::Label* CityLordUI::row_text(const std::string& name) const {
    eng::ui::Button* btn = row_button(name);
    return btn && btn->parent() ? dynamic_cast<eng::ui::Label*>(btn->parent()->find_child("Text", false)) : nullptr;
}

void CityLordUI::press_register() {
    if (!player) return;
    player->register_return_point();
    refresh();
}

// The index is the position in the profile's table, bound when the row was built. Its limit of 3
// has to match the loop in add_teleport_rows.
void CityLordUI::press_teleport(int index) {
    if (!player || index < 0 || index >= 3) return;
    const LordTeleport& to = profile_.teleports[index];
    // A disabled button cannot be pressed, but the unlock is asked again all the same.
    if (to.unlocked && !(player->*to.unlocked)()) return;
    player->teleport_to_city(to.scene, to.label, teleport_price());
    // The buttons were enabled from the gold and unlocks read earlier, so the rows are built again
    // after the call.
    refresh();
}

void CityLordUI::press_quest() {
    if (player) player->show_quest_dialog(npc_.get(), profile_.giver);
}

void CityLordUI::press_shop() {
    if (player) player->show_shop(npc_.get(), profile_.giver);
}

// Does not hide the screen itself: it calls the setter named in the profile, such as
// set_frost_city_lord_open(false) for the frost lord. Each lord has his own setter, and a wrong
// one in the table would leave this screen's flag untouched. Without a player nothing happens.
void CityLordUI::close_screen() {
    if (player) (player->*profile_.set_open)(false);
}

}  // namespace game::player_screens
