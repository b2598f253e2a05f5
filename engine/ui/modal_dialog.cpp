/*
 * Stacks a mask, a centring container and a panel into a window-filling layer, and on closing
 * hides it and emits `closed` before queuing its deletion.
 */
#include "engine/ui/modal_dialog.h"

namespace eng::ui {

ModalDialog::ModalDialog(std::string name, float mask_opacity, glm::vec2 panel_min, int separation)
    : Control(std::move(name)) {
    set_full_rect();
    mouse_filter = MouseFilter::Stop;
    mask_ = make_child<ColorRect>("Mask", Color(0, 0, 0, mask_opacity));
    mask_->set_full_rect();
    center_ = make_child<CenterContainer>("Center");
    center_->set_full_rect();
    center_->mouse_filter = MouseFilter::Ignore;
    panel_ = center_->make_child<PanelContainer>("Panel");
    panel_->set_custom_minimum_size(panel_min);
    content_ = panel_->make_child<VBoxContainer>("Content");
    content_->set_separation(separation);
}

void ModalDialog::close() {
    // A repeated call, even from a `closed` handler, ends here, so the signal goes out once.
    if (closing_) return;
    closing_ = true;
    hide();
    closed.emit();
    queue_free();
}

}  // namespace eng::ui
