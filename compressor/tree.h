#pragma once
// tree: an ordered tree of payloads in linked nodes, owned by the container.
//
// Between the sentinels `head` and `tail` lie the top-level nodes; each node keeps its
// children as a doubly linked chain. Appending is constant time, and every removal is
// iterative, so the depth of a tree never reaches the call stack. A failed check writes
// an assertion report naming "tree" and aborts, whatever the build type.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

namespace tree_detail {

[[noreturn]] inline void check_failed(const char* condition, int line) {
  std::fprintf(stderr, "tree:%d: Assertion `%s' failed.\n", line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace tree_detail

#define TREE_CHECK(condition, text) \
  ((condition) ? static_cast<void>(0) : tree_detail::check_failed(text, __LINE__))

template <typename Payload>
class tree {
 public:
  struct tree_node {
    tree_node* up = nullptr;            // none for a top-level node
    tree_node* child_first = nullptr;   // none, or the first child
    tree_node* child_last = nullptr;    // none exactly when child_first is none
    tree_node* sibling_prev = nullptr;  // none for a first child
    tree_node* sibling_next = nullptr;  // none for a last child
    // Constructed only for the nodes between the sentinels; the sentinels keep it raw.
    union {
      Payload payload;
    };

    tree_node() {}
    ~tree_node() {}
    tree_node(const tree_node&) = delete;
    tree_node& operator=(const tree_node&) = delete;
  };

  // A place in the tree: a node, or none for the end. Equal when the nodes are the same.
  struct position {
    tree_node* node = nullptr;
    bool skip_descendants = false;  // the next pre-order step passes over the children

    position() = default;
    explicit position(tree_node* n) : node(n) {}
    bool operator==(const position& other) const { return node == other.node; }
    bool operator!=(const position& other) const { return node != other.node; }
    Payload& operator*() const { return node->payload; }
    Payload* operator->() const { return &node->payload; }
  };

  tree() : head(new tree_node), tail(new tree_node) {
    head->sibling_next = tail;
    tail->sibling_prev = head;
  }

  ~tree() {
    while (head->sibling_next != tail) remove_subtree(position(head->sibling_next));
    delete head;
    delete tail;
    while (spare) {
      tree_node* next = spare->sibling_next;
      delete spare;
      spare = next;
    }
  }

  tree(const tree&) = delete;
  tree& operator=(const tree&) = delete;

  position head_position() const { return position(head); }
  position tail_position() const { return position(tail); }

  // The new node becomes the previous sibling of p's node (of `tail` for the end).
  // Copies (or moves) x into the node once.
  template <typename Value>
  position insert_before(position p, Value&& x) {
    tree_node* n = p.node ? p.node : tail;
    tree_node* fresh = make_node(std::forward<Value>(x));
    fresh->up = n->up;
    fresh->sibling_prev = n->sibling_prev;
    fresh->sibling_next = n;
    if (n->sibling_prev) {
      n->sibling_prev->sibling_next = fresh;
    } else if (n->up) {
      n->up->child_first = fresh;
    }
    n->sibling_prev = fresh;
    return position(fresh);
  }

  // The new node becomes the last child of p's node, in constant time.
  template <typename Value>
  position add_last_child(position p, Value&& x) {
    return emplace_last_child(p, std::forward<Value>(x));
  }

  // The same with the payload made in place from `args`: no payload is copied or moved.
  // Without `args` it is default-initialised, so a payload type meant for it gives every
  // field an initialiser.
  template <typename... Args>
  position emplace_last_child(position p, Args&&... args) {
    TREE_CHECK(p.node != head, "position.node!=head");
    tree_node* n = p.node;
    tree_node* fresh = make_node(std::forward<Args>(args)...);
    fresh->up = n;
    fresh->sibling_prev = n->child_last;
    if (n->child_last) {
      n->child_last->sibling_next = fresh;
    } else {
      n->child_first = fresh;
    }
    n->child_last = fresh;
    return position(fresh);
  }

  // Frees every descendant of p's node, each after its own descendants, siblings first
  // to last; `visit` sees each payload just before it is destroyed. Iterative.
  template <typename Visit>
  void remove_children(position p, Visit&& visit) {
    tree_node* n = p.node;
    tree_node* c = n->child_first;
    if (c == nullptr) return;
    while (c != n) {
      if (c->child_first) {
        c = c->child_first;
        continue;
      }
      // c has no children left: unhook it from the front of its parent's chain.
      tree_node* parent = c->up;
      tree_node* next = c->sibling_next;
      parent->child_first = next;
      if (next) {
        next->sibling_prev = nullptr;
      } else {
        parent->child_last = nullptr;
      }
      visit(c->payload);
      destroy_node(c);
      c = next ? next : parent;
    }
  }

  void remove_children(position p) {
    remove_children(p, [](Payload&) {});
  }

  // Removes p's node with its whole subtree; gives the position that followed the
  // subtree in pre-order.
  position remove_subtree(position p) {
    tree_node* n = p.node;
    TREE_CHECK(n != head, "cur!=head");
    position result = p;
    result.skip_descendants = true;
    next_pre_order(result);
    remove_children(p);
    unlink(n);
    destroy_node(n);
    return result;
  }

  position first_child_position(position p) const { return position(p.node->child_first); }

  // Moves p to its pre-order successor; climbing costs at most the depth.
  void next_pre_order(position& p) const {
    TREE_CHECK(p.node != nullptr, "this->node!=0");
    if (!p.skip_descendants && p.node->child_first) {
      p.node = p.node->child_first;
      return;
    }
    p.skip_descendants = false;
    tree_node* n = p.node;
    while (n) {
      if (n->sibling_next) {
        p.node = n->sibling_next;
        return;
      }
      n = n->up;
    }
    p.node = nullptr;
  }

  // Moves p to the next sibling of its node; the end after the last child and from the end.
  void sibling_after(position& p) const {
    if (p.node) p.node = p.node->sibling_next;
  }

  position parent_of(position p) const {
    TREE_CHECK(p.node != nullptr, "position.node!=0");
    return position(p.node->up);
  }

  // The number of ancestors of p's node; costs the depth.
  int depth_of(position p) const {
    TREE_CHECK(p.node != nullptr, "pos!=0");
    int depth = 0;
    for (tree_node* n = p.node->up; n; n = n->up) ++depth;
    return depth;
  }

 private:
  template <typename... Args>
  tree_node* make_node(Args&&... args) {
    tree_node* fresh = spare;
    if (fresh) {
      spare = fresh->sibling_next;
      fresh->sibling_next = nullptr;
    } else {
      fresh = new tree_node;
    }
    if constexpr (sizeof...(Args) == 0) {
      // The payload's own initialisers run, with no zeroing of the whole first.
      ::new (static_cast<void*>(&fresh->payload)) Payload;
    } else {
      ::new (static_cast<void*>(&fresh->payload)) Payload(std::forward<Args>(args)...);
    }
    return fresh;
  }

  // Destroys the payload; the node's memory waits for the next node made.
  void destroy_node(tree_node* n) {
    n->payload.~Payload();
    n->up = n->child_first = n->child_last = n->sibling_prev = nullptr;
    n->sibling_next = spare;
    spare = n;
  }

  void unlink(tree_node* n) {
    if (n->sibling_prev) {
      n->sibling_prev->sibling_next = n->sibling_next;
    } else {
      n->up->child_first = n->sibling_next;
    }
    if (n->sibling_next) {
      n->sibling_next->sibling_prev = n->sibling_prev;
    } else {
      n->up->child_last = n->sibling_prev;
    }
  }

  tree_node* head;  // leading sentinel; its payload is never constructed
  tree_node* tail;  // trailing sentinel; likewise
  // Nodes freed and not yet made again, chained through sibling_next: a document whose
  // parts come and go reuses the same memory instead of going to the heap for each node.
  tree_node* spare = nullptr;
};

#undef TREE_CHECK
