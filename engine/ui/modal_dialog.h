#pragma once
// ModalDialog: a full-window layer that takes every pointer event beneath it,
// with a black dimming mask and a centred panel holding a column. Dialogs
// stack: one added later lies above those added earlier.

#include "engine/ui/containers.h"
#include "engine/ui/texture_rect.h"

namespace eng::ui {

class ModalDialog : public Control {
public:
    /// `mask_opacity` of the black mask; the panel is at least `panel_min` and its column has `separation`.
    explicit ModalDialog(std::string name = {}, float mask_opacity = 0.6f, glm::vec2 panel_min = {440, 0},
                         int separation = 14);
    const char* kind() const override { return "ModalDialog"; }

    ColorRect* mask() const { return mask_; }
    PanelContainer* panel() const { return panel_; }
    /// The column the dialog's elements go into.
    VBoxContainer* content() const { return content_; }
    /// Removes the dialog (at the end of the frame) and emits `closed`.
    void close();
    Signal<> closed;

private:
    ColorRect* mask_;
    CenterContainer* center_;
    PanelContainer* panel_;
    VBoxContainer* content_;
    bool closing_ = false;
};

}  // namespace eng::ui
