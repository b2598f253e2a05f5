#pragma once
// Node ids and the liveness registry that weak handles and signals consult.

#include <cstdint>

namespace eng {

class Node;
using NodeId = uint64_t;

/// The live node with this id, or null once it is freed (ids are never reused).
Node* node_from_id(NodeId id);

}  // namespace eng
