/*
 * Builds the label that counts a room's monsters, writes its text and starts the repeating victory
 * timer. alive supplies the number that show prints, and show accepts the null that build may
 * return.
 */
#include "game/world/room_counter.h"

#include "engine/core/format.h"
#include "engine/core/timer.h"
#include "engine/ui/label.h"
#include "game/world/forest_camp.h"
#include "game/world/scene_bodies.h"

namespace game::room_counter {

eng::ui::Label* build(eng::Node* root) {
    eng::Node* layer = root ? root->find_child(ForestCamp::SCENE_NAME_LAYER, false) : nullptr;
    if (!layer) return nullptr;
    auto* label = layer->make_child<eng::ui::Label>("MonsterCount");
    // Both sides are anchored to the middle, and offsets of -180 and 180 then give a centred box
    // 360 wide.
    label->set_anchor(eng::ui::SIDE_LEFT, 0.5f);
    label->set_anchor(eng::ui::SIDE_RIGHT, 0.5f);
    label->set_offset(eng::ui::SIDE_LEFT, -COUNTER_W / 2);
    label->set_offset(eng::ui::SIDE_RIGHT, COUNTER_W / 2);
    label->set_offset(eng::ui::SIDE_TOP, COUNTER_TOP);
    label->set_offset(eng::ui::SIDE_BOTTOM, COUNTER_TOP + COUNTER_H);
    label->set_horizontal_alignment(eng::ui::HAlign::Center);
    label->set_font_size(22);
    label->set_font_color(eng::ui::Color(1.0f, 0.86f, 0.62f, 1.0f));
    label->set_shadow(eng::ui::Color(0.0f, 0.0f, 0.0f, 1.0f), {1.0f, 1.0f});
    label->mouse_filter = eng::ui::MouseFilter::Ignore;
    return label;
}

// Unlike build, this needs a root that is not null.
void start_victory_timer(eng::Node* root, std::function<void()> check) {
    auto* timer = root->make_child<eng::Timer>("VictoryTimer");
    timer->wait_time = VICTORY_CHECK_PERIOD;
    timer->process_in_physics = true;
    timer->timeout.connect(std::move(check), root);
    timer->start();
}

int alive(const std::vector<eng::NodeRef<eng::Node3D>>& monsters) {
    int n = 0;
    // The bool adds 1 for each living member; a reference whose node no longer exists yields null
    // and counts as gone.
    for (const auto& m : monsters) n += !scene_bodies::is_gone(m.get());
    return n;
}

void show(eng::ui::Label* counter, int living, const char* counting, const char* cleared) {
    if (!counter) return;
    counter->set_text(living > 0 ? eng::format(counting, living) : std::string(cleared));
}

}  // namespace game::room_counter
