/*
 * Builds one citizen's card and the change-bed list behind it, and fills both from the town record
 * looked up by citizen_uid. open() checks the uid, brings production up to date and then
 * refreshes; widgets are made once, while the status text and menu are redone on each refresh. A
 * menu press runs an _on_ method, which passes the change to citizen_team, citizen_system or a
 * sub-screen and, after a team change, refreshes so that text and buttons match the new state. A
 * bed move changes the town record first, then relocates the citizen, then refreshes the card
 * through ui_ref.
 */
#include "game/town_screens/citizen_ui.h"

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/citizens/citizen_gear.h"
#include "game/citizens/citizen_produce.h"
#include "game/citizens/citizen_system.h"
#include "game/citizens/citizen_team.h"
#include "game/items/set_db.h"
#include "game/player/player.h"
#include "game/siege/siege_state.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"
#include "game/town_screens/citizen_gift_ui.h"
#include "game/town_screens/town_screen_parts.h"

namespace game {

namespace {

using namespace eng::ui;
namespace parts = town_screen_parts;
namespace produce = citizen_produce;

constexpr const char* GONE_TEXT = "这位城民已经离开了。";
constexpr const char* RULE = "────────────\n";
constexpr const char* IDEO = "\u3000";

// Gives null for a missing player and for one outside the tree, so callers never ask a detached
// player for its tree. The callers here pass that null on unchanged.
const eng::SceneTree* tree_of(const Player* p) { return p && p->is_inside_tree() ? p->tree() : nullptr; }

}  // namespace

CitizenUI::CitizenUI() : Control(NODE_NAME) { hide(); }

void CitizenUI::_ready() { _build(); }

// Runs from both _ready() and open(), whichever comes first. _title doubles as the built marker,
// so a second call adds no second set of widgets.
void CitizenUI::_build() {
    if (_title) return;
    parts::Card card = parts::build_card(*this, "城民", 0.45f, CARD_W, [this] { close(); });
    _title = card.title;
    // The card's margin takes 16 on each side, so a 560 wide card leaves 528 for the text.
    _status = parts::wrapped(*card.column, "Status", "", 16, parts::TEXT_COLOR, CARD_W - 32);
    _menu = card.column->make_child<VBoxContainer>("Menu");
    _menu->set_separation(6);

    // The new screen gets its player and ui_ref before it enters the tree. add_child takes
    // ownership, and _gift keeps only a plain pointer to it.
    auto gift = std::make_unique<CitizenGiftUI>();
    gift->player = player;
    gift->ui_ref = this;
    _gift = add_child(std::move(gift));
    auto move = std::make_unique<CitizenMoveUI>();
    move->player = player;
    move->ui_ref = this;
    _move = add_child(std::move(move));

    // The exile confirmation lies above everything else of the panel.
    _confirm = make_child<Control>("ExileConfirm");
    // This is a full layer of its own, so while it shows it takes the presses meant for the menu
    // below. Its close button cancels just as the second button does.
    parts::Card confirm = parts::build_card(*_confirm, "流放城民", 0.45f, 420, [this] { _on_exile_cancel(); });
    _confirm_text = parts::wrapped(*confirm.column, "ConfirmText", "", 16, parts::TEXT_COLOR, 388);
    auto* row = confirm.column->make_child<HBoxContainer>("ConfirmButtons");
    row->set_separation(12);
    Button* yes = parts::action_button(*row, "确认流放", 140, 42, [this] { _on_exile_confirm(); });
    yes->add_theme_color_override("font_color", Color(1.0f, 0.48f, 0.44f, 1.0f));
    parts::action_button(*row, "取消", 120, 42, [this] { _on_exile_cancel(); });
    _confirm->hide();
}

bool CitizenUI::open(const std::string& uid) {
    // The lookup precedes every assignment, so an unknown uid leaves the citizen shown before, and
    // the card's visibility, as they were.
    const eng::SceneTree* tree = tree_of(player);
    // 1 to 3.
    if (build_state_ref::get_state(tree).citizen_by_uid(uid).empty()) return false;
    citizen_uid = uid;
    // This has to come before refresh(), which reads the remaining time and the unclaimed produce.
    produce::catch_up_all(tree, -1, player);
    // 4.
    _build();
    // _build() may have run from _ready() with another player or none, so the pointer copies are
    // renewed on each opening. Closing both screens and the confirmation keeps a question about
    // the previous citizen from showing over this one.
    _gift->player = player;
    _move->player = player;
    _gift->close();
    _move->close();
    _confirm->hide();
    // 5.
    refresh();
    show();
    return true;
}

// Each unit is cut down, not rounded: 59 gives 59 seconds, 3599 gives 59 minutes, and 3725 gives 1
// hour and (3725 % 3600) / 60 = 2 minutes. Zero still counts as a countdown and reads 0 seconds.
std::string CitizenUI::_fmt_time(int64_t s) {
    if (s < 0) return "无";
    if (s < 60) return eng::format("下次产出 %d 秒后", s);
    if (s < 3600) return eng::format("下次产出 %d 分钟后", s / 60);
    return eng::format("下次产出 %d 小时 %d 分后", s / 3600, (s % 3600) / 60);
}

void CitizenUI::_apply_danger_style(Button& b) {
    const auto style = [](Color bg) {
        auto s = make_flat_style(bg, 6, 2, Color(0.95f, 0.45f, 0.42f, 1.0f), 12, 5);
        return s;
    };
    b.add_theme_stylebox_override("normal", style({0.62f, 0.18f, 0.16f, 0.98f}));
    b.add_theme_stylebox_override("hover", style({0.74f, 0.24f, 0.2f, 0.98f}));
    b.add_theme_stylebox_override("pressed", style({0.86f, 0.34f, 0.28f, 0.98f}));
    b.add_theme_color_override("font_color", Color(1.0f, 0.86f, 0.84f, 1.0f));
    b.add_theme_color_override("font_hover_color", Color(1.0f, 0.92f, 0.9f, 1.0f));
}

// Adds one row to _menu, which refresh() has emptied beforehand. The button 130, the gap 10 and
// the description 560 - 180 = 380 make 520, which fits the 528 inside the card's margins.
void CitizenUI::_add_menu_button(const std::string& text, const std::string& desc, std::function<void()> handler, bool danger) {
    auto* row = _menu->make_child<HBoxContainer>();
    row->set_separation(10);
    Button* b = parts::action_button(*row, text, 130, 42, std::move(handler));
    if (danger) _apply_danger_style(*b);
    Label* d = parts::wrapped(*row, "", desc, 13, parts::HINT_COLOR, CARD_W - 180);
    d->set_h_size_flags(SIZE_EXPAND_FILL);
}

void CitizenUI::refresh() {
    // Before _build() there is nothing to fill. Afterwards the menu is emptied ahead of the
    // lookup, so a citizen who is gone leaves no action buttons behind, only the message and the
    // header's close button.
    if (!_menu) return;
    // 1, 2.
    parts::clear_children(*_menu);
    const eng::SceneTree* tree = tree_of(player);
    BuildState& town = build_state_ref::get_state(tree);
    const eng::Dict c = town.citizen_by_uid(citizen_uid);
    if (c.empty()) {
        _title->set_text("城民");
        _status->set_text(GONE_TEXT);
        return;
    }
    // 3 to 9.
    const std::string name = eng::text(c, "name");
    _title->set_text(eng::format("【城民】%s", name.empty() ? "城民" : name));
    const std::string profession = eng::text(c, "profession");
    std::string label = eng::text(c, "profession_label");
    // The record's own label wins; the profession's general label stands in only when that is
    // empty.
    if (label.empty()) label = produce::label_of(profession);
    const eng::Dict house = town.get_placed(eng::text(c, "house_uid"));
    // Beds are stored from 0 and shown from 1, so bed_index 2 reads as bed 3. A house_uid that
    // finds no placed building shows as not yet assigned.
    const std::string residence = house.empty() ? std::string("尚未分配")
                                                : eng::format("%s（床位 %d）", build_db::get_build_name(eng::text(house, "type")),
                                                              eng::whole(c, "bed_index", 0) + 1);
    const eng::Var birth = c.get("birth_set");
    std::string birth_text = "无";
    // A missing, non-dictionary or empty birth set keeps the "无" default. A set without a pieces
    // array is still named, with 0 pieces.
    if (birth.is_dict() && !birth.as_dict().empty()) {
        const eng::Var pieces = birth.as_dict().get("pieces");
        birth_text = eng::format("%s %d 件", set_db::get_set_name(eng::text(birth.as_dict(), "set_id")),
                                 pieces.is_array() ? pieces.as_array().size() : int64_t(0));
    }
    const eng::Dict gear = citizen_gear::summary(c);
    std::string gear_text = eng::format("战力分 %d%s已穿戴装备 %d 件（旧件换下即删除）", int64_t(eng::num(gear, "score")), IDEO,
                                        eng::whole(gear, "pool_count"));
    const eng::Array set_lines = eng::array_of(gear, "set_lines");
    if (!set_lines.empty()) {
        gear_text += "\n套装联动：";
        // The separator goes before each line but the first, so two lines give "a；b" with none at
        // the end.
        for (int64_t i = 0; i < set_lines.size(); ++i) gear_text += (i ? "；" : "") + set_lines[i].as_text();
    }
    const int64_t level = eng::whole(c, "level", 1);
    // An interval of 0 or less marks a profession that yields nothing, so the guard text replaces
    // the rate and countdown.
    const std::string production =
        produce::interval_of(profession, level) > 0
            ? eng::format("产出：%s%s效率 %s\n%s%s%s", produce::label_of(profession), IDEO, produce::rate_text(c), IDEO, IDEO,
                          _fmt_time(produce::remaining(c)))
            : std::string("守卫不产出（攻城时替所有人挨打）");
    // Only one citizen can be the companion, so comparing uids decides both the status line and
    // which of the two team buttons appears.
    const bool teamed = citizen_team::effective_teamed_uid(tree) == citizen_uid;

    // 10.
    std::string s;
    s += eng::format("职业：%s%s等级：%d%s定位：%s\n", label, IDEO, level, IDEO, eng::flag(c, "is_guard") ? "守城" : "生产");
    s += eng::format("住所：%s\n", residence);
    s += eng::format("人口：%d / %d（守卫 %d 人）\n", town.pop_used(), town.pop_capacity(), town.guard_uids().size());
    s += eng::format("出生套装：%s\n", birth_text);
    s += gear_text + "\n";
    s += production + "\n";
    s += eng::format("组队状态：%s\n", teamed ? "已与你组队（跟随中）" : "未组队");
    s += RULE;
    s += eng::format("未领取产出（本城民产出，仍在城邦仓库）：\n%s\n", produce::unclaimed_text(tree, c));
    s += "到主城面板的「城邦仓库」领取后即从本列表消失。\n";
    s += RULE;
    s += "城民是友方单位，你的技能与宠物不会误伤。";
    _status->set_text(s);

    // 11.
    _add_menu_button("赠予装备", "一次最多提交 6 件物品；装备择优换上、经验药水直接使用，用不上的会丢弃", [this] { _on_gift(); });
    if (teamed) _add_menu_button("解散队伍", "结束组队，城民停止跟随并留在当前位置", [this] { _on_disband(); });
    else _add_menu_button("组队", "非战斗状态下跟随你，切换场景也跟随（同时只能有一名队友）", [this] { _on_team(); });
    _add_menu_button("换房", "免费搬到本城其它房屋的空床位；弹窗列出候选，房间多时可滚动", [this] { _on_open_move(); });
    _add_menu_button("流放", "永久移除该城民（床位释放、未领取产出一并清除，不可恢复）", [this] { _on_exile(); }, true);
    _add_menu_button("离开", "关闭城民面板", [this] { close(); });
}

// A player that is not live is passed as null. The refresh follows failure as well as success,
// because the refusal may mean that the card was showing an outdated state.
void CitizenUI::_on_team() {
    const eng::Dict r = citizen_team::team(tree_of(player), citizen_uid, parts::live(player) ? player : nullptr);
    if (!eng::flag(r, "ok")) {
        const std::string reason = eng::text(r, "reason");
        parts::toast(player, reason.empty() ? "组队失败" : reason);
    } else {
        parts::toast(player, "已组队：非战斗状态下会跟随你");
    }
    refresh();
}

void CitizenUI::_on_disband() {
    const eng::Dict r = citizen_team::disband(tree_of(player), parts::live(player) ? player : nullptr);
    const std::string reason = eng::text(r, "reason");
    // Success has a fixed text; a failure shows the given reason, or the general one when the
    // reason is empty.
    parts::toast(player, eng::flag(r, "ok") ? "已解散队伍" : (reason.empty() ? "当前没有队伍" : reason));
    refresh();
}

// The bed screen is closed first, since it was added after the gift screen and would otherwise lie
// over it.
void CitizenUI::_on_gift() {
    _move->close();
    _gift->player = player;
    _gift->open(citizen_uid);
}

void CitizenUI::_on_open_move() {
    _move->player = player;
    _move->open(citizen_uid);
}

// Only asks; nothing is removed until _on_exile_confirm(). The record is read again for the name,
// and a citizen who has gone meanwhile brings up no question.
void CitizenUI::_on_exile() {
    const eng::Dict c = build_state_ref::get_state(tree_of(player)).citizen_by_uid(citizen_uid);
    if (c.empty()) return;
    _gift->close();
    _move->close();
    const std::string name = eng::text(c, "name");
    _confirm_text->set_text(eng::format("确认将城民【%s】永久流放吗？\n", name.empty() ? "城民" : name) +
                            "该城民会被永久移除：床位释放、未领取产出一并清除，不可恢复。");
    _confirm->show();
}

void CitizenUI::_on_exile_cancel() { _confirm->hide(); }

// Exile acts on citizen_uid, which stays unchanged while the question is shown. The whole card
// then closes, as its record is no longer of use.
void CitizenUI::_on_exile_confirm() {
    _confirm->hide();
    citizen_system::exile_citizen(tree_of(player), citizen_uid, parts::live(player) ? player : nullptr);
    close();
}

// Callable before _build(), hence the null checks. With a live player the card does not hide
// itself but leaves that to set_citizen_open(false), so the player's open state is told too;
// without one a plain hide() is all that remains.
void CitizenUI::close() {
    if (_confirm) _confirm->hide();
    if (_move) _move->close();
    if (_gift) _gift->close();
    if (parts::live(player)) player->set_citizen_open(false);
    else hide();
}

// ---- the change-bed screen ---------------------------------------------------------------------

CitizenMoveUI::CitizenMoveUI() : Control(NODE_NAME) { hide(); }

void CitizenMoveUI::_ready() {
    // _list marks the screen as built, as _title does on the card.
    if (_list) return;
    parts::Card card = parts::build_card(*this, "换房 · 选择空床位", 0.45f, CARD_W, [this] { close(); });
    _card = card.card;
    parts::wrapped(*card.column, "Hint", "免费搬到本城其它房屋的空床位；点一下立即搬入，不消耗材料。房间 / 床位较多时上下滚动。", 14,
                   parts::HINT_COLOR, CARD_W - 32);
    ScrollContainer* scroll = parts::scroll_view(*card.column, "MoveScroll", LIST_VIEW_H, false);
    auto* margin = scroll->make_child<MarginContainer>("Gutter");
    // The gutter of 22 on the right keeps the bed buttons clear of the scroll bar, which is 12
    // wide.
    margin->set_margins(0, 0, int(parts::SCROLLBAR_GUTTER), 0);
    margin->set_h_size_flags(SIZE_EXPAND_FILL);
    _list = margin->make_child<VBoxContainer>("MoveList");
    _list->set_h_size_flags(SIZE_EXPAND_FILL);
    _list->set_separation(6);
}

void CitizenMoveUI::_gui_input(eng::InputEvent& event) {
    // A press on the dimmed layer outside the card closes; presses on the card never reach here.
    if (is_primary_press(event) && pointer_of(event).button == 1) {
        // Accepting the event marks the press as used, so it does not go on to whatever lies
        // behind.
        accept_event();
        close();
    }
}

bool CitizenMoveUI::move_bed_allowed() const { return !siege_state::is_siege_active_here(tree_of(player)); }

void CitizenMoveUI::open(const std::string& uid) {
    citizen_uid = uid;
    refresh();
    show();
}

void CitizenMoveUI::refresh() {
    // open() may come before _ready() has made the list; then there is nothing to fill yet.
    if (!_list) return;
    parts::clear_children(*_list);
    const auto hint = [this](const char* text) { parts::wrapped(*_list, "MoveHint", text, 15, parts::HINT_COLOR, CARD_W - 60); };
    BuildState& town = build_state_ref::get_state(tree_of(player));
    const eng::Dict c = town.citizen_by_uid(citizen_uid);
    // The checks run from the most final obstacle down, and each leaves a single hint in place of
    // the buttons.
    if (c.empty()) return hint("这位城民已经离开了。");
    if (!move_bed_allowed()) return hint("攻城期间无法换房。");
    int options = 0;
    for (const eng::Var& v : town.placed) {
        if (!v.is_dict()) continue;
        const eng::Dict b = v.as_dict();
        const std::string uid = eng::text(b, "uid");
        // Passes over the citizen's present house, even if it has other free beds, and buildings
        // of other scenes.
        if (uid == eng::text(c, "house_uid") || eng::text(b, "scene") != eng::text(c, "scene")) continue;
        if (build_db::get_category(eng::text(b, "type")) != "house" || !b.get("beds").is_array()) continue;
        const std::string name = town.placed_name(uid);
        const eng::Array beds = b.get("beds").as_array();
        for (int64_t i = 0; i < beds.size(); ++i) {
            // A bed is free when it is null or an empty text; any other value counts as taken.
            // Beds [null, "x", ""] therefore give buttons for beds 1 and 3.
            if (!(beds[i].is_null() || (beds[i].is_text() && beds[i].as_text().empty()))) continue;
            // uid and i are captured by value because both end with the loop. The handler gets the
            // index from 0, while the label shows i + 1.
            Button* button = parts::action_button(*_list, eng::format("搬到 %s · %d 号床", name.empty() ? "房屋" : name, i + 1), 0, 36,
                                                  [this, uid, i] { _on_move_to(uid, i); });
            button->set_h_size_flags(SIZE_EXPAND_FILL);
            ++options;
        }
    }
    if (options == 0) hint("本城没有空闲床位：先建造房屋或回收空房，再来换房。");
}

// The siege is checked again here because one may have begun after the list was drawn. A refused
// move redraws the list and keeps the screen open, so the player can choose from the beds now
// free.
void CitizenMoveUI::_on_move_to(const std::string& house_uid, int64_t bed) {
    // 1 to 3.
    if (!move_bed_allowed()) return parts::toast(player, "攻城期间无法换房");
    const eng::SceneTree* tree = tree_of(player);
    BuildState& town = build_state_ref::get_state(tree);
    const eng::Dict r = town.move_citizen_bed(citizen_uid, house_uid, bed);
    if (!eng::flag(r, "ok")) {
        const std::string reason = eng::text(r, "reason");
        parts::toast(player, reason.empty() ? "换房失败" : reason);
        refresh();
        return;
    }
    // 4 to 6.
    citizen_system::relocate_citizen(tree, citizen_uid);
    std::string text = eng::format("已搬到 %s · %d 号床（免费）", build_db::get_build_name(eng::text(town.get_placed(house_uid), "type")), bed + 1);
    const std::string from = eng::text(r, "from_house");
    // Asked after the move, so the citizen who just left no longer counts as living in the old
    // house.
    if (!from.empty() && town.house_abandoned(from)) text += "；原屋已空，建议及时收回（攻城结算会判定为空屋且不返还材料）";
    parts::toast(player, text);
    close();
    // The card stayed open beneath, and its home line still names the old bed until this refresh.
    if (ui_ref) ui_ref->refresh();
}

}  // namespace game
