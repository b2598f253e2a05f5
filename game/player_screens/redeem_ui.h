#pragma once
// The redeem screen "兑换码": a typed code goes to the built-in codes, the store's gift-code
// service (where the build configures one) and the game server, in that order, and the
// first that takes it answers; below, the server mailbox ("领取箱") with a claim per mail
// and "全部领取". Every opening first re-delivers store gifts an earlier redemption could
// not deliver.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "engine/ui/types.h"
#include "game/inventory/player_panels.h"

namespace eng::ui {
class Button;
class Label;
class LineEdit;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class Player;

class RedeemUI : public eng::ui::Control, public PlayerPanel {
public:
    static constexpr const char* NAME = "RedeemUI";
    static constexpr eng::ui::Color SUCCESS{0.45f, 0.9f, 0.5f, 1.0f};
    static constexpr eng::ui::Color FAILURE{1.0f, 0.45f, 0.4f, 1.0f};
    static constexpr eng::ui::Color NEUTRAL{0.72f, 0.73f, 0.76f, 1.0f};
    static constexpr const char* SERVER_FAILED = "兑换码无效或网络异常，请检查后重试";
    /// What the player is told when the server did not answer at all.
    static constexpr const char* NETWORK_FAILED = "网络异常，请稍后再试";

    RedeemUI();
    const char* kind() const override { return NAME; }

    eng::NodeRef<Player> player;

    /// Empties the hint, delivers pending store gifts, then starts a mailbox reload.
    void open_panel() override;
    /// Reloads the mailbox; nothing while a reload started here still runs.
    void refresh() override;

    /// The "兑换" button and Enter in the field.
    void _on_redeem_pressed();
    void _on_claim(int64_t index);
    void _on_claim_all();

    bool busy() const { return _busy; }
    bool loading() const { return _loading || _reloads > 0; }
    const eng::Array& mails() const { return _mails; }
    std::string hint_text() const;
    eng::ui::Color hint_color() const { return _hint_color; }
    /// The player's own balance: the diamonds of the server account (the only ones there
    /// are, "—" until the account is read) and the player's gold.
    std::string balance_text() const;
    eng::ui::LineEdit* code_field() const { return field_; }
    eng::ui::Button* redeem_button() const { return redeem_btn_; }

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    void build();
    void _fit_card();
    void _set_hint(const std::string& text, eng::ui::Color color);
    void _show_balance();
    void _render_mailbox();
    void _recover_tapgift();

    eng::Task _submit(std::string code);
    eng::Task _do_redeem(std::string code);
    /// The store step: true when it ended the chain.
    eng::Task _try_tapgift(std::string code, bool* ended);
    eng::Task _refresh_task();
    eng::Task _load_mailbox();
    eng::Task _do_claim(eng::Dict mail, bool* ok);
    eng::Task _claim_one(eng::Dict mail);
    eng::Task _claim_all(eng::Array mails);

    bool _busy = false;
    bool _loading = false;
    bool _diamond_known = false;  ///< the account was read since the last failed load
    int _reloads = 0;
    eng::Array _mails;
    eng::ui::Color _hint_color = NEUTRAL;
    std::vector<std::unique_ptr<eng::Node>> _discarded;

    eng::ui::Control* frame_ = nullptr;
    eng::ui::Label* balance_ = nullptr;
    eng::ui::Label* hint_ = nullptr;
    eng::ui::LineEdit* field_ = nullptr;
    eng::ui::Button* redeem_btn_ = nullptr;
    eng::ui::VBoxContainer* list_ = nullptr;
};

}  // namespace game
