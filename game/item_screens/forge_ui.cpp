/*
 * Builds the blacksmith's screen and carries out each forging step. The frame and the stone dialog
 * are built once; refresh then replaces the content of body_ with the home, forge or daily page
 * named by _page, reading the player anew. The forge page fills _targets, its buttons hand an
 * index to select_target or a stone key to forge_with, and both end in another refresh. forge_with
 * tries the rule on a copy, takes the stone, writes the result into the item, then saves. Outcome
 * texts wait in _result_text until the next refresh draws them.
 */
#include "game/item_screens/forge_ui.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "game/base/transfer_steps.h"
#include "game/combat/element_system.h"
#include "game/combat/skill_db.h"
#include "game/hud/hud_images.h"
#include "game/hud/message_log.h"
#include "game/hud/side_buttons.h"
#include "game/hud/ui_widgets.h"
#include "game/item_screens/modal_dialog.h"
#include "game/items/forge_system.h"
#include "game/items/item_db.h"
#include "game/items/item_display.h"
#include "game/player/player.h"
#include "game/quests/quest_system.h"
#include "game/store_platform/taptap_sdk.h"
#include "game/hud/screen_frame.h"

namespace game {

namespace {

using namespace eng::ui;

constexpr Color GOLD_TEXT{1.0f, 0.85f, 0.35f, 1.0f};
constexpr Color TITLE_COLOR{1.0f, 0.9f, 0.6f, 1.0f};
constexpr Color GOOD{0.45f, 0.95f, 0.5f, 1.0f};
constexpr Color BAD{1.0f, 0.4f, 0.4f, 1.0f};
constexpr Color PLAIN{0.9f, 0.9f, 0.92f, 1.0f};
constexpr float FRAME_MARGIN = 40;

/// Shares shown as whole percents on the attribute line.
constexpr std::string_view PERCENT_STATS[] = {"lifesteal", "crit", "crit_damage", "thorns",
                                              "thorns_resist", "crit_resist", "crit_reduce", "attack_speed"};
// Keys attribute_line leaves out even when their value is a number, since they describe the item's
// state and are not bonuses.
constexpr std::string_view BOOKKEEPING_KEYS[] = {"type", "level", "affixes", "locked", "sockets",
                                                 "gems", "enh", "fskills", "enh_log"};

Button* button(Control& parent, const std::string& name, const std::string& text) {
    auto* b = parent.make_child<Button>(name, text);
    ui_widgets::apply_action_button_style(*b);
    b->focus_mode = FocusMode::None;
    return b;
}

Label* wrapped(Control& parent, const std::string& name, std::string text, int size = 16, Color color = PLAIN) {
    Label* l = ui_widgets::add_label(parent, name, std::move(text), size, color);
    l->set_autowrap_mode(AutowrapMode::Char);
    l->set_h_size_flags(SIZE_EXPAND_FILL);
    return l;
}

// For texts with colour markup, which a plain Label from wrapped would show literally. It ignores
// the mouse, so it takes no clicks or hover.
RichTextLabel* rich(Control& parent, const std::string& name, std::string markup) {
    auto* r = parent.make_child<RichTextLabel>(name);
    r->set_fit_content(true);
    r->set_autowrap(true);
    r->set_h_size_flags(SIZE_EXPAND_FILL);
    r->mouse_filter = MouseFilter::Ignore;
    r->set_text(std::move(markup));
    return r;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (const std::string& p : parts) {
        // The separator depends on what has been written so far, so empty parts at the front add
        // none.
        if (!out.empty()) out += sep;
        out += p;
    }
    return out;
}

std::string slot_name_cn(std::string_view slot) {
    static constexpr std::pair<std::string_view, std::string_view> NAMES[] = {
        {"main", "主武器"}, {"sub", "副武器"}, {"ammo", "弹药"}, {"boots", "脚部"},
        {"hat", "头部"},    {"armor", "身体"}, {"accessory", "首饰"}, {"consume", "消耗品"}};
    for (const auto& [key, label] : NAMES)
        if (key == slot) return std::string(label);
    return "未知";
}

/// The first character of a UTF-8 text.
std::string first_char(const std::string& s) {
    if (s.empty()) return {};
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the loop runs to the next lead
    // byte or the end. For 月 (E6 9C 88) n goes from 1 to 3 and the whole character is returned,
    // never a broken piece of it.
    size_t n = 1;
    while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
    return s.substr(0, n);
}

// Returns a pointer into the player itself, valid only as long as the player lives; an unknown
// slot key gives null, which callers must check.
eng::Dict* equip_field(Player& p, std::string_view slot) {
    if (slot == "right") return &p.equip_right_stats;
    if (slot == "left") return &p.equip_left_stats;
    if (slot == "boots") return &p.equip_boots_stats;
    if (slot == "hat") return &p.equip_hat_stats;
    if (slot == "armor") return &p.equip_armor_stats;
    if (slot == "accessory") return &p.equip_accessory_stats;
    return nullptr;
}

// An unknown key is returned as its own label. The result may then view the caller's text, so it
// must not outlive that text; forge_with copies it into a string at once.
std::string_view stone_label(std::string_view key) {
    for (const auto& s : ForgeUI::STONE_ORDER)
        if (s.key == key) return s.label;
    return key;
}

}  // namespace

ForgeUI::ForgeUI() : Control(NAME) {}
ForgeUI::~ForgeUI() = default;

// ---- rules of the page --------------------------------------------------------------------------

std::vector<ForgeUI::Target> ForgeUI::collect_targets(const Player& p) {
    // Worn items come first in EQUIP_SLOTS order, then the backpack in cell order. This order
    // gives the indices that _sel and the row buttons use.
    std::vector<Target> out;
    for (const auto& slot : EQUIP_SLOTS) {
        // The const_cast is there because equip_field takes a mutable player; the pointer is only
        // read through here.
        eng::Dict* stats = equip_field(const_cast<Player&>(p), slot.key);
        if (!stats || stats->empty() || !forge_system::is_forgeable(eng::Var(*stats))) continue;
        out.push_back({"slot", std::string(slot.key), -1, eng::text(*stats, "type"), *stats});
    }
    // Cells beyond the backpack's capacity are not offered as targets, and a capacity larger than
    // the list never reads past its end.
    const int64_t n = std::min<int64_t>(p.inventory_capacity, int64_t(p.inventory.size()));
    for (int64_t i = 0; i < n; ++i) {
        const eng::Var& entry = p.inventory[size_t(i)];
        if (!entry.is_dict()) continue;
        const eng::Dict record = entry.as_dict();
        const eng::Var stats = record.get("stats");
        if (!stats.is_dict() || !forge_system::is_forgeable(stats)) continue;
        // The stats' own type wins; the record's type serves only when the stats carry none.
        std::string type = eng::text(stats.as_dict(), "type");
        if (type.empty()) type = eng::text(record, "type");
        // The target keeps the cell number, which forge_with needs to empty that cell if the item
        // breaks. Its stats share storage with the record, so they are not a snapshot.
        out.push_back({"inv", "", i, type, stats.as_dict()});
    }
    return out;
}

int64_t ForgeUI::count_stones(const Player& p, std::string_view key) {
    // Goes through the whole inventory, without the capacity limit of collect_targets. A missing,
    // zero or negative count is taken as one stone. The sum stops at INT64_MAX: with 3 left to the
    // limit and a stack of 5, the test 5 > 3 holds and the total becomes the limit.
    int64_t total = 0;
    for (const eng::Var& entry : p.inventory) {
        if (!entry.is_dict()) continue;
        const eng::Dict record = entry.as_dict();
        if (eng::text(record, "type") != key) continue;
        // Tampered counts must not wrap the sum.
        const int64_t n = std::max<int64_t>(1, eng::whole(record, "count", 1));
        total = n > INT64_MAX - total ? INT64_MAX : total + n;
    }
    return total;
}

std::string ForgeUI::rate_hint(std::string_view key, const eng::Dict& stats, int64_t player_level) {
    // A level 5 item for a level 8 player reads 5 → 6, a level 12 item reads 12 → 8, and a level 8
    // item says that only the attributes are rolled again.
    if (key == forge_system::MOON_SHARD) {
        const int64_t l = item_db::get_stats_level(stats);
        if (l < player_level) return eng::format("等级 %d → %d", l, l + 1);
        if (l > player_level) return eng::format("等级 %d → %d（刷新到人物等级）", l, player_level);
        return "已到等级上限（只重掷属性）";
    }
    if (key == forge_system::RUNE_STONE)
        return eng::format("成功率 %.0f%%（失败降 1 级）", forge_system::enhance_rate(forge_system::get_enhance(stats)) * 100);
    if (key == forge_system::SOCKET_STONE)
        return eng::format("成功率 %.0f%%（失败掉孔 / 5%% 碎掉）", forge_system::socket_rate(forge_system::get_sockets(stats)) * 100);
    // Reached for each key other than the three above, in practice the rainbow gem. The 80% is
    // fixed text here, unlike the two rates above, which are asked from forge_system.
    return "成功率 80%（失败掉一孔）";
}

// The parameter p is the player's level, not the player. The stats may be empty, as
// open_stone_dialog passes an empty Dict when no item is selected.
std::string ForgeUI::effect_text(std::string_view key, const eng::Dict& stats, int64_t p) {
    if (key == forge_system::MOON_SHARD) {
        const int64_t l = item_db::get_stats_level(stats);
        const std::string note = l > p ? eng::format("高于人物等级，刷新到你的 %d 级", p) : eng::format("不超过你的 %d 级", p);
        // Below the player's level the target is one more, otherwise it is the player's level: 5
        // with p = 8 gives 6, while 8 and 12 both give 8.
        return eng::format("装备等级 %d → %d（%s），属性按新等级重新随机；强化等级、宝石孔、已镶宝石与锻造领悟的技能都会保留。",
                           l, l < p ? l + 1 : p, note);
    }
    if (key == forge_system::RUNE_STONE) {
        const int64_t e = forge_system::get_enhance(stats);
        return eng::format("强化 +%d → +%d，当前成功率 %.0f%%（强化越高成功率越低）。成功后随机一项属性 +10%%，另有 1%% 概率额外领悟一个随机技能；失败则强化等级 -1，上次强化的增幅与技能一并消退。",
                           e, e + 1, forge_system::enhance_rate(e) * 100);
    }
    if (key == forge_system::SOCKET_STONE) {
        const int64_t s = forge_system::get_sockets(stats);
        return eng::format("宝石孔 %d → %d，当前成功率 %.0f%%（孔越多成功率越低）。失败可能损失 1~2 个已有孔，5%% 概率装备直接损坏消失。",
                           s, s + 1, forge_system::socket_rate(s) * 100);
    }
    return eng::format("镶嵌进空余宝石孔（当前空孔 %d 个），成功率 80%%。成功则随机增加一条七元素增幅或抗性（1%%~20%%）；失败则损失一个孔。",
                       forge_system::free_sockets(stats));
}

std::string ForgeUI::attribute_line(const eng::Dict& stats) {
    std::vector<std::string> parts;
    for (const auto& [k, v] : stats) {
        if (!k.is_text()) continue;
        const std::string key = k.as_text();
        if (std::find(std::begin(BOOKKEEPING_KEYS), std::end(BOOKKEEPING_KEYS), key) != std::end(BOOKKEEPING_KEYS)) continue;
        // Element values are kept off this line; build_forge gives affixes and gems lines of their
        // own.
        if (key.starts_with("elem_amp_") || key.starts_with("elem_res_")) continue;
        if (!v.is_num()) continue;
        const double value = v.as_real();
        // NaN, infinities and values that are practically zero are dropped before any rounding
        // sees them.
        if (!std::isfinite(value) || std::fabs(value) < 0.000001) continue;
        std::string shown;
        // Percent keys are tested first, then whole-number stats, and the rest gets two decimals.
        // The clamp to ±1e15 matters for llround, whose result is unspecified when the value does
        // not fit its type.
        if (std::find(std::begin(PERCENT_STATS), std::end(PERCENT_STATS), key) != std::end(PERCENT_STATS))
            shown = eng::format("%d%%", item_display::whole_percent(value));
        else if (std::find(item_db::INTEGER_STATS.begin(), item_db::INTEGER_STATS.end(), key) != item_db::INTEGER_STATS.end())
            shown = eng::format("%d", int64_t(std::llround(std::clamp(value, -1e15, 1e15))));
        else
            shown = eng::format("%.2f", value);
        parts.push_back(forge_system::stat_label(key) + " " + shown);
    }
    // The fallback text appears when the filters above left nothing, not just for an empty Dict.
    return parts.empty() ? "无附加属性" : join(parts, "、");
}

// The result may hold colour markup, so it has to go into a rich label. Below +7 the line is
// plain; from +7 it is coloured, and only main and sub items also get the glow note. Boots at +8
// are therefore coloured without the note.
std::string ForgeUI::enhance_line(const std::string& type, const eng::Dict& stats) {
    const int64_t e = forge_system::get_enhance(stats);
    std::string line = "强化 " + (e > 0 ? eng::format("+%d", e) : std::string("无"));
    const std::string slot = item_db::get_equip_slot(type);
    if (e >= 7 && (slot == "main" || slot == "sub"))
        line += eng::format("（%s，武器发光）", forge_system::glow_name(e));
    if (e < 7) return line;
    const glm::vec4 c = forge_system::glow_color(e);
    return eng::format("[color=#%s]%s[/color]", color_to_hex(Color(c.r, c.g, c.b, 1.0f)), line);
}

// ---- building -----------------------------------------------------------------------------------

void ForgeUI::_ready() {
    Control::_ready();
    screen_frame::make_full_view(*this);
    build();
}

void ForgeUI::build() {
    // The frame and dialog exist once per screen; a second call would add them again and leave the
    // member pointers on the newer set.
    if (built_) return;
    built_ = true;
    const screen_frame::Frame frame = screen_frame::add_frame(*this, "老铁匠的铺子", {.margin = {FRAME_MARGIN, FRAME_MARGIN}});
    HBoxContainer* header = frame.title_row;
    title_ = frame.title;
    gold_ = ui_widgets::add_label(*header, "Gold", "金币 0", 18, GOLD_TEXT);
    gold_->set_h_size_flags(SIZE_EXPAND_FILL);
    Button* close = header->add_child(ui_widgets::make_close_button());
    // The player is looked up on each click, not captured, because the reference may have become
    // empty by then.
    close->pressed.connect([this] {
        if (Player* p = player.get()) p->set_forge_open(false);
    }, this);

    // Refresh empties this column completely, so anything meant to survive a page change must be
    // placed elsewhere.
    body_ = screen_frame::add_column(*frame.column, "Body", 8);
    body_->set_v_size_flags(SIZE_EXPAND_FILL);
    // The dialog is a child of the screen and not of body_, so replacing a page does not remove
    // it.
    build_stone_dialog();
}

void ForgeUI::build_stone_dialog() {
    stone_dialog_ = make_child<ModalDialog>("StoneDialog");
    stone_dialog_->setup("", {420, 220});
    auto* icon = stone_dialog_->content()->make_child<TextureRect>("Icon");
    icon->set_custom_minimum_size({48, 48});
    icon->expand_mode = ExpandMode::IgnoreSize;
    icon->stretch_mode = StretchMode::KeepAspectCentered;
    // Kept under a general type; open_stone_dialog casts it back to TextureRect, so the icon must
    // stay one.
    stone_icon_ = icon;
    stone_type_ = wrapped(*stone_dialog_->content(), "TypeLine", "");
    stone_effect_ = wrapped(*stone_dialog_->content(), "Effect", "");
    // Shown only through open_stone_dialog, which fills in the texts first.
    stone_dialog_->hide();
}

// ---- pages --------------------------------------------------------------------------------------

void ForgeUI::open_forge() {
    // Each opening starts at home without a selection or an old result; _sel = -1 stands for no
    // selection. The reset comes before refresh, as refresh draws from these fields.
    _page = "home";
    _sel = -1;
    _result_text.clear();
    _result_good = true;
    refresh();
}

void ForgeUI::show_page(std::string page) {
    // Selection and result text are kept, so returning to the forge page shows them again. A name
    // other than "forge" or "daily" draws the home page.
    _page = std::move(page);
    refresh();
}

void ForgeUI::refresh() {
    Player* p = player.get();
    // Makes the call harmless before build or without a player. build_forge relies on this check,
    // as it dereferences the player without one of its own.
    if (!built_ || !p) return;
    gold_->set_text(eng::format("金币 %d", p->gold));
    // Closes the stone dialog, whose count and effect text belong to the state before this
    // refresh.
    stone_dialog_->hide();
    title_->set_text(_page == "forge" ? "锻造台" : _page == "daily" ? "铁匠的每日委托" : "老铁匠的铺子");
    while (body_->child_count() > 0) _old_pages.push_back(body_->remove_child(body_->child(0)));
    // Refresh is often called from a button inside the page being replaced, and destroying that
    // button while its signal is still running would pull the handler from under itself. The
    // removed nodes therefore wait in _old_pages until the deferred call. The NodeRef covers the
    // screen being gone by then. Without a tree they stay until a later refresh that has one.
    if (eng::SceneTree* t = tree()) {
        const eng::NodeRef<ForgeUI> self(this);
        t->call_deferred([self] {
            if (ForgeUI* ui = self.get()) ui->_old_pages.clear();
        });
    }
    if (_page == "forge") build_forge();
    else if (_page == "daily") build_daily();
    else build_home();
}

void ForgeUI::open_shop() {
    if (Player* p = player.get()) p->show_shop(nullptr, "blacksmith");
}

void ForgeUI::build_home() {
    wrapped(*body_, "Greeting", "「来了？带齐材料就开打。月亮石、强化石、打孔石、七彩宝石，你小子有哪样？」", 17, TITLE_COLOR);
    body_->make_child<HSeparator>("Sep1");
    // The state is asked only when the quest exists.
    const bool ready = quest_system::has_quest(quest_system::DAILY_FORGE_ID) &&
                       quest_system::state_of(quest_system::DAILY_FORGE_ID) == quest_system::State::READY;
    struct Row {
        const char* name;
        std::string text;
        const char* desc;
        // 0 opens the shop, 1 the forge page, 2 the daily page; the click handler below decodes
        // it.
        int action;
    };
    const Row rows[] = {
        {"BuyRow", "购买装备", "看看铺子里的货：刀枪剑戟、盾牌盔甲，还有俺用了四十年的铁锤", 0},
        {"ForgeRow", "锻造装备", "月亮石调等级（低于你则 +1，高于你则刷新到你的等级）/ 强化石加成 / 打孔石开孔 / 七彩宝石镶属性（不论成败都耗一颗）", 1},
        {"DailyRow", std::string("每日锻造委托") + (ready ? "（可领奖）" : ""), "老铁匠今天的讨伐活儿：击杀今日指定的怪物 20 只，四种锻造宝石各一颗。", 2},
    };
    for (const Row& r : rows) {
        auto* row = body_->make_child<HBoxContainer>(r.name);
        row->set_separation(12);
        Button* b = button(*row, "Button", r.text);
        b->set_custom_minimum_size({160, 40});
        wrapped(*row, "Desc", r.desc, 15);
        // Copied out because rows is local: the handler runs long after this function has
        // returned, when a reference to r would dangle.
        const int action = r.action;
        b->pressed.connect([this, action] {
            if (action == 0) open_shop();
            else show_page(action == 1 ? "forge" : "daily");
        }, this);
    }
    body_->make_child<HSeparator>("Sep2");
    Button* leave = button(*body_, "Leave", "离开");
    leave->pressed.connect([this] {
        if (Player* p = player.get()) p->set_forge_open(false);
    }, this);
}

int64_t ForgeUI::player_level() const {
    const Player* p = player.get();
    // Without a player the level counts as 1, so the hint texts can still be formed.
    return p ? p->level : 1;
}

void ForgeUI::build_forge() {
    // Must be reached through refresh, which has checked the player.
    Player& p = *player.get();
    auto* bar = body_->make_child<HBoxContainer>("TopBar");
    bar->set_separation(12);
    button(*bar, "Back", "返回")->pressed.connect([this] { show_page("home"); }, this);
    wrapped(*bar, "Hint", "左边挑一件装备，右边看详情、喂宝石。", 15);
    button(*bar, "Buy", "购买装备")->pressed.connect([this] { open_shop(); }, this);

    _targets = collect_targets(p);
    // The list may have become shorter since the last drawing. With three items and _sel = 2,
    // losing one leaves size 2 and _sel becomes 1; an empty list gives -1, the value for no
    // selection.
    if (_sel >= int(_targets.size())) _sel = int(_targets.size()) - 1;

    auto* cols = body_->make_child<HBoxContainer>("Columns");
    cols->set_separation(12);
    cols->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* left = cols->make_child<VBoxContainer>("Left");
    left->set_custom_minimum_size({320, 0});
    ui_widgets::add_label(*left, "Heading", "可锻造的装备", 18, TITLE_COLOR);
    auto* list_scroll = left->make_child<ScrollContainer>("ListScroll");
    list_scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* list = list_scroll->make_child<VBoxContainer>("List");
    list->set_h_size_flags(SIZE_EXPAND_FILL);
    if (_targets.empty()) wrapped(*list, "Empty", "没有可锻造的装备（消耗品与箭矢不能锻造）", 15);
    for (size_t i = 0; i < _targets.size(); ++i) {
        const Target& t = _targets[i];
        std::string text = forge_system::display_name(t.type, t.stats);
        // Only worn items get the place in brackets before their name; backpack items show the
        // name alone.
        if (t.kind == "slot")
            for (const auto& s : EQUIP_SLOTS)
                if (s.key == t.slot_key) text = eng::format("[%s] ", s.label) + text;
        Button* row = button(*list, eng::format("Target%d", int(i)), text);
        row->alignment = HAlign::Left;
        row->set_text_overrun_behavior(OverrunBehavior::Ellipsis);
        row->set_h_size_flags(SIZE_EXPAND_FILL);
        row->set_custom_minimum_size({0, 36});
        if (auto icon = icons_.get(item_db::get_equip_icon(t.type))) {
            row->set_icon(icon);
            row->expand_icon = true;
        }
        if (int(i) == _sel) row->add_theme_color_override("font_color", GOLD_TEXT);
        // The index stays in step with _targets because the list is refilled only here, together
        // with the buttons that carry the indices.
        const int index = int(i);
        row->pressed.connect([this, index] { select_target(index); }, this);
    }

    auto* right = cols->make_child<VBoxContainer>("Right");
    right->set_h_size_flags(SIZE_EXPAND_FILL);
    auto* detail_scroll = right->make_child<ScrollContainer>("DetailScroll");
    detail_scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* detail = detail_scroll->make_child<VBoxContainer>("Detail");
    detail->set_h_size_flags(SIZE_EXPAND_FILL);
    // Placed in the right column beneath the scroll area, so the last outcome stays visible
    // however far the details are scrolled.
    Label* result = wrapped(*right, "Result", _result_text, 16, _result_good ? GOOD : BAD);
    (void)result;

    // Without a selection only the prompt is drawn; everything below needs a valid index into
    // _targets.
    if (_sel < 0) {
        wrapped(*detail, "Pick", "「挑一件吧。火候到了，锤子才认得铁。」", 16, TITLE_COLOR);
        return;
    }
    const Target& t = _targets[size_t(_sel)];
    ui_widgets::add_label(*detail, "Name", forge_system::display_name(t.type, t.stats), 20, TITLE_COLOR);
    wrapped(*detail, "Slot", "部位：" + slot_name_cn(item_db::get_equip_slot(t.type)));
    rich(*detail, "Enhance", enhance_line(t.type, t.stats));
    const int64_t sockets = forge_system::get_sockets(t.stats);
    const int64_t gems = int64_t(forge_system::get_gems(t.stats).size());
    wrapped(*detail, "Sockets", eng::format("宝石孔 %d 个，已镶嵌 %d 颗，空余 %d 个", sockets, gems, forge_system::free_sockets(t.stats)));
    const std::vector<std::string> affixes = element_system::affix_bbcode_list(t.stats);
    if (!affixes.empty()) rich(*detail, "Affixes", "词缀：" + join(affixes, "、"));
    // Each gem becomes its stat text, coloured by its element key; the line is left out when there
    // are no gems.
    std::vector<std::string> gem_texts;
    for (const eng::Var& g : forge_system::get_gems(t.stats)) {
        const eng::Dict gem = g.as_dict();
        const std::string key = eng::text(gem, "key");
        gem_texts.push_back(element_system::stat_bbcode(element_system::stat_text(key, eng::num(gem, "value")), key));
    }
    if (!gem_texts.empty()) rich(*detail, "Gems", "镶嵌：" + join(gem_texts, "、"));
    std::vector<std::string> skills;
    for (const eng::Var& s : forge_system::get_forge_skills(t.stats))
        skills.push_back(eng::format("「%s」", skill_db::get_skill_name(s.as_text())));
    if (!skills.empty()) wrapped(*detail, "Skills", "锻造领悟：" + join(skills, "、"));
    wrapped(*detail, "Attributes", "属性：" + attribute_line(t.stats));
    detail->make_child<HSeparator>("Sep");
    // One row per stone in STONE_ORDER, shown even at a count of zero so that its description and
    // rate remain readable.
    for (const Stone& s : STONE_ORDER) {
        auto* row = detail->make_child<HBoxContainer>(std::string("Stone_") + std::string(s.key));
        row->set_separation(8);
        const int64_t count = count_stones(p, s.key);
        Button* icon = button(*row, "Icon", "");
        icon->set_custom_minimum_size({40, 40});
        icon->tooltip_text = "点击查看宝石说明";
        if (auto tex = icons_.get(item_db::get_equip_icon(s.key))) {
            icon->set_icon(tex);
            icon->expand_icon = true;
        } else {
            // Without a texture the button shows the first character of the stone's name, or stays
            // blank if there is no name.
            const std::string name = item_db::get_equip_name(s.key);
            icon->set_text(name.empty() ? std::string() : first_char(name));
        }
        // Both click handlers capture this string by value, so each owns the key it later passes
        // on as a view.
        const std::string key(s.key);
        icon->pressed.connect([this, key] { open_stone_dialog(key); }, this);
        Label* name = ui_widgets::add_label(*row, "Name", eng::format("%s ×%d", s.label, count), 16, PLAIN);
        name->mouse_filter = MouseFilter::Ignore;
        name->set_custom_minimum_size({110, 0});
        Label* hint = wrapped(*row, "Hint", rate_hint(s.key, t.stats, player_level()), 15);
        hint->mouse_filter = MouseFilter::Ignore;
        Button* use = button(*row, "Use", "使用");
        use->tooltip_text = eng::format("消耗一颗%s", s.label);
        // Disabled at zero for the player's benefit; forge_with counts again at the click, since
        // this number dates from the last refresh.
        use->set_disabled(count == 0);
        use->pressed.connect([this, key] { forge_with(key); }, this);
    }
    wrapped(*detail, "Footnote", "点行首图标看宝石说明；点「使用」才消耗宝石。无论成败都会消耗一颗，每次锻造立即存档（防读档刷随机）。", 13);
}

void ForgeUI::build_daily() {
    auto* bar = body_->make_child<HBoxContainer>("TopBar");
    bar->set_separation(12);
    button(*bar, "Back", "返回")->pressed.connect([this] { show_page("home"); }, this);
    wrapped(*bar, "Hint", "老铁匠今天的活儿，交给你了。", 15);
    const std::string_view id = quest_system::DAILY_FORGE_ID;
    // Without today's quest there is nothing to ask about, so the page ends with a hint before any
    // other quest call.
    if (!quest_system::has_quest(id)) {
        wrapped(*body_, "Missing", "今日委托尚未生成（先去营地/主城触发每日任务）。");
        return;
    }
    ui_widgets::add_label(*body_, "QuestName", quest_system::quest_name(id), 20, TITLE_COLOR);
    if (const std::string s = quest_system::summary(id); !s.empty()) wrapped(*body_, "Summary", s);
    wrapped(*body_, "Objective", quest_system::objective_text(id));
    std::vector<std::string> scenes;
    for (const eng::Var& v : quest_system::objective_scene_names(id)) scenes.push_back(v.as_text());
    if (!scenes.empty()) wrapped(*body_, "Scenes", "出没场景：" + join(scenes, "、"));
    wrapped(*body_, "Reward", "奖励：" + quest_system::reward_text_full(id, quest_system::reward_text(id)));
    body_->make_child<HSeparator>("Sep");
    // Only a READY quest gets the claim button. DONE and the remaining states get a text, so a
    // quest still in progress cannot be claimed from here.
    switch (quest_system::state_of(id)) {
    case quest_system::State::READY:
        button(*body_, "Claim", "领取奖励")->pressed.connect([this] { claim_daily(); }, this);
        break;
    case quest_system::State::DONE:
        wrapped(*body_, "Done", "今日委托已完成，明日期待新的委托。");
        break;
    default:
        wrapped(*body_, "NotYet", "目标未达成：继续去讨伐今日指定的怪物吧。");
        break;
    }
}

// ---- actions ------------------------------------------------------------------------------------

void ForgeUI::select_target(int index) {
    _sel = index;
    // The old outcome belonged to the previously chosen item and would mislead beside the new one.
    _result_text.clear();
    refresh();
}

// Stores the text for the page and shows it as a notice at once. It does not redraw, so callers
// follow it with refresh.
void ForgeUI::show_outcome(const std::string& text, bool good) {
    _result_text = text;
    _result_good = good;
    if (Player* p = player.get()) p->show_notice(text, MessageLog::KIND_ITEM);
}

void ForgeUI::open_stone_dialog(std::string_view key) {
    Player* p = player.get();
    if (!p || !stone_dialog_) return;
    // The check against the list size comes before the access; with no selection the effect text
    // is formed from an empty Dict.
    const eng::Dict stats = _sel >= 0 && _sel < int(_targets.size()) ? _targets[size_t(_sel)].stats : eng::Dict{};
    static_cast<TextureRect*>(stone_icon_)->set_texture(icons_.get(item_db::get_equip_icon(key)));
    stone_dialog_->title_label()->set_text(eng::format("%s ×%d", stone_label(key), count_stones(*p, key)));
    stone_type_->set_text("类型: 消耗品    " + item_db::get_equip_desc(key));
    stone_effect_->set_text(eng::format("效果: %s\n\n无论成败都会消耗一颗；每次锻造立即存档（防读档刷随机）。",
                                        effect_text(key, stats, player_level())));
    // Opened last, when title, icon and texts already match the chosen stone.
    stone_dialog_->open_modal();
}

// The order is what protects the player's goods: checks, rule on a copy, stone taken, result
// written into the item, save. Each early exit comes before the item is touched, reports its
// reason and redraws.
void ForgeUI::forge_with(std::string_view key) {
    Player* p = player.get();
    if (!p || _sel < 0 || _sel >= int(_targets.size())) return;
    // A copy, because refreshing the forge page refills _targets and a reference into it would
    // dangle. The stats inside still share storage with the real item.
    const Target t = _targets[size_t(_sel)];
    const std::string label(stone_label(key));
    if (!forge_system::is_forgeable(eng::Var(t.stats))) {
        show_outcome("这件东西不能锻造", false);
        refresh();
        return;
    }
    // Asked before the rule runs, so a gem without a free socket is refused with its own message
    // and costs nothing.
    if (key == forge_system::RAINBOW_GEM && forge_system::free_sockets(t.stats) <= 0) {
        show_outcome("没有空余的宝石孔，先用打孔石开一个", false);
        refresh();
        return;
    }
    if (count_stones(*p, key) < 1) {
        show_outcome(eng::format("没有%s了", label), false);
        refresh();
        return;
    }
    // Keeps an unknown key from reaching the last else below, which would treat it as a rainbow
    // gem.
    const bool known = key == forge_system::MOON_SHARD || key == forge_system::RUNE_STONE ||
                       key == forge_system::SOCKET_STONE || key == forge_system::RAINBOW_GEM;
    if (!known) {
        show_outcome("未知的锻造材料", false);
        refresh();
        return;
    }
    // The rule works on a copy first: a refusal leaves stone and item as they were, and the
    // stone goes only once the rule has done its work.
    eng::Dict trial = t.stats.duplicate(true);
    // The rule changes trial and reports through r: ok, msg, and depending on the case success,
    // destroyed and enhance.
    eng::Dict r;
    if (key == forge_system::MOON_SHARD) r = forge_system::use_moon_shard(trial, p->level);
    else if (key == forge_system::RUNE_STONE) r = forge_system::use_rune_stone(trial);
    else if (key == forge_system::SOCKET_STONE) r = forge_system::use_socket_stone(trial);
    else r = forge_system::use_rainbow_gem(trial);
    const std::string msg = eng::text(r, "msg");
    // ok = false is a refusal and costs nothing. A failed roll is different: it has ok = true with
    // success = false, goes on below and uses up the stone.
    if (!eng::flag(r, "ok")) {
        show_outcome(msg, false);
        refresh();
        return;
    }
    // If the stone cannot be taken, trial is simply dropped and the item keeps its old stats.
    if (!p->consume_item_type(std::string(key), 1)) {
        show_outcome(eng::format("扣除%s失败", label), false);
        refresh();
        return;
    }
    // Taking the stone may have emptied a backpack cell but never moves the target's record.
    eng::Dict live = t.stats;
    // Emptied and refilled in place, so the equipment field or backpack record sharing this Dict
    // sees the result. Assigning trial to live would only redirect the local handle. Clearing
    // first also removes keys the rule has deleted.
    live.clear();
    for (const auto& [k, v] : trial) live.set(k, v);

    const bool destroyed = eng::flag(r, "destroyed");
    if (destroyed) {
        // A backpack item leaves an empty cell, so the other cells keep their numbers; a worn item
        // is removed by the player, by its slot key.
        if (t.kind == "inv") {
            if (t.idx >= 0 && t.idx < int64_t(p->inventory.size())) p->inventory[size_t(t.idx)] = eng::Var();
        } else {
            p->forge_destroy_equipped(t.slot_key);
        }
        show_outcome(msg, false);
    } else {
        // A result without a success key counts as good, so only an explicit success = false is
        // shown in the failure colour.
        show_outcome(msg, !r.has("success") || eng::flag(r, "success"));
    }
    // Only a successful enhancement is submitted, with the level the rule reported, and only if
    // the tree yields an SDK object.
    if (key == forge_system::RUNE_STONE && eng::flag(r, "success")) {
        if (TapTapSDK* sdk = taptap_sdk(tree())) sdk->submit_enhance_level(eng::whole(r, "enhance"));
    }
    // Only a worn item that survived needs its slot refreshed; backpack items and destroyed items
    // of either kind go through the general inventory change.
    if (t.kind == "slot" && !destroyed) p->forge_refresh_slot(t.slot_key);
    else p->_on_inventory_changed();
    // Stone, item and leaderboard have moved in memory; the save takes them all at once.
    transfer_steps::reached("forged");
    p->save_now();
    transfer_steps::reached("forge_saved");
    refresh();
}

void ForgeUI::claim_daily() {
    Player* p = player.get();
    if (!p) return;
    // The state is checked again at the click, because the button reflects the moment the page was
    // drawn. Without this check a reward could be granted for a quest that is no longer READY.
    if (quest_system::state_of(quest_system::DAILY_FORGE_ID) != quest_system::State::READY) {
        show_outcome("委托还没完成，先去把今日指定的怪物清掉 20 只。", false);
        refresh();
        return;
    }
    p->grant_quest_reward(std::string(quest_system::DAILY_FORGE_ID));
    // Redraws the page so that gold, quest state and button follow the grant.
    refresh();
}

}  // namespace game
