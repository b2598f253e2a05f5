/*
 * Registers the "Control" node kind as a non-spatial one, with a callback that checks its
 * properties against an empty list of allowed keys.
 */
#include "engine/ui/ui_node_kinds.h"

#include "engine/scene/node_kinds.h"
#include "engine/ui/control.h"

namespace eng {

void register_ui_node_kinds() {
    // Makes a repeated call do nothing.
    if (node_kinds::find("Control")) return;
    node_kinds::register_kind("Control", node_kinds::kind_of<ui::Control>(
                                             [](ui::Control&, const Dict& props, std::string* error) {
                                                 return node_kinds::only_keys(props, {}, error);
                                             },
                                             /*spatial=*/false));
}

}  // namespace eng
