#pragma once
// The touch trigger hung under a character: when the player walks up to the character's
// front, it opens that character's quest dialog or service screen once, and arms again
// when the player has walked away. The quest giver opens quest dialogs (and the giver's
// shop); its variants keep the touch rule and open one screen each.
//
// What the trigger asks of the scene (is a screen open, is the player fighting, is the
// character idle, open this screen) goes to the `TouchHost` role, which the scene's root
// implements; the trigger finds it among its ancestors.

#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/scene/node3d.h"

namespace game {

/// The screens a touch can open.
enum class TouchScreen {
    QUEST_DIALOG,
    SHOP,
    APPRENTICE_KNIGHT,
    PET_KEEPER,
    MARKET,
    FORGE,
    CITY_LORD,
    MAPLE_CITY_LORD,
    NORTH_WASTE_CITY_LORD,
    FROST_CITY_LORD,
    DAILY_DUNGEON,
};

/// What opening a screen came to: nothing, the screen, or (quest dialogs) only the closing
/// chat of finished quests.
enum class Opened { NO, YES, CLOSING_CHAT };

/// The role the trigger's scene plays for it.
class TouchHost {
public:
    virtual ~TouchHost() = default;
    /// One of the player's screens is open.
    virtual bool touch_panel_open(const eng::Node* player) const = 0;
    /// The player is attacking, holds a valid aim lock or is some character's target.
    virtual bool touch_fighting(const eng::Node* player) const = 0;
    /// The character stands idle (not walking, fighting or dead).
    virtual bool touch_idle(const eng::Node* npc) const = 0;
    /// Holds or frees the character's patrol.
    virtual void touch_hold_patrol(eng::Node* npc, bool hold) = 0;
    /// Asks the player to open the screen for the character.
    virtual Opened touch_open(eng::Node* player, TouchScreen screen, eng::Node* npc, const std::string& giver_id) = 0;
};

class QuestGiver : public eng::Node3D {
public:
    /// On the ground plane: nearer than this fires, farther re-arms.
    static constexpr double TOUCH_RANGE = 2.0;
    /// In front of the character: the cosine between its facing and the way to the player above this (45°).
    static constexpr double FRONT_COS = 0.70710678;

    QuestGiver();
    explicit QuestGiver(TouchScreen screen);

    eng::NodeRef<eng::Node3D> npc;
    eng::NodeRef<eng::Node3D> player;
    std::string giver_id = "hunter";
    bool armed = true;

    /// The screen a touch of this trigger opens first.
    TouchScreen screen() const { return screen_; }
    /// Opens what the touch opens (the host's answer to the first screen asked).
    Opened _fire();

protected:
    void _physics_process(double delta) override;

private:
    TouchHost* host() const;
    /// Asks the host to hold or free the character only when that changes: the hold is the
    /// character's, and asking every frame would wipe a hold that anyone else set.
    void _hold_patrol(TouchHost& host, eng::Node3D& body, bool hold);
    TouchScreen screen_;
    bool holding_ = false;
};

/// The variants: the same touch, one screen each.
struct AuctioneerInteract : QuestGiver {
    AuctioneerInteract() : QuestGiver(TouchScreen::MARKET) {}
};
struct BlacksmithInteract : QuestGiver {
    BlacksmithInteract() : QuestGiver(TouchScreen::FORGE) {}
};
struct CityLordInteract : QuestGiver {
    CityLordInteract() : QuestGiver(TouchScreen::CITY_LORD) {}
};
struct MapleCityLordInteract : QuestGiver {
    MapleCityLordInteract() : QuestGiver(TouchScreen::MAPLE_CITY_LORD) {}
};
struct NorthWasteCityLordInteract : QuestGiver {
    NorthWasteCityLordInteract() : QuestGiver(TouchScreen::NORTH_WASTE_CITY_LORD) {}
};
struct FrostCityLordInteract : QuestGiver {
    FrostCityLordInteract() : QuestGiver(TouchScreen::FROST_CITY_LORD) {}
};
struct MentorInteract : QuestGiver {
    MentorInteract() : QuestGiver(TouchScreen::DAILY_DUNGEON) {}
};

}  // namespace game
