#pragma once
// Collision layers and masks: 32-bit, in the game's numbering (layer n is bit value 2^(n-1)).

#include <cstdint>

namespace eng {

constexpr uint32_t ALL_LAYERS = 0xFFFFFFFFu;

/// The bit value of layer `n` (1 to 32); 0 for a number outside that range.
constexpr uint32_t layer_bit(int n) { return n >= 1 && n <= 32 ? (1u << (n - 1)) : 0u; }

}  // namespace eng
