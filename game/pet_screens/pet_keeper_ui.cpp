/*
 * Runs the pet keeper's screen as a set of pages drawn into one body: home, revive, storage,
 * synthesis and recycling. The state lives in fields such as the page name, the selected uids,
 * page numbers and filters; a handler changes these or calls the player, and refresh() then throws
 * the body away and builds the current page again. The frame, tool rows and dialogs are built once
 * in _ready() and survive this, and until then refresh() does nothing. Actions that use a pet up
 * first pass through a dialog, while the uid concerned waits in a field. open_keeper() resets the
 * state for a new visit.
 */
#include "game/pet_screens/pet_keeper_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/side_buttons.h"
#include "game/hud/ui_widgets.h"
#include "game/inventory/quest_turnin.h"
#include "game/item_screens/modal_dialog.h"
#include "game/pet_screens/pet_detail_ui.h"
#include "game/pet_screens/pet_list_order.h"
#include "game/pets/pet_db.h"
#include "game/player/player.h"
#include "game/quests/quest_system.h"
#include "game/hud/screen_frame.h"

namespace game {

namespace {

using namespace eng::ui;
namespace w = pet_screen_widgets;
namespace order = pet_list_order;
namespace qs = quest_system;

// The list index goes to order::sort_store() as it is, so the order here must match the modes
// there. Index 0 is what open_keeper() goes back to.
constexpr const char* STORE_SORTS[] = {"名字", "战力", "等级", "悟性"};
constexpr const char* IDEO_SPACE = "\u3000";
// The key under which this keeper is known to the quest dialogue, the quest dialog and the shop.
// All three calls must use the same one.
constexpr const char* GIVER = "pet_keeper";

using screen_frame::add_column;
using screen_frame::add_row;

/// The keeper's card: a fixed size centred in the screen's room.
constexpr screen_frame::Look KEEPER_LOOK{.margin = {40, 40},
                                         .fill = Color(0.08f, 0.1f, 0.15f, 0.96f),
                                         .border = Color(0.4f, 0.45f, 0.55f, 1),
                                         .padding = 14,
                                         .card_size = {920, 600},
                                         .title_gap = 12,
                                         .title_font = 24,
                                         .title_color = PetKeeperUI::C_TITLE};

// Takes the spare width of its parent, so the rows inside can stretch with it.
ScrollContainer* scroller(Control& parent, const char* name) {
    ScrollContainer* scroll = screen_frame::add_scroll(parent, name);
    scroll->set_h_size_flags(SIZE_EXPAND_FILL);
    return scroll;
}

// Makes a dialog with an empty text label; the text is filled in just before opening. The owner
// holds the dialog through the unique_ptr, so the returned pointer is only for use and must not be
// deleted. The label's name "Body" is looked up by body_of() and by the synthesis handlers.
ModalDialog* dialog(Control& owner, const char* name, const char* title) {
    auto* d = owner.add_child(std::make_unique<ModalDialog>(name));
    d->setup(title, {420, 0});
    Label* body = w::label(*d->content(), "", 15, PetKeeperUI::C_TEXT, false, "Body");
    body->set_autowrap_mode(AutowrapMode::Char);
    body->set_custom_minimum_size({400, 0});
    return d;
}

Label* body_of(ModalDialog& d) { return dynamic_cast<Label*>(d.content()->find_child("Body")); }

// Call it after dialog(), so that the buttons come after the text in the content.
HBoxContainer* dialog_buttons(ModalDialog& d) {
    auto* buttons = d.content()->make_child<HBoxContainer>("Buttons");
    buttons->set_separation(12);
    buttons->alignment = BoxAlignment::Center;
    return buttons;
}

/// A row's look: lighter with a green border when selected.
std::shared_ptr<StyleBoxFlat> row_style(bool selected) {
    return selected ? make_flat_style(Color(0.22f, 0.3f, 0.4f, 0.9f), 6, 2, PetKeeperUI::C_ACTIVE, 8, 4)
                    : make_flat_style(Color(0.1f, 0.13f, 0.2f, 0.85f), 6, 1, Color(0.4f, 0.42f, 0.48f, 1), 8, 4);
}

// The caller connects the press; this only gives the pages the same look and name for it.
Button* back_button(Control& parent) {
    Button* back = w::button(parent, "返回", 110, 36, "Back");
    back->set_h_size_flags(0);
    return back;
}

// Rounds up and never goes below 1, so an empty list still has a page to show. With a size of 5,
// 11 pets give (11 + 4) / 5 = 3, and 0 pets give 0, raised to 1.
int pages_of(size_t n, int size) { return std::max(1, int((n + size_t(size) - 1) / size_t(size))); }

}  // namespace

PetKeeperUI::PetKeeperUI() : Control(NAME) {}

// The order matters: refresh() uses the labels, tool rows and body made by _build_frame(), and
// built_ is what lets it run. Setting the flag earlier would let a refresh reach null pointers.
void PetKeeperUI::_ready() {
    Control::_ready();
    screen_frame::make_full_view(*this);
    _build_frame();
    _build_dialogs();
    built_ = true;
    refresh();
}

// Stacks the title row, both tool rows and the body. The tool rows start hidden and refresh()
// shows the one that belongs to the page. What is built here stays for the life of the screen, so
// its pointers may be kept in fields, unlike those of anything inside body_.
void PetKeeperUI::_build_frame() {
    const screen_frame::Frame frame = screen_frame::add_frame(*this, "宠物管家", KEEPER_LOOK);
    VBoxContainer* outer = frame.column;
    HBoxContainer* head = frame.title_row;
    title_ = frame.title;
    title_->set_shadow(w::SHADOW, {1, 1});
    title_->set_h_size_flags(SIZE_EXPAND_FILL);
    gold_ = w::label(*head, "", 16, C_GOLD, true, "Gold");
    gold_->set_vertical_alignment(VAlign::Center);
    Button* close = head->add_child(ui_widgets::make_close_button());
    // Closing goes through the player, who keeps the open state; the leave button on the home page
    // takes the same way.
    close->pressed.connect([this] {
        if (Player* p = player.get()) p->set_pet_keeper_open(false);
    }, this);
    _build_store_tools(*outer);
    _build_synth_tools(*outer);
    body_ = add_column(*outer, "Body", 8);
    body_->set_v_size_flags(SIZE_EXPAND_FILL);
    body_->set_custom_minimum_size({880, 500});
}

// One search text and one sort order serve both storage columns. The row sits outside body_, so
// the field is not rebuilt while the player types in it.
void PetKeeperUI::_build_store_tools(VBoxContainer& outer) {
    store_tools_ = add_row(outer, "StoreTools", 10);
    store_tools_->hide();
    store_search_ = w::search_field(*store_tools_, "StoreSearch", 210);
    store_search_->text_changed.connect([this](const std::string& text) {
        _store_query = text;
        // Both columns are filtered by the new text, so both page numbers lose their meaning.
        _wh_page = _bank_page = 0;
        refresh();
    }, this);
    store_sort_list_ = store_tools_->make_child<OptionButton>("StoreSort");
    for (const char* s : STORE_SORTS) store_sort_list_->add_item(std::string("按") + s);
    store_sort_list_->select(0);
    store_sort_list_->item_selected.connect([this](int index) {
        _store_sort = index;
        _wh_page = _bank_page = 0;
        refresh();
    }, this);
    w::label(*store_tools_, "（可直接输入种类名，如「猫」）", 13, C_HINT);
}

// Puts every page back to its starting state for a new visit. It does not call refresh() itself,
// so the caller has to see to the redraw.
void PetKeeperUI::open_keeper() {
    _page = "home";
    _sel_store_uid.clear();
    _sel_bank_uid.clear();
    _store_query.clear();
    _store_sort = _wh_page = _bank_page = 0;
    // The screen may be opened before _ready() has made the widgets. The fields are reset in
    // either case, and the widgets are reset with them so that the two do not disagree.
    if (built_) {
        store_search_->set_text("");
        store_sort_list_->select(0);
        store_tools_->hide();
        synth_search_->set_text("");
        synth_sort_list_->select(0);
        synth_apt_list_->select(0);
        // Sets the button without sending toggled, whose handler would start a refresh in the
        // middle of this reset.
        synth_fav_->set_pressed_no_signal(false);
        synth_tools_->hide();
    }
    _synth_main_uid.clear();
    _synth_sub_uid.clear();
    _sel_synth_uid.clear();
    _synth_query.clear();
    _synth_page = _synth_sort = _synth_apt = 0;
    _synth_fav_only = false;
    _synth_result_text.clear();
    _recycle_uid.clear();
}

// The one place where a page is drawn. Handlers change the fields and then call this. It may be
// called at any time: without a player or before _ready() it returns with nothing changed. The
// page builders depend on that check and use the player pointer without testing it again.
void PetKeeperUI::refresh() {
    Player* p = player.get();
    if (!p || !built_) return;
    // The HUD drops every control's keyboard focus once it is built; the search fields type.
    store_search_->focus_mode = synth_search_->focus_mode = FocusMode::Click;
    gold_->set_text(eng::format("金币 %d", p->gold));
    title_->set_text(_page == "synth" ? "宠物合成" : "宠物管家");
    store_tools_->set_visible(_page == "storage");
    synth_tools_->set_visible(_page == "synth");
    // Everything on the old page goes, so no pointer to a control inside body_ may be kept from
    // one refresh to the next. This is why the handlers in the pages capture uids and flags, not
    // controls.
    discard_children(*body_, *this);
    // A page name that is not listed falls through to the home page, so a misspelt name passed to
    // _go_page() shows up as a jump home and not as an error.
    if (_page == "revive") _build_revive();
    else if (_page == "storage") _build_storage();
    else if (_page == "synth") _build_synth();
    else if (_page == "recycle") _build_recycle();
    else _build_home();
}

// ---- services ------------------------------------------------------------------------------------

void PetKeeperUI::_go_home() { _go_page("home"); }

// Changes the page but keeps selections and page numbers; menu entries that want a fresh start
// clear those before they call this.
void PetKeeperUI::_go_page(const std::string& page) {
    _page = page;
    refresh();
}

// Without a player the message is dropped, so callers need no check of their own.
void PetKeeperUI::_show_toast(const std::string& text) {
    if (Player* p = player.get()) p->_show_toast(text);
}

// Gives an empty array when there is no player, so a loop over it simply does not run.
eng::Array PetKeeperUI::_warehouse() const {
    const Player* p = player.get();
    return p ? p->_pet_warehouse : eng::Array();
}

// Looks the type up in the pet database, so this is the name of the kind, not the name the single
// pet carries.
std::string PetKeeperUI::_race_name_of(const eng::Dict& entry) {
    return eng::text(pet_db::get_pet_entry(eng::text(entry, "type")), "name");
}

TextureRect* PetKeeperUI::_make_avatar(Control& parent, const std::string& type_id, bool dimmed) {
    return w::avatar(parent, avatars_.get(type_id), AVATAR_SIZE, dimmed);
}

// ---- home ----------------------------------------------------------------------------------------

void PetKeeperUI::_build_home() {
    // This pointer is tested only for the hand-in entry further down. The handlers ask for the
    // player again when pressed, as they run much later than this build.
    Player* p = player.get();
    w::label(*body_, "「欢迎光临宠物之家。宠物的事，交给我。」", 15, C_HINT);
    body_->make_child<HSeparator>();

    // Makes one menu line: a button with its description beside it. The press handler is a
    // template argument, so each entry can pass its own lambda.
    const auto entry = [this](const std::string& text, const std::string& desc, auto on_press) {
        HBoxContainer* line = add_row(*body_, "MenuEntry", 14);
        Button* b = w::button(*line, text, 150, 44);
        b->pressed.connect(on_press, this);
        Label* d = w::label(*line, desc, 14, C_HINT);
        d->set_h_size_flags(SIZE_EXPAND_FILL);
        d->set_autowrap_mode(AutowrapMode::Char);
        d->set_vertical_alignment(VAlign::Center);
    };

    // The keeper's quest: offered, running or ready; gone once all are done.
    const eng::Dict target = qs::dialogue_target(GIVER);
    const std::string quest = eng::text(target, "quest_id");
    // A target without a quest id still gets an entry, with the general text below; state_of() is
    // asked only when there is an id. A finished quest hides the entry.
    if (!target.empty() && (quest.empty() || qs::state_of(quest) != qs::State::DONE)) {
        std::string desc = "宠物之家的委托";
        if (!quest.empty()) {
            const std::string name = qs::quest_name(quest);
            const qs::State state = qs::state_of(quest);
            // The order of the cases counts: a chain that is ready is announced as ready, and one
            // not yet taken shows its summary. Only a running chain gets the stage text in
            // brackets.
            if (state == qs::State::READY) desc = eng::format("「%s」：达成啦，来领奖励", name);
            else if (state == qs::State::NONE) desc = eng::format("「%s」：%s", name, qs::summary(quest));
            else if (qs::is_chain(quest))
                desc = eng::format("「%s」（%s）：%s", name, qs::chain_text(quest), qs::objective_text(quest));
            else desc = eng::format("「%s」：%s", name, qs::objective_text(quest));
        }
        entry("看看任务", desc, [this] {
            if (Player* pl = player.get()) pl->show_quest_dialog(nullptr, GIVER);
        });
    }
    // The price formula is written out here by hand, while the revive page takes the amount from
    // pet_revive_cost(). For a level 10 pet this text promises 50 + 10 × 20 = 250, so both have to
    // change together.
    entry("复活宠物", "花金币复活阵亡的宠物（价格 = 50 + 等级 × 20）", [this] { _go_page("revive"); });
    entry("寄存宠物", "把宠物寄存在这里，不占宠物栏容量；需要时再来取回", [this] {
        // With the selections empty, each column picks the first suitable pet of its first page
        // when it is built.
        _sel_store_uid.clear();
        _sel_bank_uid.clear();
        _wh_page = _bank_page = 0;
        _go_page("storage");
    });
    // The percent range in this text is typed in, while the synthesis page prints its own from
    // constants. A new range has to be entered here as well.
    entry("宠物合成",
          "两只宠物合成：副宠消失（须没穿装备、没被锁定），主宠继承它一条属性（面板/成长）的 1%~3%。史莱姆主宠可跨类型合成（副宠任意类型）。",
          [this] { _on_goto_synth(); });
    entry("宠物回收", "把 +2 及以上的宠物回收，折算成宠物蛋（返还 ⌊+n/2⌋ 个）；宠物会永久消失", [this] {
        // Forgets a pet left over from a question that was cancelled earlier.
        _recycle_uid.clear();
        _go_page("recycle");
    });
    entry("购买道具", "宠物栏扩展卷轴 / 宠物仓库扩展卷轴（各限购 2 张）、宠物复活药水", [this] {
        if (Player* pl = player.get()) pl->show_shop(nullptr, GIVER);
    });
    // The only way into the turn-in screen: shown while some chain stands at a hand-in stage.
    if (p && !quest_turnin::due_id().empty()) {
        // The hand-in stage may bring its own wording; an empty label falls back to a general
        // sentence.
        std::string desc = eng::text(quest_turnin::due_spec(), "label");
        if (desc.empty()) desc = "把这一环要的东西交给俺";
        entry("上交任务物品", desc, [this] {
            if (Player* pl = player.get()) quest_turnin::show(*pl);
        });
    }

    body_->make_child<HSeparator>();
    Button* leave = w::button(*body_, "离开", 120, 40, "Leave");
    leave->set_h_size_flags(0);
    leave->pressed.connect([this] {
        if (Player* pl = player.get()) pl->set_pet_keeper_open(false);
    }, this);
}

// ---- revive --------------------------------------------------------------------------------------

void PetKeeperUI::_build_revive() {
    // Used below without a test, since refresh() has already returned if there is no player.
    Player* p = player.get();
    w::label(*body_, "阵亡的宠物（花金币复活，恢复 50% 生命）", 17, C_TEXT);
    body_->make_child<HSeparator>();
    // Collected first, because the page needs to know whether there are any before it chooses
    // between the list and the message.
    std::vector<eng::Dict> dead;
    for (const eng::Dict& e : order::entries_of(_warehouse()))
        if (eng::flag(e, "dead")) dead.push_back(e);
    if (dead.empty()) {
        w::label(*body_, "没有阵亡的宠物。愿它们都平安。", 15, C_HINT, true, "NoneDead");
    } else {
        VBoxContainer* list = add_column(*scroller(*body_, "ReviveScroll"), "ReviveList", 6);
        list->set_h_size_flags(SIZE_EXPAND_FILL);
        for (const eng::Dict& e : dead) {
            const std::string uid = eng::text(e, "uid");
            HBoxContainer* line = add_row(*list, "ReviveRow", 10);
            _make_avatar(*line, eng::text(e, "type"), true);
            VBoxContainer* texts = add_column(*line, "Texts", 2);
            texts->set_h_size_flags(SIZE_EXPAND_FILL);
            w::label(*texts, eng::format("%s（Lv%d）", pet_db::display_name(e), eng::whole(e, "level", 1)), 16, C_DEAD);
            const int64_t cost = p->pet_revive_cost(uid);
            w::label(*texts, eng::format("复活费用：%d 金币", cost), 14, C_HINT);
            Button* revive = w::button(*line, "复活", 96, 36, "Revive");
            // Exactly enough gold is accepted. This is judged when the page is built, so it is
            // only a hint for the button; revive_pet() gives the final answer.
            const bool poor = p->gold < cost;
            revive->set_disabled(poor);
            revive->tooltip_text = poor ? "金币不足" : "";
            revive->pressed.connect([this, uid] {
                Player* pl = player.get();
                // Redraws only if the pet came back, which takes its row off the list and updates
                // the gold. On a refusal the page stays as it is.
                if (pl && pl->revive_pet(uid, true)) refresh();
            }, this);
        }
    }
    back_button(*body_)->pressed.connect([this] { _go_home(); }, this);
}

// ---- storage -------------------------------------------------------------------------------------

std::vector<eng::Dict> PetKeeperUI::_filtered_pets(bool warehouse) const {
    // Feeds both storage columns, and _on_store_pressed() uses it to find a pet's place, so what
    // is shown and what is counted follow the same filter and order.
    const Player* p = player.get();
    if (!p) return {};
    std::vector<eng::Dict> out;
    for (const eng::Dict& e : order::entries_of(warehouse ? p->_pet_warehouse : p->pet_storage)) {
        if (warehouse) {
            const std::string uid = eng::text(e, "uid");
            // Deployed and locked pets are not offered for storing. The uid is tested first
            // because an entry without one cannot be looked up in a slot. Dead pets stay in and
            // are shown as disabled rows.
            if ((!uid.empty() && p->pet_slot_of_uid(uid) >= 0) || pet_db::is_locked(e)) continue;
        }
        if (order::matches_query(e, _store_query)) out.push_back(e);
    }
    // Sorted before paging, so a page is a slice of the whole ordered list.
    order::sort_store(out, _store_sort);
    return out;
}

// Lays out the caption, the two columns and the buttons. The columns have to be built before a
// button can be pressed, as building them is what settles which pet is selected on each side.
void PetKeeperUI::_build_storage() {
    Player* p = player.get();
    HBoxContainer* top = add_row(*body_, "StorageTop", 10);
    // These numbers count the full lists against their capacity. Search text and the lock rule do
    // not lower them, because hidden pets take up room too.
    Label* caption = w::label(*top,
                              eng::format("宠物栏 %d/%d", int64_t(order::entries_of(p->_pet_warehouse).size()),
                                          p->pet_capacity) +
                                  IDEO_SPACE +
                                  eng::format("寄存仓库 %d/%d", int64_t(order::entries_of(p->pet_storage).size()),
                                              p->pet_storage_capacity),
                              14, C_HINT, true, "StorageCaption");
    caption->set_h_size_flags(SIZE_EXPAND_FILL);
    Button* expand = w::button(*top, "扩展寄存", 110, 36, "ExpandStorage");
    expand->tooltip_text = "使用「宠物仓库扩展卷轴」扩寄存仓库容量（+3）（寄存专用）";
    expand->pressed.connect([this] {
        if (Player* pl = player.get()) pl->expand_pet_capacity("storage");
        // Redraws whether or not the scroll could be used, so the capacity in the caption and the
        // titles is current.
        refresh();
    }, this);

    HBoxContainer* columns = add_row(*body_, "StorageColumns", 16);
    columns->set_v_size_flags(SIZE_EXPAND_FILL);
    _build_store_column(*columns, true);
    _build_store_column(*columns, false);

    HBoxContainer* bottom = add_row(*body_, "StorageButtons", 16);
    bottom->alignment = BoxAlignment::Center;
    Button* store = w::button(*bottom, "寄存 →", 110, 40, "Store");
    store->tooltip_text = "把左侧选中的宠物存进来（连续点击可持续寄存）";
    store->pressed.connect([this] { _on_store_pressed(); }, this);
    w::button(*bottom, "← 取回", 110, 40, "Retrieve")->pressed.connect([this] { _on_retrieve_pressed(); }, this);
    w::button(*bottom, "返回", 110, 40, "Back")->pressed.connect([this] { _go_home(); }, this);
}

// Builds the roster column or the storage column; the flag chooses the fields, names and texts.
// Besides drawing, it corrects the page number and the selection, so after a refresh both fit what
// is on the screen.
void PetKeeperUI::_build_store_column(Control& parent, bool warehouse) {
    Player* p = player.get();
    const std::vector<eng::Dict> pets = _filtered_pets(warehouse);
    // References to the fields themselves: the clamp and the new selection below are meant to last
    // beyond this call.
    int& page = warehouse ? _wh_page : _bank_page;
    std::string& selected = warehouse ? _sel_store_uid : _sel_bank_uid;
    const int pages = pages_of(pets.size(), STORE_PAGE_SIZE);
    // Storing the last pet of the last page can leave the number one too high. Clamping it also
    // keeps the start index within the list.
    page = std::clamp(page, 0, pages - 1);
    const size_t from = size_t(page) * STORE_PAGE_SIZE, to = std::min(pets.size(), from + STORE_PAGE_SIZE);

    // The selection stays only on the page shown; in the warehouse a dead pet never counts.
    const auto selectable = [warehouse](const eng::Dict& e) { return !warehouse || !eng::flag(e, "dead"); };
    // Tells whether the selected pet is still on this page and may be chosen. Turning the page or
    // changing the search usually makes this false.
    bool kept = false;
    for (size_t i = from; i < to && !selected.empty(); ++i)
        kept |= eng::text(pets[i], "uid") == selected && selectable(pets[i]);
    // Picks the first suitable pet of the page, so the store and retrieve buttons act on a row the
    // player can see. If the roster page holds only dead pets, the selection stays empty and the
    // store button asks for a choice.
    if (!kept) {
        selected.clear();
        for (size_t i = from; i < to; ++i)
            if (selectable(pets[i])) {
                selected = eng::text(pets[i], "uid");
                break;
            }
    }

    VBoxContainer* col = add_column(parent, warehouse ? "WarehouseColumn" : "StorageColumn", 6);
    col->set_h_size_flags(SIZE_EXPAND_FILL);
    // The roster title has two counts: all pets against the capacity, and in brackets those that
    // pass the filter. With 12 pets, 2 deployed, 1 locked and no search text, the second is 9;
    // dead pets are part of it.
    const std::string title =
        warehouse ? eng::format("宠物栏 %d/%d（可寄存 %d）", int64_t(order::entries_of(p->_pet_warehouse).size()),
                                p->pet_capacity, int64_t(pets.size()))
                  : eng::format("寄存仓库 %d/%d", int64_t(order::entries_of(p->pet_storage).size()),
                                p->pet_storage_capacity);
    w::label(*col, title, 16, C_TEXT, true, warehouse ? "WarehouseTitle" : "StorageTitle");
    ScrollContainer* scroll = scroller(*col, warehouse ? "WarehouseScroll" : "StorageScroll");
    scroll->set_custom_minimum_size({0, LIST_HEIGHT});
    VBoxContainer* list = add_column(*scroll, warehouse ? "WarehouseList" : "StorageList", int(ROW_SEP));
    list->set_h_size_flags(SIZE_EXPAND_FILL);
    // Since the page has been clamped, this happens only if the whole filtered list is empty.
    if (from >= to)
        w::label(*list, warehouse ? "（宠物栏里没有可寄存的宠物）" : "（寄存仓库是空的）", 14, C_HINT, true, "Empty");
    for (size_t i = from; i < to; ++i) {
        const eng::Dict& e = pets[i];
        const std::string uid = eng::text(e, "uid");
        const bool dead = eng::flag(e, "dead");
        auto* b = list->make_child<Button>(warehouse ? "WarehouseRow" : "StorageRow");
        b->focus_mode = FocusMode::None;
        b->set_custom_minimum_size({0, ROW_HEIGHT});
        b->set_h_size_flags(SIZE_EXPAND_FILL);
        const bool is_selected = uid == selected && !uid.empty();
        // A button has a style for each state; all four are set, or the row would change its look
        // under the mouse or when disabled.
        for (const char* state : {"normal", "hover", "pressed", "disabled"})
            b->add_theme_stylebox_override(state, row_style(is_selected));
        HBoxContainer* inside = add_row(*b, "Inside", 8);
        inside->set_full_rect(4);
        // The row's contents lie on top of the button and must let the mouse through, so that a
        // press on the name or the picture still reaches it.
        inside->mouse_filter = MouseFilter::Ignore;
        w::avatar(*inside, avatars_.get(eng::text(e, "type")), ROW_HEIGHT - 12, dead);
        VBoxContainer* texts = add_column(*inside, "Texts", 1);
        texts->mouse_filter = MouseFilter::Ignore;
        const std::string name_line = std::string(eng::flag(e, "favorite") ? "★ " : "") + pet_db::card_name(e, 8) +
                                      (dead ? "  阵亡" : "") + (pet_db::is_locked(e) ? "  🔒" : "");
        w::label(*texts, name_line, 16, dead ? C_DEAD : C_NAME, true, "RowName");
        w::label(*texts,
                 eng::format("%s · Lv%d · 战力%d · 悟性%d", _race_name_of(e), eng::whole(e, "level", 1),
                             pet_db::pet_power(e), order::aptitude_of(e)),
                 13, C_HINT);
        // Only the roster side blocks dead pets. In storage such a row can be selected and
        // retrieved.
        if (warehouse && dead) {
            b->set_disabled(true);
            b->tooltip_text = "阵亡的宠物先复活才能寄存";
        } else {
            b->tooltip_text = eng::format("%s（%s）", pet_db::display_name(e), _race_name_of(e));
        }
        // Captures the flag and a copy of the uid, as the entry list is local to this build and
        // gone by the time of the press.
        b->pressed.connect([this, warehouse, uid] {
            (warehouse ? _sel_store_uid : _sel_bank_uid) = uid;
            refresh();
        }, this);
    }

    HBoxContainer* pager = add_row(*col, warehouse ? "WarehousePager" : "StoragePager", 8);
    pager->alignment = BoxAlignment::Center;
    Button* prev = w::button(*pager, "‹", 40, 32, "Prev");
    prev->set_disabled(page == 0);
    prev->pressed.connect([this, warehouse] {
        int& pg = warehouse ? _wh_page : _bank_page;
        pg = std::max(0, pg - 1);
        refresh();
    }, this);
    w::label(*pager, eng::format("%d / %d", int64_t(page + 1), int64_t(pages)), 14, C_TEXT, true, "PageLabel");
    Button* next = w::button(*pager, "›", 40, 32, "Next");
    next->set_disabled(page >= pages - 1);
    next->pressed.connect([this, warehouse] {
        // No limit is checked here: the button is off on the last page, and the next build clamps
        // the number.
        ++(warehouse ? _wh_page : _bank_page);
        refresh();
    }, this);
}

// Stores the selected pet and moves the selection on, so the player can press the button again and
// again to store a whole list.
void PetKeeperUI::_on_store_pressed() {
    Player* p = player.get();
    if (!p) return;
    if (_sel_store_uid.empty()) return _show_toast("先在左侧选中一只宠物");
    // The place in the list must be found before the pet is stored, because afterwards it is no
    // longer there to be found.
    const std::vector<eng::Dict> before = _filtered_pets(true);
    size_t position = 0;
    for (size_t i = 0; i < before.size(); ++i)
        if (eng::text(before[i], "uid") == _sel_store_uid) position = i;
    // On a refusal the selection and the page stay as they are.
    if (!p->store_pet(_sel_store_uid)) return;

    // The row that moved up into the stored pet's place is next, so presses store in list order.
    const std::vector<eng::Dict> after = _filtered_pets(true);
    if (after.empty()) {
        _sel_store_uid.clear();
        _wh_page = 0;
    } else {
        // From A B C D, storing B (place 1) leaves A C D, and place 1 is now C. Storing D (place
        // 3) leaves nothing behind it, so min(3, 2) takes C, the new last one. If the pet found
        // this way is dead, _build_store_column() chooses the first living one on that page
        // instead.
        const size_t next = std::min(position, after.size() - 1);
        _sel_store_uid = eng::text(after[next], "uid");
        // Follows the selection to its page, as a selection off the page shown would be dropped on
        // the redraw. If a page held 5 rows, place 7 would lie on page 7 / 5 = 1, the second one.
        _wh_page = int(next / STORE_PAGE_SIZE);
    }
    refresh();
}

// Needs no search for the next pet: the retrieved one is gone from the storage list, so the column
// selects the first row of the page on the redraw.
void PetKeeperUI::_on_retrieve_pressed() {
    Player* p = player.get();
    if (!p) return;
    if (_sel_bank_uid.empty()) return _show_toast("先在右侧选中一只寄存的宠物");
    if (p->retrieve_pet(_sel_bank_uid)) refresh();
}

// ---- recycle -------------------------------------------------------------------------------------

void PetKeeperUI::_build_recycle() {
    // Lists the pets that order::recycle_entries() lets through; who qualifies is decided there,
    // and the two sentences on this page only describe it.
    Player* p = player.get();
    w::label(*body_, "把 +2 及以上的宠物回收，折算成宠物蛋（返还 ⌊+n/2⌋ 个）。宠物会永久消失。", 15, C_TEXT);
    body_->make_child<HSeparator>();
    const std::vector<eng::Dict> pets = order::recycle_entries(_warehouse());
    if (pets.empty()) {
        Label* none = w::label(*body_, "没有可回收的宠物（+2 及以上的宠物才符合条件；锁定的宠物需先解锁）。", 15,
                               C_HINT, true, "NoneRecyclable");
        none->set_autowrap_mode(AutowrapMode::Char);
    } else {
        VBoxContainer* list = add_column(*scroller(*body_, "RecycleScroll"), "RecycleList", 6);
        list->set_h_size_flags(SIZE_EXPAND_FILL);
        for (const eng::Dict& e : pets) {
            const std::string uid = eng::text(e, "uid");
            const int64_t n = pet_db::synth_count(e);
            HBoxContainer* line = add_row(*list, "RecycleRow", 10);
            _make_avatar(*line, eng::text(e, "type"));
            VBoxContainer* texts = add_column(*line, "Texts", 2);
            texts->set_h_size_flags(SIZE_EXPAND_FILL);
            // Only adds a remark to the name. A deployed pet is listed with a working button like
            // the others.
            const bool deployed = !uid.empty() && p->pet_slot_of_uid(uid) >= 0;
            w::label(*texts,
                     eng::format("%s（Lv%d）%s", pet_db::display_name(e), eng::whole(e, "level", 1),
                                 deployed ? " · 出战" : ""),
                     16, C_NAME, true, "RecycleName");
            // Whole-number division rounds down as the text says: +5 gives 2 eggs, and +2 gives 1.
            // The amount here is a forecast, while the final message shows the number that
            // pet_recycle() reports.
            w::label(*texts, eng::format("回收后返还 宠物蛋 ×%d（⌊+%d / 2⌋）", n / 2, n), 14, C_GOLD);
            w::button(*line, "回收", 96, 36, "Recycle")->pressed.connect([this, uid] { _on_recycle_pressed(uid); }, this);
        }
    }
    back_button(*body_)->pressed.connect([this] { _go_home(); }, this);
}

// Puts the uid aside and asks. The pet is looked up again, since it may have gone after the row
// was drawn; the dialog then stays shut.
void PetKeeperUI::_on_recycle_pressed(const std::string& uid) {
    Player* p = player.get();
    if (!p) return;
    const eng::Dict e = p->pet_entry_by_uid(uid);
    if (e.empty()) return;
    _recycle_uid = uid;
    const int64_t n = pet_db::synth_count(e);
    body_of(*recycle_dialog_)
        ->set_text(eng::format("回收「%s」？它将永久消失，返还 %d 个宠物蛋（⌊+%d / 2⌋）。", pet_db::display_name(e),
                               n / 2, n) +
                   "\n回收不可撤销，请确认。");
    recycle_dialog_->open_modal();
}

// Takes the uid out of the field in the same step as reading it, so a second confirm finds it
// empty and does nothing. After a cancel the uid remains, but the next press on a row overwrites
// it before the dialog opens again.
void PetKeeperUI::_on_recycle_confirmed() {
    recycle_dialog_->close_modal();
    const std::string uid = std::exchange(_recycle_uid, "");
    Player* p = player.get();
    if (!p || uid.empty()) return;
    const eng::Dict result = p->pet_recycle(uid);
    if (!eng::flag(result, "ok")) _show_toast(eng::text(result, "reason", "无法回收"));
    else
        _show_toast(eng::format("回收成功：%s → 宠物蛋 ×%d", eng::text(result, "name"), eng::whole(result, "eggs", 0)));
    // Runs after success and refusal alike, because a refusal can mean that the list shown was out
    // of date.
    refresh();
}

// ---- dialogs -------------------------------------------------------------------------------------

void PetKeeperUI::_build_dialogs() {
    // All four dialogs are made once as children of the screen, not of body_, so an open one is
    // not thrown away by a refresh. Cancel only closes; the confirm handlers close their dialog
    // themselves before doing the work.
    recycle_dialog_ = dialog(*this, "PetRecycleConfirm", "宠物回收");
    HBoxContainer* rb = dialog_buttons(*recycle_dialog_);
    w::button(*rb, "确认回收", 130, 36, "RecycleConfirm")->pressed.connect([this] { _on_recycle_confirmed(); }, this);
    w::button(*rb, "取消", 100, 36, "RecycleCancel")->pressed.connect([this] { recycle_dialog_->close_modal(); }, this);

    synth_dialog_ = dialog(*this, "PetSynthConfirm", "宠物合成");
    HBoxContainer* sb = dialog_buttons(*synth_dialog_);
    w::button(*sb, "确认合成", 130, 36, "SynthConfirm")->pressed.connect([this] { _on_synth_confirmed(); }, this);
    w::button(*sb, "取消", 100, 36, "SynthCancel")->pressed.connect([this] { synth_dialog_->close_modal(); }, this);

    batch_dialog_ = dialog(*this, "PetSynthBatchConfirm", "一键合成");
    HBoxContainer* bb = dialog_buttons(*batch_dialog_);
    w::button(*bb, "确认一键合成", 150, 36, "BatchConfirm")->pressed.connect([this] { _on_synth_batch_confirmed(); }, this);
    w::button(*bb, "取消", 100, 36, "BatchCancel")->pressed.connect([this] { batch_dialog_->close_modal(); }, this);

    // Reports what a batch run has done, so it has a single button. _on_synth_batch_confirmed()
    // fills and opens it.
    batch_result_ = dialog(*this, "PetSynthBatchResult", "合成结果");
    HBoxContainer* ob = dialog_buttons(*batch_result_);
    w::button(*ob, "好的", 100, 36, "BatchOk")->pressed.connect([this] { batch_result_->close_modal(); }, this);
}

}  // namespace game
