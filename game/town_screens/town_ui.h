#pragma once
// The town's overview at the city hall ("TownUI"): population, beds, houses, guards and the
// store's fill; popups with every citizen and every bed; free teleports to the main cities
// the player has registered in; the town store ("TownStoreUI") and claim-all. It reads the
// town record afresh at every refresh and writes nothing itself.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"

namespace eng::ui {
class Button;
class Label;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class Player;
class TownStoreUI;

class TownUI : public eng::ui::Control, public TownView, public PlayerPanel {
public:
    static constexpr const char* NODE_NAME = "TownUI";
    static constexpr float CARD_W = 620;
    static constexpr float POPUP_VIEW_H = 360;

    struct City {
        std::string_view scene;
        std::string_view label;
    };
    static constexpr std::array<City, 4> CITIES = {{
        {"scenes/GreenCity", "绿缘城"},
        {"scenes/MapleCity", "枫叶城"},
        {"scenes/NorthWasteCity", "北荒城"},
        {"scenes/FrostCity", "极寒之城"},
    }};

    struct Popup {
        eng::ui::Control* popup = nullptr;
        eng::ui::Label* title = nullptr;
        eng::ui::VBoxContainer* content = nullptr;
    };

    TownUI();
    const char* kind() const override { return NODE_NAME; }

    Player* player = nullptr;

    void open();
    void open_town() override { open(); }
    void close();
    void refresh() override;
    void _on_open_citizen();
    void _on_open_beds();
    void _on_teleport(const std::string& scene, const std::string& label);
    void _on_store();
    void _on_claim_all();

    std::string _city_name() const;
    std::string _summary_text() const;
    bool _unlocked(std::string_view scene) const;
    /// "无" below 0, then "%d 秒后", "%d 分钟后", "%d 小时 %d 分后".
    static std::string _fmt_time(int64_t seconds);

    eng::ui::Label* title_label() const { return _title; }
    eng::ui::Label* summary_label() const { return _summary; }
    const Popup& citizen_popup() const { return _citizen_popup; }
    const Popup& bed_popup() const { return _bed_popup; }
    eng::ui::Button* teleport_button(int i) const { return _teleports[size_t(i)]; }
    TownStoreUI* store_screen() const { return _store; }

protected:
    void _ready() override;

private:
    Popup _build_popup(const std::string& name);
    void _fill_citizen_popup();
    void _fill_bed_popup();
    void _refresh_teleport_buttons();

    eng::ui::Label* _title = nullptr;
    eng::ui::Label* _summary = nullptr;
    eng::ui::Button* _citizens_button = nullptr;
    eng::ui::Button* _beds_button = nullptr;
    std::array<eng::ui::Button*, 4> _teleports{};
    Popup _citizen_popup, _bed_popup;
    TownStoreUI* _store = nullptr;
};

/// The town store ("TownStoreUI"): every stack the citizens produced as a cell to claim,
/// claim-all, each producer's time to its next item, and the store's growth by ads.
class TownStoreUI : public eng::ui::Control {
public:
    static constexpr const char* NODE_NAME = "TownStoreUI";
    static constexpr int COLS = 8;
    static constexpr float CARD_W = 760;

    TownStoreUI();
    const char* kind() const override { return NODE_NAME; }

    Player* player = nullptr;
    TownUI* ui_ref = nullptr;

    void open();
    void close() { hide(); }
    void refresh();
    void _on_claim_one(int64_t index);
    void _on_claim_all();
    void _on_expand();
    std::string _tooltip_of(const eng::Dict& stack) const;
    std::string _produce_text() const;
    /// "即将" at 0 and below, then "%d 秒后", "%d 分钟后", "%d 小时 %d 分后".
    static std::string _fmt_time(int64_t seconds);

    eng::ui::Label* title_label() const { return _title; }
    eng::ui::Label* info_label() const { return _info; }
    eng::ui::Button* expand_button() const { return _expand; }
    eng::ui::Control* grid() const { return _grid; }

protected:
    void _ready() override;

private:
    eng::ui::Label* _title = nullptr;
    eng::ui::Label* _info = nullptr;
    eng::ui::Control* _grid = nullptr;
    eng::ui::Button* _expand = nullptr;
};

}  // namespace game
