// The keeper's synthesis page: the main and sub slots, the pool of cards, the preview row
// and the three dialogs. Every synthesis is the roster's; the page only picks and shows.

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/format.h"
#include "engine/core/utf8.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/texture_rect.h"
#include "game/item_screens/modal_dialog.h"
#include "game/pet_screens/pet_keeper_ui.h"
#include "game/pet_screens/pet_list_order.h"
#include "game/pets/pet_db.h"
#include "game/player/player.h"

namespace game {

namespace {

using namespace eng::ui;
namespace w = pet_screen_widgets;
namespace order = pet_list_order;

// The list index goes as a bare number to order::sort_cards(), so the order of these entries must
// match the sort modes there. Put a new mode in the same place in both.
constexpr const char* SYNTH_SORTS[] = {"战力", "等级", "悟性", "最近获得", "最近出战", "名字"};
// The index goes to order::apt_range_match() in the same way, and entry 0 stands for no limit. The
// labels only describe the bands, so changing a bound here does not change what the filter lets
// through.
constexpr const char* SYNTH_APT_FILTERS[] = {"全部", "≥ 90", "80 ~ 89", "60 ~ 79", "< 60"};
constexpr const char* IDEO_SPACE = "\u3000";
constexpr const char* SLIME = "slime";
constexpr Color C_SUB{1.0f, 0.8f, 0.3f, 1};
constexpr Color C_LOCKED{0.5f, 0.58f, 0.7f, 1};
constexpr Color C_GEARED{0.72f, 0.5f, 0.95f, 1};
constexpr Color C_GREY{0.42f, 0.45f, 0.5f, 1};
// The card layout is worked out from these. With 104 and 48 the picture starts at (104 - 48) / 2 =
// 28 and ends at (104 + 48) / 2 = 76, which leaves 28 on each side for the badges.
constexpr float CARD_W = 104, CARD_H = 124, CARD_ICON = 48;

// For text inside a plain Control, where no container lays out the children: position and size are
// set by hand. The box is 6 taller than the font, so a 12 point line at y 80 ends at 98 and the
// next one can start at 100.
Label* placed(Control& parent, const std::string& text, int size, Color colour, glm::vec2 at, float width) {
    Label* l = w::label(parent, text, size, colour);
    l->set_position(at);
    l->set_size({width, float(size) + 6});
    l->set_horizontal_alignment(HAlign::Center);
    return l;
}

// The panel ignores the mouse, because the card or slot behind it listens for the click and a
// panel over its full area would otherwise be in the way. Callers add it before their picture and
// labels.
void backing(Control& parent, Color border, float width) {
    auto* panel = parent.make_child<Panel>("Frame");
    panel->add_theme_stylebox_override("panel", make_flat_style(Color(0.12f, 0.15f, 0.2f, 0.9f), 6, width, border));
    panel->set_full_rect();
    panel->mouse_filter = MouseFilter::Ignore;
}

// The kind is checked before the static_cast, since only a MouseButton event may be read as a
// MouseButtonEvent. Releases return false, so a full click acts once, not twice.
bool is_left_press(const eng::InputEvent& event) {
    if (event.kind != eng::InputEvent::Kind::MouseButton) return false;
    const auto& mb = static_cast<const eng::MouseButtonEvent&>(event);
    return mb.button == 1 && mb.pressed;
}

// Puts the slash in front of each name once something has been written, so {"A", "B"} gives "A/B",
// a single name has no slash, and an empty array gives an empty string.
std::string joined(const eng::Array& names) {
    std::string out;
    for (const eng::Var& n : names) out += (out.empty() ? "" : "/") + n.as_text();
    return out;
}

// An entry without a name, or an empty entry, gives the fallback, so a message never shows empty
// quotes.
std::string name_or(const eng::Dict& entry, const char* fallback) {
    const std::string name = eng::text(entry, "name");
    return name.empty() ? fallback : name;
}

// Rates are fractions while the texts show whole percents: 0.02 gives 2 and 0.025 gives 3, as
// llround takes halves away from zero. A plain cast would cut a product such as 2.9999 down to 2.
int64_t percent(double rate) { return int64_t(std::llround(rate * 100.0)); }

// Stats may hold fractions, but the preview prints them with %d. A stat that is not in the dict
// counts as 0.
int64_t rounded(const eng::Dict& stats, const char* key) { return int64_t(std::llround(eng::num(stats, key, 0.0))); }

}  // namespace

// Built once, outside body_, and shown by refresh() on the synthesis page only. The search field
// has to live out here: refresh() discards what body_ holds, and each typed letter calls
// refresh(), so a field inside body_ would be lost while the player types.
void PetKeeperUI::_build_synth_tools(VBoxContainer& outer) {
    synth_tools_ = outer.make_child<HBoxContainer>("SynthTools");
    synth_tools_->set_separation(10);
    synth_tools_->mouse_filter = MouseFilter::Pass;
    synth_tools_->hide();
    synth_search_ = w::search_field(*synth_tools_, "SynthSearch", 180);
    // Each of the four filter handlers goes back to page 0 before the redraw, because the pool
    // behind the old page number has changed. _build_synth() clamps the page as well, but that
    // alone could leave the player in the middle of a new result.
    synth_search_->text_changed.connect([this](const std::string& text) {
        _synth_query = text;
        _synth_page = 0;
        refresh();
    }, this);
    synth_sort_list_ = synth_tools_->make_child<OptionButton>("SynthSort");
    for (const char* s : SYNTH_SORTS) synth_sort_list_->add_item(s);
    synth_sort_list_->select(0);
    synth_sort_list_->item_selected.connect([this](int index) {
        _synth_sort = index;
        _synth_page = 0;
        refresh();
    }, this);
    synth_apt_list_ = synth_tools_->make_child<OptionButton>("SynthApt");
    for (const char* a : SYNTH_APT_FILTERS) synth_apt_list_->add_item(std::string("悟性 ") + a);
    synth_apt_list_->select(0);
    synth_apt_list_->item_selected.connect([this](int index) {
        _synth_apt = index;
        _synth_page = 0;
        refresh();
    }, this);
    synth_fav_ = synth_tools_->make_child<CheckButton>("SynthFavourites", "只看收藏");
    synth_fav_->focus_mode = FocusMode::None;
    synth_fav_->toggled.connect([this](bool on) {
        _synth_fav_only = on;
        _synth_page = 0;
        refresh();
    }, this);
    // The two percents come from the constants, so this hint follows a change to them. The
    // description on the home page has its range written out by hand and must be edited
    // separately.
    Label* hint = w::label(*synth_tools_,
                           eng::format("点卡片先主后副；合成后副宠消失，主宠继承它一条属性（%d%%~%d%%）",
                                       int64_t(SYNTH_MIN_PERCENT), int64_t(SYNTH_MAX_PERCENT)),
                           13, C_HINT);
    hint->set_h_size_flags(SIZE_EXPAND_FILL);
}

// Starts with empty slots, no preview choice and no old result line. The search text, sort and
// filters are kept, and so are their widgets, so the two still agree; open_keeper() is what resets
// those.
void PetKeeperUI::_on_goto_synth() {
    _synth_main_uid.clear();
    _synth_sub_uid.clear();
    _sel_synth_uid.clear();
    _synth_result_text.clear();
    _synth_page = 0;
    _go_page("synth");
}

// A uid can outlive its pet, for example after the pet was used up, recycled or put into storage.
// This asks the roster again and is false for an empty uid or when there is no player.
bool PetKeeperUI::_valid_synth_uid(const std::string& uid) const {
    const Player* p = player.get();
    return p && !uid.empty() && !p->pet_entry_by_uid(uid).empty();
}

// Decides which pets get a card, in three steps: count the living pets of each type, drop those
// that cannot take part or do not match the filters, then sort. Locked and equipped pets stay in:
// they may still be the main pet, and their cards tell why they cannot be the sub.
std::vector<eng::Dict> PetKeeperUI::_synth_pool_entries() const {
    const Player* p = player.get();
    if (!p) return {};
    const std::vector<eng::Dict> all = order::entries_of(p->_pet_warehouse);
    const eng::Dict main = _synth_main_uid.empty() ? eng::Dict() : p->pet_entry_by_uid(_synth_main_uid);
    const std::string main_type = main.empty() ? "" : eng::text(main, "type");
    // A slime as main lifts both type rules below, so a lone pet of another type becomes a
    // candidate too.
    const bool cross = main_type == SLIME;
    // Counted over the whole roster before any filter, so hiding one of two cats with the search
    // box does not make the other look as if it had no partner. The main pet is counted as well: a
    // main cat and one more cat make 2.
    std::map<std::string, int> living;
    for (const eng::Dict& e : all)
        if (!eng::flag(e, "dead")) ++living[eng::text(e, "type")];

    std::vector<eng::Dict> pool;
    for (const eng::Dict& e : all) {
        const std::string type = eng::text(e, "type");
        // The main pet cannot be its own sub, so its card leaves the pool. The chosen sub stays in
        // it and is marked by its badge.
        if (!main.empty() && eng::text(e, "uid") == _synth_main_uid) continue;
        if (eng::flag(e, "dead")) continue;
        // Without a living partner of its type a pet could not be used. With two cats, one dog and
        // one slime, and no main chosen, the cats and the slime pass and the dog is dropped; with
        // the slime as main the dog passes as well.
        if (type != SLIME && living[type] < 2 && !cross) continue;
        // Once an ordinary main is set only its own type is left, which drops slimes too: a slime
        // may take any sub but is itself a sub only for another slime.
        if (!main_type.empty() && !cross && type != main_type) continue;
        if (_synth_fav_only && !eng::flag(e, "favorite")) continue;
        if (!order::apt_range_match(order::aptitude_of(e), _synth_apt)) continue;
        if (!order::matches_query(e, _synth_query)) continue;
        pool.push_back(e);
    }
    // Sorted after filtering and before the caller cuts out a page, so the order runs across
    // pages.
    order::sort_cards(pool, _synth_sort);
    return pool;
}

// n and locked_n cover the whole filtered pool, not just the page shown. With no main the title
// explains who may enter; with one it tells which types are accepted, and the locked note is added
// only when there is something to count.
std::string PetKeeperUI::_synth_pool_title(int n, int locked_n) const {
    const Player* p = player.get();
    const std::string tail = locked_n == 0 ? "" : IDEO_SPACE + eng::format("· %d 只已锁定（🔒 不能当副宠）", int64_t(locked_n));
    const eng::Dict main = p && !_synth_main_uid.empty() ? p->pet_entry_by_uid(_synth_main_uid) : eng::Dict();
    if (main.empty())
        return eng::format("宠物池 %d 只（普通宠物需同类型 ≥2 只；史莱姆单只即可，可配任意副宠；选定主宠后只显示同种类）%s",
                           int64_t(n), tail);
    if (eng::text(main, "type") == SLIME)
        return eng::format("副宠候选 %d 只（史莱姆主宠：任意类型均可作为副宠）%s", int64_t(n), tail);
    return eng::format("副宠候选 %d 只（仅限「%s」同类）%s", int64_t(n), _race_name_of(main), tail);
}

std::string PetKeeperUI::_synth_empty_text() const {
    const Player* p = player.get();
    const eng::Dict main = p && !_synth_main_uid.empty() ? p->pet_entry_by_uid(_synth_main_uid) : eng::Dict();
    if (main.empty()) return "没有可合成的宠物：普通宠物需同类型 ≥2 只（史莱姆单只即可，可配任意副宠），先去孵蛋";
    if (eng::text(main, "type") == SLIME) return "没有未阵亡的副宠候选（换主宠，或先孵一只宠物）";
    return "没有同种类且未阵亡的副宠候选（换主宠，或先孵一只同类型的）";
}

// Builds the page from the fields alone, so a handler only has to change a field and call
// refresh(). It relies on refresh() having checked for a player, since the slot, button and
// preview helpers below use the pointer unchecked.
void PetKeeperUI::_build_synth() {
    // Must come first: everything below reads the two uids. A pet that is gone from the roster
    // empties its slot here, which is also how a sub used up by a batch run leaves its slot.
    if (!_valid_synth_uid(_synth_main_uid)) _synth_main_uid.clear();
    if (!_valid_synth_uid(_synth_sub_uid)) _synth_sub_uid.clear();
    // One pet may not fill both slots; the main slot wins.
    if (!_synth_main_uid.empty() && _synth_main_uid == _synth_sub_uid) _synth_sub_uid.clear();

    auto* columns = body_->make_child<HBoxContainer>("SynthColumns");
    columns->set_separation(16);
    columns->mouse_filter = MouseFilter::Pass;
    columns->set_v_size_flags(SIZE_EXPAND_FILL);

    auto* left = columns->make_child<VBoxContainer>("SynthLeft");
    left->set_separation(8);
    left->mouse_filter = MouseFilter::Pass;
    left->set_custom_minimum_size({260, 0});
    w::label(*left, "合成栏", 17, C_TEXT);
    auto* slots = left->make_child<HBoxContainer>("SynthSlots");
    slots->set_separation(10);
    slots->mouse_filter = MouseFilter::Pass;
    _make_synth_slot(*slots, true);
    _make_synth_slot(*slots, false);
    Label* hint = w::label(*left,
                           "主宠保留、副宠合成后消失；两者须非阵亡，副宠还不能穿装备、不能被锁定。史莱姆作为主宠时可跨类型合成（副宠可为任意类型）。",
                           13, C_HINT);
    hint->set_autowrap_mode(AutowrapMode::Char);
    hint->set_custom_minimum_size({250, 0});
    auto* buttons = left->make_child<HBoxContainer>("SynthButtons");
    buttons->set_separation(10);
    buttons->mouse_filter = MouseFilter::Pass;
    Button* synth = w::button(*buttons, "合 成", 110, 40, "Synthesize");
    synth->pressed.connect([this] { _on_synth_pressed(); }, this);
    Button* batch = w::button(*buttons, "一键合成", 110, 40, "SynthBatch");
    batch->pressed.connect([this] { _on_synth_batch_pressed(); }, this);
    // Runs after the uids have been cleaned up, so the buttons judge the same pets the slots show.
    _refresh_synth_btn(*synth, *batch);
    // The line is made anew with each refresh from _synth_result_text and _synth_result_good, so
    // handlers must set both before they call refresh().
    Label* result = w::label(*left, _synth_result_text, 14, _synth_result_good ? C_ACTIVE : C_DEAD, true, "SynthResult");
    result->set_autowrap_mode(AutowrapMode::Char);
    result->set_custom_minimum_size({250, 0});
    Button* back = w::button(*left, "返回", 110, 36, "Back");
    back->set_h_size_flags(0);
    back->pressed.connect([this] { _go_home(); }, this);

    auto* right = columns->make_child<VBoxContainer>("SynthRight");
    right->set_separation(6);
    right->set_h_size_flags(SIZE_EXPAND_FILL);
    right->mouse_filter = MouseFilter::Pass;
    const std::vector<eng::Dict> pool = _synth_pool_entries();
    int locked_n = 0;
    for (const eng::Dict& e : pool) locked_n += pet_db::is_locked(e);
    Label* title = w::label(*right, _synth_pool_title(int(pool.size()), locked_n), 14, C_HINT, true, "PoolTitle");
    title->set_autowrap_mode(AutowrapMode::Char);
    auto* grid = right->make_child<GridContainer>("SynthPool", SYNTH_POOL_COLS);
    grid->add_theme_constant_override("h_separation", 6);
    grid->add_theme_constant_override("v_separation", 6);
    grid->mouse_filter = MouseFilter::Pass;
    // Rounds up, and an empty pool still has one page so that the label reads 1 / 1. If a page
    // held 12 cards, 25 cards would give (25 + 11) / 12 = 3 pages.
    const int pages = std::max(1, int((pool.size() + SYNTH_POOL_PAGE - 1) / SYNTH_POOL_PAGE));
    // Stored back into the field, because the pool may have shrunk since the page was chosen. It
    // also keeps the start index below from passing the end of the pool.
    _synth_page = std::clamp(_synth_page, 0, pages - 1);
    if (pool.empty()) {
        Label* empty = w::label(*grid, _synth_empty_text(), 14, C_HINT, true, "PoolEmpty");
        empty->set_autowrap_mode(AutowrapMode::Char);
        empty->set_custom_minimum_size({500, 0});
    }
    const size_t from = size_t(_synth_page) * SYNTH_POOL_PAGE;
    for (size_t i = from; i < std::min(pool.size(), from + SYNTH_POOL_PAGE); ++i) _make_synth_card(*grid, pool[i]);
    auto* pager = right->make_child<HBoxContainer>("SynthPager");
    pager->set_separation(8);
    pager->mouse_filter = MouseFilter::Pass;
    Button* prev = w::button(*pager, "‹", 40, 32, "Prev");
    prev->set_disabled(_synth_page == 0);
    prev->pressed.connect([this] {
        _synth_page = std::max(0, _synth_page - 1);
        refresh();
    }, this);
    w::label(*pager, eng::format("%d / %d", int64_t(_synth_page + 1), int64_t(pages)), 14, C_TEXT, true, "PageLabel");
    Button* next = w::button(*pager, "›", 40, 32, "Next");
    next->set_disabled(_synth_page >= pages - 1);
    // The increment has no upper check of its own; the button is disabled on the last page and the
    // next build clamps the number.
    next->pressed.connect([this] {
        ++_synth_page;
        refresh();
    }, this);

    body_->make_child<HSeparator>();
    _make_synth_preview(*body_);
}

// Draws one slot, filled or empty. Pressing anywhere on it and pressing its small cross both lead
// to _on_synth_clear(); on an empty slot that only removes the result line.
void PetKeeperUI::_make_synth_slot(Control& parent, bool main) {
    Player* p = player.get();
    const std::string uid = main ? _synth_main_uid : _synth_sub_uid;
    const eng::Dict e = uid.empty() ? eng::Dict() : p->pet_entry_by_uid(uid);
    auto* slot = parent.make_child<Control>(main ? "MainSlot" : "SubSlot");
    slot->set_custom_minimum_size({118, 130});
    slot->tooltip_text = main ? "主宠：保留，随机继承副宠一条属性"
                              : "副宠：合成后永久消失（须与主宠同类型、未阵亡、未穿装备、未锁定）";
    slot->mouse_filter = MouseFilter::Stop;
    // The handlers capture this string by value, since they run long after this function has
    // returned.
    const std::string which = main ? "main" : "sub";
    slot->gui_input.connect([this, which](eng::InputEvent& ev) {
        if (!is_left_press(ev)) return;
        ev.handled = true;
        _on_synth_clear(which);
    }, this);
    if (e.empty()) {
        backing(*slot, C_GREY, 1);
        placed(*slot, main ? "主宠" : "副宠", 14, C_TEXT, {0, 6}, 118);
        placed(*slot, "空", 18, C_HINT, {0, 48}, 118);
        placed(*slot, "点宠物放入", 12, C_HINT, {0, 80}, 118);
        return;
    }
    // Pets in the pool are alive, but one may die after it was picked. It then stays in the slot,
    // drawn as dead, and _refresh_synth_btn() blocks the synthesis.
    const bool dead = eng::flag(e, "dead");
    backing(*slot, dead ? C_DEAD : main ? C_ACTIVE : C_SUB, 2);
    placed(*slot, main ? "主宠" : "副宠", 14, C_TEXT, {0, 4}, 118);
    TextureRect* image = w::avatar(*slot, avatars_.get(eng::text(e, "type")), AVATAR_SIZE, dead);
    image->set_position({37, 26});
    image->set_size({AVATAR_SIZE, AVATAR_SIZE});
    placed(*slot, pet_db::card_name(e, SYNTH_NAME_MAX), 13, dead ? C_DEAD : C_NAME, {0, 74}, 118);
    placed(*slot, eng::format("Lv%d%s", eng::whole(e, "level", 1), dead ? " 阵亡" : ""), 12, dead ? C_DEAD : C_HINT,
           {0, 96}, 118);
    Button* cross = w::x_button(*slot, eng::format("移出%s", main ? "主栏" : "副栏"), "ClearSlot");
    cross->set_position({92, 2});
    cross->pressed.connect([this, which] { _on_synth_clear(which); }, this);
}

// One card of the pool. Its colours, badges and tip are fixed when it is built, so a change to the
// pet or to the slots shows only after the next refresh().
void PetKeeperUI::_make_synth_card(Control& parent, const eng::Dict& e) {
    const std::string uid = eng::text(e, "uid");
    const bool is_main = uid == _synth_main_uid, is_sub = uid == _synth_sub_uid && !uid.empty();
    const bool dead = eng::flag(e, "dead"), locked = pet_db::is_locked(e), geared = pet_db::has_equipment(e);
    auto* card = parent.make_child<Control>("SynthCard");
    card->set_custom_minimum_size({CARD_W, CARD_H});
    card->mouse_filter = MouseFilter::Stop;
    // The first match wins: a slot role comes before death, then the lock, then equipment. A
    // locked pet that is the main one therefore has the main colour, and its lock shows through
    // the badge below.
    const Color border = is_main ? C_ACTIVE : is_sub ? C_SUB : dead ? C_DEAD : locked ? C_LOCKED : geared ? C_GEARED : C_GREY;
    backing(*card, border, is_main || is_sub || geared || locked ? 2.0f : 1.0f);
    TextureRect* image = w::avatar(*card, avatars_.get(eng::text(e, "type")), CARD_ICON, dead);
    image->set_position({(CARD_W - CARD_ICON) / 2, 6});
    image->set_size({CARD_ICON, CARD_ICON});
    placed(*card, pet_db::card_name(e, SYNTH_NAME_MAX), 14, dead ? C_DEAD : C_NAME, {0, 58}, CARD_W);
    placed(*card, eng::format("Lv%d · %d", eng::whole(e, "level", 1), pet_db::pet_power(e)), 12, C_HINT, {0, 80}, CARD_W);
    placed(*card, eng::format("悟%d", order::aptitude_of(e)), 12, C_FAV, {0, 100}, CARD_W);
    const auto put_badge = [card](const char* text, Color colour, glm::vec2 at, const char* name) {
        Label* b = w::badge(*card, text, 13, colour, 1, name);
        b->set_position(at);
        b->set_size({20, 20});
    };
    const float left_x = (CARD_W - CARD_ICON) / 2, right_x = (CARD_W + CARD_ICON) / 2;
    // The left corner holds one badge: being in a slot hides the equipment mark. The star and the
    // lock have corners of their own and can appear beside it.
    if (is_main) put_badge("主", C_ACTIVE, {left_x - 16, 3}, "BadgeMain");
    else if (is_sub) put_badge("副", C_SUB, {left_x - 16, 3}, "BadgeSub");
    else if (geared) put_badge("装", C_GEARED, {left_x - 16, 3}, "BadgeGeared");
    if (eng::flag(e, "favorite")) put_badge("★", C_FAV, {right_x, 3}, "BadgeFavourite");
    if (locked) put_badge("🔒", C_TEXT, {right_x, CARD_H - 26}, "BadgeLocked");
    // Follows the same idea as the colours, with the main role first, as a locked or equipped pet
    // is a valid main and should not be told otherwise.
    const char* tip = is_main  ? "当前主宠（点击移出主栏）"
                      : locked ? "已锁定：锁定宠物不能当副宠（可在宠物仓库解锁）"
                      : geared ? "穿着装备：先脱下装备才能当副宠"
                               : "点击选中（先点的是主宠，再点是副宠）";
    card->tooltip_text = pet_db::display_name(e) + "\n" + tip;
    card->gui_input.connect([this, uid](eng::InputEvent& ev) {
        if (!is_left_press(ev)) return;
        ev.handled = true;
        _on_synth_card_pressed(uid);
    }, this);
}

// Turns a press away only if it would fill the sub slot with a locked or equipped pet. With no
// main yet, such a pet goes through and becomes the main.
void PetKeeperUI::_on_synth_card_pressed(const std::string& uid) {
    Player* p = player.get();
    if (!p) return;
    // Set before the checks, so the preview shows the pressed pet even when it is refused.
    _sel_synth_uid = uid;
    _synth_result_text.clear();
    if (!_synth_main_uid.empty() && uid != _synth_main_uid && uid != _synth_sub_uid) {
        const eng::Dict e = p->pet_entry_by_uid(uid);
        if (pet_db::is_locked(e)) {
            _show_toast(eng::format("「%s」已锁定：先解锁才能当副宠", name_or(e, "这只宠物")));
            return refresh();
        }
        if (pet_db::has_equipment(e)) {
            _show_toast(eng::format("「%s」穿着装备：先脱下装备才能当副宠", name_or(e, "这只宠物")));
            return refresh();
        }
    }
    _pick_for_synth(uid);
}

// Works as a toggle. Pressing A, B, C gives main A, then sub B, then sub C in place of B. Pressing
// a pet that sits in a slot takes it out, and if the main goes the sub stays, so the next press
// fills the main slot again. That can pair different types, which _refresh_synth_btn() catches.
void PetKeeperUI::_pick_for_synth(const std::string& uid) {
    if (uid == _synth_main_uid) _synth_main_uid.clear();
    else if (uid == _synth_sub_uid) _synth_sub_uid.clear();
    else if (_synth_main_uid.empty()) _synth_main_uid = uid;
    else _synth_sub_uid = uid;
    refresh();
}

void PetKeeperUI::_on_synth_clear(const std::string& which) {
    (which == "main" ? _synth_main_uid : _synth_sub_uid).clear();
    _synth_result_text.clear();
    refresh();
}

// Shows the last pressed pet, or else the main, or else the sub. Only _sel_synth_uid is tested
// here, as _build_synth() has already cleaned the slot uids; if the last pressed pet has been used
// up, the preview falls back to the main one.
void PetKeeperUI::_make_synth_preview(Control& parent) {
    Player* p = player.get();
    auto* line = parent.make_child<HBoxContainer>("SynthPreview");
    line->set_separation(12);
    line->mouse_filter = MouseFilter::Pass;
    std::string uid = _valid_synth_uid(_sel_synth_uid) ? _sel_synth_uid
                      : !_synth_main_uid.empty()       ? _synth_main_uid
                                                       : _synth_sub_uid;
    const eng::Dict e = uid.empty() ? eng::Dict() : p->pet_entry_by_uid(uid);
    if (e.empty()) {
        w::label(*line, "点击右侧宠物卡片查看速览（先点的是主宠，再点是副宠）", 14, C_HINT, true, "PreviewNone");
        return;
    }
    auto* icon_box = line->make_child<HBoxContainer>("PreviewAvatar");
    icon_box->tooltip_text = "点击查看宠物详情";
    icon_box->mouse_filter = MouseFilter::Stop;
    w::avatar(*icon_box, avatars_.get(eng::text(e, "type")), AVATAR_SIZE, eng::flag(e, "dead"));
    icon_box->gui_input.connect([this, uid](eng::InputEvent& ev) {
        if (!is_left_press(ev)) return;
        ev.handled = true;
        // Looks the player up again at the time of the press. If the detail screen is not there or
        // is of another kind, the cast gives null and the press does nothing.
        Player* pl = player.get();
        if (auto* windows = pl ? dynamic_cast<PetDetailWindows*>(pl->_screen(&Player::_pet_detail_ui)) : nullptr)
            windows->open(uid);
    }, this);
    auto* texts = line->make_child<VBoxContainer>("PreviewTexts");
    texts->mouse_filter = MouseFilter::Pass;
    texts->set_h_size_flags(SIZE_EXPAND_FILL);
    w::label(*texts,
             eng::format("%s Lv%d%s%s", pet_db::display_name(e), eng::whole(e, "level", 1),
                         eng::flag(e, "favorite") ? " ★" : "", pet_db::is_locked(e) ? " 🔒（已锁定，不能当副宠）" : ""),
             15, C_NAME, true, "PreviewName");
    // uid cannot be empty at this point, because an empty one has returned above, so it never
    // matches an empty slot by accident.
    const char* role = uid == _synth_main_uid ? "\u3000【主宠】" : uid == _synth_sub_uid ? "\u3000【副宠：合成后消失】" : "";
    w::label(*texts, eng::format("种类 %s · 战力 %d%s", _race_name_of(e), pet_db::pet_power(e), role), 13, C_HINT);
    const eng::Dict s = pet_db::display_stats(e);
    w::label(*texts,
             eng::format("血 %d\u3000魔法 %d\u3000攻 %d\u3000防 %d\u3000魔攻 %d\u3000魔防 %d\u3000悟性 %d", rounded(s, "hp"),
                         rounded(s, "mana"), rounded(s, "attack"), rounded(s, "defense"), rounded(s, "magic_attack"),
                         rounded(s, "magic_resist"), order::aptitude_of(e)),
             13, C_TEXT, true, "PreviewStats");
    const eng::Array gear = pet_db::equip_names(e), skills = pet_db::skill_names(e);
    if (!gear.empty()) w::label(*texts, "装备：" + joined(gear), 13, C_HINT);
    if (!skills.empty()) w::label(*texts, "技能：" + joined(skills), 13, C_HINT);
}

// Finds the first reason why the chosen pair cannot be combined; any reason disables the button
// and becomes its tooltip. Lock and equipment are asked of the sub only, as the main pet is kept.
void PetKeeperUI::_refresh_synth_btn(Button& synth, Button& batch) {
    Player* p = player.get();
    const eng::Dict main = _synth_main_uid.empty() ? eng::Dict() : p->pet_entry_by_uid(_synth_main_uid);
    const eng::Dict sub = _synth_sub_uid.empty() ? eng::Dict() : p->pet_entry_by_uid(_synth_sub_uid);
    std::string reason;
    if (_synth_main_uid.empty() || _synth_sub_uid.empty()) reason = "请先在右侧点选主宠和副宠";
    else if (main.empty() || sub.empty()) reason = "找不到这只宠物";
    else if (eng::text(main, "type") != SLIME && eng::text(main, "type") != eng::text(sub, "type"))
        reason = "主宠和副宠必须是同一类型";
    else if (eng::flag(main, "dead") || eng::flag(sub, "dead")) reason = "阵亡的宠物不能参与合成";
    else if (pet_db::is_locked(sub)) reason = "副宠已锁定：先解锁再合成";
    else if (pet_db::has_equipment(sub)) reason = "副宠穿戴着装备：先脱下装备再合成";
    synth.set_disabled(!reason.empty());
    synth.tooltip_text = !reason.empty() ? reason
                                         : eng::format("副宠消失（须未锁定、无装备），主宠随机继承副宠一条非 0 属性（面板属性与成长属性）的 %d%%~%d%%",
                                                       int64_t(SYNTH_MIN_PERCENT), int64_t(SYNTH_MAX_PERCENT));
    if (_synth_main_uid.empty()) {
        batch.set_disabled(true);
        batch.tooltip_text = "请先放置主宠";
        return;
    }
    // Stays enabled even if no pet is eligible, so that a press can explain itself with a toast in
    // _on_synth_batch_pressed().
    batch.set_disabled(false);
    const int64_t n = int64_t(p->pet_synth_eligible_subs(_synth_main_uid).size());
    batch.tooltip_text = n == 0 ? "没有可作为副宠的宠物（须同类型、非阵亡、未穿装备、未锁定、且有可继承属性）"
                                : eng::format("把背包中所有可做副宠的宠物（共 %d 只）全部合成给主宠「%s」", n,
                                              name_or(main, "主宠"));
}

// Only asks; nothing is used up until _on_synth_confirmed(). The pair is not handed to the dialog
// but stays in the two slot fields, which the confirm step reads.
void PetKeeperUI::_on_synth_pressed() {
    Player* p = player.get();
    if (!p) return;
    if (_synth_main_uid.empty() || _synth_sub_uid.empty()) return _show_toast("请先在右侧点选主宠和副宠");
    const eng::Dict main = p->pet_entry_by_uid(_synth_main_uid), sub = p->pet_entry_by_uid(_synth_sub_uid);
    if (main.empty() || sub.empty()) return;
    // The label is found by the name that dialog() gives it. Renaming it there without changing
    // these lookups would make the cast return null here.
    dynamic_cast<Label*>(synth_dialog_->content()->find_child("Body"))
        ->set_text(eng::format("把「%s」（Lv%d）作为副宠合成到「%s」（Lv%d）？\n副宠会永久消失（连同它身上的一切，故要求它没穿装备、没被锁定）；主宠随机继承副宠一条非 0 属性（面板属性与成长属性）的 %d%%~%d%%。",
                               name_or(sub, "副宠"), eng::whole(sub, "level", 1), name_or(main, "主宠"),
                               eng::whole(main, "level", 1), int64_t(SYNTH_MIN_PERCENT), int64_t(SYNTH_MAX_PERCENT)));
    synth_dialog_->open_modal();
}

void PetKeeperUI::_on_synth_confirmed() {
    synth_dialog_->close_modal();
    Player* p = player.get();
    if (!p) return;
    // The roster makes its own decision and may still refuse. The slots are left as they are in
    // that case, so the player can fix the cause and try again.
    const eng::Dict result = p->pet_synthesize(_synth_main_uid, _synth_sub_uid);
    if (!eng::flag(result, "ok")) {
        const std::string reason = eng::text(result, "reason", "无法合成");
        _synth_result_text = "合成失败：" + reason;
        _synth_result_good = false;
        _show_toast(reason);
        return refresh();
    }
    // Both formats take the same four values in the same order; growth stats only add a remark.
    // Keep the placeholders equal when editing either text.
    const char* format = eng::flag(result, "is_growth") ? "合成成功！主宠「%s」继承副宠「%s」的 %s（每级成长），抽取了 %d%%"
                                                        : "合成成功！主宠「%s」继承副宠「%s」的 %s，抽取了 %d%%";
    _synth_result_text = eng::format(format, eng::text(result, "main_name"), eng::text(result, "sub_name"),
                                     eng::text(result, "attr_name"), percent(eng::num(result, "rate", 0.0)));
    _synth_result_good = true;
    // Only the sub is taken out. The main stays, so further subs can be fed to it one after
    // another.
    _synth_sub_uid.clear();
    refresh();
}

void PetKeeperUI::_on_synth_batch_pressed() {
    Player* p = player.get();
    if (!p) return;
    if (_synth_main_uid.empty()) return _show_toast("请先放置主宠");
    // Counted by the roster from the main uid alone. Search, sort, filters and page have no say
    // here, so the batch can take pets that the pool is not showing at the moment.
    const int64_t n = int64_t(p->pet_synth_eligible_subs(_synth_main_uid).size());
    if (n == 0) return _show_toast("没有可作为副宠的宠物（须同类型、非阵亡、未穿装备、未锁定、且有可继承属性）");
    const eng::Dict main = p->pet_entry_by_uid(_synth_main_uid);
    dynamic_cast<Label*>(batch_dialog_->content()->find_child("Body"))
        ->set_text(eng::format("将把背包中所有「可做副宠」的宠物（共 %d 只）全部作为副宠，合成给主宠「%s」（Lv%d）？\n这些副宠会永久消失（须未穿装备、未锁定）；主宠会随机继承每只副宠一条属性（面板属性或成长属性）的 %d%%~%d%%。",
                               n, name_or(main, "主宠"), eng::whole(main, "level", 1), int64_t(SYNTH_MIN_PERCENT),
                               int64_t(SYNTH_MAX_PERCENT)));
    batch_dialog_->open_modal();
}

// Passes only the main uid, so the roster picks the subs at this point and the report is built
// from its answer, not from the number shown in the question.
void PetKeeperUI::_on_synth_batch_confirmed() {
    batch_dialog_->close_modal();
    Player* p = player.get();
    if (!p || _synth_main_uid.empty()) return;
    const eng::Dict result = p->batch_synthesize_into_main(_synth_main_uid);
    const int64_t failed = eng::whole(result, "failed", 0);
    std::string text = eng::format("主宠「%s」共吸收了 %d 只副宠%s。", eng::text(result, "main_name"),
                                   eng::whole(result, "count", 0),
                                   failed > 0 ? eng::format("（%d 只因校验失败被跳过）", failed) : std::string());
    // Adds one line for each absorbed pet. An entry with a rate of 0.03 ends in 3%, and anything
    // that is not a dict is passed over.
    for (const eng::Var& v : eng::array_of(result, "subs")) {
        if (!v.is_dict()) continue;
        const eng::Dict s = v.as_dict();
        text += "\n" + eng::format("· %s → 继承 %s（%d%%）", eng::text(s, "name"), eng::text(s, "attr_name"),
                                   percent(eng::num(s, "rate", 0.0)));
    }
    // The dialog is a child of the screen and not of body_, so this text survives the refresh()
    // that follows. That refresh comes first so the page behind the report no longer offers the
    // pets that were used up.
    dynamic_cast<Label*>(batch_result_->content()->find_child("Body"))->set_text(text);
    refresh();
    batch_result_->open_modal();
}

}  // namespace game
