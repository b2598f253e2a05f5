/*
 * Takes a typed code through up to three services and lets the player claim the rewards waiting in
 * the mailbox. The save's built-in codes come first, then the store's gift service, then the game
 * server; the first to settle the code ends the attempt. Network work runs in coroutines: `_busy`
 * admits one redeem or claim at a time, while `_loading` drops a second `refresh`. `_mails` holds
 * a copy of the last mailbox reply, and the rows are rebuilt whenever it is replaced. Player and
 * server are looked up again after waits, as either may be gone by then.
 */
#include "game/player_screens/redeem_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/utf8.h"
#include "engine/net/web_codec.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/side_buttons.h"
#include "game/hud/ui_widgets.h"
#include "game/netcode/server_api.h"
#include "game/netcode/taptap_gift.h"
#include "game/player/player.h"
#include "game/player_screens/server_mail.h"
#include "game/hud/screen_frame.h"

namespace game {

namespace {

using namespace eng::ui;

constexpr Color SECTION{1.0f, 0.85f, 0.45f, 1.0f};
constexpr Color ROW_TEXT{0.92f, 0.93f, 0.97f, 1.0f};
constexpr Color CAPTION{0.68f, 0.72f, 0.8f, 1.0f};
constexpr Color BALANCE{0.55f, 0.85f, 1.0f, 1.0f};
constexpr float BACKDROP_ALPHA = 0.6f;
constexpr float CARD_MARGIN = 24;
constexpr float CARD_MAX_W = 640;
constexpr int TITLE_FONT = 22;
constexpr int SECTION_FONT = 17;
constexpr int ROW_FONT = 16;
constexpr int CAPTION_FONT = 13;

constexpr const char* TIP = "兑换成功后奖励进领取箱，需手动领取才会进背包；建筑类自动进建造背包（B 键）。";
constexpr const char* NO_MAIL = "暂无待领奖励";

// Changes the letters a to z and leaves other bytes alone, so multi-byte UTF-8 characters come
// through intact. It serves the attempt key; the code itself is sent as typed.
std::string upper_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Makes a styled button that takes no keyboard focus, so pressing it does not pull the keyboard
// away from the code field.
Button* action(Control& parent, const std::string& name, const std::string& text) {
    auto* b = parent.make_child<Button>(name, text);
    ui_widgets::apply_action_button_style(*b);
    b->focus_mode = FocusMode::None;
    return b;
}

}  // namespace

RedeemUI::RedeemUI() : eng::ui::Control(NAME) {}

void RedeemUI::_ready() {
    eng::ui::Control::_ready();
    screen_frame::make_full_view(*this);
    build();
}

void RedeemUI::build() {
    // A card of at most 640 px, centred in the view (`_fit_card` sizes it); it takes every
    // press, so its dim covers the launcher too.
    const screen_frame::Frame frame = screen_frame::add_frame(*this, "兑换码",
                                                              {.backdrop_alpha = BACKDROP_ALPHA,
                                                               .margin = {CARD_MARGIN, CARD_MARGIN},
                                                               .padding = 14,
                                                               .card_size = {CARD_MAX_W, 0},
                                                               .keeps_band = false,
                                                               .title_gap = 4,
                                                               .title_font = TITLE_FONT});
    // Kept so that `_fit_card` can size the card here and at each later change of the view's size.
    frame_ = frame.panel;
    resized.connect([this] { _fit_card(); }, this);
    VBoxContainer* outer = frame.column;
    HBoxContainer* head = frame.title_row;
    frame.title->set_h_size_flags(SIZE_EXPAND_FILL);
    Button* close = head->add_child(ui_widgets::make_close_button());
    close->pressed.connect([this] {
        if (Player* p = player.get()) p->toggle_redeem();
    }, this);

    balance_ = ui_widgets::add_label(*outer, "Balance", "钻石 —", ROW_FONT, BALANCE);

    ui_widgets::add_label(*outer, "CodeSection", "输入兑换码", SECTION_FONT, SECTION);
    auto* entry = outer->make_child<HBoxContainer>("CodeRow");
    entry->set_separation(8);
    entry->mouse_filter = MouseFilter::Pass;
    field_ = entry->make_child<LineEdit>("CodeField");
    field_->placeholder_text = "例如 ABCD-EFGH-JKMN";
    field_->set_font_size(ROW_FONT);
    field_->set_max_length(64);
    field_->set_custom_minimum_size({0, 40});
    field_->set_h_size_flags(SIZE_EXPAND_FILL);
    // Enter takes the same path as the button. The submitted text is ignored because the handler
    // reads and clears the field itself.
    field_->text_submitted.connect([this](const std::string&) { _on_redeem_pressed(); }, this);
    redeem_btn_ = action(*entry, "RedeemButton", "兑换");
    redeem_btn_->pressed.connect([this] { _on_redeem_pressed(); }, this);

    hint_ = ui_widgets::add_label(*outer, "Hint", "", CAPTION_FONT + 1, NEUTRAL);
    hint_->set_autowrap_mode(AutowrapMode::Char);

    ui_widgets::add_label(*outer, "MailSection", "领取箱", SECTION_FONT, SECTION);
    auto* scroll = screen_frame::add_scroll(*outer, "MailScroll");
    list_ = scroll->make_child<VBoxContainer>("MailList");
    list_->set_separation(6);
    list_->set_h_size_flags(SIZE_EXPAND_FILL);
    list_->mouse_filter = MouseFilter::Pass;

    action(*outer, "ClaimAll", "全部领取")->pressed.connect([this] { _on_claim_all(); }, this);
    Label* tip = ui_widgets::add_label(*outer, "Tip", TIP, CAPTION_FONT, CAPTION);
    tip->set_autowrap_mode(AutowrapMode::Char);
    // `_mails` is still empty, so this puts up the notice for an empty mailbox until the first
    // load answers.
    _render_mailbox();
    _fit_card();
}

// The card is as wide as the view allows up to 640 and fills its height less the margins. A view
// of 1280 by 720 gives 640 by 672; one 500 wide gives 500 - 48 = 452. The floors of 240 and 200
// keep a tiny view from yielding a useless or negative size.
void RedeemUI::_fit_card() {
    if (!frame_) return;
    glm::vec2 size = get_size();
    // Before its first layout the view has no size, so a common one is assumed; the `resized`
    // handler measures again later.
    if (size.x <= 0 || size.y <= 0) size = {1280, 720};
    const float w = std::min(CARD_MAX_W, size.x - 2 * CARD_MARGIN);
    frame_->set_custom_minimum_size({std::max(240.0f, w), std::max(200.0f, size.y - 2 * CARD_MARGIN)});
}

// Runs for one frame after a render has asked for it: it lets go of the rows taken out then and
// switches itself off again.
void RedeemUI::_process(double delta) {
    eng::ui::Control::_process(delta);
    _discarded.clear();
    set_process(false);
}

std::string RedeemUI::hint_text() const { return hint_ ? hint_->get_text() : std::string(); }
std::string RedeemUI::balance_text() const { return balance_ ? balance_->get_text() : std::string(); }

void RedeemUI::_set_hint(const std::string& text, Color color) {
    _hint_color = color;
    if (!hint_) return;
    hint_->set_text(text);
    hint_->set_font_color(color);
}

// Shows the gold held by the player and a dash for diamonds, whose count comes from the server.
// The next successful account request replaces the line.
void RedeemUI::_set_local_balance() {
    if (Player* p = player.get()) balance_->set_text(eng::format("钻石 — ｜ 金币 %d", p->gold));
}

// ---- opening and the mailbox ---------------------------------------------------------------------

void RedeemUI::open_panel() {
    _fit_card();
    // The HUD takes the keyboard from every control it builds; the code field is typed into.
    field_->focus_mode = FocusMode::All;
    // Cleared before the recovery below, which may put its own message here; the other way round
    // that message would be lost.
    _set_hint("", NEUTRAL);
    _recover_tapgift();
    refresh();
}

// Tries to hand out a store gift left pending earlier. When nothing was recovered it stays silent
// and the hint remains empty.
void RedeemUI::_recover_tapgift() {
    Player* p = player.get();
    if (!p) return;
    const eng::Dict r = p->recover_tapgift_pending();
    if (!eng::flag(r, "recovered")) return;
    _set_hint(eng::text(r, "msg"), eng::flag(r, "ok") ? SUCCESS : FAILURE);
    if (eng::flag(r, "ok")) _set_local_balance();
}

// A call during a running refresh is dropped. Redeeming and claiming await `_load_mailbox`
// directly, so their reload still happens while a refresh is under way.
void RedeemUI::refresh() {
    if (_loading) return;
    start(_refresh_task());
}

eng::Task RedeemUI::_refresh_task() {
    _loading = true;
    co_await _load_mailbox();
    _loading = false;
}

// Replaces `_mails`, redraws the rows and then updates the balance. `_reloads` counts the loads in
// progress, so each way out has to lower it again.
eng::Task RedeemUI::_load_mailbox() {
    ++_reloads;
    ServerAPI* api = server_api(tree());
    if (!api) {
        _mails = eng::Array();
        _render_mailbox();
        --_reloads;
        co_return;
    }
    const eng::Dict reply = co_await api->mailbox();
    // A failed request empties the list and the balance instead of leaving old rewards on show as
    // if they could still be claimed.
    if (!eng::flag(reply, "ok")) {
        _mails = eng::Array();
        _render_mailbox();
        balance_->set_text("钻石 —");
        --_reloads;
        co_return;
    }
    // Entries that are not dictionaries are dropped here, which is why the render can read each
    // one as a dictionary. The deep copies make the list independent of the reply.
    eng::Array mails;
    for (const eng::Var& v : eng::array_of(reply, "mails"))
        if (v.is_dict()) mails.push_back(v.as_dict().duplicate(true));
    _mails = mails;
    // Drawn before the account request, so the rewards appear without waiting for the balance. If
    // that request fails, the rows stay and the balance text is left as it was.
    _render_mailbox();
    if ((api = server_api(tree()))) {
        const eng::Dict me = co_await api->me();
        if (eng::flag(me, "ok")) {
            const eng::Dict account = eng::dict_of(me, "account");
            // A negative diamond count is shown and stored as 0.
            const int64_t diamond = std::max<int64_t>(0, eng::whole(account, "diamond", 0));
            balance_->set_text(eng::format("钻石 %d ｜ 金币 %d", diamond, eng::whole(account, "gold", 0)));
            if (Player* p = player.get()) p->diamond = diamond;
        }
    }
    --_reloads;
}

void RedeemUI::_render_mailbox() {
    if (!list_) return;
    // Out of the tree at once; freed at the next frame, as a row's button may have asked.
    for (eng::Node* child : std::vector<eng::Node*>(list_->children().begin(), list_->children().end()))
        _discarded.push_back(list_->remove_child(child));
    // Wakes `_process` for the frame in which the removed rows are let go.
    set_process(true);
    if (_mails.empty()) {
        ui_widgets::add_label(*list_, "NoMail", NO_MAIL, ROW_FONT, CAPTION);
        return;
    }
    for (int64_t i = 0; i < _mails.size(); ++i) {
        auto* row = list_->make_child<HBoxContainer>(eng::format("Mail%d", i));
        row->set_separation(10);
        row->mouse_filter = MouseFilter::Pass;
        Label* desc = ui_widgets::add_label(*row, "Desc", server_mail::mail_desc(_mails[i].as_dict()), ROW_FONT, ROW_TEXT);
        desc->set_autowrap_mode(AutowrapMode::Char);
        desc->set_h_size_flags(SIZE_EXPAND_FILL);
        desc->set_vertical_alignment(VAlign::Center);
        // The handler remembers the position, not the mail. That works because `_mails` is redrawn
        // right after each replacement, with no wait between, so row i stands for entry i.
        action(*row, "Claim", "领取")->pressed.connect([this, i] { _on_claim(i); }, this);
    }
}

// ---- redeeming -----------------------------------------------------------------------------------

void RedeemUI::_on_redeem_pressed() {
    // Checked before the field is read, so a press during a running attempt leaves the typed text
    // in place.
    if (_busy) return;
    const std::string code = eng::utf8::trim(field_->get_text());
    field_->clear();
    if (code.empty()) {
        _set_hint("请输入兑换码", FAILURE);
        return;
    }
    start(_submit(code));
}

// The code is taken by value because the coroutine goes on after the caller's string is gone.
// `_busy` and the disabled button span the whole attempt, including the mailbox reload after a
// success.
eng::Task RedeemUI::_submit(std::string code) {
    _busy = true;
    redeem_btn_->set_disabled(true);
    _set_hint("正在兑换…", SUCCESS);
    co_await _do_redeem(code);
    _busy = false;
    redeem_btn_->set_disabled(false);
}

eng::Task RedeemUI::_do_redeem(std::string code) {
    // 1. The built-in codes of this save.
    if (Player* p = player.get()) {
        const eng::Dict r = p->try_static_redeem(code);
        // Being recognized settles the matter, even when the code is refused: a built-in code that
        // was already used is not passed on to the other services.
        if (eng::flag(r, "recognized")) {
            _set_hint(eng::text(r, "msg"), eng::flag(r, "ok") ? SUCCESS : FAILURE);
            if (eng::flag(r, "ok")) _set_local_balance();
            co_return;
        }
    }

    // 2. The store's gift-code service.
    bool ended = false;
    // The pointer stays valid across the wait, since `ended` lives in this suspended coroutine.
    co_await _try_tapgift(code, &ended);
    if (ended) co_return;

    // 3. The game server: its rewards wait in the mailbox.
    ServerAPI* api = server_api(tree());
    bool logged_in = false;
    if (api) logged_in = co_await api->ensure_login();
    // The log-in may take a while, so the server object is fetched again before use. A refused
    // account key gets its own message; other failures share the general one.
    if (!logged_in || !(api = server_api(tree()))) {
        const ServerAPI* now = server_api(tree());
        _set_hint(now && now->key_refused() ? ServerAPI::err_text("account_key_refused") : SERVER_FAILED, FAILURE);
        co_return;
    }
    // A key names this attempt: its repeat after a fresh log-in gets the server's stored
    // reply, and a code typed again is a new attempt that the server answers afresh (a code
    // this account has redeemed is refused, never a stored success).
    const std::string key =
        eng::format("redeem-%s-%s-%s", api->open_id(), upper_ascii(code), eng::web::secure_random_hex(8));
    const eng::Dict reply = co_await api->redeem(code, key);
    const std::string error = eng::text(reply, "error");
    // Either an error text or a missing ok counts as failure. With no error text, `err_of`
    // supplies one from the reply.
    if (!error.empty() || !eng::flag(reply, "ok")) {
        const std::string shown = error.empty() ? ServerAPI::err_of(reply) : error;
        _set_hint(shown == "network_error" ? SERVER_FAILED : ServerAPI::err_text(shown), FAILURE);
        co_return;
    }
    _set_hint("兑换成功，请到领取箱领取", SUCCESS);
    // Brings the new reward into the list. The hint set above survives, since loading does not
    // touch it.
    co_await _load_mailbox();
    // Comes after the reload, which may have changed the player's diamond count.
    if (Player* p = player.get()) p->save_now();
}

// Leaves `*ended` false when the service is not set up or does not know the code, and the caller
// goes on to the server. Any other answer, a network failure included, ends the attempt.
eng::Task RedeemUI::_try_tapgift(std::string code, bool* ended) {
    TapGift* gift = tap_gift(tree());
    // A service this build names no client for takes no code: the code goes on to the server.
    if (!gift || !taptap_gift::configured()) co_return;
    ServerAPI* api = server_api(tree());
    const std::string character_id = api ? api->open_id() : std::string();
    const eng::Dict reply = co_await gift->redeem(code, character_id);
    const std::string status = eng::text(reply, "status");
    if (status == "not_found") co_return;
    *ended = true;
    if (status == "ok") {
        // Fetched after the wait. Without a player the prizes cannot be handed over, and the
        // message sends the user back to `open_panel`, which runs the recovery.
        Player* p = player.get();
        if (!p) {
            _set_hint("奖励发放入口异常，请重新打开兑换面板自动补发", FAILURE);
            co_return;
        }
        const eng::Dict delivered = p->deliver_tapgift_rewards(eng::array_of(reply, "prizes"));
        _set_hint(eng::text(delivered, "msg"), eng::flag(delivered, "ok") ? SUCCESS : FAILURE);
        if (eng::flag(delivered, "ok")) _set_local_balance();
        co_return;
    }
    std::string msg = eng::text(reply, "msg");
    // The service's own message wins; these texts fill in when it sent none.
    if (msg.empty()) msg = status == "error" ? "兑换失败，请稍后再试" : "网络异常，请稍后再试";
    _set_hint(msg, FAILURE);
}

// ---- claiming ------------------------------------------------------------------------------------

eng::Task RedeemUI::_do_claim(eng::Dict mail, bool* ok) {
    *ok = false;
    // The result is already false at this point, so leaving early reports a failure to the caller.
    Player* p = player.get();
    if (!p) {
        _set_hint("网络异常，请稍后再试", FAILURE);
        co_return;
    }
    const eng::Dict r = co_await p->server_claim(mail);
    *ok = eng::flag(r, "ok");
    _set_hint(eng::text(r, "msg"), *ok ? SUCCESS : FAILURE);
}

void RedeemUI::_on_claim(int64_t index) {
    if (_busy || index < 0 || index >= _mails.size() || !_mails[index].is_dict()) return;
    // A deep copy, because a reload may replace `_mails` while the claim is waiting for its
    // answer.
    start(_claim_one(_mails[index].as_dict().duplicate(true)));
}

eng::Task RedeemUI::_claim_one(eng::Dict mail) {
    _busy = true;
    bool ok = false;
    co_await _do_claim(mail, &ok);
    // Released before the reload, so further claims need not wait for the list. A failed claim
    // leaves the rows as they are.
    _busy = false;
    if (ok) co_await _load_mailbox();
}

void RedeemUI::_on_claim_all() {
    if (_busy) return;
    start(_claim_all(_mails.duplicate(true)));
}

// Claims one mail after another, and a failure does not stop those behind it. If the second of
// three fails, the other two are still claimed and the mailbox is reloaded once at the end. Each
// claim overwrites the hint, so the last result is the one left showing.
eng::Task RedeemUI::_claim_all(eng::Array mails) {
    _busy = true;
    bool any = false;
    for (const eng::Var& v : mails) {
        if (!v.is_dict()) continue;
        bool ok = false;
        co_await _do_claim(v.as_dict(), &ok);
        any = any || ok;
    }
    _busy = false;
    if (any) co_await _load_mailbox();
}

}  // namespace game
