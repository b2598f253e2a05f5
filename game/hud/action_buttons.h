#pragma once
// The action buttons' input: the quick slots 1 to 9 of the action bar, each an input
// action on its number key.

namespace game::action_buttons {

/// Creates `quick_slot_1` … `quick_slot_9` on the keys 1 … 9, each only when it does not exist yet.
void register_quick_actions();

}  // namespace game::action_buttons
