#include "flush.h"

#include "element_index.h"
#include "output.h"
#include "text_entry.h"

namespace {

// Writes a pending node that is not written in full with a subtree.
void write_node(DocNode& node, Output& output) {
  node.offset = static_cast<int64_t>(output.offset());
  if (node.use_text) {
    output.write_repeated_text(*node.text);
  } else if (node.is_reference) {
    char reference[14];
    output.write_reference(back_reference(node.identity, reference));
  } else {
    node.tracked = output.write_start_tag(node.label, true);
  }
  node.written = true;
}

// Writes the repeated element at `top` in full: its start tag, its subtree (repeated
// texts, back-references, and repeated elements written in full the same way), its end
// tag. Walks the subtree without recursion. Gives the last node written.
DocPosition write_in_full(DocTree& document, DocPosition top, Output& output,
                          uint64_t& pending_count) {
  DocPosition last = top;
  DocPosition at = top;
  for (;;) {
    DocNode& node = *at;
    if (!node.written) {
      if (node.write_in_full) {
        node.offset = static_cast<int64_t>(output.offset());
        output.write_start_tag(node.label, false);
        node.written = true;
      } else {
        write_node(node, output);
      }
      --pending_count;
      last = at;
    }
    if (node.write_in_full) {
      DocPosition child = document.first_child_position(at);
      if (child.node != nullptr) {
        at = child;
        continue;
      }
    }
    // Leave every element whose children are all written, writing its end tag.
    for (;;) {
      if (at->write_in_full) output.write_end_tag(at->end_tag, -1);
      if (at == top) return last;
      DocPosition next = at;
      document.sibling_after(next);
      if (next.node != nullptr) {
        at = next;
        break;
      }
      at = document.parent_of(at);
    }
  }
}

}  // namespace

void flush_pending(DocTree& document, Cursors& cursors, Output& output, uint64_t& pending_count) {
  if (pending_count == 0) return;
  DocPosition it = cursors.last_written;
  document.next_pre_order(it);
  const DocPosition tail = document.tail_position();
  while (it != tail) {
    if (it->written) {
      document.next_pre_order(it);
      continue;
    }
    const DocPosition node = it;
    if (it->write_in_full) {
      cursors.last_written = write_in_full(document, node, output, pending_count);
    } else {
      write_node(*it, output);
      --pending_count;
      cursors.last_written = node;
    }
    // A node is a child of the root when its parent is the root: no walk up.
    if (document.parent_of(node) == cursors.top) {
      cursors.scratch = node;
      DocPosition s = document.first_child_position(cursors.top);
      while (s != cursors.scratch) {
        DocPosition doomed = s;
        document.sibling_after(s);
        document.remove_subtree(doomed);
      }
    }
    if (pending_count == 0) break;
    it = cursors.last_written;
    document.next_pre_order(it);
  }
}
