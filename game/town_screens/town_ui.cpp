/*
 * Builds the town overview card and, as its child, the store screen, and keeps both in step with
 * the town record. _ready creates the widgets once; from then on refresh reads the record through
 * the player's tree and rewrites the texts, the button states and whichever popup is visible.
 * Opening either screen first lets production catch up, so the figures shown include what the
 * citizens made in the meantime. Claims go through citizen_produce; one made in the store
 * refreshes the store first and then the overview through ui_ref. The overview hands its player
 * pointer to the store again before opening it.
 */
#include "game/town_screens/town_ui.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "game/base/scene_titles.h"
#include "game/citizens/citizen_gear.h"
#include "game/citizens/citizen_produce.h"
#include "game/citizens/citizen_team.h"
#include "game/items/item_db.h"
#include "game/player/player.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"
#include "game/town_screens/town_screen_parts.h"

namespace game {

namespace {

using namespace eng::ui;
namespace parts = town_screen_parts;
namespace produce = citizen_produce;

// The ideographic space, one full character wide, used as padding around the separators in Chinese
// text.
constexpr const char* IDEO = "\u3000";

// Gives null for a missing player and for one outside the tree, so callers need no check of their
// own before asking for the town state.
const eng::SceneTree* tree_of(const Player* p) { return p && p->is_inside_tree() ? p->tree() : nullptr; }

// Reduces a scene path to its bare name so that paths written differently can be compared:
// "scenes/GreenCity.json" and "GreenCity" both give "GreenCity". Without a slash the whole path is
// taken.
std::string last_component(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (name.ends_with(".json")) name.resize(name.size() - 5);
    return name;
}

// A bed is free when its entry is null or an empty text; any other value counts as taken, even a
// uid whose citizen no longer exists.
bool bed_used(const eng::Var& bed) { return !(bed.is_null() || (bed.is_text() && bed.as_text().empty())); }

// The building type's population capacity decides, not the presence of a "beds" list, so a house
// whose record lacks that list is still a house.
bool is_house(const eng::Dict& b) { return build_db::get_pop_capacity(eng::text(b, "type")) > 0; }

struct Beds {
    int64_t houses = 0, total = 0, used = 0;
};
// Walks the placed buildings once. A house without a bed list raises houses but adds no beds: one
// house with beds ["c1", ""] and one with no list give houses 2, total 2, used 1.
Beds count_beds(const BuildState& town) {
    Beds out;
    for (const eng::Var& v : town.placed) {
        if (!v.is_dict() || !is_house(v.as_dict())) continue;
        ++out.houses;
        const eng::Var beds = v.as_dict().get("beds");
        if (!beds.is_array()) continue;
        out.total += beds.as_array().size();
        for (const eng::Var& b : beds.as_array()) out.used += bed_used(b);
    }
    return out;
}

/// The message of a claim of everything: the backpack's refusal said once more as why.
void tell_claimed_all(Player* player, const eng::Dict& result) {
    const std::string text = eng::format("已领取 %d 件物品%s", eng::whole(result, "taken"),
                                         eng::flag(result, "bag_full") ? "（背包已满，仓库仍有剩余）" : "");
    // The notice needs a live player; without one the result is dropped silently.
    if (parts::live(player)) player->show_notice(text, "item");
}

}  // namespace

TownUI::TownUI() : Control(NODE_NAME) { hide(); }

void TownUI::_ready() {
    // _title doubles as the mark that the card is built; without this check a second call would
    // add a second card, store and pair of popups.
    if (_title) return;
    parts::Card card = parts::build_card(*this, "主城概况", 0.45f, CARD_W, [this] { close(); });
    _title = card.title;
    _summary = parts::wrapped(*card.column, "Summary", "", 15, parts::TEXT_COLOR, CARD_W - 32);
    auto* lists = card.column->make_child<HBoxContainer>("Lists");
    lists->set_separation(10);
    _citizens_button = parts::action_button(*lists, "城民信息（0）", 180, 40, [this] { _on_open_citizen(); });
    _beds_button = parts::action_button(*lists, "床位信息（0/0）", 180, 40, [this] { _on_open_beds(); });
    parts::wrapped(*card.column, "ListHint", "点击按钮查看完整城民清单 / 逐床居住明细（数据随存档跨场景共享）", 13, parts::HINT_COLOR,
                   CARD_W - 32);
    parts::wrapped(*card.column, "TeleportHeading", "主城传送（城主府自家据点，免费）", 16, parts::TITLE_COLOR, CARD_W - 32);
    auto* row = card.column->make_child<HBoxContainer>("Teleports");
    row->set_separation(8);
    for (size_t i = 0; i < CITIES.size(); ++i) {
        // The button's handler outlives this loop pass, so it captures its own copies of both
        // strings.
        const std::string scene(CITIES[i].scene), label(CITIES[i].label);
        _teleports[i] = parts::action_button(*row, eng::format("前往%s", label), 130, 40, [this, scene, label] { _on_teleport(scene, label); });
        // _refresh_teleport_buttons reads this back to learn which city the button stands for, so
        // the key must be the same in both places.
        _teleports[i]->set_meta("scene", scene);
    }
    parts::wrapped(*card.column, "TeleportHint", "尚未登记回城点的主城不可选——先到对应城主处登记一次即可解锁。", 13, parts::HINT_COLOR,
                   CARD_W - 32);
    auto* foot = card.column->make_child<HBoxContainer>("Foot");
    foot->set_separation(10);
    parts::action_button(*foot, "城邦仓库", 140, 42, [this] { _on_store(); });
    parts::action_button(*foot, "一键领取产出", 160, 42, [this] { _on_claim_all(); });
    parts::action_button(*foot, "离开", 120, 42, [this] { close(); });

    // player and ui_ref are set before the store enters the tree. add_child takes over ownership,
    // and _store is a plain pointer to the child.
    auto store = std::make_unique<TownStoreUI>();
    store->player = player;
    store->ui_ref = this;
    _store = add_child(std::move(store));
    // The popups come last while _title is set first, so nothing in _ready may call refresh: it
    // would pass the _title check and then dereference popups that do not exist yet.
    _citizen_popup = _build_popup("CitizenPopup");
    _bed_popup = _build_popup("BedPopup");
}

// Makes one hidden popup with a titled card and a scrolling column. The title starts empty,
// because the fill methods set it along with the content each time. The close handler captures the
// popup pointer itself, not the local Popup, which is gone once this returns.
TownUI::Popup TownUI::_build_popup(const std::string& name) {
    Popup out;
    out.popup = make_child<Control>(name);
    Control* popup = out.popup;
    parts::Card card = parts::build_card(*popup, "", 0.45f, CARD_W - 60, [popup] { popup->hide(); });
    out.title = card.title;
    ScrollContainer* scroll = parts::scroll_view(*card.column, "Scroll", POPUP_VIEW_H, true);
    out.content = scroll->make_child<VBoxContainer>("Content");
    out.content->set_h_size_flags(SIZE_EXPAND_FILL);
    out.content->set_separation(6);
    popup->hide();
    return out;
}

// Production is brought up to date before refresh reads the record; the other way round the card
// would show the counts from before the catch-up. A store screen left open from an earlier visit
// is closed, so the overview is what appears.
void TownUI::open() {
    produce::catch_up_all(tree_of(player), -1, player);
    if (_store) {
        _store->player = player;
        _store->close();
    }
    refresh();
    show();
}

// Each unit is rounded down: 59 gives "59 秒后", 119 gives "1 分钟后", and 3725 gives "1 小时 2 分后", the
// last 5 seconds being dropped. Zero is still a time here, "0 秒后"; just negative values mean there
// is none.
std::string TownUI::_fmt_time(int64_t s) {
    if (s < 0) return "无";
    if (s < 60) return eng::format("%d 秒后", s);
    if (s < 3600) return eng::format("%d 分钟后", s / 60);
    return eng::format("%d 小时 %d 分后", s / 3600, (s % 3600) / 60);
}

// The town's scene is matched against CITIES by last component, so a differing folder or a ".json"
// ending does not keep a main city from its label.
std::string TownUI::_city_name() const {
    const std::string& city = build_state_ref::get_state(tree_of(player)).city_scene;
    if (city.empty()) return "未建立城池";
    const std::string name = last_component(city);
    for (const City& c : CITIES)
        if (last_component(c.scene) == name) return std::string(c.label);
    // A town raised elsewhere (the camp, a suburb) is named by its scene's title, never by a file name.
    return scene_titles::title_of(city);
}

// Two sources meet here: population, guards and store fill come from the town record's own
// methods, while beds and houses are counted from the placed buildings by count_beds.
std::string TownUI::_summary_text() const {
    const BuildState& town = build_state_ref::get_state(tree_of(player));
    const Beds beds = count_beds(town);
    return eng::format("人口 %d / %d%s│%s床位 %d / %d（空闲 %d）%s│%s房屋 %d 栋%s│%s守卫 %d 人\n", town.pop_used(), town.pop_capacity(), IDEO,
                       IDEO, beds.used, beds.total, std::max<int64_t>(0, beds.total - beds.used), IDEO, IDEO, beds.houses, IDEO, IDEO,
                       town.guard_uids().size()) +
           eng::format("城邦仓库 %d / %d 件%s│%s数据随存档跨场景共享，可在任意主城查看", town.store_count(), town.store_capacity(), IDEO, IDEO);
}

// Compares last components, as _city_name does, so registrations match whatever folder or ending
// they were stored with. No player or an empty scene means locked, and entries that are not text
// are skipped.
bool TownUI::_unlocked(std::string_view scene) const {
    if (!player || scene.empty()) return false;
    const std::string name = last_component(scene);
    for (const eng::Var& v : player->_city_registered)
        if (v.is_text() && last_component(v.as_text()) == name) return true;
    return false;
}

void TownUI::_refresh_teleport_buttons() {
    // A button without the "scene" meta yields an empty scene, which _unlocked refuses, so it ends
    // up disabled.
    for (Button* b : _teleports)
        if (b) b->set_disabled(!_unlocked(b->get_meta("scene", "").as_text()));
}

void TownUI::refresh() {
    // Before _ready there are no widgets to write to, so an early call does nothing.
    if (!_title) return;
    const BuildState& town = build_state_ref::get_state(tree_of(player));
    _title->set_text(eng::format("主城概况 · %s", _city_name()));
    _summary->set_text(_summary_text());
    _refresh_teleport_buttons();
    const Beds beds = count_beds(town);
    _citizens_button->set_text(eng::format("城民信息（%d）", town.citizens.size()));
    _beds_button->set_text(eng::format("床位信息（%d/%d）", beds.used, beds.total));
    // A hidden popup is left stale on purpose of cost alone; its open handler fills it anew before
    // showing it.
    if (_citizen_popup.popup->is_visible()) _fill_citizen_popup();
    if (_bed_popup.popup->is_visible()) _fill_bed_popup();
}

// Rebuilds the list from nothing, one two-line entry per citizen: who and where they live, then
// output, unclaimed items and combat score.
void TownUI::_fill_citizen_popup() {
    const eng::SceneTree* tree = tree_of(player);
    const BuildState& town = build_state_ref::get_state(tree);
    Popup& p = _citizen_popup;
    parts::clear_children(*p.content);
    p.title->set_text(eng::format("城民信息 · 共 %d 人", town.citizens.size()));
    const float width = CARD_W - 110;
    if (town.citizens.empty()) {
        parts::wrapped(*p.content, "Entry", "还没有城民。先建造房屋腾出床位，再到主城找流民收编。", 14, parts::TEXT_COLOR, width);
        return;
    }
    // Looked up once before the loop; the entry whose uid equals it gets the "跟随中" mark.
    const std::string teamed = citizen_team::effective_teamed_uid(tree);
    for (const eng::Var& v : town.citizens) {
        if (!v.is_dict()) continue;
        const eng::Dict c = v.as_dict();
        const std::string name = eng::text(c, "name");
        std::string label = eng::text(c, "profession_label");
        // A label stored on the citizen wins; the profession's general label fills in when there
        // is none.
        if (label.empty()) label = produce::label_of(eng::text(c, "profession"));
        const eng::Dict house = town.get_placed(eng::text(c, "house_uid"));
        // No matching placed house means unassigned. Bed indices are stored from 0 and shown from
        // 1, so bed_index 0, or a missing one, reads "1 号床".
        const std::string residence = house.empty() ? std::string("未分配")
                                                    : eng::format("%s · %d 号床", build_db::get_build_name(eng::text(house, "type")),
                                                                  eng::whole(c, "bed_index", 0) + 1);
        const std::string first = eng::format("· %s%sLv%d%s%s（%s）%s住所：%s", name.empty() ? "城民" : name, IDEO, eng::whole(c, "level", 1), IDEO,
                                              label, eng::flag(c, "is_guard") ? "守城" : "生产", IDEO, residence);
        const std::string rate = produce::rate_text(c);
        // The comparison is with the displayed wording of rate_text, so a change to that text has
        // to be made here too or non-producers would be shown with an efficiency.
        std::string production = rate == "不产出" ? std::string("守卫不产出（攻城时替所有人挨打）") : eng::format("效率 %s", rate);
        // A profession without a positive interval has no next item to wait for, so the countdown
        // is left out.
        if (produce::interval_of(eng::text(c, "profession"), eng::whole(c, "level", 1)) > 0)
            production += eng::format("%s下次产出 %s", IDEO, _fmt_time(produce::remaining(c)));
        // Sums items, not stacks, and a stack counts for at least one: stacks with counts 3, 0 and
        // none stored give 3 + 1 + 1 = 5.
        int64_t unclaimed = 0;
        for (const eng::Var& s : town.store_items_of(eng::text(c, "uid")))
            unclaimed += std::max<int64_t>(1, eng::whole(s.as_dict(), "count", 1));
        const std::string second = eng::format("%s%s%s│%s未领取 %d 件%s│%s战力 %d%s", IDEO, production, IDEO, IDEO, unclaimed, IDEO, IDEO,
                                               int64_t(citizen_gear::total_score(c)),
                                               eng::text(c, "uid") == teamed ? eng::format("%s│%s跟随中", IDEO, IDEO) : std::string());
        parts::wrapped(*p.content, "Entry", first + "\n" + second, 14, parts::TEXT_COLOR, width);
    }
}

// Writes one entry per house, with the beds in stored order. With beds ["c1", ""] and c1 named 阿明,
// the entry reads 1 / 2, then "1号床 阿明" and "2号床 空".
void TownUI::_fill_bed_popup() {
    const BuildState& town = build_state_ref::get_state(tree_of(player));
    Popup& p = _bed_popup;
    parts::clear_children(*p.content);
    const Beds beds = count_beds(town);
    p.title->set_text(eng::format("床位信息 · 共 %d 个床位", beds.total));
    const float width = CARD_W - 110;
    // Tests houses rather than beds: a town whose houses have no bed lists still gets its entries,
    // each showing 0 / 0.
    if (beds.houses == 0) {
        parts::wrapped(*p.content, "Entry", "尚未建造任何带床位的房屋（人口上限 0）。", 14, parts::TEXT_COLOR, width);
        return;
    }
    for (const eng::Var& v : town.placed) {
        if (!v.is_dict() || !is_house(v.as_dict())) continue;
        const eng::Dict b = v.as_dict();
        const eng::Array list = eng::array_of(b, "beds");
        int64_t used = 0;
        std::string parts_text;
        for (int64_t i = 0; i < list.size(); ++i) {
            used += bed_used(list[i]);
            // The separator goes before each bed but the first, so the line neither starts nor
            // ends with one.
            if (i) parts_text += IDEO;
            if (!bed_used(list[i])) {
                parts_text += eng::format("%d号床 空", i + 1);
                continue;
            }
            // The bed holds a citizen's uid. When no record answers to it the bed stays counted as
            // used and is shown as belonging to someone who left.
            const eng::Dict who = town.citizen_by_uid(list[i].as_text());
            parts_text += eng::format("%d号床 %s", i + 1, who.empty() ? std::string("已离开的城民") : eng::text(who, "name"));
        }
        parts::wrapped(*p.content, "Entry",
                       eng::format("【%s】床位 %d / %d%s%s", build_db::get_build_name(eng::text(b, "type")), used, list.size(), IDEO, parts_text),
                       14, parts::TEXT_COLOR, width);
    }
}

// Fills before showing, because refresh passes over hidden popups. The other popup is hidden so
// that the two never lie on top of each other.
void TownUI::_on_open_citizen() {
    _fill_citizen_popup();
    _bed_popup.popup->hide();
    _citizen_popup.popup->show();
}

void TownUI::_on_open_beds() {
    _fill_bed_popup();
    _citizen_popup.popup->hide();
    _bed_popup.popup->show();
}

void TownUI::_on_teleport(const std::string& scene, const std::string& label) {
    // Checked again at the press, since the button's disabled state dates from the last refresh.
    if (!_unlocked(scene)) return;
    if (parts::live(player)) player->teleport_to_city(scene, label, 0);
    close();
}

void TownUI::_on_store() {
    // The player may have been assigned after _ready built the store, so the pointer is passed on
    // again here.
    _store->player = player;
    _store->open();
}

void TownUI::_on_claim_all() {
    // The claim runs first, as the argument, and its result feeds the notice. A player that is not
    // live is passed as null rather than as a dangling choice for the callee.
    tell_claimed_all(player, produce::claim_all(parts::live(player) ? player : nullptr));
    refresh();
}

// Puts away the store and popups first, so none of them is still open at the next visit. With a
// live player the closing goes through set_town_open; hide is called directly just when there is
// none. The null checks allow a call before _ready.
void TownUI::close() {
    if (_store) _store->close();
    if (_citizen_popup.popup) _citizen_popup.popup->hide();
    if (_bed_popup.popup) _bed_popup.popup->hide();
    if (parts::live(player)) player->set_town_open(false);
    else hide();
}

// ---- the town store -------------------------------------------------------------------------------

TownStoreUI::TownStoreUI() : Control(NODE_NAME) { hide(); }

void TownStoreUI::_ready() {
    // Besides a second card, this check prevents a second connection to store_capacity_changed
    // below.
    if (_title) return;
    parts::Card card = parts::build_card(*this, "城邦仓库", 0.55f, CARD_W, [this] { close(); });
    _title = card.title;
    _info = parts::wrapped(*card.column, "Info", "", 14, parts::HINT_COLOR, CARD_W - 32);
    ScrollContainer* scroll = parts::scroll_view(*card.column, "StoreScroll", 320, true);
    auto* grid = scroll->make_child<GridContainer>("StoreGrid", COLS);
    _grid = grid;
    auto* foot = card.column->make_child<HBoxContainer>("Foot");
    foot->set_separation(10);
    parts::action_button(*foot, "一键领取", 140, 42, [this] { _on_claim_all(); });
    parts::action_button(*foot, "返回", 120, 42, [this] { close(); });
    _expand = parts::action_button(*foot, "看广告扩容", 180, 42, [this] { _on_expand(); });
    // Uses this screen's own tree, because player may still be unset at this point.
    build_state_ref::get_state(tree()).store_capacity_changed.connect([this] { refresh(); }, this);
    hide();
}

// Differs from TownUI::_fmt_time at the low end: 0 and negative values both read "即将", where the
// overview says "0 秒后" and "无".
std::string TownStoreUI::_fmt_time(int64_t s) {
    if (s <= 0) return "即将";
    if (s < 60) return eng::format("%d 秒后", s);
    if (s < 3600) return eng::format("%d 分钟后", s / 60);
    return eng::format("%d 小时 %d 分后", s / 3600, (s % 3600) / 60);
}

void TownStoreUI::open() {
    produce::catch_up_all(tree_of(player), -1, player);
    refresh();
    show();
}

// Three cases: no producer recorded gives the plain hint, a producer without a record is shown as
// departed, and a record without a name falls back to "城民".
std::string TownStoreUI::_tooltip_of(const eng::Dict& stack) const {
    const std::string producer = eng::text(stack, "producer_uid");
    if (producer.empty()) return "点击领取这一格";
    const eng::Dict who = build_state_ref::get_state(tree_of(player)).citizen_by_uid(producer);
    const std::string name = who.empty() ? std::string("已离开的城民") : eng::text(who, "name", "城民");
    return eng::format("点击领取这一格\n产出者：%s", name);
}

std::string TownStoreUI::_produce_text() const {
    std::string joined;
    for (const eng::Var& v : build_state_ref::get_state(tree_of(player)).citizens) {
        // The interval is asked for without a level, since the answer serves just to tell
        // producers from the rest.
        if (!v.is_dict() || produce::interval_of(eng::text(v.as_dict(), "profession")) <= 0) continue;
        const std::string name = eng::text(v.as_dict(), "name");
        if (!joined.empty()) joined += "\u3000";
        joined += eng::format("%s：下次产出 %s", name.empty() ? "城民" : name, _fmt_time(produce::remaining(v.as_dict())));
    }
    // Reached both with no citizens at all and with none who produce.
    if (joined.empty()) return "守卫不产出；其余城民按各自周期产出，离线最多补齐 8 小时（VIP/SVIP 更长，等级越高越快）。";
    return joined + "\n守卫不产出；仓库满时产出暂停，领取后继续。";
}

// Rebuilds every cell. Each cell's handler holds a position in town_store, so whatever changes the
// store must be followed by a refresh, or a press would claim a different stack.
void TownStoreUI::refresh() {
    if (!_title) return;
    const BuildState& town = build_state_ref::get_state(tree_of(player));
    parts::clear_children(*_grid);
    _title->set_text(eng::format("城邦仓库\u3000%d / %d", town.store_count(), town.store_capacity()));
    // Ad slots still to be gained: with a limit of 10 and 4 already added the button reads (+6).
    // At 0 or below it is disabled.
    const int64_t remaining = BuildState::TOWN_STORE_AD_SLOTS - town.town_store_ad_extra;
    _expand->set_text(remaining <= 0 ? std::string("仓库已满扩") : eng::format("看广告扩容 (+%d)", remaining));
    _expand->set_disabled(remaining <= 0);
    if (town.town_store.empty()) parts::wrapped(*_grid, "EmptyHint", "仓库是空的，城民产出会自动存到这里。", 14, parts::HINT_COLOR, 300);
    for (int64_t i = 0; i < town.town_store.size(); ++i) {
        const eng::Var v = town.town_store[i];
        // A skipped entry keeps its number: if entry 1 of three is no record, the two cells hold
        // indices 0 and 2, which are still right for claim_one.
        if (!v.is_dict()) continue;
        const eng::Dict stack = v.as_dict();
        Button* cell = parts::action_button(*_grid,
                                            eng::format("%s\n×%d", item_db::get_equip_name(eng::text(stack, "type")),
                                                        std::max<int64_t>(1, eng::whole(stack, "count", 1))),
                                            84, 64, [this, i] { _on_claim_one(i); });
        cell->tooltip_text = _tooltip_of(stack);
    }
    _info->set_text(_produce_text());
}

// Claims the stack at this position of town_store, tells the player the outcome, then refreshes
// whether or not it worked, so a cell that no longer matches the store is replaced. The overview
// follows, as its store count and unclaimed figures depend on the same record.
void TownStoreUI::_on_claim_one(int64_t index) {
    const eng::Dict r = produce::claim_one(parts::live(player) ? player : nullptr, index);
    if (eng::flag(r, "ok")) {
        if (parts::live(player)) {
            player->_on_inventory_changed();
            player->show_notice(eng::format("已领取 %s ×%d", eng::text(r, "name"), eng::whole(r, "count")), "item");
        }
    } else {
        // The refusal's own reason is shown when there is one, otherwise a general failure text.
        const std::string reason = eng::text(r, "reason");
        parts::toast(player, reason.empty() ? "领取失败" : reason);
    }
    refresh();
    if (ui_ref) ui_ref->refresh();
}

void TownStoreUI::_on_claim_all() {
    tell_claimed_all(player, produce::claim_all(parts::live(player) ? player : nullptr));
    refresh();
    if (ui_ref) ui_ref->refresh();
}

void TownStoreUI::_on_expand() {
    // The player's ad offer decides (its VIP shortcut, the rewarded video, its refusals). Each
    // slot added makes the town record emit store_capacity_changed, which refreshes this screen.
    if (parts::live(player)) player->request_expand_store_ad();
}

}  // namespace game
