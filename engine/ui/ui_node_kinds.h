#pragma once
// Scene-file kinds of the UI toolkit: `Control`, the kind a screen's scene file gives
// its root. Screens build their controls in code, so the kind takes no `properties`.

namespace eng {

/// Registers the UI kinds with the node-kind registry (once is enough; repeating is harmless).
void register_ui_node_kinds();

}  // namespace eng
