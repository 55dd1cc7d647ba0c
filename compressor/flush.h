#pragma once
// flush_pending: writes every pending node of the document in document order.
#include <cstdint>

#include "doc_node.h"

class Output;

// Writes each pending node after cursors.last_written: an element's start tag, a
// repeated text in full, a back-reference, or a repeated element that no back-reference
// can stand for with its whole subtree and end tag. Records each node's offset. When it
// writes a child of the root, it frees the earlier children of the root. Stops after
// the last pending node (`pending_count` of them), so its cost is the nodes it passes.
void flush_pending(DocTree& document, Cursors& cursors, Output& output, uint64_t& pending_count);
