/*
 * Shows a gravestone with a floating label and opens the quest dialog when the player comes close.
 * Each physics step measures the flat distance and runs a small latch: a touch opens the dialog
 * and disarms the stone, and only walking away arms it again. The topic is chosen from the quest's
 * state at the moment of the touch.
 */
#include "game/world/dungeon_record_stone.h"

#include <cmath>
#include <limits>

#include "engine/render/label3d.h"
#include "engine/render/model_instance.h"
#include "game/quests/quest_system.h"
#include "game/world/scene_bodies.h"

namespace game {

DungeonRecordStone::DungeonRecordStone() : eng::Node3D("DungeonRecordStone") {}

void DungeonRecordStone::_ready() {
    // A stone whose model cannot be read shows its label alone and still opens the dialog.
    if (std::unique_ptr<eng::Node3D> model = eng::instantiate_model_file(std::string(STONE_MODEL))) {
        model->set_name("StoneMesh");
        add_child(std::move(model))->set_scale(glm::vec3(1.2f));
    }
    auto* label = make_child<eng::Label3D>("RecordLabel");
    label->text = "地牢纪录";
    label->font_size = 48;
    label->billboard = true;
    label->no_depth_test = true;
    label->outline_size = 14;
    label->outline_modulate = {0.0f, 0.0f, 0.0f, 1.0f};
    label->modulate = {0.85f, 0.93f, 1.0f, 1.0f};
    label->set_position({0.0f, LABEL_LIFT, 0.0f});
}

std::string_view DungeonRecordStone::topic_key() {
    switch (quest_system::state_of(QUEST_ID)) {
        case quest_system::State::NONE: return "offer";
        case quest_system::State::ACTIVE: return "progress";
        case quest_system::State::READY: return "ready";
        default: return "done";
    }
}

double DungeonRecordStone::flat_distance() const {
    const eng::Node3D* p = player.get();
    // Infinity fails every "close enough" test, so callers need no separate check for a missing
    // player.
    if (!p) return std::numeric_limits<double>::infinity();
    const glm::vec3 d = p->global_position() - global_position();
    return std::hypot(double(d.x), double(d.z));
}

void DungeonRecordStone::_physics_process(double) {
    eng::Node3D* p = player.get();
    if (!p) return;
    if (scene_bodies::panel_open(p)) {
        // Disarmed while a panel is open, so closing a dialog beside the stone does not open it
        // again at once.
        _armed = false;
        return;
    }
    // Positions are single floats: a player set down at 2.2 m reads a hair beyond it.
    constexpr double SLACK = 1e-5;
    const double d = flat_distance();
    if (!_armed) {
        // Arming ends this step too; a touch can count from the next one.
        if (d > LEAVE_RADIUS + SLACK) _armed = true;
        return;
    }
    if (d > TOUCH_RADIUS + SLACK) return;
    _armed = false;
    scene_bodies::show_quest_topic(p, nullptr, std::string(GIVER_ID), std::string(QUEST_ID), std::string(topic_key()));
}

}  // namespace game
