#pragma once
// CanvasLayer: a node whose controls draw above (and take input before) every
// layer with a lower number; controls under no layer draw on layer 0.
// Layers with the same number draw in tree order.

#include "engine/core/node.h"

namespace eng::ui {

class CanvasLayer : public Node {
public:
    explicit CanvasLayer(std::string name = {}, int layer = 1) : Node(std::move(name)), layer_(layer) {}
    const char* kind() const override { return "CanvasLayer"; }

    /// Drawing order number; higher is on top.
    void set_layer(int layer);
    int get_layer() const { return layer_; }
    void set_visible(bool v);
    bool is_visible() const { return visible_; }
    void show() { set_visible(true); }
    void hide() { set_visible(false); }

private:
    int layer_;
    bool visible_ = true;
};

}  // namespace eng::ui
