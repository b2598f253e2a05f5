#pragma once
// One card of the codex window: the entry's picture (a dark silhouette while undiscovered),
// its name ("？？？" until discovered), a monster's scene and drop progress, a gold frame for
// a complete entry and the badge "奖" on a monster whose full-clear reward waits.
// Pictures load once per path for all cards and detail panels, when a card is first drawn.

#include <string>

#include "engine/core/signal.h"
#include "engine/ui/button.h"
#include "engine/ui/texture.h"

namespace eng::ui {
class Label;
class TextureRect;
}  // namespace eng::ui

namespace game {

class CodexCard : public eng::ui::Button {
public:
    static constexpr float CARD_W = 104;
    static constexpr float CARD_H = 100;
    static constexpr float ICON_SIZE = 72;
    static constexpr eng::ui::Color NAME_CLAIMED{0.62f, 0.66f, 0.72f, 1.0f};
    static constexpr eng::ui::Color NAME_CLAIMABLE{0.55f, 1.0f, 0.6f, 1.0f};
    static constexpr eng::ui::Color NAME_DEFAULT{0.92f, 0.93f, 0.96f, 1.0f};
    /// Multiplies an undiscovered picture: a flat dark shape of it.
    static constexpr eng::ui::Color SILHOUETTE{0.06f, 0.07f, 0.09f, 0.92f};
    static constexpr const char* UNKNOWN_NAME = "？？？";

    CodexCard();
    const char* kind() const override { return "CodexCard"; }

    /// Stores the entry, builds the parts once, then refreshes.
    void setup(const std::string& entry_type, const std::string& entry_id, const std::string& icon_path,
               const std::string& display_name);
    /// Redraws the card from the codex state.
    void refresh();

    /// Pressed: the entry type and id.
    eng::Signal<const std::string&, const std::string&> clicked;

    const std::string& entry_type() const { return _entry_type; }
    const std::string& entry_id() const { return _entry_id; }
    bool discovered() const { return _discovered; }
    bool gold() const { return _gold; }
    eng::ui::Label* name_label() const { return name_; }
    eng::ui::Label* progress_label() const { return progress_; }
    eng::ui::Label* badge() const { return badge_; }
    eng::ui::TextureRect* picture() const { return picture_; }

    /// The picture at a path, loaded once for the run; null for an empty path or a failed load.
    static eng::ui::TexturePtr _get_texture(const std::string& path);
    /// Forgets the loaded pictures (tests).
    static void reset_textures();

protected:
    void _draw(eng::ui::Canvas& canvas) override;

private:
    void build();

    std::string _entry_type, _entry_id, _icon_path, _display_name;
    bool _built = false;
    bool _discovered = false;
    bool _gold = false;
    bool _picture_pending = false;
    eng::ui::TextureRect* picture_ = nullptr;
    eng::ui::Label* name_ = nullptr;
    eng::ui::Label* progress_ = nullptr;
    eng::ui::Label* badge_ = nullptr;
};

}  // namespace game
