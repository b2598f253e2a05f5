#pragma once
// The settings screen ("SettingsUI"): one scrolling card over a dark mask with the account
// ids, the ways to the gift-code, update-notice and controls-guide screens, the character
// swap, every device setting, the legal texts, the consent revoke and the deletion of the
// local data. Every change goes to the settings store at once (which writes settings.cfg);
// there is no apply step and nothing is written on closing. The screen keeps no game state:
// each opening reads everything again through `sync_ui`.

#include <array>
#include <map>
#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/ui/modal_dialog.h"
#include "game/inventory/player_panels.h"
#include "game/player/player_hud.h"

namespace eng::ui {
class Button;
class CheckButton;
class HSlider;
class Label;
class ModalDialog;
class PanelContainer;
class ScrollContainer;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class Player;
class CharSwapPopup;
class CharSwapSelect;

class SettingsUI : public eng::ui::ModalDialog, public PlayerPanel, public CharSwapPopupView {
public:
    static constexpr const char* NODE_NAME = "SettingsUI";

    static constexpr eng::ui::Color TEXT_COLOR{0.92f, 0.94f, 0.98f, 1.0f};
    static constexpr eng::ui::Color HINT_COLOR{0.72f, 0.76f, 0.84f, 1.0f};
    static constexpr eng::ui::Color SECTION_COLOR{1.0f, 0.88f, 0.55f, 1.0f};
    static constexpr float MASK_ALPHA = 0.6f;

    static constexpr float CARD_WIDTH = 520;
    static constexpr float CARD_MIN_W = 260;
    static constexpr float CARD_MARGIN_H = 24;
    static constexpr float CARD_MARGIN_V = 28;
    static constexpr float CARD_CHROME_H = 104;
    static constexpr float CONTENT_MIN_H = 160;
    static constexpr float CONTENT_FALLBACK_H = 620;
    static constexpr float SCROLLBAR_W = 12;
    static constexpr float SCROLLBAR_GUTTER = 22;
    static constexpr float LABEL_MIN_W = 110;
    static constexpr float VALUE_MIN_W = 64;
    static constexpr float SLIDER_H = 28;
    /// A view this small or smaller on either side counts as not laid out yet.
    static constexpr glm::vec2 FALLBACK_VIEW{1280, 720};
    static constexpr float LEGAL_CARD_MIN_W = 640;
    static constexpr double COPIED_SECONDS = 1.2;
    static constexpr const char* VERSION_FALLBACK = "1.1.0";

    static constexpr const char* NOT_LOGGED_IN = "（未登录）";
    static constexpr const char* NOT_UPLOADED = "（尚未上传）";
    static constexpr const char* LEGAL_MISSING = "（法律文档加载失败）";
    static constexpr const char* COPY_TEXT = "复制";
    static constexpr const char* COPIED_TEXT = "已复制";
    static constexpr const char* BROWSER_TEXT = "在浏览器查看最新版 ▸";
    static constexpr const char* DELETE_TITLE = "删除我的数据";
    static constexpr const char* DELETE_TEXT =
        "删除我的数据将清除本机全部存档与进度；云端账号数据需联系客服或由运营方删除（见《隐私政策》）。确认继续？";
    static constexpr const char* DELETE_CONFIRM = "确认删除";
    static constexpr const char* DELETE_CANCEL = "取消";
    static constexpr const char* DELETED_TOAST = "本机数据已清除，云端数据请联系客服删除";
    static constexpr const char* REVOKED_TITLE = "已撤回同意";
    static constexpr const char* REVOKED_TEXT =
        "您已撤回对《隐私政策》的同意。部分功能（如云存档、登录）可能受限。\n\n如需重新同意，请重启游戏。";

    SettingsUI();
    ~SettingsUI() override;
    const char* kind() const override { return "SettingsUI"; }

    /// The body whose screen this is; every call into it is skipped while it is missing.
    eng::NodeRef<Player> player;

    /// Fills every control from the stored settings and the account ids, writing nothing back;
    /// closes the swap layers and scrolls back to the top.
    void sync_ui();
    /// The player opens the screen: everything is read again.
    void open_panel() override { sync_ui(); }
    void refresh_char_swap_popup() override;

    /// The view size the layout works from: the canvas, or FALLBACK_VIEW before there is one.
    glm::vec2 view_size() const;
    /// Sizes the card and the scroll area for the view.
    void _resize();

    // ---- the controls, for the player's walks and the tests ----
    eng::ui::ScrollContainer* scroll() const { return scroll_; }
    eng::ui::PanelContainer* card() const { return card_; }
    eng::ui::HSlider* music_slider() const { return music_.slider; }
    eng::ui::HSlider* sfx_slider() const { return sfx_.slider; }
    eng::ui::HSlider* offset_x_slider() const { return offset_x_.slider; }
    eng::ui::HSlider* offset_y_slider() const { return offset_y_.slider; }
    eng::ui::Label* music_value() const { return music_.value; }
    eng::ui::Label* sfx_value() const { return sfx_.value; }
    eng::ui::Label* offset_x_value() const { return offset_x_.value; }
    eng::ui::Label* offset_y_value() const { return offset_y_.value; }
    eng::ui::Button* camera_button(int mode) const;
    eng::ui::Button* quality_button(int level) const;
    eng::ui::CheckButton* occlusion_zoom_switch() const { return occlusion_zoom_; }
    eng::ui::CheckButton* obstacle_fade_switch() const { return obstacle_fade_; }
    eng::ui::CheckButton* lock_aim_switch() const { return lock_aim_; }
    eng::ui::CheckButton* debug_hud_switch() const { return debug_hud_; }
    eng::ui::Label* user_id_value() const { return user_id_.value; }
    eng::ui::Label* save_uuid_value() const { return save_uuid_.value; }
    eng::ui::Button* user_id_copy() const { return user_id_.copy; }
    eng::ui::Button* save_uuid_copy() const { return save_uuid_.copy; }
    CharSwapPopup* swap_popup() const;
    CharSwapSelect* swap_select() const;

    // ---- what the buttons do ----
    /// "更换角色": builds the popup on first use, refreshes and shows it.
    void _open_char_swap();
    /// Opens a legal text overlay for "用户协议", "隐私政策" or "适龄提示说明".
    eng::ui::ModalDialog* _open_legal(const std::string& title);
    /// "撤回同意（隐私政策）": the consent record goes; nothing else in the running game changes.
    void _revoke_consent();
    /// "删除我的数据": asks first.
    eng::ui::ModalDialog* _ask_delete_data();
    /// Confirmed: the save, the time capsule and their in-memory copies go, and the game returns
    /// to the main menu without saving, so nothing writes them back.
    void _delete_data();

protected:
    void _ready() override;

private:
    struct SliderRow {
        eng::ui::HSlider* slider = nullptr;
        eng::ui::Label* value = nullptr;
    };
    struct AccountRow {
        eng::ui::Label* value = nullptr;
        eng::ui::Button* copy = nullptr;
    };

    void build();
    eng::ui::Label* add_section(const char* title);
    eng::ui::Label* add_hint(eng::ui::Control& parent, const char* text);
    SliderRow add_slider_row(const char* name, double min, double max);
    AccountRow add_account_row(const char* name);
    eng::ui::CheckButton* add_switch(const char* text, void (*setter)(bool), void (SettingsUI::*after)());
    eng::ui::Button* add_button(eng::ui::Control& parent, const char* text);
    void copy_value(const AccountRow& row);
    eng::ui::ModalDialog* open_text_overlay(const std::string& title, const std::string& text,
                                            const std::string& browser_url);

    // The change handlers of the table of settings.
    void on_volume(bool music, double percent);
    void on_offset(bool horizontal, double pixels);
    void on_camera_mode(int mode);
    void on_quality(int level);
    void relayout_action_panel();
    void refresh_debug_hud();

    void on_swap_confirm();
    void on_swap_back();
    void on_swap_exchanged();

    eng::ui::PanelContainer* card_ = nullptr;
    eng::ui::ScrollContainer* scroll_ = nullptr;
    eng::ui::VBoxContainer* content_ = nullptr;
    SliderRow music_, sfx_, offset_x_, offset_y_;
    std::map<int, eng::ui::Button*> camera_buttons_;
    std::map<int, eng::ui::Button*> quality_buttons_;
    eng::ui::CheckButton* occlusion_zoom_ = nullptr;
    eng::ui::CheckButton* obstacle_fade_ = nullptr;
    eng::ui::CheckButton* lock_aim_ = nullptr;
    eng::ui::CheckButton* debug_hud_ = nullptr;
    AccountRow user_id_, save_uuid_;
    eng::ui::Button* announcement_button_ = nullptr;
    eng::ui::Button* guide_button_ = nullptr;
    eng::NodeRef<CharSwapPopup> popup_;
    eng::NodeRef<CharSwapSelect> select_;
    bool syncing_ = false;
    bool built_ = false;
};

}  // namespace game
